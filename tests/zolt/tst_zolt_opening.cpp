// The main window opens the transfer-switch panel: from its menu, and after an identification.

#include "boxcatcher.h"
#include "shell/port_scan.h"
#include "shell/prod_tervak.h"
#include "shell/settings_file.h"
#include "simdevice.h"
#include "zolt/panel/zolt.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using port_scan::PortEntry;

class tst_zolt_opening : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuOpensPanel_data();
    void menuOpensPanel();
    void menuPanelWaitsForTheUser();
    void storedBaudIndexOutsideTheList();
    void identificationOpensPanel_data();
    void identificationOpensPanel();
    void closingThePanelEndsTheProgram();

private:
    static QList<zolt *> panels();
    static QByteArray settingsText();
    static void offer(const QString &port);
};

// Collects every top-level zolt window, visible or hidden.
QList<zolt *> tst_zolt_opening::panels()
{
    QList<zolt *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<zolt *>(w))
            found << panel;
    }
    return found;
}

QByteArray tst_zolt_opening::settingsText()
{
    QFile file(settings_file::path());
    // Returns an empty array when the file does not exist or cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_zolt_opening::offer(const QString &port)
{
    // Replaces port discovery with a single entry for the simulated port, so no real hardware is
    // scanned.
    port_scan::setPortLister([port] { return QList<PortEntry>{{port, true}}; });
}

void tst_zolt_opening::init()
{
    QFile::remove(settings_file::path());
    // The empty lister keeps the main window and panels from finding any real port during a test.
    port_scan::setPortLister([] { return QList<PortEntry>{}; });
}

void tst_zolt_opening::cleanup()
{
    // The main window leaves its panel to the end of the program; here each test ends it.
    qDeleteAll(panels());
    // Restores the default port lister and removes the settings file so no state carries over to
    // the next test.
    port_scan::setPortLister(nullptr);
    QFile::remove(settings_file::path());
}

void tst_zolt_opening::menuOpensPanel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("loggerRows");
    QTest::addColumn<QString>("row0A84");
    // ЗОЛТ 4-11 has no 0A84 row, so the expected text is empty; 4-21 has 111 logger rows and the
    // others 99.
    QTest::newRow("ЗОЛТ 4-11") << "action_4_11" << "ЗОЛТ 4-11" << 99 << QString();
    QTest::newRow("ЗОЛТ 4-21") << "action_4_21" << "ЗОЛТ 4-21" << 111
                               << "текущее состояние реле СВ вкл (для ЗОЛТ-4-21)";
    QTest::newRow("ЗОЛТ 4-31") << "action_4_31" << "ЗОЛТ 4-31" << 99 << "текущее состояние реле ГЕН вкл";
}

void tst_zolt_opening::menuOpensPanel()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(int, loggerRows);
    QFETCH(QString, row0A84);
    const QByteArray stored("[BAUDRATE]\nid=2\nvalue=19200\n\n[DEVICE_ADDRESS]\nvalue=150\n");
    {
        QFile file(settings_file::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed when the block ends, before the main window reads it.
        file.write(stored);
    }

    prod_tervak window;
    window.show();
    auto *entry = window.findChild<QAction *>(action);
    QCOMPARE(entry->text(), title);
    entry->trigger();

    QCOMPARE(panels().size(), 1);
    zolt *panel = panels().first();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->windowTitle(), title);
    QVERIFY(window.isHidden());
    // The file is byte-for-byte unchanged: opening the panel from the menu does not rewrite
    // settings.ini.
    QCOMPARE(settingsText(), stored);

    // Set up for its model with the main window's rate and address.
    auto *table = panel->findChild<QTableWidget *>("tbl_loger");
    QCOMPARE(table->rowCount(), loggerRows);
    const QList<QTableWidgetItem *> keyCells = table->findItems("0A84", Qt::MatchExactly);
    // When no cell reads exactly "0A84", the result is an empty string, which matches the ЗОЛТ
    // 4-11 row.
    QCOMPARE(keyCells.isEmpty() ? QString() : table->item(keyCells.first()->row(), 1)->text(), row0A84);
    QCOMPARE(panel->findChild<QComboBox *>("cmb_baud")->currentText(), QString("19200"));
    QCOMPARE(panel->findChild<QSpinBox *>("spin_address_device")->value(), 150);
}

void tst_zolt_opening::menuPanelWaitsForTheUser()
{
    SimDevice device;
    // The device would identify as 4-31, but only the user's CONNECT would ever ask it.
    device.setRegister(0xFFF0, 0x0203);
    prod_tervak window;
    window.show();
    window.findChild<QAction *>("action_4_31")->trigger();
    QCOMPARE(panels().size(), 1);
    zolt *panel = panels().first();
    QCOMPARE(panel->windowTitle(), QString("ЗОЛТ 4-31"));

    // The panel's own scan finds the port; opened from the menu it does not connect by itself.
    offer(device.portName());
    auto *ports = panel->findChild<QComboBox *>("cmb_com");
    QTRY_COMPARE_WITH_TIMEOUT(ports->count(), 1, 3000);
    QVERIFY(panel->findChild<QPushButton *>("btn_conn")->isEnabled());
    // No request arrives within 300 ms, and no settings file appears either.
    QVERIFY(!device.waitForRequests(1, 300));
    QVERIFY(!QFile::exists(settings_file::path()));
}

void tst_zolt_opening::storedBaudIndexOutsideTheList()
{
    // Another program's settings.ini: the main window selects no rate, and neither may the panel.
    {
        QFile file(settings_file::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // id=8 lies outside the list and no value key is given.
        file.write("[BAUDRATE]\nid=8\n");
    }
    prod_tervak window;
    QCOMPARE(window.findChild<QComboBox *>("cmb_baud")->currentIndex(), -1);
    window.show();
    window.findChild<QAction *>("action_4_21")->trigger();
    QCOMPARE(panels().size(), 1);
    auto *baud = panels().first()->findChild<QComboBox *>("cmb_baud");
    // The panel keeps the empty selection, showing no index and no text.
    QCOMPARE(baud->currentIndex(), -1);
    QCOMPARE(baud->currentText(), QString());
}

void tst_zolt_opening::identificationOpensPanel_data()
{
    QTest::addColumn<quint16>("typeCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("loggerRows");
    QTest::newRow("0202") << quint16(0x0202) << "ЗОЛТ 4-21" << 111;
    QTest::newRow("0201") << quint16(0x0201) << "ЗОЛТ 4-11" << 99;
    QTest::newRow("0203") << quint16(0x0203) << "ЗОЛТ 4-31" << 99;
}

void tst_zolt_opening::identificationOpensPanel()
{
    QFETCH(quint16, typeCode);
    QFETCH(QString, title);
    QFETCH(int, loggerRows);
    SimDevice device;
    // The main window is set to the same address (12) and to rate index 7, which the panel later
    // shows as 115200.
    device.setAddress(12);
    device.setRegister(0xFFF0, typeCode);
    prod_tervak window;
    window.show();
    window.findChild<QComboBox *>("cmb_baud")->setCurrentIndex(7);
    window.findChild<QSpinBox *>("spin_address_device")->setValue(12);
    offer(device.portName());
    window.find_com_ports();
    BoxCatcher boxes;
    QTest::mouseClick(window.findChild<QPushButton *>("btn_conn"), Qt::LeftButton);

    // Only identification opens the panel here, so up to 5 s is allowed for it to appear.
    QTRY_COMPARE_WITH_TIMEOUT(panels().size(), 1, 5000);
    zolt *panel = panels().first();
    QCOMPARE(panel->windowTitle(), title);
    QVERIFY(panel->isVisible());
    QVERIFY(window.isHidden());
    QCOMPARE(panel->findChild<QTableWidget *>("tbl_loger")->rowCount(), loggerRows);
    QCOMPARE(panel->findChild<QComboBox *>("cmb_baud")->currentText(), QString("115200"));
    QCOMPARE(panel->findChild<QSpinBox *>("spin_address_device")->value(), 12);
    // The identified connection stores the rate in settings.ini.
    QVERIFY(settingsText().contains("value=115200"));
    QVERIFY(boxes.boxes.isEmpty());
    // Exactly one request, the identification read: the panel that opens does not start polling by
    // itself.
    QCOMPARE(device.requestCount(), 1);
}

void tst_zolt_opening::closingThePanelEndsTheProgram()
{
    prod_tervak window;
    window.show();
    // The panel comes up before the main window goes, so the program is never without a window
    // until the user closes the panel.
    QStringList events;
    // The panel is opened on the first pass of the event loop and closed 50 ms later, but only if
    // it is showing then.
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [&events] { events << "last window closed"; });
    QTimer::singleShot(0, window.findChild<QAction *>("action_4_11"), &QAction::trigger);
    QTimer::singleShot(50, [&events] {
        if (panels().size() == 1 && panels().first()->isVisible()) {
            events << "panel closed";
            panels().first()->close();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5000);
    // The guard makes a hang fail: exec returns 1 after 5 s instead of 0 from the last window
    // closing.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    // The order proves that lastWindowClosed came only after the panel was closed, never while the
    // main window was going away.
    QCOMPARE(events, QStringList({"panel closed", "last window closed"}));
    // The main window is still there, only hidden.
    QVERIFY(window.isHidden());
    QCOMPARE(panels().size(), 1);
    QVERIFY(panels().first()->isHidden());
}

QTEST_MAIN(tst_zolt_opening)
#include "tst_zolt_opening.moc"

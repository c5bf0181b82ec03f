/*
 * Drives the prod_tervak main window through its widgets: controls are found by object name, port
 * lists come from a lister the test installs, and CONNECT is clicked against a SimDevice. Message
 * boxes are captured through BoxCatcher, and settings are read back from the file at
 * settings_file::path(). init and cleanup delete that file around every test, and cleanup also
 * clears the installed lister. Idle and connected are judged only by which of the five Controls
 * are enabled. The last tests check that the exit action and closing the window end the event loop
 * with 0, and that destroying the window while it identifies a device frees the port.
 */
#include "boxcatcher.h"
#include "shell/port_scan.h"
#include "shell/prod_tervak.h"
#include "shell/settings_file.h"
#include "simdevice.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QtTest>

using port_scan::PortEntry;
using PortScans = QList<QList<PortEntry>>;
// Lets a sequence of scans, one port list per call of find_com_ports, serve as a QTest column.
Q_DECLARE_METATYPE(PortScans)

// The main window as the user drives it: port list, CONNECT, the answers, settings.ini.
class tst_prod_tervak : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstLook();
    void iconFromWorkingDirectory_data();
    void iconFromWorkingDirectory();
    void portScan_data();
    void portScan();

    void answers_data();
    void answers();
    void wrongCrcKeepsConnectedUntilDisconnect();

    void settingsAfterIdentification();
    void settingsReadAtStart_data();
    void settingsReadAtStart();
    void unwritableSettingsChangeNothingVisible();

    void exitEndsTheProgram();
    void closingTheWindowEndsTheProgram();
    void quittingWhileIdentifyingClosesThePort();

private:
    // The five controls whose enabled states define idle and connected.
    struct Controls
    {
        QComboBox *com;
        QComboBox *baud;
        QSpinBox *address;
        QPushButton *connect;
        QPushButton *disconnect;
    };
    static Controls controls(prod_tervak &window);
    static bool idle(const Controls &c);
    static bool connected(const Controls &c);
    static QByteArray settingsText();
    void offer(const QString &port);
};

void tst_prod_tervak::init()
{
    // Each test starts without a settings file.
    QFile::remove(settings_file::path());
}

void tst_prod_tervak::cleanup()
{
    port_scan::setPortLister(nullptr);
    QFile::remove(settings_file::path());
}

tst_prod_tervak::Controls tst_prod_tervak::controls(prod_tervak &window)
{
    // Looked up by the object names the window gives its widgets.
    return {window.findChild<QComboBox *>("cmb_com"), window.findChild<QComboBox *>("cmb_baud"),
            window.findChild<QSpinBox *>("spin_address_device"),
            window.findChild<QPushButton *>("btn_conn"), window.findChild<QPushButton *>("btn_disconn")};
}

bool tst_prod_tervak::idle(const Controls &c)
{
    // Idle: CONNECT and all three selectors enabled, DISCONNECT not.
    return c.connect->isEnabled() && !c.disconnect->isEnabled() && c.address->isEnabled()
        && c.com->isEnabled() && c.baud->isEnabled();
}

bool tst_prod_tervak::connected(const Controls &c)
{
    // Connected is the exact opposite on all five controls.
    return !c.connect->isEnabled() && c.disconnect->isEnabled() && !c.address->isEnabled()
        && !c.com->isEnabled() && !c.baud->isEnabled();
}

QByteArray tst_prod_tervak::settingsText()
{
    QFile file(settings_file::path());
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_prod_tervak::offer(const QString &port)
{
    // The lister reports one port, with the flag the adapter entries carry in portScan_data.
    port_scan::setPortLister([port] { return QList<PortEntry>{{port, true}}; });
}

void tst_prod_tervak::firstLook()
{
    prod_tervak window;
    window.show();
    const Controls c = controls(window);
    // No port is listed before a scan, so CONNECT starts disabled.
    QCOMPARE(c.com->count(), 0);
    QVERIFY(!c.connect->isEnabled());
    QVERIFY(!c.disconnect->isEnabled());
    QCOMPARE(c.baud->currentText(), QString("9600"));
    QCOMPARE(c.address->value(), 1);
    QCOMPARE(window.size(), QSize(431, 119));

    // The connection group: light salmon behind a dark-blue title.
    auto *group = window.findChild<QGroupBox *>("podkl");
    // Renders the group so its colours can be read.
    const QImage image = group->grab().toImage();
    // A pixel near the bottom-left corner, inside the group.
    QCOMPARE(image.pixelColor(5, image.height() - 5), QColor("#FFA07A"));
    bool blueTitle = false;
    // Searches the top 12 rows for a pixel strongly blue and low in red, the title text.
    for (int x = 0; x < image.width() && !blueTitle; ++x)
        for (int y = 0; y < 12 && !blueTitle; ++y)
            blueTitle = image.pixelColor(x, y).blue() > 150 && image.pixelColor(x, y).red() < 60;
    QVERIFY(blueTitle);
}

void tst_prod_tervak::iconFromWorkingDirectory_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("icon file beside the program") << true;
    QTest::newRow("no icon file") << false;
}

void tst_prod_tervak::iconFromWorkingDirectory()
{
    QFETCH(bool, fileThere);
    QTemporaryDir folder;
    if (fileThere) {
        // The icon is copied from the resources into images/ under a temporary folder.
        QVERIFY(QDir(folder.path()).mkpath("images"));
        QVERIFY(QFile::copy(":/images/logo_oxt_icons.ico", folder.filePath("images/logo_oxt_icons.ico")));
    }
    const QString before = QDir::currentPath();
    // The window reads its icon relative to the current directory while it is built, so the
    // directory is set only around the construction.
    QDir::setCurrent(folder.path());
    prod_tervak window;
    QDir::setCurrent(before);
    // A missing file leaves an icon that draws nothing: the platform shows its default.
    QCOMPARE(window.windowIcon().pixmap(32, 32).isNull(), !fileThere);
}

void tst_prod_tervak::portScan_data()
{
    QTest::addColumn<PortScans>("scans");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("connectEnabled");

    const PortEntry usb0{"ttyUSB0", true}, usb1{"ttyUSB1", true}, usb2{"ttyUSB2", true};
    const PortEntry builtIn{"ttyS0", false};
    // Rows fix the rules: a built-in port alone is never offered, only the last listed port is
    // added, names stay while any adapter remains, and the list empties once none is left.
    QTest::newRow("no port at all") << QList<QList<PortEntry>>{{}} << QStringList{} << false;
    QTest::newRow("built-in port alone is never offered")
        << QList<QList<PortEntry>>{{builtIn}} << QStringList{} << false;
    QTest::newRow("two adapters: the one listed last")
        << QList<QList<PortEntry>>{{usb0, usb1}} << QStringList{"ttyUSB1"} << true;
    QTest::newRow("a third adapter listed last is added")
        << QList<QList<PortEntry>>{{usb0, usb1}, {usb0, usb1, usb2}} << QStringList{"ttyUSB1", "ttyUSB2"}
        << true;
    QTest::newRow("unplugging keeps names while an adapter remains")
        << QList<QList<PortEntry>>{{usb0, usb1}, {usb0, usb1, usb2}, {usb0, usb2}}
        << QStringList{"ttyUSB1", "ttyUSB2"} << true;
    QTest::newRow("the remaining adapter listed last is appended")
        << QList<QList<PortEntry>>{{usb0, usb1}, {usb0}} << QStringList{"ttyUSB1", "ttyUSB0"} << true;
    QTest::newRow("unplugging the last adapter empties the list")
        << QList<QList<PortEntry>>{{usb0, usb1}, {builtIn}} << QStringList{} << false;
    // A built-in port listed last after an adapter is added like any other port.
    QTest::newRow("a built-in port listed after an adapter is the one added")
        << QList<QList<PortEntry>>{{usb0, builtIn}} << QStringList{"ttyS0"} << true;
    // "TTYUSB0" is a new name beside "ttyUSB0", so both stay.
    QTest::newRow("names compare case-sensitively")
        << QList<QList<PortEntry>>{{usb0}, {{"TTYUSB0", true}}} << QStringList{"ttyUSB0", "TTYUSB0"}
        << true;
}

void tst_prod_tervak::portScan()
{
    QFETCH(PortScans, scans);
    QFETCH(QStringList, items);
    QFETCH(bool, connectEnabled);
    prod_tervak window;
    const Controls c = controls(window);
    for (const QList<PortEntry> &ports : scans) {
        // Each scan is installed, then the window scans once, in order.
        port_scan::setPortLister([ports] { return ports; });
        window.find_com_ports();
    }
    QStringList shown;
    for (int i = 0; i < c.com->count(); ++i)
        shown << c.com->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(c.connect->isEnabled(), connectEnabled);
}

void tst_prod_tervak::answers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("idleWhileBoxOpen");
    // kind is also passed to comport_openss later in the test.
    QTest::newRow("port cannot be opened") << "err" << "Ошибка" << "Не удалось открыть порт" << false;
    QTest::newRow("device silent") << "off" << "ЗОЛТ" << "Устройство не подключено. Проверьте!!!" << true;
}

void tst_prod_tervak::answers()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, idleWhileBoxOpen);

    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    prod_tervak window;
    window.show();
    const Controls c = controls(window);
    // The port name stays listed after its adapter is gone.
    offer(kind == "err" ? QString("/dev/no-such-adapter") : device.portName());
    window.find_com_ports();

    bool idleSeen = false;
    bool connectedSeen = false;
    // Runs while a box is open and records whether the controls were idle or connected at that
    // moment.
    BoxCatcher boxes([&] {
        idleSeen = idle(c);
        connectedSeen = connected(c);
    });
    QTest::mouseClick(c.connect, Qt::LeftButton);
    // The box may come from the worker, so this waits up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 5000);
    QCOMPARE(boxes.boxes.at(0).title, title);
    QCOMPARE(boxes.boxes.at(0).text, text);
    // "err" comes instead of "ok", so the controls were idle all along; "off" comes after "ok".
    QVERIFY(idleSeen);
    QVERIFY(!connectedSeen);
    QTRY_VERIFY(idle(c));
    // A port that cannot be opened sends no request; a silent device got exactly one.
    QCOMPARE(device.requestCount(), kind == "err" ? 0 : 1);

    // From the connected state: "off" goes idle before its box, "err" only once its box is closed.
    window.en_dis_comp(1);
    window.comport_openss(kind);
    // comport_openss shows its box before returning.
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(1).title, title);
    QCOMPARE(idleSeen, idleWhileBoxOpen);
    QCOMPARE(connectedSeen, !idleWhileBoxOpen);
    QVERIFY(idle(c));
}

void tst_prod_tervak::wrongCrcKeepsConnectedUntilDisconnect()
{
    SimDevice device;
    // A reply whose CRC check fails, as the test name says.
    device.queueReply(SimDevice::whole(SimDevice::frame("0103020401 7B45")));
    prod_tervak window;
    const Controls c = controls(window);
    offer(device.portName());
    window.find_com_ports();
    BoxCatcher boxes;
    QTest::mouseClick(c.connect, Qt::LeftButton);
    QTRY_VERIFY(connected(c));
    QVERIFY(device.waitForRequests(1, 2000));
    // Still connected, with no box, 100 ms after the request.
    QTest::qWait(100);
    QVERIFY(connected(c));
    QVERIFY(boxes.boxes.isEmpty());
    // DISCONNECT returns the controls to idle at once.
    QTest::mouseClick(c.disconnect, Qt::LeftButton);
    QVERIFY(idle(c));
}

void tst_prod_tervak::settingsAfterIdentification()
{
    // A type code that opens no panel still rewrites the file, and the window stays connected.
    SimDevice device;
    device.setAddress(5);
    device.setRegister(0xFFF0, 0x0301);
    {
        // An old GUI key that the window must drop; the scope destroys QSettings so the key is
        // written before the window starts.
        QSettings old(settings_file::path(), QSettings::IniFormat);
        old.setValue("GUI/value", "23");
    }
    prod_tervak window;
    window.show();
    const Controls c = controls(window);
    // Index 2 is the rate the file must record, 19200.
    c.baud->setCurrentIndex(2);
    c.address->setValue(5);
    offer(device.portName());
    window.find_com_ports();
    QTest::mouseClick(c.connect, Qt::LeftButton);
    // Waits until the window has rewritten the file without the GUI key.
    QTRY_VERIFY(!settingsText().contains("GUI"));
    // The whole file is compared: baud index and rate, device address, and both timeout keys.
    QCOMPARE(settingsText(), QByteArray("[BAUDRATE]\n"
                                        "id=2\n"
                                        "value=19200\n"
                                        "\n"
                                        "[DEVICE_ADDRESS]\n"
                                        "value=5\n"
                                        "\n"
                                        "[TIMEOUT]\n"
                                        "shablon\\value=1\n"
                                        "value=1000\n"));
    QVERIFY(window.isVisible());
    QTRY_VERIFY(connected(c));

    // A new window reads back the saved rate and address.
    prod_tervak restarted;
    const Controls again = controls(restarted);
    QCOMPARE(again.baud->currentText(), QString("19200"));
    QCOMPARE(again.address->value(), 5);
}

void tst_prod_tervak::settingsReadAtStart_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<int>("address");
    QTest::newRow("no file") << QByteArray() << 0 << 1;
    QTest::newRow("keys missing") << QByteArray("[GUI]\nvalue=23\n") << 0 << 1;
    // The index is kept as saved even when the saved value names another rate.
    QTest::newRow("saved by the transfer-switch panel: its index in the seven-rate list")
        << QByteArray("[BAUDRATE]\nid=2\nvalue=9600\n[DEVICE_ADDRESS]\nvalue=12\n") << 2 << 12;
    // An index past the list selects nothing (-1), and address 300 is limited to 247.
    QTest::newRow("index past the list selects nothing")
        << QByteArray("[BAUDRATE]\nid=8\n[DEVICE_ADDRESS]\nvalue=300\n") << -1 << 247;
    QTest::newRow("negative index selects nothing") << QByteArray("[BAUDRATE]\nid=-1\n") << -1 << 1;
    // Text that is not a number falls back to index 0 and address 1.
    QTest::newRow("not numbers")
        << QByteArray("[BAUDRATE]\nid=abc\n[DEVICE_ADDRESS]\nvalue=x7\n") << 0 << 1;
}

void tst_prod_tervak::settingsReadAtStart()
{
    QFETCH(QByteArray, file);
    QFETCH(int, baudIndex);
    QFETCH(int, address);
    // The "no file" row writes nothing, so no settings file exists.
    if (!file.isEmpty()) {
        QFile out(settings_file::path());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    prod_tervak window;
    const Controls c = controls(window);
    QCOMPARE(c.baud->currentIndex(), baudIndex);
    QCOMPARE(c.address->value(), address);
}

void tst_prod_tervak::unwritableSettingsChangeNothingVisible()
{
    // A folder where the file should be: every write fails.
    QDir().mkpath(settings_file::path());
    SimDevice device;
    device.setRegister(0xFFF0, 0x0301);
    prod_tervak window;
    window.show();
    const Controls c = controls(window);
    offer(device.portName());
    window.find_com_ports();
    BoxCatcher boxes;
    QTest::mouseClick(c.connect, Qt::LeftButton);
    QVERIFY(device.waitForRequests(1, 2000));
    QTRY_VERIFY(connected(c));
    QTest::qWait(100);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(window.isVisible());
    // rmdir succeeds only on an empty folder, so the window wrote nothing into it, and removing it
    // lets later tests write the file.
    QVERIFY(QDir().rmdir(settings_file::path()));
}

void tst_prod_tervak::exitEndsTheProgram()
{
    prod_tervak window;
    window.show();
    // The exit action, found by object name, with its shown text.
    auto *exit = window.findChild<QAction *>("action_2");
    QCOMPARE(exit->text(), QString("Выход"));
    // Triggered once the event loop runs.
    QTimer::singleShot(0, exit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5000);
    // Ends the loop with 1 after 5 s, so a hang fails the comparison instead of blocking.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    // exec returns 0 only if the window ended the loop.
    QCOMPARE(QCoreApplication::exec(), 0);
}

void tst_prod_tervak::closingTheWindowEndsTheProgram()
{
    prod_tervak window;
    window.show();
    // Closes the window once the event loop runs.
    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5000);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(window.isHidden());
}

void tst_prod_tervak::quittingWhileIdentifyingClosesThePort()
{
    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    {
        prod_tervak window;
        const Controls c = controls(window);
        offer(device.portName());
        window.find_com_ports();
        QTest::mouseClick(c.connect, Qt::LeftButton);
        QVERIFY(device.waitForRequests(1, 2000));
    }
    // The window waited for its worker: the port is free again at once.
    QSerialPort port(device.portName());
    // Opening succeeds only once the window has released the port.
    QVERIFY(port.open(QIODevice::ReadWrite));
}

// A full application object, since the tests create widgets.
QTEST_MAIN(tst_prod_tervak)
#include "tst_prod_tervak.moc"

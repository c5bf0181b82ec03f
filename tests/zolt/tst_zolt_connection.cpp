// The transfer-switch panel's connection: CONNECT and DISCONNECT against the simulated device, the
// answers to the worker's status texts, the automatic CONNECT, the title and the mode buttons.

#include "boxcatcher.h"
#include "shell/prod_tervak.h"
#include "shell/settings_file.h"
#include "zolt_panel_support.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <memory>

using zolt_test::functionOf;
using zolt_test::Panel;
using zolt_test::portFree;
using zolt_test::registerOf;
using zolt_test::shows;

namespace {

// Compares the whole style sheet text exactly, so a button counts as marked only when its sheet is
// exactly this pressed-in grey string; any change in spacing or order makes it read as unmarked.
bool marked(const QPushButton *button)
{
    return button->styleSheet() == "background-color:#ddd;border-style:inset;";
}

// Collects every top-level widget that is a zolt panel, whether a test built it through Panel or
// the main window opened it, so tests can find the panel and cleanup can delete any that are left.
QList<zolt *> panels()
{
    QList<zolt *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<zolt *>(w))
            found << panel;
    return found;
}

// Connects the panel by its button and waits for the worker's "ok".
#define CONNECT_PANEL(panel)                                                                       \
    do {                                                                                           \
        (panel).scanPorts();                                                                       \
        QVERIFY((panel).button("btn_conn")->isEnabled());                                          \
        (panel).button("btn_conn")->click();                                                       \
        QTRY_VERIFY_WITH_TIMEOUT((panel).connected(), 5000);                                       \
    } while (false)

// Waits until the device has been asked for the block that starts at `reg` `times` more times.
bool waitForPasses(SimDevice &device, int reg, int times, int timeoutMs = 10000)
{
    // Only requests sent after this call are counted: indexes below `from` are skipped, so earlier
    // passes never satisfy the wait.
    const int from = device.requestCount();
    return QTest::qWaitFor(
        [&] {
            // A pass is counted as a read (function 0x03) of the block starting at `reg`; the bool
            // adds 1 for each match, so reads of other registers and writes (0x06) are ignored.
            int seen = 0;
            const QList<QByteArray> frames = device.requests();
            for (int i = from; i < frames.size(); ++i)
                seen += functionOf(frames.at(i)) == 0x03 && registerOf(frames.at(i)) == reg;
            return seen >= times;
        },
        timeoutMs);
}

} // namespace

// Each private slot is one test; init and cleanup run around every slot, and the `_data` slots
// supply rows for the slot of the same name.
class tst_zolt_connection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identificationConnectsByItself();
    void autoConnectOnlyWhileNotConnected();

    void statusTexts_data();
    void statusTexts();
    void refreshReconnectsOnTheNewSettings();
    void refreshInServiceModeChangesNothing();
    void identificationRegisters_data();
    void identificationRegisters();

    void disconnectStopsTheRequests_data();
    void disconnectStopsTheRequests();
    void connectRightAfterDisconnect_data();
    void connectRightAfterDisconnect();
    void connectReplacesARunningWorker();
    void portThatCannotBeOpened();

    void modeButtonBeforeAnyConnection();
    void modeButtonWritesTheDevice_data();
    void modeButtonWritesTheDevice();

    void closingThePanelClosesThePort_data();
    void closingThePanelClosesThePort();
    void quittingClosesThePort();
};

void tst_zolt_connection::init()
{
    // Starts each test without the settings file, so a GUI/value left by an earlier test cannot
    // satisfy a check on it.
    QFile::remove(settings_file::path());
}

void tst_zolt_connection::cleanup()
{
    // Deletes panels the main window opened on its own (as in identificationConnectsByItself),
    // which no Panel object owns.
    qDeleteAll(panels());
    // Puts back the default port lister after a test has swapped in its own list.
    port_scan::setPortLister(nullptr);
    QFile::remove(settings_file::path());
}

void tst_zolt_connection::identificationConnectsByItself()
{
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202, 0x0103);
    device.setRegister(0x018A, 231);
    device.setRegister(0x0020, 170);
    device.setRegister(0x0C20, 0);

    prod_tervak window;
    window.show();
    // The port scan then lists only the simulated device's port, so the automatic CONNECT can pick
    // nothing else.
    port_scan::setPortLister([&] { return QList<port_scan::PortEntry>{{device.portName(), true}}; });
    window.find_com_ports();
    BoxCatcher boxes;
    // Started before the panel exists: a slow machine may show the panel late.
    QElapsedTimer sinceOpening;
    // The timer starts before the click so the one-second delay is measured from at least as early
    // as the panel's opening, even if the panel appears late.
    sinceOpening.start();
    QTest::mouseClick(window.findChild<QPushButton *>("btn_conn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(panels().size(), 1, 5000);
    zolt *panel = panels().first();
    // Exactly one request has reached the device by the time the panel exists; the panel's own
    // requests come later.
    QCOMPARE(device.requestCount(), 1);

    // The panel's first scan, a second after it opened, finds the port and connects by itself.
    QVERIFY(zolt_test::waitForRequests(device, 2));
    // 800 rather than 1000 ms leaves room for timer slack, while still showing the connection
    // waited for the first scan.
    QVERIFY(sinceOpening.elapsed() >= 800);
    // Request index 1 is the panel's first frame, and it must read the block starting at 0xFFF0.
    const QList<QByteArray> start = device.requests().mid(1, 1);
    QCOMPARE(registerOf(start.first()), 0xFFF0);

    // Title, version and the device's values, within two passes (the third has begun; what the
    // second sent may still be on its way to the window).
    QVERIFY(waitForPasses(device, 0x0012, 3));
    // Three passes have begun, so the second pass's values are sent; the 500 ms retry covers their
    // delivery to the window.
    QTRY_COMPARE_WITH_TIMEOUT(panel->findChild<QLabel *>("lcd_nm")->text(), QString("231"), 500);
    QCOMPARE(panel->findChild<QLabel *>("lcd_nm_7")->text(), QString("170"));
    QCOMPARE(panel->windowTitle(), QString("ЗОЛТ 4-21, версия прошивки - 1.3"));
    QVERIFY(shows(panel->findChild<QLabel *>("label_91"), ":/images/off2.png"));
    QVERIFY(!panel->findChild<QPushButton *>("btn_conn")->isEnabled());
    // The settings file gets GUI/value "23" once the title shows a firmware version (see
    // identificationRegisters).
    QCOMPARE(QSettings(settings_file::path(), QSettings::IniFormat).value("GUI/value").toString(), QString("23"));
    QVERIFY(boxes.boxes.isEmpty());
}

void tst_zolt_connection::autoConnectOnlyWhileNotConnected()
{
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // The panel connects through its own scan here, not through CONNECT_PANEL.
    Panel panel("0202", device.portName(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(panel.connected(), 5000);
    // "СТАРТ ЛОГА" as the first log row shows that a CONNECT started the event log.
    QCOMPARE(panel.rows("lst_1").value(0), QString("СТАРТ ЛОГА"));

    // A second adapter plugged in while connected is listed, and the connection stays as it is:
    // a CONNECT would start the event log afresh.
    panel.list("lst_1")->addItem("still the same connection");
    const QString name = device.portName();
    port_scan::setPortLister([name] {
        return QList<port_scan::PortEntry>{{name, true}, {"ttyUSB9", true}};
    });
    panel.scanPorts();
    QCOMPARE(panel.widget<QComboBox>("cmb_com")->count(), 2);
    // Gives any unwanted CONNECT from the scan 200 ms to happen before the log is checked.
    QTest::qWait(200);
    QVERIFY(panel.rows("lst_1").contains("still the same connection"));
    // The DISCONNECT button stays enabled, so the panel is still in its connected layout.
    QVERIFY(panel.button("btn_disconn")->isEnabled());
}

void tst_zolt_connection::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("connectedLayout");
    QTest::addColumn<QStringList>("boxes");
    // Each row gives the status text, whether the connected layout follows, and the boxes it
    // raises as "title|text".
    QTest::newRow("ok") << "ok" << true << QStringList();
    QTest::newRow("off") << "off" << false << QStringList();
    QTest::newRow("err") << "err" << false << QStringList{"Ошибка|Не удалось открыть порт"};
}

void tst_zolt_connection::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, connectedLayout);
    QFETCH(QStringList, boxes);
    Panel panel("0202", "ttyUSB0");
    panel.scanPorts();
    // The panel is put in the connected layout first, so each row shows how the text changes a
    // connected panel.
    panel.status("ok");
    QVERIFY(panel.connected());

    // Created after the first "ok", so only boxes raised by the row's text are caught.
    BoxCatcher catcher;
    panel.status(text);
    QStringList seen;
    for (const BoxCatcher::Box &box : catcher.boxes)
        seen << box.title + "|" + box.text;
    QCOMPARE(seen, boxes);
    QCOMPARE(panel.connected(), connectedLayout);
    // Connected and idle are checked as opposites for every row.
    QCOMPARE(panel.idle(), !connectedLayout);
}

void tst_zolt_connection::refreshReconnectsOnTheNewSettings()
{
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    Panel panel("0202", device.portName());
    CONNECT_PANEL(panel);
    QVERIFY(waitForPasses(device, 0x0012, 1));

    // The device now listens at address 7 and at 57600 baud; the worker has written that and
    // reports "refresh".
    panel.widget<QComboBox>("cmb_baud_6")->setCurrentIndex(5);
    panel.widget<QSpinBox>("spin_address_device_6")->setValue(7);
    // The simulated device now answers only at address 7, so answers come back only if the
    // reconnect uses the new address.
    device.setAddress(7);
    BoxCatcher boxes;
    panel.status("refresh");
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), QString("57600"));
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device")->value(), 7);
    // The log holds only its start row again, so "refresh" ran a fresh CONNECT.
    QCOMPARE(panel.rows("lst_1"), QStringList{"СТАРТ ЛОГА"});

    // Clearing the list makes the address check below look only at frames sent after the refresh.
    device.clearRequests();
    QVERIFY(waitForPasses(device, 0x0012, 1));
    for (const QByteArray &frame : device.requests())
        QCOMPARE(int(quint8(frame.at(0))), 7);
    QVERIFY(panel.connected());
    QVERIFY(boxes.boxes.isEmpty());
}

void tst_zolt_connection::refreshInServiceModeChangesNothing()
{
    Panel panel("0202", "ttyUSB0");
    panel.scanPorts();
    panel.status("ok");
    // Register 0017 reported as 1; with it, "refresh" must leave the baud at 19200 and keep the
    // log.
    panel.value("0017", "1");
    panel.widget<QComboBox>("cmb_baud_6")->setCurrentIndex(5);
    panel.list("lst_1")->addItem("kept");
    panel.status("refresh");
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), QString("19200"));
    QCOMPARE(panel.rows("lst_1"), QStringList{"kept"});
    QVERIFY(panel.connected());
}

void tst_zolt_connection::identificationRegisters_data()
{
    // Register and value as the worker reports them, then the title and the feedback lamp.
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lamp");
    // The version is the two bytes of FFF1 read as decimal numbers: 0x0103 gives 1.3 and 0x0A0C
    // gives 10.12, and a later FFF1 replaces the earlier suffix.
    QTest::newRow("version") << QStringList{"FFF0=0202", "FFF1=0103"} << "ЗОЛТ 4-21, версия прошивки - 1.3"
                             << ":/images/on_blue.png";
    QTest::newRow("later version replaces the suffix")
        << QStringList{"FFF1=0103", "FFF1=0A0C"} << "ЗОЛТ 4-21, версия прошивки - 10.12" << ":/images/on_blue.png";
    QTest::newRow("version below 1") << QStringList{"FFF1=0003"} << "ЗОЛТ 4-21, версия прошивки - 0.3"
                                     << ":/images/on_blue.png";
    QTest::newRow("the device's own model") << QStringList{"FFF1=0103", "FFF0=0201", "FFF1=0104"}
                                            << "ЗОЛТ 4-11, версия прошивки - 1.4" << ":/images/on_blue.png";
    // An unknown type code in FFF0 clears the title completely.
    QTest::newRow("unknown type code") << QStringList{"FFF0=0401"} << "" << ":/images/on_blue.png";
    QTest::newRow("feedback present") << QStringList{"0C20=0001"} << "ЗОЛТ 4-21" << ":/images/on.png";
    QTest::newRow("feedback lost") << QStringList{"0C20=0001", "0C20=0000"} << "ЗОЛТ 4-21" << ":/images/off2.png";
}

void tst_zolt_connection::identificationRegisters()
{
    QFETCH(QStringList, reports);
    QFETCH(QString, title);
    QFETCH(QString, lamp);
    Panel panel("0202");
    // The title is set first, so rows that carry no version keep "ЗОЛТ 4-21" unchanged.
    panel.window.setWindowTitle("ЗОЛТ 4-21");
    // The form's lamp before any report.
    const QImage formLamp = panel.label("label_91")->pixmap(Qt::ReturnByValue).toImage();
    for (const QString &report : reports)
        panel.identification(report.section('=', 0, 0), report.section('=', 1));
    QCOMPARE(panel.window.windowTitle(), title);
    if (lamp == ":/images/on_blue.png")
        QCOMPARE(panel.label("label_91")->pixmap(Qt::ReturnByValue).toImage(), formLamp);
    else
        QVERIFY(shows(panel.label("label_91"), lamp));
    const bool versionShown = title.contains("версия");
    // GUI/value is written as "23" only in rows whose title carries a version; otherwise the
    // freshly removed file has no value.
    QCOMPARE(QSettings(settings_file::path(), QSettings::IniFormat).value("GUI/value").toString(),
             versionShown ? QString("23") : QString());
}

void tst_zolt_connection::disconnectStopsTheRequests_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("device answers") << false;
    QTest::newRow("device silent") << true;
}

void tst_zolt_connection::disconnectStopsTheRequests()
{
    QFETCH(bool, silent);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    Panel panel("0202", device.portName());
    // The worker's time-out bounds every wait below: the port must be free within 3 × 300 + 1000 =
    // 1900 ms.
    const int timeoutMs = 300;
    panel.widget<QSpinBox>("spin_tm")->setValue(timeoutMs);
    CONNECT_PANEL(panel);
    QVERIFY(waitForPasses(device, 0x0012, 1));
    if (silent) {
        device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
        // With the device silent, two more requests make sure the worker is waiting out a time-out
        // when DISCONNECT is clicked.
        QVERIFY(zolt_test::waitForRequests(device, device.requestCount() + 2));
    }

    const int asked = device.requestCount();
    panel.button("btn_disconn")->click();
    // The panel is idle straight after the click, before the worker has stopped.
    QVERIFY(panel.idle());
    // DISCONNECT ends the log with an empty row followed by "СТОП ЛОГА".
    QCOMPARE(panel.rows("lst_1").mid(panel.rows("lst_1").size() - 2), QStringList({"", "СТОП ЛОГА"}));
    QCOMPARE(panel.label("sts_bar")->text(), QString());

    // The exchange in hand ends, at most one more request goes out, and the port is let go.
    QTRY_VERIFY_WITH_TIMEOUT(portFree(device.portName()), 3 * timeoutMs + 1000);
    // At most one request beyond those counted before the click may have gone out.
    QVERIFY(device.requestCount() <= asked + 1);
    const int atEnd = device.requestCount();
    // Two more time-outs (600 ms) pass with no new request, so the worker has really stopped.
    QTest::qWait(2 * timeoutMs);
    QCOMPARE(device.requestCount(), atEnd);
    QVERIFY(panel.idle());
}

void tst_zolt_connection::connectRightAfterDisconnect_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("device answers") << false;
    QTest::newRow("device silent: the old worker holds the port for its wait") << true;
}

void tst_zolt_connection::connectRightAfterDisconnect()
{
    QFETCH(bool, silent);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    Panel panel("0202", device.portName());
    panel.widget<QSpinBox>("spin_tm")->setValue(500);
    CONNECT_PANEL(panel);
    QVERIFY(waitForPasses(device, 0x0012, 1));
    if (silent) {
        device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
        QVERIFY(zolt_test::waitForRequests(device, device.requestCount() + 2));
    }

    BoxCatcher boxes;
    panel.button("btn_disconn")->click();
    // CONNECT is enabled again at once, while the old worker may still hold the port.
    QVERIFY(panel.button("btn_conn")->isEnabled());
    QElapsedTimer responsive;
    responsive.start();
    panel.button("btn_conn")->click();
    // The click must return within 100 ms: CONNECT must not block while the old worker waits out
    // its 500 ms time-out.
    QVERIFY(responsive.elapsed() < 100);
    // Restores normal answers so the new worker can complete its passes.
    device.setResponder(nullptr);

    // The new worker opens the port once the old one has closed it; the old one's "off" changes
    // nothing in the panel.
    QVERIFY(waitForPasses(device, 0x0012, 2));
    QVERIFY(panel.connected());
    QVERIFY(boxes.boxes.isEmpty());
    // The log still starts with "СТАРТ ЛОГА", so the old worker's "off" did not stop the new
    // connection's log.
    QCOMPARE(panel.rows("lst_1").value(0), QString("СТАРТ ЛОГА"));
}

void tst_zolt_connection::connectReplacesARunningWorker()
{
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    Panel panel("0202", device.portName());
    panel.widget<QSpinBox>("spin_tm")->setValue(300);
    CONNECT_PANEL(panel);

    // A CONNECT while polling (the scan or "refresh" can call it) stops the worker it replaces.
    QMetaObject::invokeMethod(&panel.window, "on_btn_conn_clicked");
    QVERIFY(waitForPasses(device, 0x0012, 2));
    QVERIFY(panel.connected());

    // Had the replaced worker gone on polling, nothing could stop it and the port would stay held.
    panel.button("btn_disconn")->click();
    // The port is freed only if DISCONNECT reaches the worker now running, after the replacement.
    QTRY_VERIFY_WITH_TIMEOUT(portFree(device.portName()), 3000);
    const int atEnd = device.requestCount();
    QTest::qWait(500);
    // No request is sent for 500 ms after the port is freed, so no worker is still polling.
    QCOMPARE(device.requestCount(), atEnd);
}

void tst_zolt_connection::portThatCannotBeOpened()
{
    // A port path that cannot be opened, so the worker fails at once.
    Panel panel("0202", "/dev/no-such-adapter");
    panel.scanPorts();
    BoxCatcher boxes;
    panel.button("btn_conn")->click();
    // Retried because the failure is reported asynchronously by the worker, giving the same box as
    // the "err" status.
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
    QCOMPARE(boxes.boxes.first().text, QString("Не удалось открыть порт"));
    // The panel returns to its idle layout after the failure.
    QTRY_VERIFY(panel.idle());
}

void tst_zolt_connection::modeButtonBeforeAnyConnection()
{
    Panel panel("0202");
    QPushButton *button = panel.button("WM_4");
    button->click();
    // With no device attached, a mode click still marks its button and lights its lamp.
    QVERIFY(marked(button));
    QVERIFY(shows(panel.label("img_14"), ":/images/on_blue.png"));
    for (const char *other : {"WM_0", "WM_1", "WM_2", "WM_3", "WM_5", "WM_6"})
        QVERIFY2(!marked(panel.button(other)), other);
    for (const char *lamp : {"img_10", "img_9", "img_12", "img_13", "img_15", "img_16"})
        QVERIFY2(shows(panel.label(lamp), ":/images/off2.png"), lamp);
}

void tst_zolt_connection::modeButtonWritesTheDevice_data()
{
    QTest::addColumn<bool>("deviceTakesIt");
    QTest::addColumn<QString>("markedAfterwards");
    QTest::newRow("device takes the mode") << true << "WM_3";
    QTest::newRow("device keeps its mode") << false << "WM_1";
}

void tst_zolt_connection::modeButtonWritesTheDevice()
{
    QFETCH(bool, deviceTakesIt);
    QFETCH(QString, markedAfterwards);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // Register 0x1000 holds the mode; 1 makes WM_1 the marked button after connecting.
    device.setRegister(0x1000, 1);
    if (!deviceTakesIt) {
        // Echoes the write, as a device does, but keeps its mode.
        device.setResponder([&device](const QByteArray &request, const QByteArray &normal) {
            if (functionOf(request) == 0x06)
                device.setRegister(0x1000, 1);
            return SimDevice::whole(normal);
        });
    }
    Panel panel("0202", device.portName());
    CONNECT_PANEL(panel);
    QTRY_VERIFY_WITH_TIMEOUT(marked(panel.button("WM_1")), 5000);

    const int asked = device.requestCount();
    panel.button("WM_3")->click();
    // The clicked button is marked at once, before the device has answered.
    QVERIFY(marked(panel.button("WM_3")));
    // Three more requests make sure the mode write is among them.
    QVERIFY(zolt_test::waitForRequests(device, asked + 3));
    QByteArray write;
    for (const QByteArray &frame : device.requests().mid(asked))
        if (functionOf(frame) == 0x06)
            write = frame;
    // Address 1, function 0x06, register 0x1000, value 3; the last two bytes are compared with
    // themselves, so they are left unchecked.
    QCOMPARE(write.toHex(), QByteArray("010610000003") + write.right(2).toHex());
    QCOMPARE(device.registerValue(0x1000), quint16(deviceTakesIt ? 3 : 1));

    // The next value of register 1000 marks what the device reports.
    QVERIFY(waitForPasses(device, 0x0012, 2));
    QVERIFY(marked(panel.button(qPrintable(markedAfterwards))));
}

void tst_zolt_connection::closingThePanelClosesThePort_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("silent");
    QTest::newRow("answering") << 200 << false;
    // Silent with a 2000 ms time-out: destruction may take at most 3 × 2000 + 1000 = 7000 ms.
    QTest::newRow("silent, long time-out") << 2000 << true;
}

void tst_zolt_connection::closingThePanelClosesThePort()
{
    QFETCH(int, timeoutMs);
    QFETCH(bool, silent);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // Held in a unique_ptr so the panel can be destroyed in the middle of the test.
    auto panel = std::make_unique<Panel>("0202", device.portName());
    panel->widget<QSpinBox>("spin_tm")->setValue(timeoutMs);
    CONNECT_PANEL(*panel);
    if (silent) {
        device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
        // One more request makes sure the worker is waiting on the silent device when the panel is
        // destroyed.
        QVERIFY(zolt_test::waitForRequests(device, device.requestCount() + 1));
    }

    // Values still queued for the panel must not reach it once it is gone.
    QElapsedTimer clock;
    clock.start();
    // Destroys the panel, which must stop the worker and close the port before it returns.
    panel.reset();
    QVERIFY(clock.elapsed() < 3 * timeoutMs + 1000);
    // Checked at once, without retrying: the port must be free as soon as the destructor has
    // returned.
    QVERIFY(portFree(device.portName()));
    const int atEnd = device.requestCount();
    QTest::qWait(300);
    QCOMPARE(device.requestCount(), atEnd);
}

void tst_zolt_connection::quittingClosesThePort()
{
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    Panel panel("0202", device.portName());
    CONNECT_PANEL(panel);
    QVERIFY(!portFree(device.portName()));
    // Emits aboutToQuit synchronously, so its handlers have run by the time the next line checks
    // the port.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QVERIFY(portFree(device.portName()));
}

// Creates the application the widgets need and runs each private slot as a test.
QTEST_MAIN(tst_zolt_connection)
#include "tst_zolt_connection.moc"

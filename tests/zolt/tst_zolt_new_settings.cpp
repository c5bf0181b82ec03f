// A new address or baud rate for the transfer switch, from "СОХРАНИТЬ" to the frames on the line,
// settings.ini and the reconnection, against the simulated device.

#include "boxcatcher.h"
#include "shell/modbus_rtu.h"
#include "shell/settings_file.h"
#include "shell/worker_pair.h"
#include "zolt/link/real_zolt.h"
#include "zolt_panel_support.h"

#include <QFile>
#include <QSettings>

using zolt_test::functionOf;
using zolt_test::Panel;
using zolt_test::portFree;
using zolt_test::registerOf;

namespace {

// Returns the hex text of each function-0x06 (Modbus write single register) frame the device
// received at or after index from, in arrival order, so tests can compare writes as plain strings.
QStringList writesFrom(const SimDevice &device, int from)
{
    QStringList writes;
    const QList<QByteArray> frames = device.requests();
    for (int i = from; i < frames.size(); ++i)
        if (functionOf(frames.at(i)) == 0x06)
            writes << QString::fromLatin1(frames.at(i).toHex());
    return writes;
}

// Builds the expected text of a single-register write to the given device address, in the same hex
// form writesFrom returns.
QString write(int address, const QString &code, int value)
{
    return modbus_rtu::requestText(address, "06", code, quint16(value));
}

// Waits up to 10 s for a 0x03 read of register 0xFFF0 among the requests that arrive after the
// call. A read at the very first new index does not count, so a pass that has already begun is not
// mistaken for the next one.
bool waitForPass(const SimDevice &device)
{
    const int from = device.requestCount();
    return QTest::qWaitFor(
        [&] {
            const QList<QByteArray> frames = device.requests();
            for (int i = from; i < frames.size(); ++i)
                if (functionOf(frames.at(i)) == 0x03 && registerOf(frames.at(i)) == 0xFFF0 && i > from)
                    return true;
            return false;
        },
        10000);
}

// Every key of settings.ini with its value, "key=value".
QStringList storedSettings()
{
    // QSettings reads the same file the program writes, so the result shows what a save actually
    // stored.
    QSettings settings(settings_file::path(), QSettings::IniFormat);
    QStringList entries;
    for (const QString &key : settings.allKeys())
        entries << key + "=" + settings.value(key).toString();
    return entries;
}

// A transfer switch that reports address 1 and baud code 3 ("19200"), and the panel on its line.
struct Bench
{
    // Declared before panel so that device.portName() is valid when the member initialiser builds
    // the panel on that port.
    SimDevice device;
    Panel panel;
    QComboBox *rates; // the device's own rate, cmb_baud_6
    QSpinBox *address; // the device's own address, spin_address_device_6

    // An empty portName puts the panel on the simulated device's port; any other name (a missing
    // adapter) makes connecting fail.
    explicit Bench(const QString &portName = QString())
        : panel("0202", portName.isEmpty() ? device.portName() : portName)
        , rates(panel.widget<QComboBox>("cmb_baud_6"))
        , address(panel.widget<QSpinBox>("spin_address_device_6"))
    {
        zolt_test::fillDevice(device, 0x0202);
        panel.scanPorts();
    }

    bool connect()
    {
        // Success means the panel reported itself connected within 5 s.
        panel.button("btn_conn")->click();
        return QTest::qWaitFor([this] { return panel.connected(); }, 5000);
    }
    // The panel takes the reported values over once per connection; the user changes one after that.
    bool connectAndTakeReported()
    {
        // Both checks must hold: a change made before the reported values arrive would be
        // overwritten by them.
        return connect()
            && QTest::qWaitFor([this] { return rates->currentText() == "19200" && address->value() == 1; }, 5000);
    }
};

} // namespace

class tst_zolt_new_settings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWritesStoresAndReconnects_data();
    void saveWritesStoresAndReconnects();
    void serviceModeKeepsTheConnection();
    void oneChangePerSave();

    void withoutAPollingWorkerNothingChanges_data();
    void withoutAPollingWorkerNothingChanges();
    void noRateSelectedWritesNothing();
    void workerWritesNoCodeOutsideItsRates_data();
    void workerWritesNoCodeOutsideItsRates();
};

void tst_zolt_new_settings::init()
{
    // Each test starts with no settings.ini, so storedSettings reflects only what that test
    // caused.
    QFile::remove(settings_file::path());
}

void tst_zolt_new_settings::cleanup()
{
    // Deletes every zolt panel still open, then restores the default port lister and removes the
    // file again.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<zolt *>(w))
            delete panel;
    port_scan::setPortLister(nullptr);
    QFile::remove(settings_file::path());
}

void tst_zolt_new_settings::saveWritesStoresAndReconnects_data()
{
    // The change the user makes: "up" chooses the rate above in the list, a number the address.
    QTest::addColumn<QString>("change");
    // Exact hex of the write frames expected on the line, in order.
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("rate");
    // What spin_address_device shows right after the click, before the reconnection has finished.
    QTest::addColumn<int>("addressBeforeRefresh");
    QTest::addColumn<int>("newAddress");
    const QString timeout = "TIMEOUT/value=1000";
    const QString shablon = "TIMEOUT/shablon/value=1";
    // Key_Up moves the rate from code 3 (19200) to code 2 (9600). Register 1011 receives that code
    // and BAUDRATE/id stores it, while register 1010 keeps address 1.
    QTest::newRow("rate 9600") << "up" << QStringList{write(1, "1010", 1), write(1, "1011", 2)}
                               << QStringList{"BAUDRATE/id=2", "BAUDRATE/value=9600", "DEVICE_ADDRESS/value=1",
                                              shablon, timeout}
                               << "9600" << 1 << 1;
    // The frames are written as literal hex rather than with write(); both forms must give the
    // same text.
    QTest::newRow("address 5") << "5" << QStringList{"0106101000054ccc", "0106101100039d0e"}
                               << QStringList{"BAUDRATE/id=3", "BAUDRATE/value=19200", "DEVICE_ADDRESS/value=5",
                                              shablon, timeout}
                               << "19200" << 5 << 5;
    // The spin box at its minimum shows "1": the device and the file get 1, the panel's own
    // address keeps 0 (shown as 1) until "refresh".
    QTest::newRow("address at its minimum") << "0" << QStringList{write(1, "1010", 1), write(1, "1011", 3)}
                                            << QStringList{"BAUDRATE/id=3", "BAUDRATE/value=19200",
                                                           "DEVICE_ADDRESS/value=1", shablon, timeout}
                                            << "19200" << 0 << 1;
}

void tst_zolt_new_settings::saveWritesStoresAndReconnects()
{
    QFETCH(QString, change);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, stored);
    QFETCH(QString, rate);
    QFETCH(int, addressBeforeRefresh);
    QFETCH(int, newAddress);
    Bench bench;
    QVERIFY(bench.connectAndTakeReported());
    SimDevice &device = bench.device;
    Panel &panel = bench.panel;
    if (change == "up")
        QTest::keyClick(bench.rates, Qt::Key_Up);
    else
        bench.address->setValue(change.toInt());
    // A marker row: once it is gone, lst_1 has been cleared, which this test takes as the sign of
    // a new connection.
    panel.list("lst_1")->addItem("before the save");

    BoxCatcher boxes;
    const int before = device.requestCount();
    panel.button("btn_conn_6")->click();
    // Compared with no wait: the file must already hold the new settings when the click returns.
    QCOMPARE(storedSettings(), stored);
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), rate);
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device")->value(), addressBeforeRefresh);

    // Both registers are written at the old address; then the panel connects anew on the new
    // settings, starting with the identification reads.
    QTRY_COMPARE_WITH_TIMEOUT(writesFrom(device, before), frames, 5000);
    // Waits for the marker row to disappear, then for a complete poll pass on the new settings.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.rows("lst_1").contains("before the save"), 5000);
    QVERIFY(waitForPass(device));
    const QList<QByteArray> after = device.requests().mid(before);
    int lastWrite = -1;
    for (int i = 0; i < after.size(); ++i)
        if (functionOf(after.at(i)) == 0x06)
            lastWrite = i;
    // The frame right after the last write must be the identification read. If no write is found,
    // lastWrite stays -1 and index 0 is checked.
    QCOMPARE(registerOf(after.value(lastWrite + 1)), 0xFFF0);
    // Byte 0 of a Modbus RTU frame is the device address: every frame after the writes must go to
    // the new address.
    for (const QByteArray &frame : after.mid(lastWrite + 1))
        QCOMPARE(int(quint8(frame.at(0))), newAddress);
    QVERIFY(panel.connected());
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), rate);
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device")->value(), newAddress);
    // The save, the stored file and the reconnection all happen without any message box appearing.
    QVERIFY(boxes.boxes.isEmpty());
}

void tst_zolt_new_settings::serviceModeKeepsTheConnection()
{
    Bench bench;
    // Register 0x0017 set to 1 puts the simulated switch into service mode for this test.
    bench.device.setRegister(0x0017, 1);
    QVERIFY(bench.connectAndTakeReported());
    SimDevice &device = bench.device;
    Panel &panel = bench.panel;

    // No interlock in service mode: both values change in one save.
    QTest::keyClick(bench.rates, Qt::Key_Up);
    bench.address->setValue(5);
    // Both boxes stay enabled after two changes; outside service mode the first change would lock
    // the other.
    QVERIFY(bench.rates->isEnabled() && bench.address->isEnabled());
    panel.list("lst_1")->addItem("same connection");

    // The firmware version read at connection has written its mark; nothing else may come.
    const QStringList stored = storedSettings();
    const int before = device.requestCount();
    panel.button("btn_conn_6")->click();
    // Address 5 goes to register 1010 and rate code 2 to register 1011, both sent to the old
    // address 1.
    QTRY_COMPARE_WITH_TIMEOUT(writesFrom(device, before), QStringList({write(1, "1010", 5), write(1, "1011", 2)}),
                              5000);
    QVERIFY(waitForPass(device));
    // Every frame from the save onward, including the next pass, still goes to address 1: the
    // panel does not reconnect.
    for (const QByteArray &frame : device.requests().mid(before))
        QCOMPARE(int(quint8(frame.at(0))), 1);
    QCOMPARE(storedSettings(), stored);
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), QString("19200"));
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device")->value(), 1);
    // The marker row survives, so the log list was never cleared.
    QVERIFY(panel.rows("lst_1").contains("same connection"));
    QVERIFY(panel.connected());
}

void tst_zolt_new_settings::oneChangePerSave()
{
    Bench bench;
    QVERIFY(bench.connectAndTakeReported());
    QComboBox *rates = bench.rates;
    QSpinBox *address = bench.address;

    // Another rate locks the address until the reported rate is chosen again, and the other way round.
    QTest::keyClick(rates, Qt::Key_Up);
    // Choosing another rate disables the address box, and choosing the reported rate again
    // re-enables it.
    QVERIFY(!address->isEnabled());
    QTest::keyClick(rates, Qt::Key_Down);
    QVERIFY(address->isEnabled());
    address->setValue(7);
    // The rule also works the other way round: a changed address disables the rate box until the
    // reported address is restored.
    QVERIFY(!rates->isEnabled());
    address->setValue(1);
    QVERIFY(rates->isEnabled());
}

void tst_zolt_new_settings::withoutAPollingWorkerNothingChanges_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("before any CONNECT") << "never";
    // The worker still waits for a silent device's answer, but it polls no more.
    QTest::newRow("right after DISCONNECT") << "stopping";
    // Here the test waits until the port can be opened again, i.e. the worker has released it.
    QTest::newRow("the worker has ended") << "ended";
    // The panel is pointed at a port name with no adapter behind it, so CONNECT ends in one error
    // box.
    QTest::newRow("port could not be opened") << "failed";
}

void tst_zolt_new_settings::withoutAPollingWorkerNothingChanges()
{
    QFETCH(QString, state);
    Bench bench(state == "failed" ? QString("/dev/no-such-adapter") : QString());
    SimDevice &device = bench.device;
    Panel &panel = bench.panel;
    BoxCatcher boxes;
    if (state == "failed") {
        panel.button("btn_conn")->click();
        QTRY_COMPARE(boxes.boxes.size(), 1);
    } else if (state != "never") {
        QVERIFY(bench.connect());
        QVERIFY(waitForPass(device));
        // The device stops answering; waiting for one more request leaves the worker blocked on a
        // reply when DISCONNECT is clicked.
        device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
        QVERIFY(zolt_test::waitForRequests(device, device.requestCount() + 1));
        panel.button("btn_disconn")->click();
        if (state == "ended")
            QTRY_VERIFY_WITH_TIMEOUT(portFree(device.portName()), 5000);
    }

    // Both a new rate and a new address are chosen, so neither change alone could be the reason
    // nothing is sent.
    bench.rates->setCurrentIndex(5);
    bench.address->setValue(9);
    const QStringList stored = storedSettings();
    const int asked = device.requestCount();
    panel.button("btn_conn_6")->click();
    // A fixed pause: nothing is expected to happen, so there is no condition to poll for.
    QTest::qWait(300);
    QCOMPARE(storedSettings(), stored);
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), QString("19200"));
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device")->value(), 1);
    // No request reached the device, and the panel's own rate and address still show the earlier
    // values.
    QCOMPARE(device.requestCount(), asked);
    QVERIFY(panel.idle());
}

void tst_zolt_new_settings::noRateSelectedWritesNothing()
{
    Bench bench;
    SimDevice &device = bench.device;
    Panel &panel = bench.panel;
    QVERIFY(bench.connect());
    // Past the first pass, in which the device's own rate is taken over.
    QVERIFY(waitForPass(device));
    // A second pass makes sure the save below comes after the reported rate has been taken over.
    QVERIFY(waitForPass(device));

    // Index -1 clears the selection, so the rate box holds no rate at all.
    bench.rates->setCurrentIndex(-1);
    bench.address->setValue(5);
    panel.list("lst_1")->addItem("same connection");
    const QStringList stored = storedSettings();
    const int before = device.requestCount();
    panel.button("btn_conn_6")->click();
    // Two full passes after the click give any write time to appear; none may.
    QVERIFY(waitForPass(device));
    QVERIFY(waitForPass(device));
    QCOMPARE(writesFrom(device, before), QStringList());
    QCOMPARE(storedSettings(), stored);
    QVERIFY(panel.rows("lst_1").contains("same connection"));
    // The connection stays up: the log marker is kept and DISCONNECT is still enabled.
    QVERIFY(panel.button("btn_disconn")->isEnabled());
}

void tst_zolt_new_settings::workerWritesNoCodeOutsideItsRates_data()
{
    QTest::addColumn<int>("baudCode");
    QTest::newRow("no rate chosen") << -1;
    // Codes -1 and 7 are both outside the worker's rate list; each must be refused without a
    // write.
    QTest::newRow("past the last rate") << 7;
}

void tst_zolt_new_settings::workerWritesNoCodeOutsideItsRates()
{
    QFETCH(int, baudCode);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // The worker runs on its own thread, without the panel, so request_new_settings is checked
    // directly.
    auto *thread = new QThread();
    QPointer<real_zolt> worker = new real_zolt();
    QPointer<QThread> watched = thread;
    worker_pair::join(thread, worker.data());
    QStringList statuses;
    // Collects each status the worker reports while opening the port; a single "ok" is expected.
    connect(worker, &real_zolt::opens_port, this, [&statuses](const QString &status) { statuses << status; });
    worker->setversion_zolt("0202");
    worker->setrun_addr(true);
    worker->setcomports(device.portName());
    worker->setbauderate("19200");
    worker->setaddr_device("1");
    worker->setspin_timout("300");
    worker_pair::start(thread, worker);
    QVERIFY(waitForPass(device));

    const int before = device.requestCount();
    // Address 5 is valid; only the baud code is out of range.
    worker->request_new_settings(5, baudCode);
    QVERIFY(waitForPass(device));
    QVERIFY(waitForPass(device));
    QCOMPARE(writesFrom(device, before), QStringList());
    // new_set_device stays false, so the worker did not treat the request as a pending change.
    QVERIFY(!worker->new_set_device());
    QCOMPARE(statuses, QStringList{"ok"});

    // Clearing run_addr ends the worker's loop. The thread then has 5 s to finish, and the
    // QPointer turning null shows the worker object was deleted.
    worker->setrun_addr(false);
    QVERIFY(watched->wait(5000));
    QTRY_VERIFY(!worker);
}

QTEST_MAIN(tst_zolt_new_settings)
#include "tst_zolt_new_settings.moc"

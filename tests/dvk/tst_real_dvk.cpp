// The contact-monitor worker on a pseudo-terminal to the simulated device: what goes on the line,
// in which order, and what reaches the panel's side.

#include "dvk/real_dvk.h"
#include "dvk_test_support.h"
#include "shell/worker_pair.h"
#include "simdevice.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using dvk_test::functionOf;
using dvk_test::registerOf;

namespace {

// A worker started the way the panel's CONNECT starts it.
class WorkerRun
{
public:
    // Collects the worker's signals in arrival order. The tests read its events list (status
    // words, "key=value" entries and "finished"), and its values, versions and status lists.
    Recorder rec;
    // QPointer reads null once the object is destroyed; ended() and the destructor rely on that
    // instead of touching a deleted thread or worker.
    QPointer<QThread> thread = new QThread;
    QPointer<real_dvk> worker = new real_dvk;

    // The signals are connected before any setter runs. A row's address goes to the worker as
    // decimal text, and the spin timeout of 1000 is the first wait that
    // lateReplyLandsOnNoOtherRegister overrides per row.
    explicit WorkerRun(const QString &portName, int address = 1)
    {
        // After the join the worker runs in the other thread, so its signals reach the recorder
        // queued; they arrive only when this thread processes events.
        worker_pair::join(thread.data(), worker.data());
        QObject::connect(worker, &real_dvk::opens_port, &rec, &Recorder::opens_port);
        QObject::connect(worker, &real_dvk::send_vivod_dann, &rec, &Recorder::value);
        QObject::connect(worker, &real_dvk::send_vershion_dvk, &rec, &Recorder::version);
        QObject::connect(worker, &real_dvk::finished, &rec, &Recorder::finished);
        worker->setrun_addr(true);
        worker->setvers_ids(true);
        worker->setsave_new_set(false);
        worker->setcomports(portName);
        worker->setbauderate("19200");
        worker->setaddr_device(QString::number(address));
        worker->setspin_timout("1000");
    }

    // Clearing run_addr asks the loop to stop. Then the thread gets up to 6000 ms to end, so a
    // failed test does not leave a live thread behind. The worker check covers a worker already
    // destroyed.
    ~WorkerRun()
    {
        if (worker)
            worker->setrun_addr(false);
        worker_pair::waitForEnd(thread, 6000);
    }

    void start() { worker_pair::start(thread, worker); }
    // A thread already destroyed also counts as ended.
    bool ended() const { return thread.isNull() || thread->isFinished(); }

    // Until the thread has ended and everything the worker sent before has arrived.
    bool waitUntilEnded(int timeoutMs = 5000)
    {
        // qWaitFor keeps processing events while it polls, so signals queued meanwhile are
        // delivered too.
        if (!QTest::qWaitFor([this] { return ended(); }, timeoutMs))
            return false;
        // The thread can finish with signals still queued; this call delivers those sent before
        // the end, so the assertions see the whole run.
        QCoreApplication::processEvents();
        return true;
    }

    // The key is set before the flag. Setting a different key withdraws a pending flag (see
    // requestValuesWithdrawAPendingRequest), so the other order would leave no reset pending.
    void requestReset(const QString &key)
    {
        worker->setznach_statsbros(key);
        worker->setstat_sbors(true);
    }

    // Both values come first and the flag last, for the same reason as requestReset: changing
    // either value clears a standing save flag.
    void requestSettings(int address, int baudCode)
    {
        worker->setnew_baude_rate(baudCode);
        worker->setnew_device_addr(address);
        worker->setsave_new_set(true);
    }
};

// The registers of one sweep on the wire, in order.
const QVector<int> sweepRegisters{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 2};

// Maps each frame to its register, in the same order, so a whole request sequence can be compared
// with a list such as sweepRegisters.
QVector<int> registersOf(const QList<QByteArray> &frames)
{
    QVector<int> registers;
    for (const QByteArray &frame : frames)
        registers << registerOf(frame);
    return registers;
}

// Returns the first frame at or after from that has both this function code and this register, or
// -1. The tests look for writes with function 0x06.
int indexOfFrame(const QList<QByteArray> &frames, int function, int reg, int from = 0)
{
    for (int i = from; i < frames.size(); ++i)
        if (functionOf(frames.at(i)) == function && registerOf(frames.at(i)) == reg)
            return i;
    return -1;
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot ending in _data supplies the rows
// of the slot of the same name without that suffix.
class tst_real_dvk : public QObject
{
    Q_OBJECT

private slots:
    void accessors_data();
    void accessors();
    void crcThroughTheMetaObject();
    void requestValuesWithdrawAPendingRequest();

    void identificationThenSweeps_data();
    void identificationThenSweeps();
    void faultyReply_data();
    void faultyReply();
    void lateReplyLandsOnNoOtherRegister_data();
    void lateReplyLandsOnNoOtherRegister();

    void resetAfterTheSweep();
    void settingsWriteEndsTheConnection();
    void resetBeforeSettingsWrite();
    void latestPressWins();

    void disconnectDuringSweep();
    void disconnectDuringReset();
    void deviceStopsAnsweringMidSweep();
    void portThatCannotBeOpened();
};

// Every value must differ from what a default-constructed worker holds, or the
// single-change-signal check in accessors fails.
void tst_real_dvk::accessors_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("running") << QByteArray("running") << QVariant(true);
    QTest::newRow("comports") << QByteArray("comports") << QVariant("ttyUSB0");
    QTest::newRow("bauderate") << QByteArray("bauderate") << QVariant("19200");
    QTest::newRow("addr_device") << QByteArray("addr_device") << QVariant("17");
    QTest::newRow("spin_timout") << QByteArray("spin_timout") << QVariant("1000");
    QTest::newRow("run_addr") << QByteArray("run_addr") << QVariant(true);
    QTest::newRow("save_new_set") << QByteArray("save_new_set") << QVariant(true);
    QTest::newRow("new_device_addr") << QByteArray("new_device_addr") << QVariant(17);
    QTest::newRow("new_baude_rate") << QByteArray("new_baude_rate") << QVariant(7);
    QTest::newRow("vers_ids") << QByteArray("vers_ids") << QVariant(true);
    QTest::newRow("stat_sbors") << QByteArray("stat_sbors") << QVariant(true);
    QTest::newRow("znach_statsbros") << QByteArray("znach_statsbros") << QVariant("0108");
}

void tst_real_dvk::accessors()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    real_dvk worker;
    // An unknown name gives index -1, and property(-1) is an invalid QMetaProperty; the isValid
    // check then fails the row.
    const QMetaProperty meta = worker.metaObject()->property(worker.metaObject()->indexOfProperty(property));
    QVERIFY(meta.isValid());
    QSignalSpy changed(&worker, meta.notifySignal());
    const QVariant initial = worker.property(property);

    // The value already held: nothing happens.
    QVERIFY(worker.setProperty(property, initial));
    QCOMPARE(changed.count(), 0);
    // Another value: stored, one change signal carrying it.
    QVERIFY(worker.setProperty(property, value));
    QCOMPARE(worker.property(property), value);
    QCOMPARE(changed.count(), 1);
    // The notify signal carries the new value as its first argument.
    QCOMPARE(changed.at(0).at(0), value);
    // Setting the same value a second time leaves the count at one.
    QVERIFY(worker.setProperty(property, value));
    QCOMPARE(changed.count(), 1);
}

// The call goes by name through the meta-object, so crc16_modbus must be invokable. Empty input
// returns the initial register 0xFFFF unchanged, and "123456789" must give 0x4B37, the standard
// CRC-16/MODBUS check value.
void tst_real_dvk::crcThroughTheMetaObject()
{
    real_dvk worker;
    ushort crc = 0;
    QVERIFY(QMetaObject::invokeMethod(&worker, "crc16_modbus", Q_RETURN_ARG(ushort, crc),
                                      Q_ARG(QByteArray, QByteArray())));
    QCOMPARE(crc, ushort(0xFFFF));
    QVERIFY(QMetaObject::invokeMethod(&worker, "crc16_modbus", Q_RETURN_ARG(ushort, crc),
                                      Q_ARG(QByteArray, QByteArray("123456789"))));
    QCOMPARE(crc, ushort(0x4B37));
}

void tst_real_dvk::requestValuesWithdrawAPendingRequest()
{
    // The loop may take a request at any moment between two of the panel's writes. A press sets
    // its values, then its flag; while a new value is written the flag of the earlier press must
    // not be standing, or the loop could take the earlier flag with the newer value.
    real_dvk worker;
    QSignalSpy resetFlag(&worker, &real_dvk::stat_sborsChanged);
    // Trace: the flag goes true with key "0102". The new key "0103" drops it to false, so the spy
    // holds two emissions, true then false.
    worker.setznach_statsbros("0102");
    worker.setstat_sbors(true);
    worker.setznach_statsbros("0103");
    QVERIFY(!worker.stat_sbors());
    QCOMPARE(resetFlag.count(), 2);
    QCOMPARE(resetFlag.last().at(0).toBool(), false);
    worker.setstat_sbors(true);
    // The same key again is the same request: it stays pending.
    worker.setznach_statsbros("0103");
    QVERIFY(worker.stat_sbors());

    // For the settings pair, each value change withdraws the save flag, and the final press
    // carries the latest values: address 20 and code 5.
    worker.setnew_baude_rate(2);
    worker.setnew_device_addr(17);
    worker.setsave_new_set(true);
    worker.setnew_baude_rate(5);
    QVERIFY(!worker.save_new_set());
    worker.setnew_device_addr(20);
    QVERIFY(!worker.save_new_set());
    worker.setsave_new_set(true);
    QVERIFY(worker.save_new_set());
    QCOMPARE(worker.new_device_addr(), 20);
    QCOMPARE(worker.new_baude_rate(), 5);
}

void tst_real_dvk::identificationThenSweeps_data()
{
    QTest::addColumn<int>("address");
    QTest::newRow("address 1") << 1;
    QTest::newRow("address 247") << 247;
}

void tst_real_dvk::identificationThenSweeps()
{
    QFETCH(int, address);
    SimDevice device;
    device.setAddress(address);
    dvk_test::fillDevice(device, 0x0A0B);
    // Registers 100 to 111 get twelve distinct values. Register 2, the thirteenth read of a sweep,
    // is set on the next line.
    device.setRegisters(100, {0x0001, 0xFFFF, 0xABCD, 0, 0, 0, 0x0E10, 0, 0x5180, 0x0001, 0, 0x8000});
    device.setRegister(2, 0x0007);

    WorkerRun run(device.portName(), address);
    run.start();
    // Two identification reads plus two full sweeps of 13 registers make 28 requests.
    QVERIFY(device.waitForRequests(2 + 2 * 13, 5000));
    run.worker->setrun_addr(false);
    QVERIFY(run.waitUntilEnded());

    const QList<QByteArray> frames = device.requests();
    // Exact bytes are checked only for address 1, since the address byte and with it the CRC
    // differ for 247.
    if (address == 1) {
        QCOMPARE(frames.at(0), SimDevice::frame("0103FFF00001B42D"));
        QCOMPARE(frames.at(1), SimDevice::frame("0103FFF10001E5ED"));
        QCOMPARE(frames.at(2), SimDevice::frame("010300640001C5D5"));
    }
    // Each request carries the device address, function 03 and a quantity word of one register at
    // bytes 4 and 5.
    for (const QByteArray &frame : frames) {
        QCOMPARE(int(quint8(frame.at(0))), address);
        QCOMPARE(functionOf(frame), 0x03);
        QCOMPARE(frame.mid(4, 2), SimDevice::frame("0001"));
    }
    // Identification once, then the thirteen registers one at a time, sweep after sweep.
    const QVector<int> registers = registersOf(frames);
    QCOMPARE(registers.mid(0, 2), (QVector<int>{0xFFF0, 0xFFF1}));
    QCOMPARE(registers.mid(2, 13), sweepRegisters);
    QCOMPARE(registers.mid(15, 13), sweepRegisters);

    // Versions before any value; values as four upper-case hex digits, in sweep order.
    const QStringList firstSweep{"0100=0001", "0101=FFFF", "0102=ABCD", "0103=0000", "0104=0000",
                                 "0105=0000", "0106=0E10", "0107=0000", "0108=5180", "0109=0001",
                                 "0110=0000", "0111=8000", "0002=0007"};
    // Keys of sweep registers are four decimal digits ("0100", "0002"), identification keys
    // hexadecimal ("FFF0"). Values are four upper-case hex digits: 0xABCD shows as "ABCD", 0 as
    // "0000".
    QCOMPARE(run.rec.events.mid(0, 3), (QStringList{"ok", "FFF0=0401", "FFF1=0A0B"}));
    QCOMPARE(run.rec.events.mid(3, 13), firstSweep);
    QCOMPARE(run.rec.versions.size(), 2);
    // The loop ends with the port closed, "off" and finished.
    QCOMPARE(run.rec.events.mid(run.rec.events.size() - 2), (QStringList{"off", "finished"}));
}

void tst_real_dvk::faultyReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<bool>("accepted");
    // A sound reply to a read of one register holding 5. A seven-byte reply is the accepted size,
    // so appending one byte in the "eight bytes" row is rejected.
    const QByteArray sound = SimDevice::readReply(1, {0x0005});
    QTest::newRow("wrong CRC") << SimDevice::corrupted(sound, 6) << 0 << false;
    QTest::newRow("no reply") << QByteArray() << 0 << false;
    QTest::newRow("exception 02") << SimDevice::exceptionReply(1, 3, 2) << 0 << false;
    QTest::newRow("eight bytes") << sound + char(0) << 0 << false;
    QTest::newRow("two parts 60 ms apart") << sound << 4 << true;
}

void tst_real_dvk::faultyReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, cutAt);
    QFETCH(bool, accepted);
    SimDevice device;
    dvk_test::fillDevice(device);
    // With cutAt 4 the reply arrives as its first four bytes, then the rest 60 ms later; the
    // worker must join the two parts. The other rows send the bytes at once, or nothing.
    const SimDevice::Reply fault = cutAt ? SimDevice::split(reply, {cutAt}, 60) : SimDevice::whole(reply);
    device.setResponder([fault](const QByteArray &request, const QByteArray &normal) {
        return registerOf(request) == 102 ? fault : SimDevice::whole(normal);
    });

    WorkerRun run(device.portName());
    run.start();
    // "0002=0000" is the last register of the first sweep, so the whole sweep has been handled.
    QTRY_VERIFY_WITH_TIMEOUT(run.rec.values.contains("0002=0000"), 6000);
    run.worker->setrun_addr(false);
    QVERIFY(run.waitUntilEnded());

    // The sweep goes on with the next register either way.
    QStringList expected;
    for (const int reg : sweepRegisters)
        expected << QStringLiteral("%1=0000").arg(reg, 4, 10, QLatin1Char('0'));
    // Index 2 of the sweep is register 102, the only one given a faulty reply.
    expected[2] = "0102=0005";
    if (!accepted)
        expected.removeAt(2);
    QCOMPARE(run.rec.values.mid(0, expected.size()), expected);
    // No retry: the requests after identification are exactly one sweep, so a failed register
    // costs no extra request.
    QCOMPARE(registersOf(device.requests()).mid(2, 13), sweepRegisters);
}

void tst_real_dvk::lateReplyLandsOnNoOtherRegister_data()
{
    QTest::addColumn<int>("lateRegister");
    QTest::addColumn<QString>("following");
    QTest::addColumn<int>("firstWait");
    QTest::addColumn<int>("percentLate");
    for (const int percent : {5, 25, 45}) {
        const QString late = QString(", %1 % late").arg(percent);
        // Every read of the sweep has the same shape, so a late reply fits the next register.
        QTest::newRow(qPrintable("sweep 0100" + late)) << 100 << "0101" << 1000 << percent;
        QTest::newRow(qPrintable("identification FFF0" + late)) << 0xFFF0 << "FFF1" << 600 << percent;
    }
}

void tst_real_dvk::lateReplyLandsOnNoOtherRegister()
{
    QFETCH(int, lateRegister);
    QFETCH(QString, following);
    QFETCH(int, firstWait);
    QFETCH(int, percentLate);
    SimDevice device;
    dvk_test::fillDevice(device, 0x0A0B);
    // A value of its own for every register.
    for (int i = 0; i < sweepRegisters.size(); ++i)
        device.setRegister(quint16(sweepRegisters.at(i)), quint16(0x1100 + i));
    // With the wire time of a real line, a late reply is collected whole as the next request's.
    const int baud = 9600;
    device.setWireBaud(baud);
    // Shared and atomic because the responder may be called on the device's thread. Only the first
    // read of the late register is delayed; later sweeps answer it on time.
    const auto answeredLate = std::make_shared<std::atomic_bool>(false);
    const int arrival = firstWait * (100 + percentLate) / 100;
    device.setResponder([=](const QByteArray &request, const QByteArray &normal) {
        if (registerOf(request) == lateRegister && !answeredLate->exchange(true))
            return SimDevice::whole(normal, arrival - SimDevice::wireMs(request.size() + normal.size(), baud));
        return SimDevice::whole(normal);
    });

    WorkerRun run(device.portName());
    // The worker's line speed matches the simulated wire speed, so frame timing is the same on
    // both sides.
    run.worker->setbauderate(QString::number(baud));
    run.worker->setspin_timout(QString::number(firstWait));
    run.start();
    const auto followingAt = [&] {
        for (int i = 0; i < run.rec.events.size(); ++i)
            if (run.rec.events.at(i).startsWith(following + "="))
                return i;
        return -1;
    };
    // Waits until the register after the late one has shown a value. By then a misplaced late
    // reply would already be visible.
    QTRY_VERIFY_WITH_TIMEOUT(followingAt() >= 0, 10000);
    QVERIFY(*answeredLate);

    // Every value shown is the device's own value of that register; the late register shows none.
    const QString lateKey = lateRegister == 0xFFF0 ? QString("FFF0") : QString("%1").arg(lateRegister, 4, 10, QLatin1Char('0'));
    // Only "key=value" events up to the following register are checked. Status events have no '='
    // and are skipped.
    for (const QString &event : run.rec.events.mid(0, followingAt() + 1)) {
        if (!event.contains('='))
            continue;
        const QString key = event.section('=', 0, 0);
        QVERIFY2(key != lateKey, qPrintable(run.rec.events.join(' ')));
        const int reg = key.startsWith("FFF") ? int(key.toUInt(nullptr, 16)) : key.toInt();
        // The register number comes back from the key by the same rule that formed it: hexadecimal
        // for FFF keys, decimal otherwise.
        QCOMPARE(event.section('=', 1), QString("%1").arg(device.registerValue(quint16(reg)), 4, 16, QLatin1Char('0')).toUpper());
    }
}

void tst_real_dvk::resetAfterTheSweep()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    // Register 108 holds 0x1234 and 109 holds 1, so the reset of 108 can be seen to zero one word
    // and leave the next alone.
    device.setRegisters(108, {0x1234, 0x0001});
    // Slow replies, so that the request surely falls inside a sweep.
    device.setResponder([](const QByteArray &, const QByteArray &normal) { return SimDevice::whole(normal, 15); });

    WorkerRun run(device.portName());
    run.start();
    // Two identification reads and the first three sweep reads mean the press arrives mid-sweep.
    QVERIFY(device.waitForRequests(2 + 3, 3000));
    run.requestReset("0108");
    QTRY_COMPARE(device.registerValue(108), quint16(0));
    // Waits for the two writes and the read that follows them.
    QVERIFY(device.waitForRequests(indexOfFrame(device.requests(), 0x06, 108) + 3, 3000));
    run.worker->setrun_addr(false);
    QVERIFY(run.waitUntilEnded());

    const QList<QByteArray> frames = device.requests();
    const int write = indexOfFrame(frames, 0x06, 108);
    // Carried out after the sweep's last register, twice, then polling goes on.
    QCOMPARE(registerOf(frames.at(write - 1)), 2);
    QCOMPARE(frames.at(write), SimDevice::frame("0106006C000049D7"));
    QCOMPARE(frames.at(write + 1), SimDevice::frame("0106006C000049D7"));
    QCOMPARE(registerOf(frames.at(write + 2)), 100);
    QCOMPARE(functionOf(frames.at(write + 2)), 0x03);
    // Only the low word is written.
    QCOMPARE(indexOfFrame(frames, 0x06, 109), -1);
    QCOMPARE(device.registerValue(109), quint16(1));
}

void tst_real_dvk::settingsWriteEndsTheConnection()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    WorkerRun run(device.portName());
    run.start();
    QVERIFY(device.waitForRequests(2 + 1, 3000));
    // New address 17 and baud code 2; the loop ends by itself after writing them, without a
    // disconnect.
    run.requestSettings(17, 2);
    QVERIFY(run.waitUntilEnded());

    const QList<QByteArray> frames = device.requests();
    const int write = indexOfFrame(frames, 0x06, 0);
    QVERIFY(write > 0);
    // The settings go out as a write of register 0 then register 1, and these are the last two
    // frames.
    QCOMPARE(frames.mid(write), (QList<QByteArray>{SimDevice::frame("01060000001149C6"),
                                                   SimDevice::frame("01060001000259CB")}));
    QCOMPARE(device.registerValue(0), quint16(17));
    QCOMPARE(device.registerValue(1), quint16(2));
    // This end differs from a disconnect: "finished" comes before "reall", and no "off" is
    // reported.
    QCOMPARE(run.rec.events.mid(run.rec.events.size() - 2), (QStringList{"finished", "reall"}));
    QVERIFY(!run.rec.status.contains("off"));
    // Nothing more goes out once the settings are written.
    QTest::qWait(100);
    QCOMPARE(device.requestCount(), frames.size());
}

void tst_real_dvk::resetBeforeSettingsWrite()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setResponder([](const QByteArray &, const QByteArray &normal) { return SimDevice::whole(normal, 15); });
    WorkerRun run(device.portName());
    run.start();
    QVERIFY(device.waitForRequests(2 + 2, 3000));
    // The settings are requested before the reset, yet the expected order below puts the reset
    // first.
    run.requestSettings(9, 4);
    run.requestReset("0002");
    QVERIFY(run.waitUntilEnded());

    // The reset in one cycle, the settings write in the next; nothing in between.
    const QList<QByteArray> frames = device.requests();
    const int reset = indexOfFrame(frames, 0x06, 2);
    QVERIFY(reset > 0);
    // Two reset writes of register 2 in one cycle, then the writes of registers 0 and 1, with no
    // read between them.
    QCOMPARE(registersOf(frames.mid(reset)), (QVector<int>{2, 2, 0, 1}));
    QCOMPARE(device.registerValue(0), quint16(9));
    QCOMPARE(device.registerValue(1), quint16(4));
}

void tst_real_dvk::latestPressWins()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setRegisters(102, {1, 1});
    device.setResponder([](const QByteArray &, const QByteArray &normal) { return SimDevice::whole(normal, 15); });
    WorkerRun run(device.portName());
    run.start();
    QVERIFY(device.waitForRequests(2 + 2, 3000));
    // Two presses within one sweep: one pending request, the later one.
    run.requestReset("0102");
    run.requestReset("0103");
    run.requestSettings(17, 2);
    // Likewise only the later settings, 33 and code 6, reach the device.
    run.requestSettings(33, 6);
    QVERIFY(run.waitUntilEnded());

    const QList<QByteArray> frames = device.requests();
    QCOMPARE(indexOfFrame(frames, 0x06, 102), -1);
    QCOMPARE(device.registerValue(102), quint16(1));
    QCOMPARE(device.registerValue(103), quint16(0));
    QCOMPARE(device.registerValue(0), quint16(33));
    QCOMPARE(device.registerValue(1), quint16(6));
    QCOMPARE(registersOf(frames.mid(indexOfFrame(frames, 0x06, 103))), (QVector<int>{103, 103, 0, 1}));
}

void tst_real_dvk::disconnectDuringSweep()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setRegister(104, 0x0042);
    // 100 ms per reply keeps the read of register 104 on the line while the stop is requested.
    device.setResponder([](const QByteArray &, const QByteArray &normal) { return SimDevice::whole(normal, 100); });
    WorkerRun run(device.portName());
    run.start();
    // The read of register 104 is on the line.
    QVERIFY(device.waitForRequests(2 + 5, 5000));
    run.worker->setrun_addr(false);
    QVERIFY(run.waitUntilEnded());

    // The exchange in progress completes, its value still sent; then no further request.
    QCOMPARE(device.requestCount(), 2 + 5);
    QCOMPARE(run.rec.values.last(), QString("0104=0042"));
    QCOMPARE(run.rec.events.mid(run.rec.events.size() - 2), (QStringList{"off", "finished"}));
}

void tst_real_dvk::disconnectDuringReset()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setRegister(106, 500);
    device.setResponder([](const QByteArray &, const QByteArray &normal) { return SimDevice::whole(normal, 60); });
    WorkerRun run(device.portName());
    run.start();
    QVERIFY(device.waitForRequests(2 + 1, 3000));
    run.requestReset("0106");
    // Waits until the first reset write is visible, then stops the loop during the reset.
    QTRY_VERIFY_WITH_TIMEOUT(indexOfFrame(device.requests(), 0x06, 106) >= 0, 5000);
    run.worker->setrun_addr(false);
    QVERIFY(run.waitUntilEnded());

    // Both writes of the reset go out, then the loop stops.
    const QList<QByteArray> frames = device.requests();
    const int write = indexOfFrame(frames, 0x06, 106);
    // Exactly two frames from the first write on, and they are identical: the reset is completed,
    // not cut after one write.
    QCOMPARE(frames.size(), write + 2);
    QCOMPARE(frames.at(write + 1), frames.at(write));
    QCOMPARE(run.rec.events.mid(run.rec.events.size() - 2), (QStringList{"off", "finished"}));
}

void tst_real_dvk::deviceStopsAnsweringMidSweep()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    WorkerRun run(device.portName());
    run.start();
    QTRY_VERIFY(run.rec.values.contains("0002=0000"));

    // From the next read of register 104 on, the device is silent.
    const auto silent = std::make_shared<std::atomic_bool>(false);
    device.setResponder([silent](const QByteArray &request, const QByteArray &normal) {
        if (registerOf(request) == 104)
            *silent = true;
        return *silent ? SimDevice::silence() : SimDevice::whole(normal);
    });
    QTRY_VERIFY(*silent);
    // Index of that 104 read among all requests.
    const int silentFrom = device.requestCount() - 1;
    // The worker keeps asking, one register after the other, each after its wait and the settle
    // time that lets a late reply pass.
    QVERIFY(device.waitForRequests(silentFrom + 3, 6000));
    QCOMPARE(registersOf(device.requests().mid(silentFrom, 3)), (QVector<int>{104, 105, 106}));
    QCoreApplication::processEvents();
    // The last four values come from the second sweep's registers 100 to 103; nothing after 103 is
    // shown once the device is silent.
    QCOMPARE(run.rec.values.mid(run.rec.values.size() - 4),
             (QStringList{"0100=0000", "0101=0000", "0102=0000", "0103=0000"}));

    QElapsedTimer clock;
    clock.start();
    run.worker->setrun_addr(false);
    QVERIFY(run.waitUntilEnded());
    // Within the exchange under way.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    // A silent device reports no status of its own: only the opening "ok" and the closing "off".
    QCOMPARE(run.rec.status, (QStringList{"ok", "off"}));
    QCOMPARE(run.rec.values.mid(run.rec.values.size() - 4),
             (QStringList{"0100=0000", "0101=0000", "0102=0000", "0103=0000"}));
}

void tst_real_dvk::portThatCannotBeOpened()
{
    WorkerRun run("/dev/no-such-port");
    run.start();
    QVERIFY(run.waitUntilEnded());
    // A port that cannot be opened gives "err" and "finished" only: no "ok", no values and no
    // "off".
    QCOMPARE(run.rec.events, (QStringList{"err", "finished"}));
}

// Runs without a GUI but with the event loop that the queued signals need.
QTEST_GUILESS_MAIN(tst_real_dvk)
#include "tst_real_dvk.moc"

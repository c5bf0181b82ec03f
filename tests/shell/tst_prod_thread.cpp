/*
 * Runs the identification worker prod_thread in a thread of its own against a simulated device or
 * a libmodbus slave on a pseudo-terminal, and checks what it reports. Each test builds the device,
 * calls start to set up and launch a worker, waits in Run::ended until the worker and its thread
 * have both been deleted, then compares the status messages and register=value pairs that the
 * Recorder collected. The device's request count shows whether a request reached the line at all.
 * Wall-clock and CPU time check how the worker waits.
 */
#include "libmodbus_server.h"
#include "shell/modbus_rtu.h"
#include "shell/prod_thread.h"
#include "shell/worker_pair.h"
#include "simdevice.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <ctime>

namespace {

// The worker's reports, recorded in the test's thread as the main window's queued slots get them.
class Recorder : public QObject
{
public:
    QStringList status;
    QStringList versions;

    // The lambdas' context object lives in the test's thread, so signals the worker emits from its
    // own thread arrive queued and are appended only while the test's event loop runs, as it does
    // inside ended's qWaitFor.
    explicit Recorder(prod_thread *worker)
    {
        connect(worker, &prod_thread::opens_port, this, [this](const QString &mess) { status << mess; });
        connect(worker, &prod_thread::send_vershion_prod, this,
                [this](const QString &addr, const QString &znach) { versions << addr + "=" + znach; });
    }
};

} // namespace

// The identification worker in its own thread, as the main window runs it.
class tst_prod_thread : public QObject
{
    Q_OBJECT

private slots:
    void accessorRule();
    void identifies_data();
    void identifies();
    void identifiesFromLibmodbus();
    void missingPortIsAnErrorWithoutRequest();
    void silentDeviceIsOffAfterTheFirstWait();
    void wrongCrcReportsNothing();
    void secondConnectFindsThePortBusy();
    void garbageNeverHangs();
    void waitingUsesNoCpu();
    void lateReplyIsNotReported_data();
    void lateReplyIsNotReported();
    void timeoutHasAFloor_data();
    void timeoutHasAFloor();

private:
    // Each QPointer turns null when its object is deleted, and ended uses that as the sign that
    // the run is over; rec is owned here, so its lists can still be read afterwards.
    struct Run
    {
        QPointer<prod_thread> worker;
        QPointer<QThread> thread;
        std::unique_ptr<Recorder> rec;

        // Until both are released after the thread's end; by then every report has arrived.
        bool ended(int timeoutMs = 10000)
        {
            return QTest::qWaitFor([this] { return worker.isNull() && thread.isNull(); }, timeoutMs);
        }
    };
    Run start(const QString &port, const QString &address = "1", const QString &timeout = "300");
};

// The Recorder is connected and every setter is called before worker_pair::start, so the first
// report already has a receiver and the worker starts with its settings in place. The baud rate is
// fixed at 19200.
tst_prod_thread::Run tst_prod_thread::start(const QString &port, const QString &address,
                                            const QString &timeout)
{
    Run run;
    run.thread = new QThread();
    run.worker = new prod_thread();
    worker_pair::join(run.thread.data(), run.worker.data());
    run.rec = std::make_unique<Recorder>(run.worker.data());
    run.worker->setcomports(port);
    run.worker->setbauderate("19200");
    run.worker->setaddr_device(address);
    run.worker->setspin_timout(timeout);
    worker_pair::start(run.thread, run.worker);
    return run;
}

// A second setcomports with the same value emits nothing, so comportsChanged counts one.
// setrunning(false) on a fresh worker also emits nothing, which the test reads as running starting
// false. spin_timout is reachable as a Qt property.
void tst_prod_thread::accessorRule()
{
    prod_thread worker;
    QSignalSpy changed(&worker, &prod_thread::comportsChanged);
    worker.setcomports("ttyUSB0");
    worker.setcomports("ttyUSB0");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QString("ttyUSB0"));
    QCOMPARE(worker.property("comports").toString(), QString("ttyUSB0"));

    QSignalSpy running(&worker, &prod_thread::runningChanged);
    worker.setrunning(false);
    QCOMPARE(running.count(), 0);
    QVERIFY(worker.setProperty("spin_timout", "1000"));
    QCOMPARE(worker.spin_timout(), QString("1000"));
}

void tst_prod_thread::identifies_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<quint16>("typeCode");
    QTest::addColumn<QString>("expected");
    // The type code in register 0xFFF0 is expected back as four hex digits. Addresses 1, 10 and
    // 247 cover the lowest address, one of two digits and the highest slave address.
    QTest::newRow("contact monitor at 1") << 1 << quint16(0x0401) << "0401";
    QTest::newRow("transfer switch at 10") << 10 << quint16(0x0201) << "0201";
    QTest::newRow("letters come upper case, at 247") << 247 << quint16(0xABCD) << "ABCD";
}

void tst_prod_thread::identifies()
{
    QFETCH(int, address);
    QFETCH(quint16, typeCode);
    QFETCH(QString, expected);
    SimDevice device;
    device.setAddress(address);
    device.setRegister(0xFFF0, typeCode);
    Run run = start(device.portName(), QString::number(address));
    QVERIFY(run.ended());
    QCOMPARE(run.rec->status, QStringList{"ok"});
    QCOMPARE(run.rec->versions, QStringList{"FFF0=" + expected});
    // A single request shows that the worker reads the type code once and makes no further request
    // after a good answer.
    QCOMPARE(device.requestCount(), 1);
}

void tst_prod_thread::identifiesFromLibmodbus()
{
    // The one range starts at 0xFFF0 with two registers, so a read of one or two registers from
    // there falls inside it; only the first value, 0401, is expected in the report.
    LibmodbusServer server(1, {{0xFFF0, {0x0401, 0x0103}}});
    Run run = start(server.portName());
    QVERIFY(run.ended());
    QCOMPARE(run.rec->versions, QStringList{"FFF0=0401"});
    QCOMPARE(server.requestsServed(), 1);

    // An address that libmodbus does not serve gets no answer: "off".
    Run other = start(server.portName(), "2");
    QVERIFY(other.ended());
    // "ok" then "off": the port opened, but the request went unanswered.
    QCOMPARE(other.rec->status, (QStringList{"ok", "off"}));
    QVERIFY(other.rec->versions.isEmpty());
}

// A port that cannot be opened gives "err" alone, with no "ok" before it and no version.
void tst_prod_thread::missingPortIsAnErrorWithoutRequest()
{
    SimDevice device;
    Run run = start("/dev/no-such-port");
    QVERIFY(run.ended());
    QCOMPARE(run.rec->status, QStringList{"err"});
    QVERIFY(run.rec->versions.isEmpty());
    QCOMPARE(device.requestCount(), 0);
}

void tst_prod_thread::silentDeviceIsOffAfterTheFirstWait()
{
    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    QElapsedTimer clock;
    clock.start();
    // With a 1000 ms timeout and a device that never answers, "off" must not come before 1000 ms
    // have passed since before the worker started.
    Run run = start(device.portName(), "1", "1000");
    QVERIFY(run.ended());
    QCOMPARE(run.rec->status, (QStringList{"ok", "off"}));
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(run.rec->versions.isEmpty());
}

void tst_prod_thread::wrongCrcReportsNothing()
{
    SimDevice device;
    // The reply is queued once and is the only one sent. The expected status has no "off", so a
    // reply that fails its CRC is counted neither as an answer nor as no answer.
    device.queueReply(SimDevice::whole(SimDevice::frame("0103020401 7B45")));
    Run run = start(device.portName());
    QVERIFY(run.ended());
    QCOMPARE(run.rec->status, QStringList{"ok"});
    QVERIFY(run.rec->versions.isEmpty());
}

void tst_prod_thread::secondConnectFindsThePortBusy()
{
    SimDevice device;
    device.setRegister(0xFFF0, 0x0401);
    // The first worker holds the port for a second, long enough for the second one to try it.
    device.queueReply(SimDevice::whole(SimDevice::readReply(1, {0x0401}), 1000));
    Run first = start(device.portName(), "1", "3000");
    // Waits until the first worker has the port open before starting the second; otherwise the
    // second could open it first.
    QTRY_COMPARE_WITH_TIMEOUT(first.rec->status, QStringList{"ok"}, 10000);
    Run second = start(device.portName());
    QVERIFY(second.ended());
    // The first worker still holds the port while its reply is delayed, so the second gets "err".
    QCOMPARE(second.rec->status, QStringList{"err"});
    QVERIFY(first.ended());
    QCOMPARE(first.rec->versions, QStringList{"FFF0=0401"});
}

void tst_prod_thread::garbageNeverHangs()
{
    SimDevice device;
    // The device sends 0x55 bytes without end once serving starts.
    device.setStreaming(true);
    QElapsedTimer clock;
    clock.start();
    Run run = start(device.portName(), "1", "300");
    QVERIFY(run.ended());
    // With a 300 ms timeout the run must end within two timeouts plus 500 ms, under 1100 ms here.
    QVERIFY(clock.elapsed() < 2 * 300 + 500);
    // value() on index -1 gives an empty string rather than failing, so an empty status list fails
    // the comparison instead of crashing.
    QCOMPARE(run.rec->status.value(run.rec->status.size() - 1), QString("off"));
    QVERIFY(run.rec->versions.isEmpty());
}

void tst_prod_thread::waitingUsesNoCpu()
{
    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    // std::clock counts CPU time of the whole process, so the device's and the test's threads also
    // count against the 150 ms bound.
    const std::clock_t before = std::clock();
    Run run = start(device.portName(), "1", "600");
    QVERIFY(run.ended());
    const double cpuMs = double(std::clock() - before) * 1000 / CLOCKS_PER_SEC;
    // A busy wait would burn the whole 600 ms; the device thread polls every few ms.
    QVERIFY2(cpuMs < 150, qPrintable(QString::number(cpuMs)));
}

void tst_prod_thread::lateReplyIsNotReported_data()
{
    QTest::addColumn<int>("percentLate");
    // The reply arrives 5, 25 or 45 % after the first wait has ended.
    for (const int percent : {5, 25, 45})
        QTest::newRow(qPrintable(QString("%1 % of the first wait late").arg(percent))) << percent;
}

void tst_prod_thread::lateReplyIsNotReported()
{
    QFETCH(int, percentLate);
    const int firstWait = 300;
    const QByteArray reply = SimDevice::readReply(1, {0x0401});
    SimDevice device;
    // The queued delay is shortened to offset the sleep that handleFrame adds for 8 request and 7
    // reply bytes at 9600 baud, 15 × 11 bits, about 17 ms. The reply therefore ends near firstWait
    // × (100 + percent) / 100 ms, e.g. 300 × 105 / 100 = 315 ms for 5 %.
    device.queueReply(SimDevice::whole(reply, firstWait * (100 + percentLate) / 100 - SimDevice::wireMs(8 + 7, 9600)));
    device.setWireBaud(9600);
    Run run = start(device.portName(), "1", QString::number(firstWait));
    QVERIFY(run.ended());
    // The worker has given up on its only request: the late reply is no type code.
    QCOMPARE(run.rec->status, QStringList({"ok", "off"}));
    QCOMPARE(run.rec->versions, QStringList());
    QCOMPARE(device.requestCount(), 1);
}

void tst_prod_thread::timeoutHasAFloor_data()
{
    QTest::addColumn<QString>("timeout");
    // An empty or zero timeout must not make the worker give up at once.
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
}

void tst_prod_thread::timeoutHasAFloor()
{
    QFETCH(QString, timeout);
    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    QElapsedTimer clock;
    clock.start();
    Run run = start(device.portName(), "1", timeout);
    QVERIFY(run.ended());
    // "off" only once the shortest first wait has passed without an answer.
    QCOMPARE(run.rec->status, QStringList({"ok", "off"}));
    QVERIFY2(clock.elapsed() >= modbus_rtu::minimumFirstWaitMs, qPrintable(QString::number(clock.elapsed())));
}

// Runs with a QCoreApplication, enough for the queued signals and the event loop the waits need.
QTEST_GUILESS_MAIN(tst_prod_thread)
#include "tst_prod_thread.moc"

// The contact-monitor worker, and the panel that runs it, against every fault of the fault matrix,
// put on one register in the middle of the second sweep: the low word of the first input's total
// run time, whose high word follows it. Nothing crashes or hangs, and no widget shows a value that
// the device did not send for its register.

#include "dvk/dvk.h"
#include "dvk/real_dvk.h"
#include "dvk_panel_support.h"
#include "fault_matrix.h"
#include "shell/modbus_rtu.h"
#include "shell/port_scan.h"
#include "shell/worker_pair.h"
#include "simdevice.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QtTest>

using dvk_test::functionOf;
using dvk_test::registerOf;
using dvk_test::shows;
using fault_matrix::Fault;
using fault_matrix::Kind;
using fault_matrix::Outcome;

namespace {

// The worker's fixed first wait of a sweep read.
constexpr int firstWaitMs = 1000;
constexpr quint16 faultedRegister = 108;
constexpr quint16 followingRegister = 109;
constexpr int faultedSweep = 2;
// A sound reply to a single-register read.
constexpr int soundLength = modbus_rtu::readReplyLength(1);
// The exchange in hand ends within twice its first wait; the worker then closes the port.
constexpr int stopBoundMs = 2 * firstWaitMs + 1500;
const QVector<quint16> sweep{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 2};

QString keyOf(quint16 reg)
{
    return QStringLiteral("%1").arg(reg, 4, 10, QLatin1Char('0'));
}

QString hexOf(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

bool linkBroken(const Fault &fault)
{
    return fault.kind == Kind::Stream || fault.kind == Kind::Vanish;
}

// Reads of the register that the device has been asked for.
int readsOf(const SimDevice &device, quint16 reg)
{
    int reads = 0;
    const QList<QByteArray> frames = device.requests();
    for (const QByteArray &frame : frames)
        reads += functionOf(frame) == 0x03 && registerOf(frame) == reg;
    return reads;
}

// The worker started as the panel's CONNECT starts it, its reports recorded in this thread.
class WorkerRun
{
public:
    Recorder recorder;
    QPointer<QThread> thread = new QThread();
    QPointer<real_dvk> worker = new real_dvk();

    explicit WorkerRun(const QString &portName)
    {
        worker_pair::join(thread.data(), worker.data());
        QObject::connect(worker, &real_dvk::opens_port, &recorder, &Recorder::opens_port);
        QObject::connect(worker, &real_dvk::send_vivod_dann, &recorder, &Recorder::value);
        QObject::connect(worker, &real_dvk::finished, &recorder, &Recorder::finished);
        worker->setrun_addr(true);
        worker->setvers_ids(true);
        worker->setsave_new_set(false);
        worker->setcomports(portName);
        worker->setbauderate("115200");
        worker->setaddr_device("1");
        worker->setspin_timout(QString::number(firstWaitMs));
        worker_pair::start(thread, worker);
    }
    ~WorkerRun()
    {
        if (worker)
            worker->setrun_addr(false);
        if (thread)
            thread->wait(stopBoundMs);
    }
};

// The panel as the main window opens it, its port list pointing at the simulated device.
class Panel
{
public:
    dvk window;

    explicit Panel(const QString &portName)
    {
        port_scan::setPortLister([portName] { return QList<port_scan::PortEntry>{{portName, true}}; });
        window.show();
        QMetaObject::invokeMethod(&window, "find_com_ports");
    }
    ~Panel() { port_scan::setPortLister(nullptr); }

    QLabel *label(const char *name) const { return window.findChild<QLabel *>(name); }
    QPushButton *button(const char *name) const { return window.findChild<QPushButton *>(name); }
    bool connected() const { return !button("btn_conn")->isEnabled() && button("btn_disconn")->isEnabled(); }
    bool idle() const { return button("btn_conn")->isEnabled() && !button("btn_disconn")->isEnabled(); }
};

// Lamps alternate between set and clear, so that a value moved to the next register shows; the
// run times differ, and a total run time read from one word alone would show another time.
void fillForPanel(SimDevice &device)
{
    dvk_test::fillDevice(device);
    device.setRegisters(100, {1, 0, 0xABCD, 0, 2, 0, 0x0E10, 0x0E11, 0x5181, 0x0000, 0x1C20, 0x0001});
    device.setRegister(2, 5);
}

// What the panel shows for those values; the first input's total run time as given.
void verifyShown(const Panel &panel, const QString &totalTime1)
{
    const QString on = QStringLiteral(":/images/on.png");
    const QString off = QStringLiteral(":/images/off2.png");
    QVERIFY(shows(panel.label("label"), on));
    QVERIFY(shows(panel.label("label_2"), off));
    QVERIFY(shows(panel.label("front_1"), on));
    QVERIFY(shows(panel.label("front_2"), off));
    QVERIFY(shows(panel.label("spad_1"), on));
    QVERIFY(shows(panel.label("spad_2"), off));
    QVERIFY(shows(panel.label("label_3"), ":/images/errors.png"));
    QCOMPARE(panel.label("tm1_2")->text(), QString("3600"));
    QCOMPARE(panel.label("tm2_2")->text(), QString("3601"));
    QCOMPARE(panel.label("tm1")->text(), totalTime1);
    QCOMPARE(panel.label("tm2")->text(), QString("20:12:16"));
}

} // namespace

class tst_fault_matrix_dvk : public QObject
{
    Q_OBJECT

private slots:
    void workerMeetsFault_data();
    void workerMeetsFault();
    void panelMeetsFault_data();
    void panelMeetsFault();
};

void tst_fault_matrix_dvk::workerMeetsFault_data()
{
    fault_matrix::addRows(soundLength, &fault_matrix::Row::contactMonitor);
}

void tst_fault_matrix_dvk::workerMeetsFault()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    SimDevice device;
    dvk_test::fillDevice(device);
    // A value of its own for every register.
    for (int i = 0; i < sweep.size(); ++i)
        device.setRegister(sweep.at(i), quint16(0x1100 + i));
    const fault_matrix::Injection injection(device, fault, faultedRegister, followingRegister, faultedSweep,
                                            firstWaitMs);
    QVERIFY(injection.ready());
    WorkerRun run(device.portName());
    const QStringList &values = run.recorder.values;

    if (outcome == Outcome::PortError) {
        QTRY_COMPARE(run.recorder.finishedCount, 1);
        QCOMPARE(run.recorder.events, QStringList({"err", "finished"}));
        QCOMPARE(device.requestCount(), 0);
        return;
    }

    const QString following = keyOf(followingRegister) + "=";
    if (linkBroken(fault))
        QTRY_VERIFY_WITH_TIMEOUT(injection.struck(), 5000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(values.filter(QRegularExpression("^" + following)).size() >= faultedSweep, 8000);
    run.worker->setrun_addr(false);
    QTRY_COMPARE_WITH_TIMEOUT(run.recorder.finishedCount, 1, stopBoundMs);
    QCOMPARE(run.recorder.status, QStringList({"ok", "off"}));
    QVERIFY(injection.struck());

    // Every value sent is the device's own value of that register.
    for (const QString &value : values) {
        const quint16 reg = quint16(value.section('=', 0, 0).toUInt());
        QCOMPARE(value, keyOf(reg) + "=" + hexOf(device.registerValue(reg)));
    }

    // What the faulted register came to in its sweep: between its neighbours, its value or nothing.
    const QString previous = keyOf(faultedRegister - 1) + "=";
    int from = -1;
    for (int n = 0; n < faultedSweep; ++n)
        from = values.indexOf(QRegularExpression("^" + previous + ".*"), from + 1);
    QVERIFY(from >= 0);
    const QStringList shown{keyOf(faultedRegister) + "=" + hexOf(device.registerValue(faultedRegister))};
    if (linkBroken(fault)) {
        // Nothing after the line went wrong.
        QCOMPARE(values.size(), from + 1);
        return;
    }
    const int to = values.indexOf(QRegularExpression("^" + following + ".*"), from);
    QCOMPARE(values.mid(from + 1, to - from - 1), outcome == Outcome::Value ? shown : QStringList());
}

void tst_fault_matrix_dvk::panelMeetsFault_data()
{
    // The panel gets from the worker a value or none: a few faults of each, with those that could
    // put a value on another register or end the link. Each costs a first wait of a second.
    const QStringList shownOnThePanel{"silence",
                                      "bad CRC",
                                      "two replies in one read",
                                      "reply a tenth of the first wait late",
                                      "endless bytes",
                                      "reply from another address",
                                      "port vanishes",
                                      "port held by another program",
                                      "split after byte 3, 40 ms apart"};
    fault_matrix::addRows(soundLength, &fault_matrix::Row::contactMonitor,
                          [&](const fault_matrix::Row &row) { return shownOnThePanel.contains(row.name); });
}

void tst_fault_matrix_dvk::panelMeetsFault()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    SimDevice device;
    fillForPanel(device);
    const fault_matrix::Injection injection(device, fault, faultedRegister, followingRegister, faultedSweep,
                                            firstWaitMs);
    QVERIFY(injection.ready());
    ModalBoxes boxes;
    Panel panel(device.portName());
    const int threads = fault_matrix::threadCount();
    panel.button("btn_conn")->click();

    if (outcome == Outcome::PortError) {
        QTRY_COMPARE(boxes.seen, QStringList({"Ошибка|Не удалось открыть порт"}));
        QTRY_VERIFY(panel.idle());
        QCOMPARE(device.requestCount(), 0);
        QTRY_COMPARE(fault_matrix::threadCount(), threads);
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(panel.connected(), 5000);
    // Once the device is asked for the first register of the next sweep, the worker has sent all of
    // sweep n: delivered by the next turn of the event loop.
    const auto sweepShown = [&](int n) {
        if (!QTest::qWaitFor([&] { return readsOf(device, sweep.first()) > n; }, 8000))
            return false;
        QCoreApplication::processEvents();
        return true;
    };
    const QString totalTime1 = QStringLiteral("05:47:45");
    QVERIFY(sweepShown(faultedSweep - 1));
    verifyShown(panel, totalTime1);

    if (linkBroken(fault)) {
        QTRY_VERIFY_WITH_TIMEOUT(injection.struck(), 5000);
    } else {
        // Without its low word the total run time keeps what it showed, rather than a time made
        // from the high word alone.
        QVERIFY(sweepShown(faultedSweep));
        verifyShown(panel, totalTime1);
        QVERIFY(sweepShown(faultedSweep + 1));
        verifyShown(panel, totalTime1);
    }

    // DISCONNECT: the worker ends the exchange in hand, closes the port and its thread ends.
    panel.button("btn_disconn")->click();
    QVERIFY(panel.idle());
    QTRY_COMPARE_WITH_TIMEOUT(fault_matrix::threadCount(), threads, stopBoundMs);
    QCoreApplication::processEvents();
    verifyShown(panel, totalTime1);
    QVERIFY(boxes.seen.isEmpty());
}

QTEST_MAIN(tst_fault_matrix_dvk)
#include "tst_fault_matrix_dvk.moc"

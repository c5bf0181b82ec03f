// The transfer-switch worker, and the panel that runs it, against every fault of the fault matrix,
// put on one register block late in the first pass: nothing crashes or hangs, no register
// shows a value that the device did not send for it, and the link lamp and the no-answer count
// follow what was answered.

#include "boxcatcher.h"
#include "fault_matrix.h"
#include "shell/modbus_rtu.h"
#include "shell/worker_pair.h"
#include "zolt/link/real_zolt.h"
#include "zolt_panel_support.h"

#include <QPointer>
#include <QSet>
#include <QThread>

#include <memory>

using fault_matrix::Fault;
using fault_matrix::Kind;
using fault_matrix::Outcome;
using zolt_test::Panel;
using zolt_test::shows;

namespace {

constexpr int firstWaitMs = 150;
// No pause between frames: a pass takes no longer than its exchanges.
const QString baud = QStringLiteral("115200");
const QString model = QStringLiteral("0202");
// The faulted block and the one after it, which has the same shape: a reply to the one, late or
// twice over, would fit the other.
constexpr quint16 faultedBlock = 0x0C00;
constexpr quint16 followingBlock = 0x0C08;
// The sound reply to either.
constexpr int soundLength = modbus_rtu::readReplyLength(2);
// Its first pass: the block comes late in it, when the link lamp is already on.
constexpr int faultedPass = 1;
// The block before it in the pass.
const QString previousKey = QStringLiteral("0B35");
const QString noAnswer = QStringLiteral("нет ответа");
const QString noSuchAddress = QStringLiteral("несуществующий адрес");
// A good link turns the lamp to the error picture at the sixth unanswered request in a row.
constexpr int missesToLoseTheLink = 6;
// The exchange in hand ends within twice its first wait and a settle of at most one more; the
// worker then closes the port.
constexpr int stopBoundMs = 3 * firstWaitMs + 1500;

// Each register with a value of its own, so that a value shown on another register is seen.
void fillDistinct(SimDevice &device)
{
    const auto &map = zolt_registers::map();
    for (int i = 0; i < map.size(); ++i)
        device.setRegister(quint16(map.at(i).code.toUInt(nullptr, 16)), quint16(0x100 + i));
    device.setRegister(0xFFF0, 0x0202);
    device.setRegister(0xFFF1, 0x0103);
}

QString valueOf(const SimDevice &device, const QString &key)
{
    return QString::number(device.registerValue(quint16(key.toUInt(nullptr, 16))));
}

QString keyText(quint16 reg)
{
    return QStringLiteral("%1").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
}

// The first register of every block of the model's pass.
QSet<QString> blockStarts()
{
    QSet<QString> starts;
    uint previous = 0;
    for (const QString &code : zolt_registers::pollList(model)) {
        if (starts.isEmpty() || code.toUInt(nullptr, 16) != previous + 1)
            starts.insert(code);
        previous = code.toUInt(nullptr, 16);
    }
    return starts;
}

// The worker's signals as the panel's slots get them, queued into this thread: a register with its
// value as "KEY=VALUE", a register without one as "KEY?TEXT", the counters as "answered" and
// "unanswered", then the status texts and "finished".
class Recorder : public QObject
{
public:
    QStringList events;

    explicit Recorder(real_zolt *worker)
    {
        connect(worker, &real_zolt::send_gui, this,
                [this](const QString &key, const QString &value) { events << key + "=" + value; });
        connect(worker, &real_zolt::send_gui_not_signals, this,
                [this](const QString &key, const QString &text) { events << key + "?" + text; });
        connect(worker, &real_zolt::send_kol_vo_da_otvet, this, [this] { events << "answered"; });
        connect(worker, &real_zolt::send_kol_vo_ne_otvet, this, [this] { events << "unanswered"; });
        connect(worker, &real_zolt::opens_port, this, [this](const QString &mess) { events << mess; });
        connect(worker, &real_zolt::finished, this, [this] { events << "finished"; });
    }

    // Index of the n-th (from 1) report of the register, with or without a value; -1 if none.
    int nth(const QString &key, int n) const
    {
        for (int i = 0; i < events.size(); ++i)
            if ((events.at(i).startsWith(key + "=") || events.at(i).startsWith(key + "?")) && --n == 0)
                return i;
        return -1;
    }
};

// What the block's registers come to in the faulted pass, in the worker's reports and in the
// exchange log (" - " in place of "=" and "?").
QStringList faultedBlockReports(Outcome outcome, const SimDevice &device)
{
    const QString first = keyText(faultedBlock);
    const QString second = keyText(faultedBlock + 1);
    switch (outcome) {
    case Outcome::Value:
        return {"answered", first + "=" + valueOf(device, first), second + "=" + valueOf(device, second)};
    case Outcome::NoAnswer:
        return {"unanswered", first + "?" + noAnswer, second + "?" + noAnswer};
    case Outcome::Dropped:
        return {};
    case Outcome::Rejected:
        // The worker reads the block again one register at a time; the device rejects the first.
        return {first + "?" + noSuchAddress, "answered", second + "=" + valueOf(device, second)};
    case Outcome::PortError:
        break;
    }
    return {"no such outcome here"};
}

QStringList asLogLines(const QStringList &reports)
{
    QStringList lines;
    for (QString report : reports) {
        if (report == "answered" || report == "unanswered")
            continue;
        lines << report.replace(QRegularExpression("[=?]"), " - ");
    }
    return lines;
}

bool linkBroken(const Fault &fault)
{
    return fault.kind == Kind::Stream || fault.kind == Kind::Vanish;
}

// The device, with the fault put on the block in its pass.
struct FaultyDevice
{
    SimDevice device;
    std::unique_ptr<fault_matrix::Injection> injection;

    explicit FaultyDevice(const Fault &fault)
    {
        fillDistinct(device);
        injection = std::make_unique<fault_matrix::Injection>(device, fault, faultedBlock, followingBlock,
                                                              faultedPass, firstWaitMs);
    }
};

} // namespace

class tst_fault_matrix_zolt : public QObject
{
    Q_OBJECT

private slots:
    void workerMeetsFault_data();
    void workerMeetsFault();
    void panelMeetsFault_data();
    void panelMeetsFault();
};

void tst_fault_matrix_zolt::workerMeetsFault_data()
{
    fault_matrix::addRows(soundLength, &fault_matrix::Row::transferSwitch);
}

void tst_fault_matrix_zolt::workerMeetsFault()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    FaultyDevice line(fault);
    const SimDevice &device = line.device;
    QVERIFY(line.injection->ready());

    // Started as the panel's CONNECT starts it.
    QPointer<QThread> thread = new QThread();
    QPointer<real_zolt> worker = new real_zolt();
    worker_pair::join(thread.data(), worker.data());
    Recorder recorder(worker);
    worker->setversion_zolt(model);
    worker->setrun_addr(true);
    worker->setstop_thread(false);
    worker->setstop_thread_loger(false);
    worker->setnew_set_device(false);
    worker->setstart_shablon(true);
    worker->setcomports(device.portName());
    worker->setbauderate(baud);
    worker->setaddr_device("1");
    worker->setspin_timout(QString::number(firstWaitMs));
    worker_pair::start(thread, worker);
    const auto stop = qScopeGuard([&] {
        if (worker)
            worker->setrun_addr(false);
        if (thread)
            thread->wait(stopBoundMs);
    });

    if (outcome == Outcome::PortError) {
        QTRY_VERIFY(recorder.events.contains("finished"));
        QCOMPARE(recorder.events, QStringList({"err", "finished"}));
        QCOMPARE(device.requestCount(), 0);
        return;
    }

    const QString following = keyText(followingBlock);
    if (linkBroken(fault))
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.count("unanswered") >= 3, 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(recorder.nth(following, faultedPass) > 0, 10000);
    QVERIFY(line.injection->struck());
    worker->setrun_addr(false);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("finished"), stopBoundMs);
    const QStringList events = recorder.events;
    QCOMPARE(events.mid(events.size() - 2), QStringList({"off", "finished"}));
    QCOMPARE(events.count("ok"), 1);

    // Every value reported is the device's own value of that register.
    for (const QString &event : events) {
        if (event.contains('='))
            QCOMPARE(event, event.section('=', 0, 0) + "=" + valueOf(device, event.section('=', 0, 0)));
    }

    const int from = recorder.nth(previousKey, faultedPass) + 1;
    QVERIFY(from > 0);
    if (linkBroken(fault)) {
        // From the faulted block on nothing is answered: no value, one miss per block.
        for (const QString &event : events.mid(from, events.size() - 2 - from))
            QVERIFY2(event == "unanswered" || event.endsWith("?" + noAnswer), qPrintable(event));
        return;
    }
    const int to = recorder.nth(following, faultedPass);
    // Up to the counter of the following block, which was answered.
    QCOMPARE(events.at(to - 1), QString("answered"));
    QCOMPARE(events.mid(from, to - 1 - from), faultedBlockReports(outcome, device));
    QCOMPARE(events.count("unanswered"), outcome == Outcome::NoAnswer ? 1 : 0);
}

void tst_fault_matrix_zolt::panelMeetsFault_data()
{
    // Of the split replies, one cut inside the data, within and beyond the gap.
    fault_matrix::addRows(soundLength, &fault_matrix::Row::transferSwitch,
                          [](const fault_matrix::Row &row) { return row.cut == 0 || row.cut == soundLength / 2; });
}

void tst_fault_matrix_zolt::panelMeetsFault()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    FaultyDevice line(fault);
    const SimDevice &device = line.device;
    QVERIFY(line.injection->ready());
    BoxCatcher boxes;
    Panel panel(model, device.portName());
    panel.widget<QSpinBox>("spin_tm")->setValue(firstWaitMs);
    panel.widget<QComboBox>("cmb_baud")->setCurrentText(baud);
    const QImage formLamp = panel.label("label_87")->pixmap(Qt::ReturnByValue).toImage();
    const int threads = fault_matrix::threadCount();
    panel.scanPorts();
    panel.button("btn_conn")->click();

    if (outcome == Outcome::PortError) {
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
        QCOMPARE(boxes.boxes.first().text, QString("Не удалось открыть порт"));
        QVERIFY(panel.idle());
        QCOMPARE(device.requestCount(), 0);
        QVERIFY(panel.rows("lst").isEmpty());
        QCOMPARE(panel.label("label_87")->pixmap(Qt::ReturnByValue).toImage(), formLamp);
        QCOMPARE(panel.label("sts_bar")->text(), QString());
        QTRY_COMPARE(fault_matrix::threadCount(), threads);
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(panel.connected(), 5000);
    const QSet<QString> starts = blockStarts();
    const auto lostBlocks = [&] {
        int lost = 0;
        for (const QString &line : panel.rows("lst"))
            lost += line.endsWith(" - " + noAnswer) && starts.contains(line.section(" - ", 0, 0));
        return lost;
    };
    const auto count = [](int misses) {
        return misses == 0 ? QString() : "Количество неответов = " + QString::number(misses);
    };
    if (linkBroken(fault)) {
        // The count follows every lost block; the lamp and the loss block come at the sixth.
        QTRY_VERIFY_WITH_TIMEOUT(lostBlocks() >= missesToLoseTheLink, 10000);
        QTRY_COMPARE(panel.label("sts_bar")->text(), count(lostBlocks()));
        QVERIFY(shows(panel.label("label_87"), ":/images/errors.png"));
    } else {
        // The block after the faulted one has been shown.
        QTRY_VERIFY_WITH_TIMEOUT(panel.rows("lst").filter(QRegularExpression("^" + keyText(followingBlock) + " - ")).size()
                                     >= faultedPass,
                                 10000);
        QCOMPARE(panel.label("sts_bar")->text(), count(outcome == Outcome::NoAnswer ? 1 : 0));
        QVERIFY(shows(panel.label("label_87"), ":/images/on.png"));
    }
    QVERIFY(line.injection->struck());
    const QStringList events = panel.rows("lst_1");
    QCOMPARE(events.filter(" => Связь потеряна").size(), linkBroken(fault) ? 1 : 0);
    QVERIFY(events.filter(" => Связь восстановлена").isEmpty());

    // Every register line shows the device's own value of that register, or that it has none.
    const QStringList lines = panel.rows("lst");
    for (const QString &line : lines) {
        if (!line.contains(" - "))
            continue;
        const QString key = line.section(" - ", 0, 0);
        const QString shown = line.section(" - ", 1);
        const bool rejected = outcome == Outcome::Rejected && key == keyText(faultedBlock);
        QVERIFY2(shown == valueOf(device, key) || shown == noAnswer || (rejected && shown == noSuchAddress),
                 qPrintable(line));
    }
    // The lines of the faulted block in the faulted pass.
    const auto nthLine = [&lines](const QString &key, int n) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(key + " - ") && --n == 0)
                return i;
        return -1;
    };
    const int from = nthLine(previousKey, faultedPass);
    QVERIFY(from > 0);
    if (!linkBroken(fault)) {
        const int to = nthLine(keyText(followingBlock), faultedPass);
        QCOMPARE(lines.mid(from + 1, to - from - 1), asLogLines(faultedBlockReports(outcome, device)));
    }

    // DISCONNECT: the worker ends the exchange in hand, closes the port and its thread ends.
    panel.button("btn_disconn")->click();
    QVERIFY(panel.idle());
    QTRY_COMPARE_WITH_TIMEOUT(fault_matrix::threadCount(), threads, stopBoundMs);
    QVERIFY(boxes.boxes.isEmpty());
}

QTEST_MAIN(tst_fault_matrix_zolt)
#include "tst_fault_matrix_zolt.moc"

/*
 * Runs a real_zolt worker on its own thread, set up and steered as the panel does it, and checks
 * both what it sends on the serial line and what it reports back. Each test builds a SimDevice on
 * a pseudo-terminal, or a LibmodbusServer, filled with known register values, and starts the
 * worker through start(). It then inspects the raw request frames the device logged and the signal
 * events a Recorder collected. The helpers in the anonymous namespace split frames into start code
 * and word count, so a pass can be compared as a list such as "0A00:11". Run owns the worker, its
 * thread and the recorder, and its destructor stops and drains the first two before the recorder
 * goes away.
 */
#include "libmodbus_server.h"
#include "shell/modbus_rtu.h"
#include "shell/worker_pair.h"
#include "simdevice.h"
#include "zolt/link/block_values.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_map.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <ctime>
#include <memory>

// One report of the worker as the panel receives it, every argument as text.
struct Event
{
    QString name;
    // Each signal argument as converted by Recorder::text: strings unchanged, integers in decimal.
    QStringList args;
    // Name and every argument must match, so QCOMPARE and QList::indexOf compare whole reports,
    // not just their names.
    bool operator==(const Event &other) const { return name == other.name && args == other.args; }
};
// Needed so Event lists and SimDevice::Reply values can be used in QTest data columns and read
// with QFETCH.
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(SimDevice::Reply)

char *toString(const Event &event)
{
    // QTest prints this text when a QCOMPARE of two Events fails and frees it with delete[], so
    // the text is copied with qstrdup. For example, an opens_port report with "ok" prints as
    // "opens_port(ok)".
    return qstrdup(qPrintable(event.name + "(" + event.args.join(", ") + ")"));
}

namespace {

// Collects the worker's signals in the GUI thread, queued as the panel's slots get them.
class Recorder : public QObject
{
public:
    // Every report in arrival order; tests index into it and compare slices, so the order is part
    // of what is checked.
    QList<Event> events;

    explicit Recorder(real_zolt *worker)
    {
        // record(name) builds one slot per signal: a generic lambda that takes whatever arguments
        // the signal carries and converts each one through text(). A signal argument of a type
        // other than QString or int would not compile here.
        const auto record = [this](const char *name) {
            return [this, name](auto... args) { events.append(Event{name, {text(args)...}}); };
        };
        // Connected with this as the context object, and before the worker starts, so even the
        // first opens_port report is recorded.
        connect(worker, &real_zolt::send_gui, this, record("send_gui"));
        connect(worker, &real_zolt::send_gui_not_signals, this, record("send_gui_not_signals"));
        connect(worker, &real_zolt::send_gui_logers, this, record("send_gui_logers"));
        connect(worker, &real_zolt::send_gui_logers_not_signals, this, record("send_gui_logers_not_signals"));
        connect(worker, &real_zolt::send_kol_vo_da_otvet, this, record("send_kol_vo_da_otvet"));
        connect(worker, &real_zolt::send_kol_vo_ne_otvet, this, record("send_kol_vo_ne_otvet"));
        connect(worker, &real_zolt::send_vershion_zolt, this, record("send_vershion_zolt"));
        connect(worker, &real_zolt::opens_port, this, record("opens_port"));
        connect(worker, &real_zolt::finished, this, record("finished"));
    }

    // Keeps the events of one signal name, in their original order.
    QList<Event> named(const QString &name) const
    {
        QList<Event> out;
        for (const Event &event : events)
            if (event.name == name)
                out.append(event);
        return out;
    }
    // The first argument of each opens_port report in turn, e.g. {"ok", "off"} after a connect
    // followed by a disconnect.
    QStringList statuses() const
    {
        QStringList out;
        for (const Event &event : named("opens_port"))
            out.append(event.args.value(0));
        return out;
    }
    // Position of an exact match of name and all arguments, searching from from; -1 if there is
    // none.
    int indexOf(const Event &event, int from = 0) const { return events.indexOf(event, from); }
    // value() returns an Event with an empty name when the list is empty, instead of failing.
    Event last() const { return events.value(events.size() - 1); }

private:
    static QString text(const QString &value) { return value; }
    // A value of 0x0102 is therefore recorded as "258".
    static QString text(int value) { return QString::number(value); }
};

// Shorthand for building an expected event in comparisons and data rows.
Event ev(const QString &name, const QStringList &args = {})
{
    return {name, args};
}

// Bytes of a function-03 read of count registers starting at code, converted from the hex text
// that modbus_rtu::requestText returns. readFrame(1, "0012", 2) is the first block of every pass.
QByteArray readFrame(int address, const QString &code, int count)
{
    return QByteArray::fromHex(modbus_rtu::requestText(address, "03", code, quint16(count)).toLatin1());
}

QString requestOf(const QByteArray &frame)
{
    // Lower-case hex, because QByteArray::toHex writes lower case; the expected frames are written
    // the same way.
    return QString::fromLatin1(frame.toHex());
}

QString codeOf(const QByteArray &frame)
{
    // Bytes 2 and 3 of a request, the start register, in upper case to match the codes of the
    // register map.
    return QString::fromLatin1(frame.mid(2, 2).toHex().toUpper());
}

int wordOf(const QByteArray &frame)
{
    // Bytes 4 and 5, big-endian: the register count of a read, or the written value of a
    // function-06 write.
    return (quint8(frame.at(4)) << 8) | quint8(frame.at(5));
}

bool isRead(const QByteArray &frame)
{
    // A function-06 write is also 8 bytes long, so the function byte at index 1 is what tells the
    // two apart.
    return frame.size() == 8 && frame.at(1) == 0x03;
}

// A device of the model: every register of the map, FFF0 with the type code.
void fillDevice(SimDevice &device, const QString &typeCode)
{
    // Each register of the map gets 0x100 plus its index, so every value is distinct and
    // traceable; the third entry, for example, holds 258.
    const auto &map = zolt_registers::map();
    for (int i = 0; i < map.size(); ++i)
        device.setRegister(quint16(map.at(i).code.toUInt(nullptr, 16)), quint16(0x100 + i));
    // The type code is parsed as hex, so "0202" is stored as 0x0202 and read back as "0202"; FFF1
    // holds 0x0103, which is reported as "0103".
    device.setRegister(0xFFF0, quint16(typeCode.toUInt(nullptr, 16)));
    device.setRegister(0xFFF1, 0x0103);
}

// The reads from one first-block request up to the next one.
QList<QByteArray> onePass(const QList<QByteArray> &requests, int address = 1)
{
    const QByteArray first = readFrame(address, "0012", 2);
    const int from = requests.indexOf(first);
    // The search starts again after the first hit to find the start of the next pass. A pass
    // therefore only counts once the following pass has begun, and until then the result is empty,
    // which tests poll with QTRY.
    const int to = requests.indexOf(first, from + 1);
    if (from < 0 || to < 0)
        return {};
    // For example, first-block reads at indexes 5 and 43 give the 38 frames of one pass.
    return requests.mid(from, to - from);
}

SimDevice::Responder silentFor(const QByteArray &frame)
{
    return [frame](const QByteArray &request, const QByteArray &normal) {
        // Only requests equal to frame get no reply; every other request gets the device's normal
        // reply in one piece.
        return request == frame ? SimDevice::silence() : SimDevice::whole(normal);
    };
}

} // namespace

// The transfer-switch worker in its own thread, steered as the panel steers it, against the
// simulated device on a pseudo-terminal.
class tst_real_zolt : public QObject
{
    Q_OBJECT

private slots:
    void accessorRule();
    void freshWorker();
    void pollLists_data();
    void pollLists();

    void firstRequestAndIdentification_data();
    void firstRequestAndIdentification();
    void blocksPerPass_data();
    void blocksPerPass();
    void blockReplies_data();
    void blockReplies();
    void blockValues_data();
    void blockValues();
    void lateReplyIsNotTakenForTheNextBlock();
    void lateReplyLandsOnNoOtherRegister_data();
    void lateReplyLandsOnNoOtherRegister();
    void rejectedBlockIsReadAgainRegisterByRegister_data();
    void rejectedBlockIsReadAgainRegisterByRegister();
    void fullPassFromLibmodbus();

    void disconnectEndsTheLoop_data();
    void disconnectEndsTheLoop();
    void modeCommandBeforeTheNextBlock_data();
    void modeCommandBeforeTheNextBlock();
    void modeCommandDuringAModeWrite();
    void settingsWrite_data();
    void settingsWrite();
    void logMode_data();
    void logMode();
    void emptyLogListIdles();
    void missingPortIsAnError();
    void lostPortDoesNotSpin();
    void timeoutHasAFloor_data();
    void timeoutHasAFloor();
    void endlessStreamIsBounded();

    void requestsStayWholeUnderLoad();

private:
    struct Run
    {
        // QPointer because the worker and the thread are deleted through the event loop; each
        // reads as null once it has been deleted.
        QPointer<real_zolt> worker;
        QPointer<QThread> thread;
        std::unique_ptr<Recorder> recorder;

        // Clears the loop flag, waits up to 10 s for the thread, then delivers queued signals and
        // pending deleteLater calls. The recorder is destroyed only after this body has run, so
        // the late reports still have a receiver.
        ~Run()
        {
            if (worker)
                worker->setrun_addr(false);
            if (thread)
                thread->wait(10000);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QList<Event> &events() { return recorder->events; }
        // The thread is released only by the event loop, so it is still there to wait on.
        bool ended(int ms) { return !thread || thread->wait(ulong(ms)); }
    };
    struct Options
    {
        // Defaults are model 0202, address 1, a 150 ms time-out and 19200 baud, all as the text
        // the panel passes.
        QString model = "0202";
        QString address = "1";
        QString timeout = "150";
        QString baud = "19200";
        // Off by default, so the worker begins with the first block of its pass and sends no
        // identification reads.
        bool identify = false;
    };
    std::unique_ptr<Run> start(const QString &port, const Options &options);
    std::unique_ptr<Run> start(const QString &port) { return start(port, Options()); }
};

std::unique_ptr<tst_real_zolt::Run> tst_real_zolt::start(const QString &port, const Options &options)
{
    auto run = std::make_unique<Run>();
    auto *thread = new QThread();
    auto *worker = new real_zolt();
    run->thread = thread;
    run->worker = worker;
    // The thread and the worker are joined before any setter is called and before the recorder
    // connects.
    worker_pair::join(thread, worker);
    // The recorder is attached before the start, so the first status report cannot be missed.
    run->recorder = std::make_unique<Recorder>(worker);
    // The panel's order at CONNECT.
    worker->setversion_zolt(options.model);
    worker->setrun_addr(true);
    worker->setstop_thread(false);
    worker->setstop_thread_loger(false);
    worker->setnew_set_device(false);
    worker->setstart_shablon(options.identify);
    worker->setcomports(port);
    worker->setbauderate(options.baud);
    worker->setaddr_device(options.address);
    worker->setspin_timout(options.timeout);
    // The thread is started only after every setting is in place, so the worker starts with a
    // complete configuration.
    worker_pair::start(thread, worker);
    return run;
}

void tst_real_zolt::accessorRule()
{
    real_zolt worker;
    QSignalSpy mode(&worker, &real_zolt::znach_btnChanged);
    worker.setznach_btn("3");
    // The second call passes an equal value and emits nothing, so the spy sees exactly one change.
    worker.setznach_btn("3");
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.at(0).at(0).toString(), QString("3"));

    QSignalSpy run(&worker, &real_zolt::run_addrChanged);
    // run_addr of a fresh worker is already false, so setting false is not a change and nothing is
    // emitted.
    worker.setrun_addr(false);
    QCOMPARE(run.count(), 0);
    // setProperty returns true only for a declared, writable property, so new_device_addr can be
    // reached through the meta-object.
    QVERIFY(worker.setProperty("new_device_addr", 5));
    QCOMPARE(worker.new_device_addr(), 5);
    QCOMPARE(worker.zapusk(), QString("0"));

    // A request call changes values and flag together, each change signalled once.
    QSignalSpy flag(&worker, &real_zolt::stop_threadChanged);
    // znach_btn already holds "3", so its signal stays at one; only the stop_thread flag changes.
    worker.request_mode("3");
    QCOMPARE(mode.count(), 1);
    QCOMPARE(flag.count(), 1);
    QVERIFY(worker.stop_thread());
    QSignalSpy baud(&worker, &real_zolt::new_baude_rateChanged);
    QSignalSpy settings(&worker, &real_zolt::new_set_deviceChanged);
    // Baud code and the settings flag are each signalled once, and the address is stored as 5.
    worker.request_new_settings(5, 3);
    QCOMPARE(baud.count(), 1);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(worker.new_device_addr(), 5);
    // Setting a log list raises the logger flag; end_log clears it again.
    worker.request_log("0C00~");
    QVERIFY(worker.stop_thread_loger());
    worker.end_log();
    QVERIFY(!worker.stop_thread_loger());
    QCOMPARE(worker.mess_addr(), QString());
}

void tst_real_zolt::freshWorker()
{
    real_zolt worker;
    // The full list has 111 registers, from 0012 at index 0 to FFF1 at index 110.
    QCOMPARE(worker.all_registers.size(), 111);
    QCOMPARE(worker.all_registers.value(0), QString("0012"));
    QCOMPARE(worker.all_registers.value(110), QString("FFF1"));
    QCOMPARE(worker.settings_registers.values(), QStringList({"1010", "1011"}));
    QCOMPARE(worker.ident_registers.values(), QStringList({"FFF0", "FFF1", "0C20"}));
    // Stays empty until a poll list is set on the worker.
    QVERIFY(worker.poll_registers.isEmpty());
}

void tst_real_zolt::pollLists_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("polled");
    QTest::addColumn<QStringList>("skipped");
    // 0201 and 0203 poll 99 registers and skip a few model-specific codes; 0202 and an unknown
    // model poll the whole list of 111.
    QTest::newRow("0201") << "0201" << 99 << QStringList{"0A02", "0A80"} << QStringList{"0A84", "0A85", "0C01", "0B35"};
    QTest::newRow("0202") << "0202" << 111 << QStringList{"0A02", "0A84", "0A85", "0C01"} << QStringList{};
    QTest::newRow("0203") << "0203" << 99 << QStringList{"0A84", "0A80"} << QStringList{"0A02", "0A85", "0A08"};
    QTest::newRow("unknown model polls all") << "0401" << 111 << QStringList{"0A08"} << QStringList{};
}

void tst_real_zolt::pollLists()
{
    QFETCH(QString, model);
    QFETCH(int, size);
    QFETCH(QStringList, polled);
    QFETCH(QStringList, skipped);
    const QMap<int, QString> list = zolt_registers::pollList(model);
    const QMap<int, QString> names = zolt_registers::pollDescriptions(model);
    QCOMPARE(list.size(), size);
    QCOMPARE(list.keys(), names.keys());
    // Keys run without gaps from 0 to size - 1, and descriptions use the same keys as the codes.
    QCOMPARE(list.firstKey(), 0);
    QCOMPARE(list.lastKey(), size - 1);
    QCOMPARE(list.first(), QString("0012"));
    QCOMPARE(list.last(), QString("FFF1"));
    QCOMPARE(names.last(), QString("версия прошивки"));
    for (const QString &code : polled)
        QVERIFY2(list.values().contains(code), qPrintable(code));
    // 0B14 and 0B24 are left out for every model, including the unknown one.
    for (const QString &code : skipped + QStringList{"0B14", "0B24"})
        QVERIFY2(!list.values().contains(code), qPrintable(code));
    // Descriptions stay beside their codes.
    const int at = list.key("0A84", -1);
    if (at >= 0)
        QCOMPARE(names.value(at), QString("текущее состояние реле СВ вкл (для ЗОЛТ-4-21)"));
}

void tst_real_zolt::firstRequestAndIdentification_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("frames");
    // Whole RTU frames including the CRC, in lower case: three single-register identification
    // reads, FFF0, FFF1 and 0C20, then the first block.
    QTest::newRow("address 1") << 1
                               << QStringList{"0103fff00001b42d", "0103fff10001e5ed", "01030c2000018690",
                                              "010300120002640e"};
    QTest::newRow("address 10") << 10
                                << QStringList{"0a03fff00001b556", modbus_rtu::requestText(10, "03", "FFF1", "0001").toLower(),
                                               modbus_rtu::requestText(10, "03", "0C20", "0001").toLower(),
                                               "0a03001200026575"};
}

void tst_real_zolt::firstRequestAndIdentification()
{
    QFETCH(int, address);
    QFETCH(QStringList, frames);
    SimDevice device;
    device.setAddress(address);
    fillDevice(device, "0201");
    device.setRegister(0x0C20, 0x00AB);
    Options options;
    options.model = "0201";
    options.address = QString::number(address);
    options.identify = true;
    auto run = start(device.portName(), options);
    // Waiting for five requests makes sure the first four are all in the device log.
    QVERIFY(device.waitForRequests(5, 3000));
    QStringList sent;
    for (const QByteArray &frame : device.requests().mid(0, 4))
        sent.append(requestOf(frame));
    QCOMPARE(sent, frames);
    QTRY_VERIFY(run->recorder->named("send_gui").size() >= 2);
    // The status comes first, then one identification report per register with its value as
    // four-digit upper-case hex, then the first block's counter.
    QCOMPARE(run->events().value(0), ev("opens_port", {"ok"}));
    QCOMPARE(run->events().value(1), ev("send_vershion_zolt", {"FFF0", "0201"}));
    QCOMPARE(run->events().value(2), ev("send_vershion_zolt", {"FFF1", "0103"}));
    QCOMPARE(run->events().value(3), ev("send_vershion_zolt", {"0C20", "00AB"}));
    QCOMPARE(run->events().value(4).name, QString("send_kol_vo_da_otvet"));
    // The identification flag is cleared once the identification reads are done.
    QVERIFY(!run->worker->start_shablon());
}

void tst_real_zolt::blocksPerPass_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QStringList>("someBlocks");
    // "code:count" for the start register and the number of registers of a block read; 0201 has 36
    // blocks per pass, 0202 has 38 and 0203 has 37.
    QTest::newRow("0201") << "0201" << 36 << QStringList{"0A00:8", "0A80:4", "0A8A:3"};
    QTest::newRow("0202") << "0202" << 38 << QStringList{"0A00:11", "0B30:4", "0C00:2", "0A80:6"};
    QTest::newRow("0203") << "0203" << 37 << QStringList{"0A00:2", "0A03:5", "0A80:5"};
}

void tst_real_zolt::blocksPerPass()
{
    QFETCH(QString, model);
    QFETCH(int, blocks);
    QFETCH(QStringList, someBlocks);
    SimDevice device;
    fillDevice(device, model);
    Options options;
    options.model = model;
    options.identify = true;
    auto run = start(device.portName(), options);
    QTRY_VERIFY_WITH_TIMEOUT(!onePass(device.requests()).isEmpty(), 5000);
    // The identification reads come first, once.
    QCOMPARE(codeOf(device.requests().value(0)), QString("FFF0"));
    const QList<QByteArray> pass = onePass(device.requests());
    QCOMPARE(pass.size(), blocks);
    QStringList shape;
    for (const QByteArray &frame : pass) {
        QVERIFY(isRead(frame));
        shape.append(codeOf(frame) + ":" + QString::number(wordOf(frame)));
    }
    // Every model's pass ends with the same two blocks and starts with 0012.
    QCOMPARE(shape.mid(blocks - 2), QStringList({"1100:1", "FFF0:2"}));
    QCOMPARE(shape.first(), QString("0012:2"));
    for (const QString &block : someBlocks)
        QVERIFY2(shape.contains(block), qPrintable(block));

    // Every register of the model's list reaches the panel once per pass, in list order.
    QTRY_VERIFY(run->recorder->named("send_gui").size() >= 2 * zolt_registers::pollList(model).size());
    QStringList codes;
    for (const Event &event : run->recorder->named("send_gui"))
        codes.append(event.args.value(0));
    QCOMPARE(codes.mid(0, zolt_registers::pollList(model).size()), zolt_registers::pollList(model).values());
    // No block of a fully filled device goes unanswered.
    QVERIFY(run->recorder->named("send_kol_vo_ne_otvet").isEmpty());
}

void tst_real_zolt::blockReplies_data()
{
    QTest::addColumn<SimDevice::Reply>("reply");
    QTest::addColumn<QList<Event>>("expected");
    const QString request = "010300120002640e";
    // Address 1, function 3, four data bytes holding 0001 and 0002, then the CRC; 0012 is
    // therefore reported as 1 and 0013 as 2.
    const QByteArray example = SimDevice::frame("010304000100022A32");
    // An accepted block gives its counter report and then one report per register, carrying the
    // request, the reply as upper-case hex and the register count.
    const QList<Event> accepted{ev("send_kol_vo_da_otvet", {"1"}),
                                ev("send_gui", {"0012", "1", request, "010304000100022A32", "2"}),
                                ev("send_gui", {"0013", "2", request, "010304000100022A32", "2"})};
    // An unanswered block carries an empty reply argument and the status text in place of a value,
    // for both registers.
    const QList<Event> unanswered{ev("send_kol_vo_ne_otvet", {"1"}),
                                  ev("send_gui_not_signals", {"0012", "нет ответа", request, "", "2"}),
                                  ev("send_gui_not_signals", {"0013", "нет ответа", request, "", "2"})};

    QTest::newRow("whole reply") << SimDevice::whole(example) << accepted;
    QTest::newRow("three pieces") << SimDevice::split(example, {2, 5}, 3) << accepted;
    QTest::newRow("tail after a gap longer than 10 ms") << SimDevice::split(example, {4}, 60) << accepted;
    // Stray bytes followed by a silent first wait are dropped; the reply after them counts.
    QTest::newRow("fresh reply after a silent wait")
        << SimDevice::Reply{{SimDevice::frame("0103"), 0}, {example, 200}} << accepted;
    QTest::newRow("no reply") << SimDevice::silence() << unanswered;
    // One extra byte makes the reply longer than a two-register read allows, so it counts as
    // unanswered.
    QTest::newRow("too long") << SimDevice::whole(example + SimDevice::frame("00")) << unanswered;
    // Exception code 3 counts as no answer here, unlike exception code 2 in the
    // register-by-register tests.
    QTest::newRow("exception 03") << SimDevice::whole(SimDevice::exceptionReply(1, 3, 3)) << unanswered;
    QTest::newRow("exception 02 with a wrong CRC")
        << SimDevice::whole(SimDevice::corrupted(SimDevice::exceptionReply(1, 3, 2), 4)) << unanswered;
    // A reply with a bad CRC or changed data leaves no report at all for the block, not even a
    // counter.
    QTest::newRow("changed CRC byte") << SimDevice::whole(SimDevice::corrupted(example, 8)) << QList<Event>{};
    QTest::newRow("changed data byte") << SimDevice::whole(SimDevice::corrupted(example, 4)) << QList<Event>{};
}

void tst_real_zolt::blockReplies()
{
    QFETCH(SimDevice::Reply, reply);
    QFETCH(QList<Event>, expected);
    SimDevice device;
    fillDevice(device, "0202");
    const QByteArray first = readFrame(1, "0012", 2);
    // Only the first block's reply is replaced; every later request is answered normally.
    device.setResponder([first, reply](const QByteArray &request, const QByteArray &normal) {
        return request == first ? reply : SimDevice::whole(normal);
    });
    auto run = start(device.portName());
    // The first block has been judged once the second one (0010 to 0013) is reported.
    const auto secondBlock = [&] {
        for (int i = 0; i < run->events().size(); ++i)
            if (run->events().at(i).args.value(0) == "0010")
                return i;
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(secondBlock() > 0, 3000);
    QCOMPARE(run->events().first(), ev("opens_port", {"ok"}));
    // The report just before 0010 is the second block's counter, so the first block's own reports
    // lie between index 1 and that counter.
    QCOMPARE(run->events().at(secondBlock() - 1), ev("send_kol_vo_da_otvet", {"1"}));
    QCOMPARE(run->events().mid(1, secondBlock() - 2), expected);
}

void tst_real_zolt::blockValues_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("firstCode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("reported");
    // Data is hex text with four digits per word, so "0001FFFF" yields 1 and 65535.
    QTest::newRow("two registers") << "0001FFFF"
                                   << "0012" << 2 << QStringList{"0012=1", "0013=65535"};
    QTest::newRow("count below the data") << "0001FFFF"
                                          << "0A0F" << 1 << QStringList{"0A0F=1"};
    // A data part never yields more than its whole words, whatever count is asked.
    QTest::newRow("data below the count") << "00010"
                                          << "0012" << 3 << QStringList{"0012=1"};
    QTest::newRow("no count") << "0001"
                              << "0012" << 0 << QStringList{};
    QTest::newRow("negative count") << "0001"
                                    << "0012" << -4 << QStringList{};
    // The code after FFFF is 0000, so the codes wrap around instead of growing to five digits.
    QTest::newRow("codes wrap at FFFF") << "00070008"
                                        << "FFFF" << 2 << QStringList{"FFFF=7", "0000=8"};
}

void tst_real_zolt::blockValues()
{
    QFETCH(QString, data);
    QFETCH(QString, firstCode);
    QFETCH(int, count);
    QFETCH(QStringList, reported);
    QStringList got;
    for (const zolt_block::RegisterValue &reg : zolt_block::registerValues(data, firstCode, count))
        got << reg.code + "=" + reg.value;
    QCOMPARE(got, reported);
}

void tst_real_zolt::lateReplyIsNotTakenForTheNextBlock()
{
    SimDevice device;
    fillDevice(device, "0202");
    // At 2400 baud the pause is 16 ms: the late reply to the first block comes in during it,
    // before the second block's request.
    const QByteArray first = readFrame(1, "0012", 2);
    device.setResponder([first](const QByteArray &request, const QByteArray &normal) {
        // The first block's reply is sent 108 ms late, after the 100 ms time-out has run out.
        return SimDevice::whole(normal, request == first ? 108 : 0);
    });
    Options options;
    options.timeout = "100";
    options.baud = "2400";
    auto run = start(device.portName(), options);
    QTRY_VERIFY_WITH_TIMEOUT(run->recorder->named("send_gui").size() >= 4, 3000);
    // The first block ends unanswered.
    QCOMPARE(run->recorder->named("send_gui_not_signals").value(0).args.value(0), QString("0012"));
    const QList<Event> registers = run->recorder->named("send_gui");
    // 258 is 0x100 + 2, the device's own value for 0010; had the late reply been taken for this
    // block, 0010 would show 256, the value of 0012.
    QCOMPARE(registers.at(0).args.mid(0, 2), QStringList({"0010", "258"}));
    QCOMPARE(registers.at(1).args.mid(0, 2), QStringList({"0011", "259"}));
}

void tst_real_zolt::lateReplyLandsOnNoOtherRegister_data()
{
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<int>("percentLate");
    QTest::addColumn<QString>("lateCode");
    QTest::addColumn<QString>("following");
    // With a 600 ms first wait these give arrival times of 630, 750 and 870 ms.
    for (const int percent : {5, 25, 45}) {
        const QString late = QString(" %1 % late").arg(percent);
        // The next block has the same shape, so the late reply would fit it.
        QTest::newRow(qPrintable("block 0100 to 0105" + late)) << readFrame(1, "0100", 6) << percent << "0100"
                                                                << "0200";
        QTest::newRow(qPrintable("identification FFF0" + late)) << readFrame(1, "FFF0", 1) << percent << "FFF0"
                                                                 << "FFF1";
        // Inside the register-by-register re-read every request has the same shape.
        QTest::newRow(qPrintable("re-read of 0A02" + late)) << readFrame(1, "0A02", 1) << percent << "0A02"
                                                             << "0A03";
    }
}

void tst_real_zolt::lateReplyLandsOnNoOtherRegister()
{
    QFETCH(QByteArray, late);
    QFETCH(int, percentLate);
    QFETCH(QString, lateCode);
    QFETCH(QString, following);
    // First wait in ms, passed to the worker as its time-out.
    const int firstWait = 600;
    SimDevice device;
    fillDevice(device, "0202");
    // The block 0A00 to 0A0A is rejected and read again register by register.
    device.removeRegister(0x0A05);
    // With the wire time of a real line, a late reply is collected whole as the next request's.
    const int baud = 9600;
    device.setWireBaud(baud);
    // The responder holds a copy of this pointer, so the test reads the same flag after the
    // delayed reply has been sent.
    const auto answeredLate = std::make_shared<std::atomic_bool>(false);
    // For 25 percent late: 600 * 125 / 100 = 750 ms.
    const int arrival = firstWait * (100 + percentLate) / 100;
    device.setResponder([late, arrival, answeredLate](const QByteArray &request, const QByteArray &normal) {
        // exchange() sets the flag and returns its old value, so only the first matching request
        // is delayed and any repeat is answered at once.
        if (request == late && !answeredLate->exchange(true))
            return SimDevice::whole(normal, arrival - SimDevice::wireMs(request.size() + normal.size(), baud));
        return SimDevice::whole(normal);
    });
    Options options;
    options.timeout = QString::number(firstWait);
    options.baud = QString::number(baud);
    // Identification is on so that the FFF0 row has its request to delay.
    options.identify = true;
    auto run = start(device.portName(), options);

    // Up to the register read after the late one.
    const auto followingAt = [&] {
        for (int i = 0; i < run->events().size(); ++i) {
            const Event &event = run->events().at(i);
            if ((event.name == "send_gui" || event.name == "send_vershion_zolt") && event.args.value(0) == following)
                return i;
        }
        return -1;
    };
    // Events are checked up to the report of the register read right after the late one.
    QTRY_VERIFY_WITH_TIMEOUT(followingAt() >= 0, 15000);
    QVERIFY(*answeredLate);

    // Every value shown is the device's own value of that register; the late register shows none.
    QStringList shown;
    for (const Event &event : run->events().mid(0, followingAt() + 1)) {
        const QString code = event.args.value(0);
        // The expected value is looked up on the device by the reported code.
        const quint16 value = device.registerValue(quint16(code.toUInt(nullptr, 16)));
        if (event.name == "send_gui")
            QCOMPARE(event.args.value(1), QString::number(value));
        else if (event.name == "send_vershion_zolt")
            QCOMPARE(event.args.value(1), QString("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper());
        else
            continue;
        shown.append(code);
    }
    // The late register must not appear among the shown codes, so its value was never reported at
    // all.
    QVERIFY2(!shown.contains(lateCode), qPrintable(shown.join(' ')));
}

void tst_real_zolt::rejectedBlockIsReadAgainRegisterByRegister_data()
{
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QStringList>("rejected");

    // One failed read of all 11 registers, then one single read per register, then the next block
    // 0B10.
    QTest::newRow("0A00 to 0A0A")
        << QList<int>{0x0A05}
        << QStringList{"0A00:11", "0A00:1", "0A01:1", "0A02:1", "0A03:1", "0A04:1", "0A05:1", "0A06:1", "0A07:1",
                       "0A08:1", "0A09:1", "0A0A:1", "0B10:4"}
        << QStringList{"0A05"};
    QTest::newRow("1010 with 1011")
        << QList<int>{0x1011} << QStringList{"1010:2", "1010:1", "1011:1", "0A80:6"} << QStringList{"1011"};
    // 1000 is a one-register block: it is rejected once and read again once on its own.
    QTest::newRow("two rejected blocks of different sizes")
        << QList<int>{0x1000, 0x1011}
        << QStringList{"1000:1", "1000:1", "1010:2", "1010:1", "1011:1", "0A80:6"} << QStringList{"1000", "1011"};
}

void tst_real_zolt::rejectedBlockIsReadAgainRegisterByRegister()
{
    QFETCH(QList<int>, missing);
    QFETCH(QStringList, reads);
    QFETCH(QStringList, rejected);
    SimDevice device;
    fillDevice(device, "0202");
    for (const int reg : missing)
        device.removeRegister(quint16(reg));
    auto run = start(device.portName());
    QTRY_VERIFY_WITH_TIMEOUT(!onePass(device.requests()).isEmpty(), 5000);

    QStringList shape;
    for (const QByteArray &frame : onePass(device.requests()))
        shape.append(codeOf(frame) + ":" + QString::number(wordOf(frame)));
    // The sequence is located by its first read and compared from there.
    const int from = shape.indexOf(reads.first());
    QVERIFY(from >= 0);
    QCOMPARE(shape.mid(from, reads.size()), reads);

    QTRY_VERIFY(run->recorder->named("send_gui_not_signals").size() >= rejected.size());
    const QList<Event> notSignals = run->recorder->named("send_gui_not_signals");
    for (int i = 0; i < rejected.size(); ++i) {
        const Event &event = notSignals.at(i);
        QCOMPARE(event.args.value(0), rejected.at(i));
        QCOMPARE(event.args.value(1), QString("несуществующий адрес"));
        // An exception reply to function 3 (0x83) with exception code 2, followed by its CRC; the
        // last argument is the register count of the single read.
        QCOMPARE(event.args.value(3), QString("018302C0F1"));
        QCOMPARE(event.args.value(4), QString("1"));
    }
    // The registers that the device does have are reported one by one, each with its counter.
    QVERIFY(run->recorder->named("send_kol_vo_ne_otvet").isEmpty());
    // The first entry, the whole-block read, and the last entry, the next block, are skipped;
    // rejected codes are skipped as well.
    for (const QString &read : reads.mid(1, reads.size() - 2)) {
        const QString code = read.section(':', 0, 0);
        if (rejected.contains(code))
            continue;
        const quint16 value = device.registerValue(quint16(code.toUInt(nullptr, 16)));
        // The expected report of one single-register read: code, value, request text, the device's
        // reply as upper-case hex and a count of 1.
        const Event single = ev("send_gui", {code, QString::number(value),
                                             modbus_rtu::requestText(1, "03", code, quint16(1)),
                                             QString::fromLatin1(SimDevice::readReply(1, {value}).toHex().toUpper()),
                                             "1"});
        const int at = run->recorder->indexOf(single);
        QVERIFY2(at > 0, qPrintable(code));
        // Each single read is preceded by its own counter report.
        QCOMPARE(run->events().at(at - 1), ev("send_kol_vo_da_otvet", {"1"}));
    }
}

void tst_real_zolt::fullPassFromLibmodbus()
{
    // The model's registers in ranges of consecutive addresses, two of them left out.
    const QSet<uint> left{0x0A05, 0x1011};
    QMap<uint, quint16> values;
    for (const QString &code : zolt_registers::pollList("0202"))
        if (!left.contains(code.toUInt(nullptr, 16)))
            values.insert(code.toUInt(nullptr, 16), quint16(code.toUInt(nullptr, 16) ^ 0x5A5A));
    QVector<LibmodbusServer::Range> ranges;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // A key that does not continue the last range starts a new one, so leaving out 0A05 ends a
        // range at 0A04 and starts another at 0A06.
        if (ranges.isEmpty() || uint(ranges.last().first + ranges.last().values.size()) != it.key())
            ranges.append(LibmodbusServer::Range{quint16(it.key()), {}});
        ranges.last().values.append(it.value());
    }
    LibmodbusServer server(1, ranges);
    Options options;
    options.model = "0202";
    options.timeout = "300";
    auto run = start(server.portName(), options);

    // One pass ends with FFF1.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(run->events().begin(), run->events().end(),
                                         [](const Event &e) { return e.args.value(0) == "FFF1"; }),
                             10000);
    QMap<QString, QString> seen;
    for (const Event &event : run->events()) {
        if (event.name != "send_gui" && event.name != "send_gui_not_signals")
            continue;
        // Within the first pass, no register may be reported twice.
        QVERIFY2(!seen.contains(event.args.value(0)), qPrintable(event.args.value(0)));
        seen.insert(event.args.value(0), event.args.value(1));
        if (event.args.value(0) == "FFF1")
            break;
    }
    // 111 is the whole 0202 list, so every register was reported, either with its value or as
    // rejected.
    QCOMPARE(seen.size(), 111);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const uint number = it.key().toUInt(nullptr, 16);
        const QString expected = left.contains(number) ? QString("несуществующий адрес")
                                                       : QString::number(values.value(number));
        QCOMPARE(it.value(), expected);
    }
    // Left-out registers are rejected, never counted as unanswered.
    QVERIFY(run->recorder->named("send_kol_vo_ne_otvet").isEmpty());
}

void tst_real_zolt::disconnectEndsTheLoop_data()
{
    QTest::addColumn<bool>("duringModeWrite");
    QTest::newRow("during a register block") << false;
    QTest::newRow("during a mode write") << true;
}

void tst_real_zolt::disconnectEndsTheLoop()
{
    QFETCH(bool, duringModeWrite);
    SimDevice device;
    fillDevice(device, "0202");
    // A function-06 write of 3 to register 1000, with its CRC.
    const QByteArray modeWrite = SimDevice::frame("010610000003cd0b");
    const QByteArray block = readFrame(1, "0100", 6);
    const QByteArray held = duringModeWrite ? modeWrite : block;
    device.setResponder([held](const QByteArray &request, const QByteArray &normal) {
        // The held exchange is answered 150 ms late, so the disconnect arrives while that exchange
        // is still going on.
        return SimDevice::whole(normal, request == held ? 150 : 0);
    });
    auto run = start(device.portName());
    if (duringModeWrite)
        run->worker->request_mode("3");
    QTRY_VERIFY_WITH_TIMEOUT(device.requests().contains(held), 3000);
    // Cleared as soon as the held request has reached the device.
    run->worker->setrun_addr(false);
    QVERIFY(run->ended(3000));
    QTRY_COMPARE(run->recorder->last(), ev("finished"));
    // Exactly one open and one close report, with nothing in between.
    QCOMPARE(run->recorder->statuses(), QStringList({"ok", "off"}));
    // Nothing was sent after the exchange in progress, and the port is free again.
    QCOMPARE(device.requests().last(), held);
    QSerialPort again;
    // The worker has released the port, so a new opening succeeds.
    QVERIFY(modbus_rtu::openPort(again, device.portName(), "19200"));
    // The worker is deleted through the event loop once its thread has ended.
    QTRY_VERIFY(run->worker.isNull());
}

void tst_real_zolt::modeCommandBeforeTheNextBlock_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("frame");
    // Writes of 3 and of 0 to register 1000, as whole frames with their CRC.
    QTest::newRow("mode 3") << "3" << "010610000003cd0b";
    QTest::newRow("mode 0") << "0" << "0106100000008d0a";
}

void tst_real_zolt::modeCommandBeforeTheNextBlock()
{
    QFETCH(QString, mode);
    QFETCH(QString, frame);
    SimDevice device;
    fillDevice(device, "0202");
    const QByteArray block = readFrame(1, "0100", 6);
    device.setResponder([block](const QByteArray &request, const QByteArray &normal) {
        // The block 0100 is answered 80 ms late, so the mode calls below land while its exchange
        // is going on.
        return SimDevice::whole(normal, request == block ? 80 : 0);
    });
    auto run = start(device.portName());
    QTRY_VERIFY_WITH_TIMEOUT(device.requests().contains(block), 3000);
    // Raised in the middle of the block's exchange, after an earlier value.
    run->worker->request_mode(mode == "0" ? "6" : "0");
    run->worker->request_mode(mode);
    const int at = device.requests().indexOf(block);
    QTRY_VERIFY(device.requestCount() >= at + 3);
    const QList<QByteArray> after = device.requests().mid(at, 3);
    // The write comes right after the block that was in flight when the command was raised.
    QCOMPARE(after.at(1), SimDevice::frame(frame));
    // The pass goes on with the block that was due.
    QCOMPARE(after.at(2), readFrame(1, "0200", 6));
    QCOMPARE(device.registerValue(0x1000), quint16(mode.toInt()));
    QVERIFY(!run->worker->stop_thread());
    // Exactly one write: the command is served once.
    QTRY_VERIFY(device.requestCount() >= at + 6);
    int writes = 0;
    for (const QByteArray &request : device.requests())
        writes += request.at(1) == 0x06;
    QCOMPARE(writes, 1);
}

void tst_real_zolt::modeCommandDuringAModeWrite()
{
    SimDevice device;
    fillDevice(device, "0202");
    const QByteArray firstWrite = SimDevice::frame("010610000003cd0b");
    device.setResponder([firstWrite](const QByteArray &request, const QByteArray &normal) {
        return SimDevice::whole(normal, request == firstWrite ? 80 : 0);
    });
    auto run = start(device.portName());
    // At least two requests sent, so polling is already under way before the first command.
    QTRY_VERIFY_WITH_TIMEOUT(device.requestCount() >= 2, 3000);
    run->worker->request_mode("3");
    QTRY_VERIFY_WITH_TIMEOUT(device.requests().contains(firstWrite), 3000);
    // The newer command is not lost with the end of the write in progress.
    run->worker->request_mode("5");
    const int at = device.requests().indexOf(firstWrite);
    QTRY_VERIFY(device.requestCount() >= at + 3);
    // The newer command is written right after the delayed write has finished, as a write of 5 to
    // 1000.
    QCOMPARE(device.requests().at(at + 1), QByteArray::fromHex(modbus_rtu::requestText(1, "06", "1000", "0005").toLatin1()));
    // Polling goes back to reads after the second write.
    QVERIFY(isRead(device.requests().at(at + 2)));
    QCOMPARE(device.registerValue(0x1000), quint16(5));
}

void tst_real_zolt::settingsWrite_data()
{
    QTest::addColumn<bool>("serviceMode");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("baudCode");
    QTest::addColumn<QStringList>("frames");
    // Address 5 is written to 1010 and baud code 3 to 1011, in that order.
    QTest::newRow("outside service mode") << false << 5 << 3
                                          << QStringList{"0106101000054ccc", "0106101100039d0e"};
    // 247 is the highest address used in these tests.
    QTest::newRow("address 247") << false << 247 << 6 << QStringList{"0106101000f7cd49", modbus_rtu::requestText(1, "06", "1011", quint16(6))};
    QTest::newRow("in service mode") << true << 5 << 3 << QStringList{"0106101000054ccc", "0106101100039d0e"};
}

void tst_real_zolt::settingsWrite()
{
    QFETCH(bool, serviceMode);
    QFETCH(int, address);
    QFETCH(int, baudCode);
    QFETCH(QStringList, frames);
    SimDevice device;
    fillDevice(device, "0202");
    auto run = start(device.portName());
    // Service mode is set before the settings request, so the flag is in place when the writes are
    // served.
    run->worker->setservioce_rej(serviceMode);
    QTRY_VERIFY_WITH_TIMEOUT(device.requestCount() >= 3, 3000);
    run->worker->request_new_settings(address, baudCode);
    // Waits until the baud register holds the new code, which is the second and last write.
    QTRY_VERIFY_WITH_TIMEOUT(device.hasRegister(0x1011) && device.registerValue(0x1011) == baudCode, 3000);

    QStringList writes;
    int lastWrite = -1;
    const QList<QByteArray> requests = device.requests();
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).at(1) == 0x06) {
            writes.append(requestOf(requests.at(i)));
            lastWrite = i;
        }
    }
    QCOMPARE(writes, frames);
    // In service mode polling continues on the same port; outside it the loop ends after the
    // writes and reports "refresh".
    if (serviceMode) {
        // Polling goes on with the same port.
        QTRY_VERIFY(device.requestCount() > lastWrite + 3);
        QVERIFY(run->recorder->statuses() == QStringList({"ok"}));
        QVERIFY(!run->worker->new_set_device());
    } else {
        QVERIFY(run->ended(3000));
        QTRY_COMPARE(run->recorder->statuses(), QStringList({"ok", "refresh"}));
        const int finished = run->recorder->indexOf(ev("finished"));
        QVERIFY(finished >= 0 && finished < run->recorder->indexOf(ev("opens_port", {"refresh"})));
        // Nothing was sent after the baud write.
        QCOMPARE(device.requestCount(), lastWrite + 1);
        QSerialPort again;
        QVERIFY(modbus_rtu::openPort(again, device.portName(), "19200"));
    }
}

void tst_real_zolt::logMode_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QList<Event>>("reports");
    // Expected request texts: both log registers in one read, or each one alone.
    const QString both = modbus_rtu::requestText(1, "03", "0C00", quint16(2));
    const QString first = modbus_rtu::requestText(1, "03", "0C01", quint16(1));
    const QString second = modbus_rtu::requestText(1, "03", "0C00", quint16(1));
    // A negative b stands for a reply that carries only one register.
    const auto reply = [](int a, int b) {
        return QString::fromLatin1(SimDevice::readReply(1, b < 0 ? QVector<quint16>{quint16(a)}
                                                                  : QVector<quint16>{quint16(a), quint16(b)})
                                       .toHex()
                                       .toUpper());
    };
    // Values of fillDevice: 0x100 plus the map index (0C00 is 90, 0C01 is 91).
    QTest::newRow("0C00 with 0C01: one block")
        << "" << "0C00~0C01~" << false << QStringList{"0C00:2"}
        << QList<Event>{ev("send_gui_logers", {"0C00", "346", both, reply(346, 347)}),
                        ev("send_gui_logers", {"0C01", "347", both, reply(346, 347)})};
    // The codes are not in ascending order, so they are read as two single-register blocks.
    QTest::newRow("0C01 then 0C00: two blocks")
        << "" << "0C01~0C00~" << false << QStringList{"0C01:1", "0C00:1"}
        << QList<Event>{ev("send_gui_logers", {"0C01", "347", first, reply(347, -1)}),
                        ev("send_gui_logers", {"0C00", "346", second, reply(346, -1)})};
    // On silence only one report is made, for the block's first code, with "0".
    QTest::newRow("no answer") << "" << "0C00~0C01~" << true << QStringList{"0C00:2"}
                               << QList<Event>{ev("send_gui_logers_not_signals", {"0C00", "0"})};
    // The earlier list of three codes is set first, and the shorter list must then replace it
    // completely.
    QTest::newRow("a shorter list than before")
        << "0C00~0C01~0C08~" << "0C01~" << false << QStringList{"0C01:1"}
        << QList<Event>{ev("send_gui_logers", {"0C01", "347", first, reply(347, -1)})};
}

void tst_real_zolt::logMode()
{
    QFETCH(QString, earlier);
    QFETCH(QString, codes);
    QFETCH(bool, silent);
    QFETCH(QStringList, reads);
    QFETCH(QList<Event>, reports);
    SimDevice device;
    fillDevice(device, "0202");
    if (silent)
        device.setResponder([](const QByteArray &request, const QByteArray &normal) {
            // Only reads starting at 0C0x get no reply, so the normal poll still works.
            return codeOf(request).startsWith("0C0") ? SimDevice::silence() : SimDevice::whole(normal);
        });
    auto run = start(device.portName());
    QTRY_VERIFY_WITH_TIMEOUT(device.requestCount() >= 3, 3000);
    // The earlier list must have produced reports before the new list is set.
    if (!earlier.isEmpty()) {
        run->worker->request_log(earlier);
        QTRY_VERIFY(!run->recorder->named("send_gui_logers").isEmpty());
    }
    run->worker->request_log(codes);
    const int readsAtStart = device.requestCount();

    // Three passes of the new list, once it has been taken.
    const auto shapeFrom = [&](int from) {
        QStringList shape;
        for (const QByteArray &frame : device.requests().mid(from))
            shape.append(codeOf(frame) + ":" + QString::number(wordOf(frame)));
        return shape;
    };
    // Starts at the first read of the new list and skips any leftover poll or earlier-list reads.
    const auto passes = [&] {
        const QStringList shape = shapeFrom(readsAtStart);
        const int from = shape.indexOf(reads.first());
        return from < 0 ? QStringList() : shape.mid(from);
    };
    QTRY_VERIFY_WITH_TIMEOUT(passes().size() >= 3 * reads.size(), 5000);
    // The same block sequence repeats for three whole passes.
    QCOMPARE(passes().mid(0, 3 * reads.size()), reads + reads + reads);

    // The reports of one pass, and no counter signals while logging.
    const int countersBefore = run->recorder->named("send_kol_vo_da_otvet").size()
        + run->recorder->named("send_kol_vo_ne_otvet").size();
    QTRY_VERIFY(run->recorder->indexOf(reports.first()) >= 0);
    const int from = run->recorder->indexOf(reports.first());
    // Two passes' worth of events follow the first report of the new list.
    QTRY_VERIFY(run->events().size() >= from + 2 * reports.size());
    QCOMPARE(run->events().mid(from, reports.size()), reports);
    QCOMPARE(run->events().mid(from + reports.size(), reports.size()), reports);
    // No counter signal was emitted while logging.
    QCOMPARE(run->recorder->named("send_kol_vo_da_otvet").size() + run->recorder->named("send_kol_vo_ne_otvet").size(),
             countersBefore);

    // Stopping the logger: at most the block in flight, then the first block of the poll list.
    const int stoppedAt = device.requestCount();
    run->worker->end_log();
    QTRY_VERIFY(shapeFrom(stoppedAt).contains("0012:2"));
    const QStringList afterStop = shapeFrom(stoppedAt);
    // At most one log read, the block in flight, comes before polling starts again at 0012.
    QVERIFY2(afterStop.indexOf("0012:2") <= 1, qPrintable(afterStop.join(' ')));
    QVERIFY(afterStop.indexOf("0012:2") == 0 || reads.contains(afterStop.first()));
    // Counter reports resume with polling.
    QTRY_VERIFY(run->recorder->named("send_kol_vo_da_otvet").size() > countersBefore);
}

void tst_real_zolt::emptyLogListIdles()
{
    SimDevice device;
    fillDevice(device, "0202");
    auto run = start(device.portName());
    QTRY_VERIFY_WITH_TIMEOUT(device.requestCount() >= 3, 3000);
    // A logger flag without codes: nothing is sent, and the loop rests instead of spinning.
    run->worker->setstop_thread_loger(true);
    QTest::qWait(50);
    const int idleFrom = device.requestCount();
    // std::clock measures this process's CPU time, the worker thread included.
    const std::clock_t cpuBefore = std::clock();
    QTest::qWait(300);
    const double cpuMs = double(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC;
    QCOMPARE(device.requestCount(), idleFrom);
    // A resting loop uses well under 150 ms of CPU time during a 300 ms wait.
    QVERIFY2(cpuMs < 150, qPrintable(QString::number(cpuMs)));

    // Without the flag, normal polling goes on with whole passes.
    run->worker->setstop_thread_loger(false);
    QTRY_VERIFY_WITH_TIMEOUT(!onePass(device.requests().mid(idleFrom)).isEmpty(), 5000);
    // 38 blocks, as in a 0202 pass in blocksPerPass.
    QCOMPARE(onePass(device.requests().mid(idleFrom)).size(), 38);
    run->worker->setstop_thread_loger(true);
    QTest::qWait(50);
    run->worker->setrun_addr(false);
    QVERIFY(run->ended(3000));
    QTRY_COMPARE(run->recorder->statuses(), QStringList({"ok", "off"}));
}

void tst_real_zolt::missingPortIsAnError()
{
    // A path that does not exist makes the open fail.
    auto run = start("/dev/no-such-port");
    QVERIFY(run->ended(3000));
    // Only an error status, with no "ok" and no "off".
    QTRY_COMPARE(run->recorder->statuses(), QStringList({"err"}));
    QTRY_COMPARE(run->recorder->last(), ev("finished"));
}

void tst_real_zolt::lostPortDoesNotSpin()
{
    SimDevice device;
    fillDevice(device, "0202");
    Options options;
    options.timeout = "100";
    auto run = start(device.portName(), options);
    QTRY_VERIFY_WITH_TIMEOUT(!run->recorder->named("send_gui").isEmpty(), 3000);
    // The device's end of the line disappears while the worker is polling it.
    device.vanish();
    const int before = run->recorder->named("send_kol_vo_ne_otvet").size();
    const std::clock_t cpuBefore = std::clock();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(800);
    const double cpuMs = double(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC;
    const int unanswered = run->recorder->named("send_kol_vo_ne_otvet").size() - before;
    // At least the first wait per block: about eight blocks, not thousands.
    QVERIFY2(unanswered <= int(clock.elapsed()) / 100 + 2, qPrintable(QString::number(unanswered)));
    QVERIFY2(cpuMs < 300, qPrintable(QString::number(cpuMs)));
    run->worker->setrun_addr(false);
    QVERIFY(run->ended(3000));
    QTRY_COMPARE(run->recorder->statuses().last(), QString("off"));
}

void tst_real_zolt::timeoutHasAFloor_data()
{
    QTest::addColumn<QString>("timeout");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("not a number") << "x";
}

void tst_real_zolt::timeoutHasAFloor()
{
    QFETCH(QString, timeout);
    SimDevice device;
    // A device that never answers, so every block takes its whole first wait.
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    Options options;
    options.timeout = timeout;
    auto run = start(device.portName(), options);
    QTRY_COMPARE(run->recorder->statuses(), QStringList({"ok"}));
    QVERIFY(device.waitForRequests(1, 3000));

    // A silent device and no usable time-out: each block still takes the shortest first wait.
    const int before = device.requestCount();
    const std::clock_t cpuBefore = std::clock();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    const double cpuMs = double(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC;
    const int sent = device.requestCount() - before;
    // Even with an empty, zero or unparseable time-out, each block waits at least
    // modbus_rtu::minimumFirstWaitMs, which limits the number of requests.
    QVERIFY2(sent <= int(clock.elapsed()) / modbus_rtu::minimumFirstWaitMs + 1, qPrintable(QString::number(sent)));
    QVERIFY2(cpuMs < 300, qPrintable(QString::number(cpuMs)));
    run->worker->setrun_addr(false);
    QVERIFY(run->ended(3000));
    QTRY_COMPARE(run->recorder->statuses(), QStringList({"ok", "off"}));
}

void tst_real_zolt::endlessStreamIsBounded()
{
    SimDevice device;
    // The device keeps sending bytes without end.
    device.setStreaming(true);
    Options options;
    options.timeout = "100";
    auto run = start(device.portName(), options);
    QTRY_COMPARE(run->recorder->statuses(), QStringList({"ok"}));
    // At least one block has ended unanswered despite the endless stream.
    QTRY_VERIFY_WITH_TIMEOUT(!run->recorder->named("send_kol_vo_ne_otvet").isEmpty(), 3000);
    // Every block ends within about twice its first wait, so a DISCONNECT is served soon.
    QElapsedTimer clock;
    clock.start();
    run->worker->setrun_addr(false);
    QVERIFY(run->ended(3000));
    // 400 ms covers two 100 ms first waits plus 200 ms of slack for the stop.
    QVERIFY2(clock.elapsed() < 2 * 100 + 200, qPrintable(QString::number(clock.elapsed())));
}

void tst_real_zolt::requestsStayWholeUnderLoad()
{
    SimDevice device;
    fillDevice(device, "0202");
    Options options;
    options.timeout = "100";
    auto run = start(device.portName(), options);
    // A plain pointer, used only while the worker still runs.
    real_zolt *worker = run->worker;
    worker->setservioce_rej(true);
    QTRY_VERIFY_WITH_TIMEOUT(device.requestCount() >= 3, 3000);

    // Address k always goes with baud code k % 7. A pending mode command is served before a
    // settings write, so mode commands come in spells to let both through.
    QElapsedTimer clock;
    clock.start();
    int k = 0;
    while (clock.elapsed() < 1500) {
        // Fifty calls per burst; k keeps counting across bursts.
        for (int burst = 0; burst < 50; ++burst, ++k) {
            // Addresses cycle through 1 to 247.
            const int address = 1 + k % 247;
            worker->request_new_settings(address, address % 7);
            // Mode commands only in even 50 ms windows, so settings writes get through in the odd
            // ones.
            if (clock.elapsed() / 50 % 2 == 0)
                worker->request_mode(QString::number(k % 7));
            // The log list is set and cleared again once every 2000 calls.
            if (k % 2000 == 0)
                worker->request_log("0C00~0C01~");
            else if (k % 2000 == 1000)
                worker->end_log();
            worker->setservioce_rej(true);
            (void)worker->znach_btn();
            (void)worker->new_set_device();
        }
        // Delivers the worker's queued reports to the recorder between bursts.
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    worker->end_log();
    worker->setrun_addr(false);
    QVERIFY(run->ended(5000));

    int settingsWrites = 0;
    int modeWrites = 0;
    const QList<QByteArray> requests = device.requests();
    for (int i = 0; i < requests.size(); ++i) {
        const QByteArray &frame = requests.at(i);
        // No frame was torn or mixed under the load.
        QVERIFY(modbus_rtu::hasValidCrc(frame));
        if (frame.at(1) != 0x06)
            continue;
        const QString code = codeOf(frame);
        if (code == "1000") {
            // Mode values come from k % 7, so they lie between 0 and 6.
            QVERIFY2(wordOf(frame) <= 6, qPrintable(requestOf(frame)));
            ++modeWrites;
        } else if (code == "1010") {
            QVERIFY(i + 1 < requests.size());
            // A settings write must be followed at once by its baud write, with nothing in
            // between.
            const QByteArray &baud = requests.at(i + 1);
            QCOMPARE(codeOf(baud), QString("1011"));
            // The baud code matches the address written just before, since address k always goes
            // with k % 7.
            QCOMPARE(wordOf(baud), wordOf(frame) % 7);
            ++settingsWrites;
        } else {
            // Any other write is a 1011 write that directly follows its 1010.
            QCOMPARE(code, QString("1011"));
            QCOMPARE(codeOf(requests.at(i - 1)), QString("1010"));
        }
    }
    qInfo("%d settings writes, %d mode writes", settingsWrites, modeWrites);
    // Both kinds of write got through at least ten times each.
    QVERIFY2(settingsWrites >= 10 && modeWrites >= 10,
             qPrintable(QString("%1 settings, %2 mode writes").arg(settingsWrites).arg(modeWrites)));
}

QTEST_GUILESS_MAIN(tst_real_zolt)
#include "tst_real_zolt.moc"

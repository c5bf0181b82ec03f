/*
 * Builds the fault matrix that the workers' fault tests share, and puts one fault on a simulated
 * device. rows lists fixed faults, each with the outcome expected from the identification worker,
 * the transfer switch and the contact monitor, then appends two split-reply rows for every cut
 * position; addRows turns the rows a filter keeps into QTest data. An Injection installs a
 * SimDevice responder that opens a window on one register from a given pass and closes it when the
 * next register is asked for, or, for a held port, starts a helper process that locks the port.
 * threadCount reads the Linux task list of the process.
 */
#include "fault_matrix.h"

#include <QDir>
#include <QTest>

namespace fault_matrix {

namespace {

// Gaps between the two pieces of a split reply: within and beyond the 10 ms that end a reply.
constexpr int shortGapMs = 3;
constexpr int longGapMs = 40;
// Bytes that no sound frame would start or end with here.
const QByteArray garbage = QByteArray::fromHex("00FF7E");
// An address that no device of the tests has.
constexpr quint8 otherAddress = 0x11;

// Wraps a reply function as a Kind::Reply fault.
Fault sends(std::function<SimDevice::Reply(const QByteArray &sound, int firstWaitMs)> reply)
{
    return {Kind::Reply, std::move(reply)};
}

Fault exception(quint8 code)
{
    // The exception reply keeps the address from byte 0 of the sound reply and names function 03
    // in each case.
    return sends([code](const QByteArray &sound, int) {
        return SimDevice::whole(SimDevice::exceptionReply(quint8(sound.at(0)), 0x03, code));
    });
}

quint16 registerOf(const QByteArray &request)
{
    // Bytes 2 and 3 of a request, high byte first, are its starting register: 01 03 FF F0 … gives
    // 0xFFF0.
    return quint16((quint8(request.at(2)) << 8) | quint8(request.at(3)));
}

} // namespace

QVector<Row> rows(int soundLength)
{
    using O = Outcome;
    QVector<Row> rows{
        {"silence", sends([](const QByteArray &, int) { return SimDevice::silence(); }),
         O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"bad CRC",
         sends([](const QByteArray &sound, int) {
             // The last byte is the high byte of the CRC, so the body stays intact but the CRC no
             // longer matches it.
             return SimDevice::whole(SimDevice::corrupted(sound, sound.size() - 1));
         }),
         O::Dropped, O::Dropped, O::Dropped},
        {"exception 02", exception(0x02), O::NoAnswer, O::Rejected, O::NoAnswer},
        {"exception 04", exception(0x04), O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"garbage before the reply",
         sends([](const QByteArray &sound, int) { return SimDevice::whole(garbage + sound); }),
         O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"garbage after the reply",
         sends([](const QByteArray &sound, int) { return SimDevice::whole(sound + garbage); }),
         O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"two replies in one read",
         sends([](const QByteArray &sound, int) { return SimDevice::whole(sound + sound); }),
         O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"reply a tenth of the first wait late",
         sends([](const QByteArray &sound, int firstWaitMs) { return SimDevice::whole(sound, firstWaitMs * 11 / 10); }),
         O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"endless bytes", {Kind::Stream, {}}, O::NoAnswer, O::NoAnswer, O::NoAnswer},
        // The address of a reply is not compared: it is taken, with the values it carries.
        {"reply from another address",
         sends([](const QByteArray &sound, int) {
             // fromAddress recomputes the CRC, so the frame is sound except for its address.
             return SimDevice::whole(SimDevice::fromAddress(sound, otherAddress));
         }),
         O::Value, O::Value, O::Value},
        {"port vanishes", {Kind::Vanish, {}}, O::NoAnswer, O::NoAnswer, O::NoAnswer},
        {"port held by another program", {Kind::HeldPort, {}}, O::PortError, O::PortError, O::PortError},
    };
    // Cuts run from 1 to soundLength - 1, so each piece has at least one byte; a 7-byte reply
    // gives 6 cuts and 12 rows. Both gaps are expected to yield the value.
    for (int cut = 1; cut < soundLength; ++cut) {
        for (const int gap : {shortGapMs, longGapMs}) {
            rows.append({QStringLiteral("split after byte %1, %2 ms apart").arg(cut).arg(gap),
                         sends([cut, gap](const QByteArray &sound, int) { return SimDevice::split(sound, {cut}, gap); }),
                         O::Value, O::Value, O::Value, cut});
        }
    }
    return rows;
}

// outcome is a pointer to member, so one matrix serves all three workers: &Row::identification
// takes the prod_thread column.
void addRows(int soundLength, Outcome Row::*outcome, const std::function<bool(const Row &)> &keep)
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Outcome>("outcome");
    for (const Row &row : rows(soundLength)) {
        // An empty keep takes every row.
        if (!keep || keep(row))
            QTest::newRow(qPrintable(row.name)) << row.fault << row.*outcome;
    }
}

// A helper program opens the port with the serial-port class, which locks it for every other
// program, and holds it until its standard input closes.
class Injection::PortHolder
{
public:
    explicit PortHolder(const QString &portName)
    {
        process.start(QStringLiteral(PORT_HOLDER_PATH), {portName});
        // holding is true only if the helper started, printed a line within 5 s, and that line
        // trimmed was "held".
        holding = process.waitForStarted(5000) && process.waitForReadyRead(5000)
               && process.readLine().trimmed() == "held";
    }
    ~PortHolder()
    {
        // Closing its standard input tells the helper to let the port go; if it has not ended
        // within 5 s it is killed.
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }

    bool holding = false;

private:
    QProcess process;
};

Injection::Injection(SimDevice &device, const Fault &fault, quint16 reg, quint16 next, int pass, int firstWaitMs)
    : device(device)
{
    // A held port needs no responder: the port is taken now, before the worker opens it.
    if (fault.kind == Kind::HeldPort) {
        holder = std::make_unique<PortHolder>(device.portName());
        return;
    }
    // seen counts requests for reg; open marks the faulted stretch; over is set when next arrives,
    // so the window never opens again.
    struct Window
    {
        int seen = 0;
        bool open = false;
        bool over = false;
    };
    // Touched only by the device's thread.
    auto window = std::make_shared<Window>();
    // The responder holds its own copy of the shared hit flag, so struck reads what the device's
    // thread sets.
    device.setResponder([&device, fault, reg, next, pass, firstWaitMs, window, hit = hit](
                            const QByteArray &request, const QByteArray &sound) {
        const quint16 at = registerOf(request);
        // With pass 2, the first request for reg is answered soundly and the second opens the
        // window.
        if (at == reg && !window->over && ++window->seen >= pass) {
            window->open = true;
        } else if (at == next && window->open) {
            window->open = false;
            window->over = true;
        }
        // A Reply fault strikes only requests at reg while the window is open; Stream and Vanish
        // strike on any request inside it.
        if (!window->open || (at != reg && fault.kind == Kind::Reply))
            return SimDevice::whole(sound);
        *hit = true;
        switch (fault.kind) {
        case Kind::Stream:
            // Streaming and vanishing change the device itself, so this request gets no reply
            // bytes.
            device.setStreaming(true);
            return SimDevice::silence();
        case Kind::Vanish:
            device.vanish();
            return SimDevice::silence();
        default:
            return fault.reply(sound, firstWaitMs);
        }
    });
}

Injection::~Injection()
{
    // Streaming stops before the responder goes, so the device does not keep writing to a line
    // that nobody reads.
    device.setStreaming(false);
    device.setResponder(nullptr);
}

bool Injection::ready() const
{
    // True when no helper was needed or the helper holds the port.
    return !holder || holder->holding;
}

int threadCount()
{
    // Each entry under /proc/self/task is one thread of this process, which ties the count to
    // Linux.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace fault_matrix

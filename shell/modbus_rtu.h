#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;
class QSerialPort;

// The Modbus RTU exchange that every device worker uses: framing, CRC, reply collection and the pause
// between frames. It works on a port it is given (a QSerialPort, or any QIODevice) and runs in the
// worker's thread with blocking waits.
namespace modbus_rtu {

// The two lists of rates that the windows offer; a device's baud code is the index in its panel's list.
const QStringList &eightRateBaudList();
const QStringList &sevenRateBaudList();

ushort crc16(const QByteArray &data);

// Request text: address as two digits, function, register code as written, the data word as four
// digits, then the CRC low byte first. Digits computed from numbers are lower case.
QString requestText(int deviceAddress, const QString &function, const QString &registerCode,
                    const QString &dataWord);
QString requestText(int deviceAddress, const QString &function, const QString &registerCode,
                    quint16 dataWord);
// The CRC of the first six bytes of a request as four hex digits, the way a worker keeps it.
QString crcText(const QString &requestText);

// A request as a worker sends it, possibly again and again: its text and its 8 bytes, built once.
struct Request
{
    QString text;
    QByteArray frame;
};
Request requestOf(const QString &requestText);

// True when the last two bytes are the CRC of the bytes before them, low byte first.
bool hasValidCrc(const QByteArray &frame);
// A 5-byte exception reply with the given code and a valid CRC.
bool isExceptionReply(const QByteArray &reply, quint8 code);

// Expected reply length in bytes for n registers read with function 03.
constexpr int readReplyLength(int registers) { return 5 + 2 * registers; }
constexpr int writeEchoLength = 8;

// The reply text: two upper-case hex digits per byte, in the order received.
QString replyText(const QByteArray &reply);
// The value of a single-register read as four upper-case hex digits (reply bytes 3 and 4), taken
// only from a 7-byte reply with a sound CRC.
std::optional<QString> singleValue(const QByteArray &reply);

// Sleep after an exchange, from the port's current rate: 3.5 characters of 11 bits, rounded.
int interFramePauseMs(qint32 baudRate);
void interFramePause(const QSerialPort &port);

// Opens the port read-write and configures it (rate from the text if it is one of the known rates,
// 8 data bits, even parity, one stop bit, no flow control). Returns whether the port is open.
bool openPort(QSerialPort &port, const QString &portName, const QString &baudText);
void closePort(QSerialPort &port);

// The shortest first wait of any exchange: the shortest time-out the windows offer. An empty or zero
// time-out text would otherwise end every exchange at once and flood the line with requests.
constexpr int minimumFirstWaitMs = 100;
int effectiveFirstWaitMs(int firstWaitMs);

// After an exchange without a sound reply the device may still be answering. The line is left to
// settle for half the first wait, plus the gap that ends a reply, so that a reply up to half a first
// wait late arrives while it settles and is dropped there.
int settleMs(int firstWaitMs);

// Time as an exchange sees it: the real clock, or a test's own that its device moves on, so that
// an exchange runs through its waits without waiting.
class Clock
{
public:
    // Monotonic; in nanoseconds so that a difference read in whole milliseconds is never rounded up.
    virtual qint64 nowNs() = 0;
    virtual void sleepMs(int ms) = 0;

protected:
    ~Clock() = default;
};
Clock &realClock();

// Writes the 8 request bytes and flushes. Input still pending from an earlier exchange is discarded
// first (a serial port's driver queue too); a late reply that comes only after the request went out
// is kept away by Line's settle.
void sendRequest(QIODevice &port, const Request &request);
void sendRequest(QIODevice &port, const QString &requestText);

// Decides whether the bytes collected so far form a reply that the caller should judge.
using ReplyShape = std::function<bool(const QByteArray &collected)>;
ReplyShape lengthIs(int bytes);
// A read reply of n registers, or the device's exception reply with this code.
ReplyShape readOrException(int registers, quint8 code);

// Collects the reply to the request just sent. Waits up to firstWaitMs (never less than the minimum)
// for the first bytes, then gathers further bytes until 10 ms pass without data; while the shape
// does not fit, waits again. With secondChance, bytes that are followed by a silent first wait are
// dropped and the collection starts over once. Returns the bytes of a reply that fits the shape, or
// nothing when unanswered.
//
// Every exchange ends: it never lasts much more than twice its first wait, however the line behaves,
// and an unanswered exchange takes at least the first wait even when the port fails at once.
std::optional<QByteArray> collectReply(QIODevice &port, int firstWaitMs, const ReplyShape &shape,
                                       bool secondChance = false, Clock &clock = realClock());

// One port as a worker uses it, exchange after exchange. Discarding stale input before a request
// cannot stop a reply that comes after the request went out, so the line remembers how its last
// exchange ended: after one without a sound reply (no answer, a wrong length, a wrong CRC) the next
// request goes out only once the line has settled, and whatever arrives meanwhile is dropped. An
// exchange that ended with a sound frame, an exception reply included, costs nothing extra.
class Line
{
public:
    explicit Line(QIODevice &port, Clock &clock = realClock()) : port(port), clock(clock) {}

    // Settles the line if it must, sends the request and collects its reply (collectReply).
    std::optional<QByteArray> exchange(const Request &request, int firstWaitMs, const ReplyShape &shape,
                                       bool secondChance = false);
    std::optional<QByteArray> exchange(const QString &requestText, int firstWaitMs, const ReplyShape &shape,
                                       bool secondChance = false);

private:
    // Waits until the settle time has passed since the last exchange ended and the line has been
    // quiet for the end-of-reply gap. A line that never falls quiet is given up on one first wait
    // after that exchange ended: the request then goes out into it and its collection is bounded.
    void settle();

    QIODevice &port;
    Clock &clock;
    // The first wait of the last exchange if it ended without a sound reply, else zero.
    int unsettledFirstWaitMs = 0;
    qint64 lastExchangeEndedNs = 0;
};

} // namespace modbus_rtu

/*
 * Builds Modbus RTU frames as hex text and bytes, checks their CRC and length, and carries out
 * timed exchanges on a serial port. requestText makes a request's text, requestOf turns it into
 * bytes, and sendRequest sends it after dropping stale input. collectReply then gathers bytes
 * until a ReplyShape accepts them or twice the first wait has passed. Line::exchange wraps these
 * steps and remembers when an exchange ended without a sound reply, so that the next exchange
 * first lets the line fall quiet in settle. Time comes through a Clock; realClock is backed by the
 * steady clock.
 */
#include "shell/modbus_rtu.h"

#include <QIODevice>
#include <QSerialPort>
#include <QThread>

#include <chrono>

namespace modbus_rtu {

namespace {

// Silence that ends one pass of a reply collection.
constexpr int gapMs = 10;
// How long a flush may wait for 8 bytes to leave when the port does not take them at once.
constexpr int writeWaitMs = 100;

// The reflected CRC-16/MODBUS of each byte value, for one lookup per byte.
struct CrcTable
{
    ushort entry[256];
    // Each entry is a byte's CRC after eight shifts with the reflected polynomial 0xA001, computed
    // at compile time.
    constexpr CrcTable() : entry()
    {
        for (int value = 0; value < 256; ++value) {
            ushort crc = ushort(value);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? ushort((crc >> 1) ^ 0xA001) : ushort(crc >> 1);
            entry[value] = crc;
        }
    }
};
constexpr CrcTable crcTable;

QString hex(uint value, int digits)
{
    // Lower-case and zero-padded to the given digits: 10 with 4 digits gives "000a". A wider value
    // is not cut.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

class RealClock final : public Clock
{
public:
    qint64 nowNs() override
    {
        using namespace std::chrono;
        return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override
    {
        // Waits of zero or less return at once.
        if (ms > 0)
            QThread::msleep(ulong(ms));
    }
};

// Appends what the port holds; the port has already taken it from the line in its wait.
void readAvailable(QIODevice &port, QByteArray &held)
{
    // One read is capped at 1 MiB. The buffer shrinks back to what was read, so a failed read of
    // -1 appends nothing.
    const qint64 available = port.bytesAvailable();
    if (available <= 0)
        return;
    const int before = held.size();
    held.resize(before + int(qMin<qint64>(available, 1 << 20)));
    const qint64 got = port.read(held.data() + before, held.size() - before);
    held.resize(before + int(qMax<qint64>(got, 0)));
}

void discardAvailable(QIODevice &port)
{
    if (port.bytesAvailable() > 0)
        port.skip(port.bytesAvailable());
}

} // namespace

// Order matters: the panel sends the chosen index as the device's baud code.
const QStringList &eightRateBaudList()
{
    static const QStringList rates{"9600", "14400", "19200", "28800", "38400", "57600", "76800", "115200"};
    return rates;
}

const QStringList &sevenRateBaudList()
{
    static const QStringList rates{"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    return rates;
}

ushort crc16(const QByteArray &data)
{
    // CRC-16/MODBUS starts at 0xFFFF and takes one table lookup per byte; for the text "123456789"
    // it gives 0x4B37.
    ushort crc = 0xFFFF;
    for (const char byte : data)
        crc = ushort((crc >> 8) ^ crcTable.entry[(crc ^ quint8(byte)) & 0xFF]);
    return crc;
}

QString requestText(int deviceAddress, const QString &function, const QString &registerCode,
                    const QString &dataWord)
{
    // The address is cut to one byte, two hex digits. The CRC is appended low byte first, as
    // Modbus RTU sends it.
    const QString body = hex(quint8(deviceAddress), 2) + function + registerCode + dataWord;
    const ushort crc = crc16(QByteArray::fromHex(body.toLatin1()));
    return body + hex(crc & 0xFF, 2) + hex(crc >> 8, 2);
}

QString requestText(int deviceAddress, const QString &function, const QString &registerCode,
                    quint16 dataWord)
{
    return requestText(deviceAddress, function, registerCode, hex(dataWord, 4));
}

QString crcText(const QString &requestText)
{
    // The CRC of the first six bytes (address, function, register and data word) as four digits in
    // numeric order, not wire order.
    return hex(crc16(QByteArray::fromHex(requestText.left(12).toLatin1())), 4);
}

Request requestOf(const QString &requestText)
{
    return {requestText, QByteArray::fromHex(requestText.toLatin1())};
}

QString replyText(const QByteArray &reply)
{
    // Upper-case, two digits per byte: the bytes 0x00 0x6A read "006A".
    static const char digits[] = "0123456789ABCDEF";
    QString text(2 * reply.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : reply) {
        *out++ = QLatin1Char(digits[quint8(byte) >> 4]);
        *out++ = QLatin1Char(digits[quint8(byte) & 0xF]);
    }
    return text;
}

std::optional<QString> singleValue(const QByteArray &reply)
{
    // Only a reply of exactly one-register read length with a good CRC yields a value: bytes 3 and
    // 4, after address, function and byte count.
    if (reply.size() != readReplyLength(1) || !hasValidCrc(reply))
        return std::nullopt;
    return replyText(reply.mid(3, 2));
}

bool hasValidCrc(const QByteArray &frame)
{
    // Fewer than three bytes cannot hold data and a CRC. The stored CRC is read as low byte, then
    // high byte.
    if (frame.size() < 3)
        return false;
    const ushort crc = crc16(QByteArray::fromRawData(frame.constData(), frame.size() - 2));
    return quint8(frame.at(frame.size() - 2)) == (crc & 0xFF)
        && quint8(frame.at(frame.size() - 1)) == (crc >> 8);
}

bool isExceptionReply(const QByteArray &reply, quint8 code)
{
    // A five-byte frame whose third byte equals code and whose CRC is right.
    return reply.size() == 5 && quint8(reply.at(2)) == code && hasValidCrc(reply);
}

int interFramePauseMs(qint32 baudRate)
{
    if (baudRate <= 0)
        return 0;
    // 3.5 characters of 11 bits each (start, eight data, parity, stop): 9600 baud gives 4 ms,
    // 19200 gives 2 ms, and 115200 rounds to 0, so no pause is made.
    return qRound(1000.0 / baudRate * 3.5 * 11);
}

void interFramePause(const QSerialPort &port)
{
    if (const int ms = interFramePauseMs(port.baudRate()); ms > 0)
        QThread::msleep(ulong(ms));
}

bool openPort(QSerialPort &port, const QString &portName, const QString &baudText)
{
    static const QStringList knownRates{"2400", "4800", "9600", "14400", "19200", "28800",
                                        "38400", "57600", "76800", "115200"};
    port.setPortName(portName);
    // Whether the port opened is reported by isOpen at the end. The line settings (8 data bits,
    // even parity, one stop bit) are applied in either case.
    port.open(QIODevice::ReadWrite);
    // An unknown rate text leaves the port at the rate it opened with.
    if (knownRates.contains(baudText))
        port.setBaudRate(baudText.toInt(), QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::EvenParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return port.isOpen();
}

void closePort(QSerialPort &port)
{
    // Pending output is written before closing.
    port.flush();
    port.close();
}

int effectiveFirstWaitMs(int firstWaitMs)
{
    // Waits below minimumFirstWaitMs are raised to it, both for the exchange and for the settle
    // that may follow it.
    return qMax(firstWaitMs, minimumFirstWaitMs);
}

int settleMs(int firstWaitMs)
{
    // Half the effective first wait plus one 10 ms gap: a first wait of 1000 ms, if not raised,
    // gives 510 ms.
    return effectiveFirstWaitMs(firstWaitMs) / 2 + gapMs;
}

Clock &realClock()
{
    static RealClock clock;
    return clock;
}

void sendRequest(QIODevice &port, const Request &request)
{
    // Stale input is dropped from both the object's buffer and the driver, so bytes left from an
    // earlier reply are not collected as this one.
    discardAvailable(port);
    auto *serial = qobject_cast<QSerialPort *>(&port);
    if (serial)
        serial->clear(QSerialPort::Input);
    port.write(request.frame);
    if (serial)
        serial->flush();
    // Waits at most 100 ms, and only if the flush left bytes unwritten.
    if (port.bytesToWrite() > 0)
        port.waitForBytesWritten(writeWaitMs);
}

void sendRequest(QIODevice &port, const QString &requestText)
{
    sendRequest(port, requestOf(requestText));
}

ReplyShape lengthIs(int bytes)
{
    // Complete at exactly that many bytes; a longer collection never matches.
    return [bytes](const QByteArray &collected) { return collected.size() == bytes; };
}

ReplyShape readOrException(int registers, quint8 code)
{
    const int length = readReplyLength(registers);
    // Complete at the read length, or as an exception reply carrying code.
    return [length, code](const QByteArray &held) { return held.size() == length || isExceptionReply(held, code); };
}

std::optional<QByteArray> collectReply(QIODevice &port, int firstWaitMs, const ReplyShape &shape,
                                       bool secondChance, Clock &clock)
{
    // The whole collection is bounded by twice the effective first wait. Times are kept in
    // milliseconds, taken from the clock's nanoseconds.
    const qint64 firstWait = effectiveFirstWaitMs(firstWaitMs);
    const qint64 start = clock.nowNs();
    const qint64 bound = 2 * firstWait;
    const auto elapsed = [&] { return (clock.nowNs() - start) / 1000000; };
    const auto left = [&] { return int(qMax<qint64>(bound - elapsed(), 0)); };

    QByteArray held;
    bool chanceTaken = !secondChance;
    for (;;) {
        // Each pass waits for a first byte for at most the first wait, or what is left of the
        // bound, then keeps reading while bytes follow within 10 ms of each other.
        const int wait = qMin<int>(int(firstWait), left());
        if (wait > 0 && port.waitForReadyRead(wait)) {
            readAvailable(port, held);
            while (left() > 0 && port.waitForReadyRead(qMin(gapMs, left())))
                readAvailable(port, held);
            if (shape(held))
                return held;
            // Bytes that do not fit yet are kept, and the next pass waits for more to append.
            if (left() > 0)
                continue;
        } else if (!held.isEmpty() && !chanceTaken && left() > 0) {
            // With secondChance, one silent wait after unfitting bytes drops them and starts
            // afresh, once. Example with a 1000 ms first wait: three stray bytes at 100 ms,
            // silence until about 1110 ms, then the reply is awaited until the 2000 ms bound.
            held.clear();
            chanceTaken = true;
            continue;
        }
        break;
    }
    // A port that fails returns from its waits at once; the exchange still takes its first wait,
    // so that a caller polling a lost port neither spins nor floods its window with reports.
    if (const qint64 spent = elapsed(); spent < firstWait)
        clock.sleepMs(int(firstWait - spent));
    return std::nullopt;
}

std::optional<QByteArray> Line::exchange(const Request &request, int firstWaitMs, const ReplyShape &shape,
                                         bool secondChance)
{
    // Any disturbance left by the last exchange is waited out before sending.
    settle();
    sendRequest(port, request);
    auto reply = collectReply(port, firstWaitMs, shape, secondChance, clock);
    // A frame with a wrong CRC may be the tail of one reply run into the next.
    const bool sound = reply && hasValidCrc(*reply);
    // A missing reply or a bad CRC marks the line unsettled with this exchange's effective first
    // wait; a sound reply clears the mark. settle measures from the moment stored next.
    unsettledFirstWaitMs = sound ? 0 : effectiveFirstWaitMs(firstWaitMs);
    lastExchangeEndedNs = clock.nowNs();
    return reply;
}

std::optional<QByteArray> Line::exchange(const QString &requestText, int firstWaitMs, const ReplyShape &shape,
                                         bool secondChance)
{
    return exchange(requestOf(requestText), firstWaitMs, shape, secondChance);
}

void Line::settle()
{
    if (unsettledFirstWaitMs == 0)
        return;
    // The mark is cleared first, so each unsound exchange is settled once.
    const qint64 settle = settleMs(unsettledFirstWaitMs);
    const qint64 limit = unsettledFirstWaitMs;
    unsettledFirstWaitMs = 0;
    discardAvailable(port);
    const auto sinceLastExchange = [this] { return (clock.nowNs() - lastExchangeEndedNs) / 1000000; };
    // Listening lasts at least settle ms after the last exchange ended, and until 10 ms after the
    // latest stray byte, but never past the first wait. Example with 1000 ms: 510 ms; a byte heard
    // at 505 ms stretches it to 515 ms, and bytes every 5 ms could stretch it to 1000 ms. If that
    // much time has already passed, nothing is waited.
    qint64 lastHeard = -gapMs;
    for (;;) {
        const qint64 until = qMin(qMax(settle, lastHeard + gapMs), limit);
        const qint64 now = sinceLastExchange();
        // A wait that returns without data has either run out or met a failed port.
        if (now >= until || !port.waitForReadyRead(int(until - now)))
            break;
        discardAvailable(port);
        lastHeard = sinceLastExchange();
    }
}

} // namespace modbus_rtu

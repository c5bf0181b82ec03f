#include "shell/modbus_rtu.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

namespace modbus_rtu {

namespace {

// Silence that ends one pass of a reply collection.
constexpr int gapMs = 10;
// How long a flush may wait for 8 bytes to leave when the port does not take them at once.
constexpr int writeWaitMs = 100;

QString hex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

} // namespace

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
    ushort crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

QString requestText(int deviceAddress, const QString &function, const QString &registerCode,
                    const QString &dataWord)
{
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
    return hex(crc16(QByteArray::fromHex(requestText.left(12).toLatin1())), 4);
}

bool hasValidCrc(const QByteArray &frame)
{
    if (frame.size() < 3)
        return false;
    const ushort crc = crc16(frame.left(frame.size() - 2));
    return quint8(frame.at(frame.size() - 2)) == (crc & 0xFF)
        && quint8(frame.at(frame.size() - 1)) == (crc >> 8);
}

bool isExceptionReply(const QByteArray &reply, quint8 code)
{
    return reply.size() == 5 && quint8(reply.at(2)) == code && hasValidCrc(reply);
}

int interFramePauseMs(qint32 baudRate)
{
    if (baudRate <= 0)
        return 0;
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
    port.flush();
    port.close();
}

int effectiveFirstWaitMs(int firstWaitMs)
{
    return qMax(firstWaitMs, minimumFirstWaitMs);
}

int settleMs(int firstWaitMs)
{
    return effectiveFirstWaitMs(firstWaitMs) / 2 + gapMs;
}

void sendRequest(QSerialPort &port, const QString &requestText)
{
    port.readAll();
    port.clear(QSerialPort::Input);
    port.write(QByteArray::fromHex(requestText.toLatin1()));
    port.flush();
    if (port.bytesToWrite() > 0)
        port.waitForBytesWritten(writeWaitMs);
}

ReplyShape lengthIs(int bytes)
{
    return [bytes](const QByteArray &collected) { return collected.size() == bytes; };
}

std::optional<QByteArray> collectReply(QSerialPort &port, int firstWaitMs, const ReplyShape &shape,
                                       bool secondChance)
{
    const qint64 firstWait = effectiveFirstWaitMs(firstWaitMs);
    const qint64 bound = 2 * firstWait;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return int(qMax<qint64>(bound - clock.elapsed(), 0)); };

    QByteArray held;
    bool chanceTaken = !secondChance;
    for (;;) {
        const int wait = qMin<int>(int(firstWait), left());
        if (wait > 0 && port.waitForReadyRead(wait)) {
            held += port.readAll();
            while (left() > 0 && port.waitForReadyRead(qMin(gapMs, left())))
                held += port.readAll();
            if (shape(held))
                return held;
            if (left() > 0)
                continue;
        } else if (!held.isEmpty() && !chanceTaken && left() > 0) {
            held.clear();
            chanceTaken = true;
            continue;
        }
        break;
    }
    // A port that fails returns from its waits at once; the exchange still takes its first wait,
    // so that a caller polling a lost port neither spins nor floods its window with reports.
    if (clock.elapsed() < firstWait)
        QThread::msleep(ulong(firstWait - clock.elapsed()));
    return std::nullopt;
}

std::optional<QByteArray> Line::exchange(const QString &requestText, int firstWaitMs, const ReplyShape &shape,
                                         bool secondChance)
{
    settle();
    sendRequest(port, requestText);
    auto reply = collectReply(port, firstWaitMs, shape, secondChance);
    // A frame with a wrong CRC may be the tail of one reply run into the next.
    const bool sound = reply && hasValidCrc(*reply);
    unsettledFirstWaitMs = sound ? 0 : effectiveFirstWaitMs(firstWaitMs);
    sinceLastExchange.start();
    return reply;
}

void Line::settle()
{
    if (unsettledFirstWaitMs == 0)
        return;
    const qint64 settle = settleMs(unsettledFirstWaitMs);
    const qint64 limit = unsettledFirstWaitMs;
    unsettledFirstWaitMs = 0;
    port.readAll();
    qint64 lastHeard = -gapMs;
    for (;;) {
        const qint64 until = qMin(qMax(settle, lastHeard + gapMs), limit);
        const qint64 now = sinceLastExchange.elapsed();
        // A wait that returns without data has either run out or met a failed port.
        if (now >= until || !port.waitForReadyRead(int(until - now)))
            break;
        port.readAll();
        lastHeard = sinceLastExchange.elapsed();
    }
}

} // namespace modbus_rtu

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSerialPort;

// The Modbus RTU exchange that every device worker uses: framing, CRC, reply collection and the pause
// between frames. It works on a port it is given and runs in the worker's thread with blocking waits.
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

// True when the last two bytes are the CRC of the bytes before them, low byte first.
bool hasValidCrc(const QByteArray &frame);
// A 5-byte exception reply with the given code and a valid CRC.
bool isExceptionReply(const QByteArray &reply, quint8 code);

// Expected reply length in bytes for n registers read with function 03.
constexpr int readReplyLength(int registers) { return 5 + 2 * registers; }
constexpr int writeEchoLength = 8;

// Sleep after an exchange, from the port's current rate: 3.5 characters of 11 bits, rounded.
int interFramePauseMs(qint32 baudRate);
void interFramePause(const QSerialPort &port);

// Opens the port read-write and configures it (rate from the text if it is one of the known rates,
// 8 data bits, even parity, one stop bit, no flow control). Returns whether the port is open.
bool openPort(QSerialPort &port, const QString &portName, const QString &baudText);
void closePort(QSerialPort &port);

// Writes the 8 request bytes and flushes. Input still pending from an earlier exchange is discarded
// first, so that a late reply is never taken for the answer to this request.
void sendRequest(QSerialPort &port, const QString &requestText);

// Decides whether the bytes collected so far form a reply that the caller should judge.
using ReplyShape = std::function<bool(const QByteArray &collected)>;
ReplyShape lengthIs(int bytes);

// Collects the reply to the request just sent. Waits up to firstWaitMs for the first bytes, then
// gathers further bytes until 10 ms pass without data; while the shape does not fit, waits again.
// With secondChance, bytes that are followed by a silent first wait are dropped and the collection
// starts over once. Returns the bytes of a reply that fits the shape, or nothing when unanswered.
//
// Every exchange ends: it never lasts much more than twice its first wait, however the line behaves,
// and an unanswered exchange takes at least the first wait even when the port fails at once.
std::optional<QByteArray> collectReply(QSerialPort &port, int firstWaitMs, const ReplyShape &shape,
                                       bool secondChance = false);

} // namespace modbus_rtu

// Fuzz target: reply collection and judging, and the turning of a reply into values, with arbitrary
// bytes arriving in arbitrary pieces at arbitrary times. The line is a fake device on a clock of its
// own, so that every wait of an exchange returns at once.
//
// Input: flags, register count, first wait (two bytes, low first), then pieces, each a delay byte
// (below 128: that many milliseconds; from 128 on: (value - 128) x 32 ms), a length byte and that
// many bytes. Flags: bit 0 second chance, bit 1 the transfer switch's read-or-exception-02 shape
// (else a length), bits 2-3 the number of exchanges on one Line (0: one bare collection).

#include "fake_line.h"
#include "shell/modbus_rtu.h"
#include "zolt/link/block_values.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "property broken: %s\n", what);
        abort();
    }
}

bool waitsAreBounded(const FakeLine &line)
{
    return !line.waitedWithoutBound && !line.sleptNegative;
}

ushort bitwiseCrc(const QByteArray &data)
{
    ushort crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? ushort((crc >> 1) ^ 0xA001) : ushort(crc >> 1);
    }
    return crc;
}

uint wordAt(const QByteArray &reply, int index)
{
    return uint(quint8(reply.at(index))) << 8 | quint8(reply.at(index + 1));
}

// What the workers take from a reply: only its data bytes, never more registers than asked.
void checkValues(const QByteArray &reply, int registers, uint firstNumber)
{
    const QString text = modbus_rtu::replyText(reply);
    check(text.size() == 2 * reply.size(), "reply text has two digits per byte");
    check(QByteArray::fromHex(text.toLatin1()) == reply, "reply text is the bytes");
    check(text == text.toUpper(), "reply text is upper case");

    const bool sound = modbus_rtu::hasValidCrc(reply);
    check(sound == (reply.size() >= 3 && bitwiseCrc(reply.left(reply.size() - 2))
                                             == (quint8(reply.at(reply.size() - 2)) | quint8(reply.right(1).at(0)) << 8)),
          "CRC check agrees with the bitwise CRC");

    const auto value = modbus_rtu::singleValue(reply);
    check(value.has_value() == (reply.size() == 7 && sound), "a value only from a sound single-register reply");
    if (value)
        check(value->toUInt(nullptr, 16) == wordAt(reply, 3) && value->size() == 4, "the value is bytes 3 and 4");

    // Whatever follows the header, the split reports no more than asked and than the text holds.
    const QString firstCode = zolt_block::codeText(firstNumber);
    const auto anyValues = zolt_block::registerValues(text.mid(6), firstCode, registers);
    check(anyValues.size() <= registers && anyValues.size() <= qMax(0, (reply.size() - 3) / 2),
          "no more registers than asked or than the reply holds");

    // An accepted read, as the transfer-switch worker splits it.
    if (reply.size() != modbus_rtu::readReplyLength(registers) || !sound)
        return;
    const auto values = zolt_block::registerValues(text.mid(6, 4 * registers), firstCode, registers);
    check(values.size() == registers, "every register of an accepted read is reported");
    for (int r = 0; r < values.size(); ++r) {
        check(values[r].value == QString::number(wordAt(reply, 3 + 2 * r)), "value from its data word");
        check(values[r].code == zolt_block::codeText(firstNumber + uint(r)), "codes follow the first");
        check(values[r].code.size() == 4 && values[r].code == values[r].code.toUpper(), "code is four upper digits");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int flags = data[0];
    const int registers = qBound(1, int(data[1]), 125);
    const int firstWait = data[2] | data[3] << 8;
    const bool secondChance = flags & 1;
    const bool orException = flags & 2;
    const int exchanges = (flags >> 2) & 3;

    std::deque<FakeLine::Piece> pieces;
    qint64 at = 0;
    for (size_t i = 4; i + 2 <= size;) {
        const int delay = data[i] < 128 ? data[i] : (data[i] - 128) * 32;
        const size_t length = qMin<size_t>(data[i + 1], size - i - 2);
        at += delay;
        pieces.push_back({at, QByteArray(reinterpret_cast<const char *>(data + i + 2), int(length))});
        i += 2 + length;
    }

    // The split also sees arbitrary text, not only hex digits of a reply.
    const QString raw = QString::fromLatin1(reinterpret_cast<const char *>(data + 4), int(size - 4));
    const int anyCount = int(int8_t(data[1])) * 3;
    check(zolt_block::registerValues(raw, raw.left(4), anyCount).size() <= qMax(0, qMin(anyCount, int(raw.size() / 4))),
          "split stays within the count and the text");

    FakeLine line(pieces);
    const modbus_rtu::ReplyShape shape = orException ? modbus_rtu::readOrException(registers, 2)
                                                     : modbus_rtu::lengthIs(modbus_rtu::readReplyLength(registers));
    const qint64 firstWaitMs = modbus_rtu::effectiveFirstWaitMs(firstWait);
    const modbus_rtu::Request request = modbus_rtu::requestOf(modbus_rtu::requestText(1, "03", "0012", quint16(registers)));

    const auto judge = [&](const std::optional<QByteArray> &reply, const QByteArray &deliveredHere, qint64 spent) {
        check(spent <= 2 * firstWaitMs, "a collection never outlasts twice its first wait");
        if (!reply) {
            check(spent >= firstWaitMs, "an unanswered collection takes its first wait");
            return;
        }
        check(shape(*reply), "a reply fits its shape");
        check(deliveredHere.endsWith(*reply), "a reply is the last bytes that came");
        if (!secondChance)
            check(deliveredHere == *reply, "without a second chance a reply is all that came");
        checkValues(*reply, registers, 0x0012);
    };

    if (exchanges == 0) {
        const qint64 start = line.nowMs();
        const auto reply = modbus_rtu::collectReply(line, firstWait, shape, secondChance, line);
        check(waitsAreBounded(line), "every wait and sleep is bounded");
        judge(reply, line.delivered, line.nowMs() - start);
        return 0;
    }
    modbus_rtu::Line exchange(line, line);
    for (int e = 0; e < exchanges; ++e) {
        const qint64 start = line.nowMs();
        const int writtenBefore = line.written.size();
        const int deliveredBefore = line.delivered.size();
        const auto reply = exchange.exchange(request, firstWait, shape, secondChance);
        check(waitsAreBounded(line), "every wait and sleep is bounded");
        check(line.written.size() == writtenBefore + 8 && line.written.endsWith(request.frame),
              "each exchange sends its 8 request bytes once");
        // The settle before the request takes at most one first wait, and drops what comes meanwhile.
        check(line.nowMs() - start <= 3 * firstWaitMs, "an exchange with its settle is bounded");
        if (reply) {
            check(line.delivered.mid(deliveredBefore).endsWith(*reply), "a reply is the last bytes that came");
            check(shape(*reply), "a reply fits its shape");
            checkValues(*reply, registers, 0x0012);
        }
    }
    return 0;
}

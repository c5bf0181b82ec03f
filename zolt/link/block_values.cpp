/*
 * Turns the data text of a reply into register codes and decimal values. registerValues cuts the
 * data into four-digit groups, reads each group with word and hexDigit, and names it with codeText
 * of the first code plus the group's index.
 */
#include "zolt/link/block_values.h"

namespace zolt_block {

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Four hex digits as a number; anything else counts as 0, as a failed conversion does.
uint word(const QChar *digits)
{
    uint value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(digits[i]);
        if (digit < 0)
            return 0;
        value = value << 4 | uint(digit);
    }
    return value;
}

} // namespace

QString codeText(uint number)
{
    static const char digits[] = "0123456789ABCDEF";
    // Only the low 16 bits count, so 0x10C20 gives "0C20".
    const quint16 code = quint16(number);
    const QChar text[4] = {QLatin1Char(digits[code >> 12]), QLatin1Char(digits[(code >> 8) & 0xF]),
                           QLatin1Char(digits[(code >> 4) & 0xF]), QLatin1Char(digits[code & 0xF])};
    return QString(text, 4);
}

QVector<RegisterValue> registerValues(const QString &data, const QString &firstCode, int count)
{
    // A first code that is not hex reads as 0.
    const uint first = firstCode.toUInt(nullptr, 16);
    // Only whole groups count, and the result is never negative: 9 characters of data with count 5
    // give 2 registers.
    const int registers = qMax(0, qMin(count, int(data.size() / 4)));
    QVector<RegisterValue> values;
    values.reserve(registers);
    for (int r = 0; r < registers; ++r)
        values.append({codeText(first + uint(r)), QString::number(word(data.constData() + 4 * r))});
    return values;
}

} // namespace zolt_block

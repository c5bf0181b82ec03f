#pragma once

#include <QString>
#include <QStringList>

// The contact monitor's registers. Keys are four-digit texts: the sweep and reset keys are decimal
// register numbers ("0100" is register 100), the identification and settings keys go on the wire
// as written.
namespace dvk_registers {

// One sweep, in the order the device is read; the panel expects each total run time's low word
// right before its high word.
inline const QStringList &sweep()
{
    static const QStringList keys{"0100", "0101", "0102", "0103", "0104", "0105", "0106",
                                  "0107", "0108", "0109", "0110", "0111", "0002"};
    return keys;
}

inline const QStringList &identification()
{
    static const QStringList keys{"FFF0", "FFF1"};
    return keys;
}

// Device address, then baud code (the index of the rate in the eight-rate list).
inline const QStringList &settings()
{
    static const QStringList keys{"0000", "0001"};
    return keys;
}

// The register code that goes on the wire for a decimal key: "0106" gives "006A".
inline QString wireCode(const QString &decimalKey)
{
    return QStringLiteral("%1").arg(decimalKey.toUInt(), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace dvk_registers

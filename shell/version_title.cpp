/*
 * Formats a firmware register value as a version and puts it in a window title.
 */
#include "shell/version_title.h"

namespace version_title {

QString version(const QString &firmwareHex)
{
    // Non-hex text reads as 0 and gives "0.0"; only the low 16 bits count, so "10A0C" also gives
    // 10.12.
    const uint value = firmwareHex.toUInt(nullptr, 16);
    return QString::number((value >> 8) & 0xFF) + "." + QString::number(value & 0xFF);
}

QString withVersion(const QString &title, const QString &firmwareHex)
{
    static const QString suffix = QStringLiteral(", версия прошивки - ");
    QString bare = title;
    // Cutting at an earlier suffix makes repeated calls replace the version instead of stacking
    // it.
    if (const int suffixAt = bare.indexOf(suffix); suffixAt >= 0)
        bare.truncate(suffixAt);
    return bare + suffix + version(firmwareHex);
}

} // namespace version_title

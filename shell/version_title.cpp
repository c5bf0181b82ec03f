#include "shell/version_title.h"

namespace version_title {

QString withVersion(const QString &title, const QString &firmwareHex)
{
    static const QString suffix = QStringLiteral(", версия прошивки - ");
    QString bare = title;
    if (const int suffixAt = bare.indexOf(suffix); suffixAt >= 0)
        bare.truncate(suffixAt);
    const uint version = firmwareHex.toUInt(nullptr, 16);
    return bare + suffix + QString::number((version >> 8) & 0xFF) + "." + QString::number(version & 0xFF);
}

} // namespace version_title

#pragma once

#include <QString>

// Both panels show the device's firmware version (register FFF1) in their window title.
namespace version_title {

// The high and the low byte of the four hexadecimal digits, in decimal, joined by "." ("0A0C" -> 10.12).
QString version(const QString &firmwareHex);

// The title without any earlier version suffix, followed by ", версия прошивки - " and the version.
QString withVersion(const QString &title, const QString &firmwareHex);

} // namespace version_title

#pragma once

#include <QString>

// Both panels show the device's firmware version (register FFF1) in their window title.
namespace version_title {

// The title without any earlier version suffix, followed by ", версия прошивки - " and the version:
// the high and the low byte of the four hexadecimal digits, in decimal, joined by "." ("0A0C" -> 10.12).
QString withVersion(const QString &title, const QString &firmwareHex);

} // namespace version_title

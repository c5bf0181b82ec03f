#pragma once

#include <QString>
#include <QStringList>

// The forms were drawn for a narrow system font: in a wide family such as Debian's default their
// captions are cut. Sizes stay as the forms, the style sheet and the desktop give them; only the
// family changes.
namespace app_font {

// Narrow sans families with Cyrillic and a real bold face whose widths fit the forms, best first.
QStringList fittingFamilies();

// Makes the first installed family of `preferred` the application's family, keeping the size, and
// lets it stand for "MS Shell Dlg 2", the one family the forms name. Returns that family, or an
// empty string when none is installed and the default family stays. Call before building windows.
QString useFittingFamily(const QStringList &preferred = fittingFamilies());

} // namespace app_font

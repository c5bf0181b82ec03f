#include "shell/app_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace app_font {

QStringList fittingFamilies()
{
    return {QStringLiteral("PT Sans Narrow"), QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Carlito")};
}

QString useFittingFamily(const QStringList &preferred)
{
    const QFontDatabase installed;
    for (const QString &family : preferred) {
        if (!installed.hasFamily(family))
            continue;
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
        // Earlier substitutions are removed so the chosen family is the only one.
        QFont::removeSubstitutions(QStringLiteral("MS Shell Dlg 2"));
        QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"), family);
        return family;
    }
    return QString();
}

} // namespace app_font

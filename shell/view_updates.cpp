#include "shell/view_updates.h"

#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>

namespace view_updates {

namespace {

QPixmap picture(QString path)
{
    if (path.isEmpty())
        return QPixmap();
    // ":images/x.png" and ":/images/x.png" name the same embedded picture.
    if (path.startsWith(QLatin1String(":images/")))
        path.insert(1, QLatin1Char('/'));
    QPixmap loaded;
    if (!QPixmapCache::find(path, &loaded)) {
        loaded.load(path);
        QPixmapCache::insert(path, loaded);
    }
    return loaded;
}

} // namespace

void showPicture(QLabel *label, const QString &path)
{
    const QPixmap wanted = picture(path);
    // A label keeps a shared copy of what it was given, so the same picture has the same key.
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    const bool same = wanted.isNull() ? shown.isNull() && label->text().isEmpty()
                                      : shown.cacheKey() == wanted.cacheKey();
    if (!same)
        label->setPixmap(wanted);
}

void showText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void showStyle(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}

QString scaled(const QString &znach, double factor)
{
    return QString::number(znach.toDouble() * factor, 'f', 2);
}

} // namespace view_updates

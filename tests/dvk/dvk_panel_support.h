#pragma once

#include "dvk_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <functional>

// Closes each modal box as soon as it is up, as a user pressing OK would, and notes
// "title|text" of each; `onBox` sees the program's state while the box is still open.
class ModalBoxes : public QObject
{
public:
    QStringList seen;
    std::function<void()> onBox;

    ModalBoxes()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen << box->windowTitle() + "|" + box->text();
            if (onBox)
                onBox();
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }

private:
    QTimer timer;
};

namespace dvk_test {

inline bool shows(const QLabel *lamp, const QString &picture)
{
    return lamp->pixmap(Qt::ReturnByValue).toImage() == QPixmap(picture).toImage();
}

} // namespace dvk_test

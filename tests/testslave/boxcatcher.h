#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Answers the modal boxes a window shows: records each box's title and text, runs an optional
// look at the windows while the box is open, then presses OK.
class BoxCatcher : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
    };

    explicit BoxCatcher(std::function<void()> whileOpen = {})
        : look(std::move(whileOpen))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxes.append({box->windowTitle(), box->text()});
            if (look)
                look();
            box->accept();
        });
        timer.start(10);
    }

    QList<Box> boxes;

private:
    QTimer timer;
    std::function<void()> look;
};

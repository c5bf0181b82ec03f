#pragma once

#include <QColor>
#include <QListWidget>
#include <QListWidgetItem>
#include <QString>
#include <QTime>

// The rows of the transfer-switch panel's event log: the time, " => " and a text, some of them
// coloured; blocks framed by an empty row and blue rows of "#".
namespace event_rows {

inline const QString separator(55, QLatin1Char('#'));

// An invalid colour leaves the list's own.
inline void append(QListWidget *log, const QString &row, const QColor &colour = QColor())
{
    auto *item = new QListWidgetItem(row, log);
    if (colour.isValid())
        item->setForeground(colour);
}

// The time of writing, " => " and the text.
inline void appendEvent(QListWidget *log, const QString &text, const QColor &colour = QColor())
{
    append(log, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" => ") + text, colour);
}

inline void appendSeparator(QListWidget *log)
{
    append(log, separator, Qt::blue);
}

// An event that stands out: an empty row, the separator, the event in its colour, the separator.
inline void appendFramedEvent(QListWidget *log, const QString &text, const QColor &colour)
{
    append(log, QString());
    appendSeparator(log);
    appendEvent(log, text, colour);
    appendSeparator(log);
}

inline void scrollToLast(QListWidget *log)
{
    log->scrollToBottom();
}

} // namespace event_rows

// The exchange log's file and freeze, the copy of selected log rows, and what both dated log files
// of the panel share: opening the file of the day and closing the files when the program ends.

#include "ui_zolt.h"
#include "zolt/link/log_files.h"
#include "zolt/panel/zolt.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

// The selected rows in row order, one a line.
QString selectedRows(const QListWidget *list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            rows << list->item(row)->text();
    return rows.join('\n');
}

} // namespace

void zolt::on_vigruzka_v_file_clicked()
{
    if (!ui->vigruzka_v_file->isChecked()) {
        // Closed by the next line, so that a line on its way still reaches the file.
        exchange_file_state = 2;
        return;
    }
    exchange_file_state = 0;
    if (openTodaysLog(exchange_file, ui->vigruzka_v_file, log_files::exchangeFolder(), QIODevice::Text))
        exchange_file_state = 1;
}

void zolt::writeExchangeFileLine(const QString &key, const QString &value, const QString &request,
                                 const QString &reply, int count)
{
    log_files::offerLine(exchange_file, exchange_file_state, ui->vigruzka_v_file->isChecked(), [&] {
        QString line = log_files::timedLine(key, value);
        if (carriesFrames(file_block_counter, count))
            line += " --> " + request + " <-- " + reply;
        return line;
    });
}

void zolt::on_stop_logs_clicked()
{
    exchange_log_stopped = ui->stop_logs->isChecked();
}

void zolt::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Copy)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Rows of both logs selected: the event log's rows are the ones copied.
    for (const QListWidget *log : {ui->lst, ui->lst_1}) {
        if (!log->selectedItems().isEmpty())
            QGuiApplication::clipboard()->setText(selectedRows(log));
    }
}

bool zolt::openTodaysLog(QFile *&file, QCheckBox *logSwitch, const QString &folder, QIODevice::OpenMode mode)
{
    delete file;
    file = nullptr;
    const QString base = QCoreApplication::applicationDirPath();
    const QDate today = QDate::currentDate();
    if (auto opened = log_files::openDayFile(base, folder, today, mode)) {
        file = opened.release();
        return true;
    }
    // Told once, at the switching on; the switch goes back off and polling goes on.
    logSwitch->setChecked(false);
    QMessageBox::warning(this, QStringLiteral("Ошибка"),
                         QStringLiteral("Не удалось открыть файл ")
                             + QDir::toNativeSeparators(log_files::dayFilePath(base, folder, today)));
    return false;
}

void zolt::closeLogFiles()
{
    // Every line is flushed as it is written; closing ends the files cleanly all the same.
    if (exchange_file)
        exchange_file->close();
    if (logger_file)
        logger_file->close();
    exchange_file_state = 0;
    logger_file_state = 0;
}

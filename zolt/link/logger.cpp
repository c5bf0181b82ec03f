// The logger: while it runs, the worker polls only the registers selected in the logger table; each
// value goes into the table and, as a line, into the logger file of the day.

#include "shell/version_title.h"
#include "shell/view_updates.h"
#include "ui_zolt.h"
#include "zolt/link/log_files.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/zolt.h"

#include <QFile>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

namespace {

// The pages out of reach while the logger runs: all but the logger's own, the last one.
constexpr int pagesBeforeLogger = 4;

QString fourHexDigits(const QString &znach)
{
    return QStringLiteral("%1").arg(znach.toUInt(), 4, 16, QLatin1Char('0')).toUpper();
}

// What the table shows for a value; the file keeps the value as the worker sent it.
QString displayText(const QString &key, const QString &znach, const QMap<QString, QString> &typeTitles)
{
    static const QSet<QString> hundredths{"0022", "0023", "0024", "018D", "028D", "088D", "098D"};
    if (hundredths.contains(key))
        return view_updates::scaled(znach, 0.01);
    if (key == "078A")
        return view_updates::scaled(znach, 0.1);
    if (key == "FFF0")
        return typeTitles.value(fourHexDigits(znach));
    if (key == "FFF1")
        return version_title::version(fourHexDigits(znach));
    return znach;
}

} // namespace

void zolt::on_logers_clicked()
{
    if (connected != 1) {
        QMessageBox::warning(this, QStringLiteral("Предупреждение"),
                             QStringLiteral("Для работы ЛОГГЕРА нужно устнаовить соеденение с ZIZAro"));
        ui->logers->setChecked(false);
        return;
    }

    if (ui->logers->isChecked()) {
        // Without its file the logger does not start at all.
        if (!openTodaysLog(logger_file, ui->logers, log_files::loggerFolder(), {}))
            return;
        logger_file_state = 1;
        reply_count_resync = 0;
        lockPagesForLogger(true);
        // The worker polls as before until the first tick hands it the selection.
        logger_timer->start();
        return;
    }

    logger_timer->stop();
    logger_file_state = 2;
    if (worker)
        worker->end_log();
    lockPagesForLogger(false);
    if (logger_file)
        logger_file->close();
    reply_count_resync = 1;
}

void zolt::lockPagesForLogger(bool locked)
{
    for (int page = 0; page < pagesBeforeLogger; ++page)
        ui->tabWidget->setTabEnabled(page, !locked);
}

void zolt::on_logers_start()
{
    // One entry per selected cell, in the selection's order: a row selected in several columns is
    // read as often per pass.
    QString codes;
    const QTableWidget *table = ui->tbl_loger;
    for (const QModelIndex &index : table->selectionModel()->selectedIndexes()) {
        const QTableWidgetItem *keyCell = table->item(index.row(), 0);
        const QString key = keyCell ? keyCell->text() : QString();
        if (!key.trimmed().isEmpty())
            codes += key + "~";
    }
    // Nothing selected: the worker keeps the list it has.
    if (!codes.trimmed().isEmpty() && worker)
        worker->request_log(codes);
}

void zolt::broadcast_qthread_logers(QString hex_addr, QString znach_addr, QString all_signals,
                                    QString output_signals)
{
    Q_UNUSED(all_signals);
    Q_UNUSED(output_signals);
    if (fromReplacedWorker())
        return;
    logValue(hex_addr, displayText(hex_addr, znach_addr, type_titles), znach_addr);
}

void zolt::broadcast_qthread_logers_not_signals(QString hex_addr, QString znach_addr)
{
    Q_UNUSED(znach_addr);
    if (fromReplacedWorker())
        return;
    logValue(hex_addr, QStringLiteral("Н/Д"), QStringLiteral("Нет ответа"));
}

void zolt::logValue(const QString &key, const QString &shown, const QString &written)
{
    QTableWidget *table = ui->tbl_loger;
    for (int row = 0; row < poll_registers.size(); ++row) {
        QTableWidgetItem *keyCell = table->item(row, 0);
        QTableWidgetItem *valueCell = table->item(row, 2);
        if (keyCell && valueCell && keyCell->text() == key)
            valueCell->setText(shown);
    }
    log_files::offerLine(logger_file, logger_file_state, ui->logers->isChecked(),
                         [&] { return log_files::timedLine(key, written); });
}

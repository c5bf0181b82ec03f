// Link quality of the transfer-switch panel: a counter with hysteresis over answered and unanswered
// requests, the link lamp, the lost and restored blocks of the event log and the no-answer count.

#include "ui_zolt.h"
#include "shell/view_updates.h"
#include "zolt/panel/zolt.h"

#include <QListWidgetItem>
#include <QTime>

namespace {

constexpr int goodLink = 5;

void appendLinkBlock(QListWidget *log, const QString &text, const QColor &colour)
{
    const QString separator(55, QLatin1Char('#'));
    log->addItem(QString());
    for (const auto &[line, lineColour] : {std::pair<QString, QColor>{separator, Qt::blue},
                                           {QTime::currentTime().toString("HH:mm:ss") + text, colour},
                                           {separator, Qt::blue}}) {
        auto *item = new QListWidgetItem(line, log);
        item->setForeground(lineColour);
    }
    log->scrollToBottom();
}

} // namespace

void zolt::vivod_status_bar(int)
{
    if (fromReplacedWorker())
        return;
    if (link_counter > 0) {
        --link_counter;
    } else {
        zolt_view::showPicture(ui->label_87, QStringLiteral(":/images/errors.png"));
        link_counter = 0;
        if (!link_lost) {
            appendLinkBlock(ui->lst_1, QStringLiteral(" => Связь потеряна"), Qt::red);
            link_lost = true;
        }
    }
    ++no_answer_count;
    ui->sts_bar->setText(QStringLiteral("Количество неответов = ") + QString::number(no_answer_count));
}

void zolt::vivod_status_bar1(int)
{
    if (fromReplacedWorker())
        return;
    if (link_counter >= goodLink) {
        zolt_view::showPicture(ui->label_87, QStringLiteral(":/images/on.png"));
        link_counter = goodLink;
        if (link_lost) {
            appendLinkBlock(ui->lst_1, QStringLiteral(" => Связь восстановлена"), Qt::green);
            link_lost = false;
        }
    } else {
        ++link_counter;
    }
}

// Link quality of the transfer-switch panel: a counter with hysteresis over answered and unanswered
// requests, the link lamp, the lost and restored blocks of the event log and the no-answer count.

#include "shell/view_updates.h"
#include "ui_zolt.h"
#include "zolt/panel/event_rows.h"
#include "zolt/panel/register_widgets.h"
#include "zolt/panel/zolt.h"

namespace {

constexpr int goodLink = 5;

} // namespace

void zolt::vivod_status_bar(int)
{
    if (fromReplacedWorker())
        return;
    if (link_counter > 0) {
        --link_counter;
    } else {
        view_updates::showPicture(ui->label_87, zolt_widgets::picture::error);
        link_counter = 0;
        if (!link_lost) {
            event_rows::appendFramedEvent(ui->lst_1, QStringLiteral("Связь потеряна"), Qt::red);
            event_rows::scrollToLast(ui->lst_1);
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
        view_updates::showPicture(ui->label_87, zolt_widgets::picture::noError);
        link_counter = goodLink;
        if (link_lost) {
            event_rows::appendFramedEvent(ui->lst_1, QStringLiteral("Связь восстановлена"), Qt::green);
            event_rows::scrollToLast(ui->lst_1);
            link_lost = false;
        }
    } else {
        ++link_counter;
    }
}

// The seven mode buttons and the alarm blink of the transfer-switch panel.

#include "shell/view_updates.h"
#include "ui_zolt.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_widgets.h"
#include "zolt/panel/zolt.h"

#include <QTimer>

#include <array>

namespace {

struct ModeControls
{
    QPushButton *button;
    QLabel *lamp;
};

// Mode value n is the button WM_n with its lamp.
std::array<ModeControls, 7> modeControls(Ui_zolt *ui)
{
    return {{{ui->WM_0, ui->img_10},
             {ui->WM_1, ui->img_9},
             {ui->WM_2, ui->img_12},
             {ui->WM_3, ui->img_13},
             {ui->WM_4, ui->img_14},
             {ui->WM_5, ui->img_15},
             {ui->WM_6, ui->img_16}}};
}

const QString modeLampOn = QStringLiteral(":images/on_blue.png");

} // namespace

void zolt::on_WM_0_clicked() { chooseMode(0); }
void zolt::on_WM_1_clicked() { chooseMode(1); }
void zolt::on_WM_2_clicked() { chooseMode(2); }
void zolt::on_WM_3_clicked() { chooseMode(3); }
void zolt::on_WM_4_clicked() { chooseMode(4); }
void zolt::on_WM_5_clicked() { chooseMode(5); }
void zolt::on_WM_6_clicked() { chooseMode(6); }

void zolt::chooseMode(int mode)
{
    // Before the first CONNECT, and once a worker has ended, there is nobody to write the mode:
    // the click only marks the button.
    if (worker)
        worker->request_mode(QString::number(mode));
    markMode(mode);
}

void zolt::markMode(int mode)
{
    if (mode < 0 || mode > 6)
        return;
    const auto controls = modeControls(ui);
    for (int m = 0; m < int(controls.size()); ++m) {
        view_updates::showPicture(controls[m].lamp, m == mode ? modeLampOn : zolt_widgets::picture::signalOff);
        view_updates::showStyle(controls[m].button, mode_button_styles.value(m == mode ? 0 : 1));
    }
}

void zolt::showModesUnknown()
{
    for (const ModeControls &control : modeControls(ui)) {
        view_updates::showPicture(control.lamp, zolt_widgets::picture::noData);
        view_updates::showStyle(control.button, mode_button_styles.value(1));
    }
}

void zolt::timer_avaria()
{
    if (blink_phase == 0) {
        view_updates::showPicture(ui->label_30, zolt_widgets::picture::error);
        blink_phase = 1;
    } else {
        view_updates::showPicture(ui->label_30, zolt_widgets::picture::signalOff);
        blink_phase = 0;
    }
}

void zolt::startBlink()
{
    // Restarting a running timer would restart its interval: when the alarm register is read more
    // often than the blink interval, the lamp would never change.
    if (!blink_timer->isActive())
        blink_timer->start();
}

void zolt::stopBlink(bool lampOff)
{
    blink_timer->stop();
    if (lampOff)
        view_updates::showPicture(ui->label_30, zolt_widgets::picture::signalOff);
}

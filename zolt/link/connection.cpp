// The transfer-switch panel's connection: CONNECT and DISCONNECT with one worker per connection, the
// answers to the worker's status texts, the port scan with its automatic CONNECT, and the title and
// feedback lamp from the identification registers.

#include "shell/connection_controls.h"
#include "shell/port_scan.h"
#include "shell/settings_file.h"
#include "shell/version_title.h"
#include "shell/worker_pair.h"
#include "ui_zolt.h"
#include "shell/view_updates.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_widgets.h"
#include "zolt/panel/zolt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace {

// How long a worker asked to stop may still hold the port: it finishes the transaction in hand, at
// most a settings write of two exchanges, each bounded by twice its first wait and followed by a
// settle of at most one first wait, and then closes the port.
int stopBoundMs(int timeoutMs)
{
    return 2 * (3 * timeoutMs) + 1000;
}

} // namespace

void zolt::on_btn_conn_clicked()
{
    ui->lst_1->clear();
    input1_event = input2_event = supply1_event = supply2_event = 0;
    input1_alarm_shown = input2_alarm_shown = supply1_alarm_shown = supply2_alarm_shown = false;
    events_armed = false;
    last_load1_text.clear();
    last_load2_text.clear();
    load1_event = load2_event = 0;
    initial_block_done = 0;
    ui->lst_1->addItem(QStringLiteral("СТАРТ ЛОГА"));

    // A worker that still runs is stopped: nothing else could stop it once it is replaced. Until it
    // has let the port go, the new worker waits; one that never started is dropped.
    if (worker)
        worker->setrun_addr(false);
    if (worker_thread && worker_thread->isRunning()) {
        replaced_thread = worker_thread;
        replaced_bound_ms = workerStopBoundMs();
    }
    dropPendingWorker();

    worker_thread = new QThread();
    worker = new real_zolt();
    worker_pair::join(worker_thread.data(), worker.data());
    connect(worker, SIGNAL(opens_port(QString)), this, SLOT(comport_opens(QString)));
    connect(worker, SIGNAL(send_gui(QString, QString, QString, QString, int)), this,
            SLOT(broadcast_qthread(QString, QString, QString, QString, int)));
    connect(worker, SIGNAL(send_gui_logers(QString, QString, QString, QString)), this,
            SLOT(broadcast_qthread_logers(QString, QString, QString, QString)));
    connect(worker, SIGNAL(send_gui_logers_not_signals(QString, QString)), this,
            SLOT(broadcast_qthread_logers_not_signals(QString, QString)));
    connect(worker, SIGNAL(send_kol_vo_ne_otvet(int)), this, SLOT(vivod_status_bar(int)));
    connect(worker, SIGNAL(send_kol_vo_da_otvet(int)), this, SLOT(vivod_status_bar1(int)));
    connect(worker, SIGNAL(send_gui_not_signals(QString, QString, QString, QString, int)), this,
            SLOT(broadcast_qthread_not_signals(QString, QString, QString, QString, int)));
    connect(worker, SIGNAL(send_vershion_zolt(QString, QString)), this, SLOT(commit_vershion_zolt(QString, QString)));

    worker->setversion_zolt(type_code);
    worker->setrun_addr(true);
    worker->setstop_thread(false);
    worker->setstop_thread_loger(false);
    worker->setnew_set_device(false);
    worker->setstart_shablon(true);
    worker->setcomports(ui->cmb_com->currentText());
    worker->setbauderate(ui->cmb_baud->currentText());
    worker->setaddr_device(ui->spin_address_device->text());
    worker->setspin_timout(ui->spin_tm->text());

    if (replaced_thread && replaced_thread->isRunning()) {
        // The window stays responsive while it waits; past the bound the new worker tries anyway
        // and reports a port it cannot open.
        connect(replaced_thread, &QThread::finished, this, &zolt::startPendingWorker);
        QTimer::singleShot(replaced_bound_ms, this, &zolt::startPendingWorker);
    } else {
        worker_pair::start(worker_thread, worker);
    }
    connected = 1;
}

bool zolt::workerPending() const
{
    return worker_thread && !worker_thread->isRunning() && !worker_thread->isFinished();
}

void zolt::startPendingWorker()
{
    if (workerPending())
        worker_pair::start(worker_thread, worker);
}

bool zolt::dropPendingWorker()
{
    if (!workerPending())
        return false;
    // Never started, so it lives in this thread and has sent nothing.
    delete worker;
    delete worker_thread;
    return true;
}

bool zolt::fromReplacedWorker() const
{
    // Signals of a worker arrive queued, before its thread's end releases it, so the sender is
    // still the object that sent them.
    const QObject *from = sender();
    return from && from != worker.data();
}

void zolt::en_dis_comp(int per)
{
    const bool connectedLayout = per == 1;
    ConnectionControls{ui->btn_conn, ui->btn_disconn, ui->spin_address_device, ui->cmb_com, ui->cmb_baud}
        .show(connectedLayout);
    ui->spin_tm->setEnabled(!connectedLayout);
    ui->spin_address_device_6->setEnabled(connectedLayout);
    ui->cmb_baud_6->setEnabled(connectedLayout);
}

void zolt::comport_opens(QString znach)
{
    if (fromReplacedWorker())
        return;
    if (znach == "err") {
        QMessageBox::information(this, "Ошибка", "Не удалось открыть порт");
        en_dis_comp(0);
    } else if (znach == "off") {
        en_dis_comp(0);
        connected = 0;
    } else if (znach == "refresh") {
        if (service_mode)
            return;
        ui->cmb_baud->setCurrentIndex(ui->cmb_baud_6->currentIndex());
        ui->spin_address_device->setValue(ui->spin_address_device_6->text().toInt());
        on_btn_conn_clicked();
    } else {
        en_dis_comp(1);
    }
}

void zolt::on_btn_disconn_clicked()
{
    if (worker)
        worker->setrun_addr(false);
    // A worker still waiting for its predecessor's port is not started at all; it would only open
    // the port to close it again, and its "off" would never come.
    if (dropPendingWorker())
        connected = 0;
    ui->btn_disconn->setEnabled(false);
    ui->lst_1->addItem(QString());
    ui->lst_1->addItem(QStringLiteral("СТОП ЛОГА"));

    input1_event = input2_event = supply1_event = supply2_event = 0;
    input1_alarm_shown = input2_alarm_shown = supply1_alarm_shown = supply2_alarm_shown = false;
    events_armed = false;
    contactor_alarm_shown.fill(false);
    waiting_shown = false;
    last_load1_text.clear();
    last_load2_text.clear();
    no_answer_count = 0;
    reported_baud_seen = false;
    reported_address_seen = false;

    ui->sts_bar->clear();
    en_dis_comp(0);
}

void zolt::find_com_ports()
{
    if (port_scan::scan(ui->cmb_com, ui->btn_conn) && auto_connect == 1 && connected == 0)
        on_btn_conn_clicked();
}

void zolt::commit_vershion_zolt(QString addr, QString per)
{
    if (fromReplacedWorker())
        return;
    if (addr == "FFF0") {
        setWindowTitle(type_titles.value(per));
    } else if (addr == "FFF1") {
        setWindowTitle(version_title::withVersion(windowTitle(), per));
        settings_file::writeGuiMark();
    } else if (addr == "0C20") {
        if (per.toUInt(nullptr, 16) != 0) {
            view_updates::showPicture(ui->label_91, zolt_widgets::picture::noError);
            supply_wait = false;
            supply_state = 1;
        } else {
            view_updates::showPicture(ui->label_91, zolt_widgets::picture::signalOff);
            supply_wait = true;
        }
    }
}

int zolt::workerStopBoundMs() const
{
    return stopBoundMs(worker ? worker->spin_timout().toInt() : ui->spin_tm->value());
}

void zolt::stopWorker()
{
    if (worker)
        worker->setrun_addr(false);
    dropPendingWorker();
    worker_pair::waitForEnd(replaced_thread, ulong(replaced_bound_ms));
    worker_pair::waitForEnd(worker_thread, ulong(workerStopBoundMs()));
}

// A new address or baud rate for the device: written into it by the running worker, stored as the
// program's connection settings, and taken by the panel when the worker reports "refresh". One of
// the two may change per save, unless the device is in service mode.

#include "shell/settings_file.h"
#include "ui_zolt.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/zolt.h"

#include <QThread>

void zolt::on_btn_conn_6_clicked()
{
    // Only a polling worker can write the device; without one nothing may change, or the panel
    // would later connect on values the device never took.
    if (!worker || !worker_thread || !worker_thread->isRunning() || !worker->run_addr())
        return;
    // No rate chosen (the device has not reported its own): there is nothing sound to write.
    const int baudCode = ui->cmb_baud_6->currentIndex();
    if (baudCode < 0)
        return;

    worker->request_new_settings(ui->spin_address_device_6->text().toInt(), baudCode);
    reply_count_resync = 1;
    // In service mode the device keeps its link until restarted: the worker goes on polling.
    if (service_mode)
        return;

    const QString rate = ui->cmb_baud_6->currentText();
    settings_file::writeConnection({rate, ui->cmb_baud->findText(rate, Qt::MatchExactly | Qt::MatchCaseSensitive),
                                    ui->spin_address_device_6->text(), ui->spin_tm->text()});
    ui->cmb_baud->setCurrentIndex(baudCode);
    ui->spin_address_device->setValue(ui->spin_address_device_6->value());
}

void zolt::on_cmb_baud_6_activated(QString arg1)
{
    Q_UNUSED(arg1);
    if (service_mode)
        return;
    ui->spin_address_device_6->setEnabled(ui->cmb_baud_6->currentIndex() == reported_baud_code);
}

void zolt::on_spin_address_device_6_valueChanged(QString arg1)
{
    Q_UNUSED(arg1);
    if (service_mode)
        return;
    ui->cmb_baud_6->setEnabled(ui->spin_address_device_6->text().toInt() == reported_address);
}

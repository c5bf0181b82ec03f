/*
 * Main window that identifies a device and opens its panel. A scan once a second keeps the port
 * list current. CONNECT starts a prod_thread worker in its own thread, which reads the type code
 * once. The worker's port state comes back to comport_openss and its type code to
 * commit_vershion_dvk. That code, or a menu item, opens the matching dvk or zolt panel and closes
 * this window.
 */
#include "shell/prod_tervak.h"

#include "dvk/dvk.h"
#include "shell/connection_controls.h"
#include "shell/modbus_rtu.h"
#include "shell/port_scan.h"
#include "shell/prod_thread.h"
#include "shell/settings_file.h"
#include "shell/worker_pair.h"
#include "ui_prod_tervak.h"
#include "zolt/panel/zolt.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace {

// The identification's first wait, in milliseconds.
const QString identificationWait = QStringLiteral("1000");
// Longest the one identification exchange can take, with its pause and closing.
constexpr unsigned long identificationBoundMs = 2 * 1000 + 500;

} // namespace

prod_tervak::prod_tervak(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_prod_tervak)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Created without a parent, so the destructor deletes it itself.
    scan_timer = new QTimer();
    scan_timer->setInterval(1000);
    scan_timer->start();
    connect(scan_timer, &QTimer::timeout, this, &prod_tervak::find_com_ports);

    baud_rates = modbus_rtu::eightRateBaudList();
    ui->cmb_baud->addItems(baud_rates);
    ui->cmb_baud->setCurrentIndex(1);

    type_titles.insert("0201", "ЗОЛТ 4-11");
    type_titles.insert("0202", "ЗОЛТ 4-21");
    type_titles.insert("0203", "ЗОЛТ 4-31");
    type_titles.insert("0401", "ЛТ-6 контроль контакта");

    // Overrides the index 1 set above; with no usable settings file the stored index is 0, so the
    // first rate is chosen.
    ui->cmb_baud->setCurrentIndex(settings_file::storedBaudIndex());
    ui->spin_address_device->setValue(settings_file::storedAddress());
}

prod_tervak::~prod_tervak()
{
    // The scan runs on while hidden; it must not outlive the window.
    delete scan_timer;
    // worker is a QPointer, null once worker_pair has released an ended worker, so a finished
    // identification is skipped here.
    if (worker)
        worker->requestStop();
    // Returns at once without a thread; otherwise the close waits at most twice the 1000 ms first
    // wait plus 500 ms, the longest the single exchange, its pause and closing can take.
    worker_pair::waitForEnd(worker_thread, identificationBoundMs);
    delete ui;
}

void prod_tervak::find_com_ports()
{
    port_scan::scan(ui->cmb_com, ui->btn_conn);
}

void prod_tervak::en_dis_comp(int per)
{
    ConnectionControls{ui->btn_conn, ui->btn_disconn, ui->spin_address_device, ui->cmb_com, ui->cmb_baud}
        .show(per == 1);
}

void prod_tervak::comport_openss(QString znach)
{
    // The worker sends "err" when the port cannot be opened or reports an error, "off" when the
    // device did not answer, and "ok" once the port is open.
    if (znach == "err") {
        QMessageBox::information(this, "Ошибка", "Не удалось открыть порт");
        en_dis_comp(0);
    } else if (znach == "off") {
        en_dis_comp(0);
        QMessageBox::information(this, "ЗОЛТ", "Устройство не подключено. Проверьте!!!");
    } else {
        en_dis_comp(1);
    }
}

void prod_tervak::vivod_na_ui(QString, QString)
{
}

void prod_tervak::commit_vershion_dvk(QString addr, QString per)
{
    // Written on every report, before its register is checked, and it replaces the whole settings
    // file; the time-out stored is the fixed identification wait.
    settings_file::writeConnection({ui->cmb_baud->currentText(), ui->cmb_baud->currentIndex(),
                                    ui->spin_address_device->text(), identificationWait});
    if (addr != "FFF0")
        return;
    // Identification passes 1 as autoConnect, while the menu items pass 0.
    open_panel(per, 1);
}

bool prod_tervak::open_panel(const QString &code, int autoConnect)
{
    if (code == "0401") {
        auto *panel = new dvk();
        panel->show();
        panel->setWindowTitle(type_titles.value(code));
        close();
        return true;
    }
    if (code == "0202" || code == "0201" || code == "0203") {
        auto *panel = new zolt();
        // The panel gets the chosen rate as its index in the list and the address as a number.
        panel->setup(code, autoConnect, ui->cmb_baud->currentIndex(), ui->spin_address_device->text().toInt());
        panel->setWindowTitle(type_titles.value(code));
        // Shown first: closing the main window must not leave the program without a visible window.
        panel->show();
        close();
        return true;
    }
    return false;
}

void prod_tervak::on_btn_conn_clicked()
{
    // A fresh thread and worker for each click; the QPointers just move on, and an earlier pair is
    // released by worker_pair once its thread ends.
    worker_thread = new QThread();
    worker = new prod_thread();
    worker_pair::join(worker_thread.data(), worker.data());
    connect(worker, &prod_thread::opens_port, this, &prod_tervak::comport_openss);
    connect(worker, &prod_thread::send_vershion_prod, this, &prod_tervak::commit_vershion_dvk);
    worker->setcomports(ui->cmb_com->currentText());
    worker->setbauderate(ui->cmb_baud->currentText());
    worker->setaddr_device(ui->spin_address_device->text());
    worker->setspin_timout(identificationWait);
    worker_pair::start(worker_thread, worker);
}

void prod_tervak::on_btn_disconn_clicked()
{
    // Only resets the controls; the worker ends on its own after its single exchange.
    en_dis_comp(0);
}

void prod_tervak::on_action_2_triggered()
{
    QApplication::quit();
}

void prod_tervak::on_action_4_11_triggered()
{
    open_panel("0201", 0);
}

void prod_tervak::on_action_4_21_triggered()
{
    open_panel("0202", 0);
}

void prod_tervak::on_action_4_31_triggered()
{
    open_panel("0203", 0);
}

#include "dvk/dvk.h"

#include "dvk/real_dvk.h"
#include "shell/connection_controls.h"
#include "shell/modbus_rtu.h"
#include "shell/port_scan.h"
#include "shell/settings_file.h"
#include "shell/version_title.h"
#include "shell/view_updates.h"
#include "shell/worker_pair.h"
#include "ui_dvk.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <utility>

namespace {

const QString activePicture = QStringLiteral(":/images/on.png");
const QString errorPicture = QStringLiteral(":/images/errors.png");
const QString inactivePicture = QStringLiteral(":/images/off2.png");

// A transaction of two exchanges is not interrupted, and each exchange is bounded by twice its
// first wait of 1000 ms; this covers it, its pauses and the closing of the port.
constexpr unsigned long workerStopBoundMs = 2 * (2 * 1000 + 100) + 300;

// The words of a total run time are read one after the other: in one sweep the high word follows
// its low word within one exchange, which ends within about two seconds. A low word from the sweep
// before is older: the twelve registers between went unanswered, each after a wait of a second.
constexpr qint64 sameSweepMs = 4000;

} // namespace

dvk::dvk(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_dvk)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    scan_timer = new QTimer();
    scan_timer->setInterval(1000);
    scan_timer->start();
    connect(scan_timer, &QTimer::timeout, this, &dvk::find_com_ports);

    baud_rates = modbus_rtu::eightRateBaudList();
    ui->cmb_baud->addItems(baud_rates);
    ui->cmb_baud->setCurrentIndex(2);
    ui->cmb_baud_2->addItems(baud_rates);

    fillDispatch();

    // The application may end while a worker polls: its port is closed before the program goes on.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &dvk::stopWorker);
}

dvk::~dvk()
{
    delete scan_timer;
    stopWorker();
    delete ui;
}

void dvk::fillDispatch()
{
    const auto lamp = [this](QLabel *label, const QString &picture) {
        return [this, label, picture](const QString &znach) { showLamp(label, znach, picture); };
    };
    const auto seconds = [](QLabel *field) {
        return [field](const QString &znach) { view_updates::showText(field, QString::number(znach.toUInt(nullptr, 16))); };
    };
    dispatch = {
        {"0100", lamp(ui->label, activePicture)},
        {"0101", lamp(ui->label_2, activePicture)},
        {"0102", lamp(ui->front_1, activePicture)},
        {"0103", lamp(ui->front_2, activePicture)},
        {"0104", lamp(ui->spad_1, activePicture)},
        {"0105", lamp(ui->spad_2, activePicture)},
        {"0002", lamp(ui->label_3, errorPicture)},
        {"0106", seconds(ui->tm1_2)},
        {"0107", seconds(ui->tm2_2)},
        {"0108", [this](const QString &znach) { collectLowWord(total_time1_hex, znach); }},
        {"0109", [this](const QString &znach) { showTotalTime(ui->tm1, total_time1_hex, znach); }},
        {"0110", [this](const QString &znach) { collectLowWord(total_time2_hex, znach); }},
        {"0111", [this](const QString &znach) { showTotalTime(ui->tm2, total_time2_hex, znach); }},
    };
}

void dvk::find_com_ports()
{
    port_scan::scan(ui->cmb_com, ui->btn_conn);
}

void dvk::on_btn_conn_clicked()
{
    worker_thread = new QThread();
    worker = new real_dvk();
    worker_pair::join(worker_thread.data(), worker.data());
    connect(worker, &real_dvk::opens_port, this, &dvk::comport_opens);
    connect(worker, &real_dvk::send_vivod_dann, this, &dvk::vivod_na_ui);
    connect(worker, &real_dvk::send_vershion_dvk, this, &dvk::commit_vershion_dvk);

    worker->setrun_addr(true);
    worker->setvers_ids(true);
    worker->setsave_new_set(false);
    worker->setcomports(ui->cmb_com->currentText());
    worker->setbauderate(ui->cmb_baud->currentText());
    worker->setaddr_device(ui->spin_address_device->text());
    worker->setspin_timout("1000");
    worker_pair::start(worker_thread, worker);
}

void dvk::comport_opens(QString znach)
{
    if (znach == "err") {
        QMessageBox::information(this, "Ошибка", "Не удалось открыть порт");
        en_dis_comp(0);
    } else if (znach == "off") {
        en_dis_comp(0);
    } else if (znach == "reall") {
        QMessageBox::warning(this, "Предупреждение",
                             "Настройки работы изделия были изменены. Выключите и питание и снова включите");
        en_dis_comp(0);
    } else {
        en_dis_comp(1);
    }
}

void dvk::en_dis_comp(int per)
{
    ConnectionControls{ui->btn_conn, ui->btn_disconn, ui->spin_address_device, ui->cmb_com, ui->cmb_baud}
        .show(per == 1);
}

void dvk::on_btn_disconn_clicked()
{
    if (worker)
        worker->setrun_addr(false);
    en_dis_comp(0);
}

void dvk::on_btn_conn_2_clicked()
{
    if (!worker)
        return;
    worker->setnew_baude_rate(ui->cmb_baud_2->currentIndex());
    worker->setnew_device_addr(ui->spin_address_device_2->text().toInt());
    worker->setsave_new_set(true);
}

void dvk::requestReset(const QString &key)
{
    if (!worker)
        return;
    worker->setznach_statsbros(key);
    worker->setstat_sbors(true);
}

void dvk::on_pushButton_5_clicked() { requestReset("0102"); }
void dvk::on_pushButton_6_clicked() { requestReset("0103"); }
void dvk::on_pushButton_7_clicked() { requestReset("0104"); }
void dvk::on_pushButton_8_clicked() { requestReset("0105"); }
void dvk::on_sbros_errors_clicked() { requestReset("0002"); }
void dvk::on_pushButton_clicked() { requestReset("0106"); }
void dvk::on_pushButton_2_clicked() { requestReset("0107"); }
// The total run times are reset through their low words.
void dvk::on_pushButton_3_clicked() { requestReset("0108"); }
void dvk::on_pushButton_4_clicked() { requestReset("0110"); }

void dvk::vivod_na_ui(QString lst, QString znach)
{
    const auto handler = dispatch.constFind(lst);
    if (handler == dispatch.constEnd())
        return;
    // A low word waits only for the register read right after it, its own high word.
    if (lst != "0109")
        total_time1_hex.clear();
    if (lst != "0111")
        total_time2_hex.clear();
    (*handler)(znach);
}

void dvk::showLamp(QLabel *lamp, const QString &znach, const QString &picture)
{
    view_updates::showPicture(lamp, znach != "0000" ? picture : inactivePicture);
}

void dvk::collectLowWord(QString &collector, const QString &znach)
{
    collector = znach;
    low_word_age.start();
}

void dvk::showTotalTime(QLabel *field, QString &collector, const QString &highWord)
{
    const QString lowWord = std::exchange(collector, QString());
    // Without the low word of the same sweep the last time shown stays, rather than a wrong one.
    if (lowWord.isEmpty() || low_word_age.elapsed() > sameSweepMs)
        return;
    bool ok = false;
    const quint32 seconds = (highWord + lowWord).toUInt(&ok, 16);
    if (!ok)
        return;
    // The time of day that many seconds after midnight; whole days are not shown.
    view_updates::showText(field, QTime(0, 0).addSecs(int(seconds % 86400)).toString("hh:mm:ss"));
}

void dvk::commit_vershion_dvk(QString addr, QString per)
{
    if (addr != "FFF1")
        return;
    setWindowTitle(version_title::withVersion(windowTitle(), per));
    settings_file::writeGuiMark();
}

void dvk::stopWorker()
{
    if (worker)
        worker->setrun_addr(false);
    worker_pair::waitForEnd(worker_thread, workerStopBoundMs);
}

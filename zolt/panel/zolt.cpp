#include "zolt/panel/zolt.h"

#include "shell/modbus_rtu.h"
#include "ui_zolt.h"
#include "zolt/panel/model_layout.h"
#include "zolt/panel/register_map.h"
#include "zolt/panel/text_tables.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QThread>
#include <QTimer>

namespace {

QTableWidgetItem *loggerCell(const QString &text, Qt::Alignment alignment)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(int(alignment));
    // The logger writes the values itself; the user only selects rows.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Adds the entries under their own keys; whatever the target already holds stays.
void copyEntries(const QMap<int, QString> &from, QMap<int, QString> &to)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        to.insert(it.key(), it.value());
}

} // namespace

zolt::zolt(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_zolt)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // The exchange log takes a line per polled register, hundreds a second.
    ui->lst->setUniformItemSizes(true);
    ui->lst_1->setUniformItemSizes(true);

    all_registers = zolt_registers::allCodes();
    register_names = zolt_registers::allDescriptions();

    baud_rates = modbus_rtu::eightRateBaudList();
    device_baud_rates = modbus_rtu::sevenRateBaudList();
    ui->cmb_baud->addItems(device_baud_rates);
    ui->cmb_baud_6->addItems(device_baud_rates);

    load_state_texts_0202 = zolt_texts::loadStates("0202");
    load_state_texts_0201 = zolt_texts::loadStates("0201");
    load_state_texts_0203 = zolt_texts::loadStates("0203");
    switch_state_texts = zolt_texts::switchStates();
    supply_state_texts = zolt_texts::supplyStates();
    type_titles = zolt_texts::modelTitles();
    return_time_tips = zolt_texts::returnTimeTips();
    dip5_tips = zolt_texts::dip5Tips();
    dip6_tips = zolt_texts::dip6Tips();
    mode_texts_0202 = zolt_texts::modes("0202");
    mode_texts_0203 = zolt_texts::modes("0203");
    mode_texts_0201 = zolt_texts::modes("0201");
    mode_button_styles = zolt_texts::modeButtonStyles();

    scan_timer = new QTimer();
    scan_timer->setInterval(1000);
    scan_timer->start();
    blink_timer = new QTimer();
    blink_timer->setInterval(700);
    logger_timer = new QTimer();
    logger_timer->setInterval(1000);
    connect(scan_timer, SIGNAL(timeout()), this, SLOT(find_com_ports()));
    connect(blink_timer, SIGNAL(timeout()), this, SLOT(timer_avaria()));
    connect(logger_timer, SIGNAL(timeout()), this, SLOT(on_logers_start()));

    // The form shows a load-error picture here until the live view has a state.
    ui->label_5->setPixmap(QPixmap());
    ui->label_21->setPixmap(QPixmap());

    exchange_scroll = new QTimer(this);
    exchange_scroll->setSingleShot(true);
    exchange_scroll->setInterval(0);
    connect(exchange_scroll, &QTimer::timeout, ui->lst, &QListWidget::scrollToBottom);
    connect(ui->tabWidget, &QTabWidget::currentChanged, exchange_scroll, qOverload<>(&QTimer::start));

    fillLiveView();
    fillEventLog();
    fillNoDataView();
    // The application may end while a worker polls: its port is closed before the program goes on.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &zolt::stopWorker);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &zolt::closeLogFiles);
}

zolt::~zolt()
{
    // The timers have no parent; they must not fire into a panel that is gone.
    delete scan_timer;
    delete blink_timer;
    delete logger_timer;
    stopWorker();
    delete exchange_file;
    delete logger_file;
    delete ui;
}

void zolt::setup(QString type_code, int auto_connect, int baud_index, int address)
{
    this->type_code = type_code;

    // The main window's index points into its eight rates, the panel offers the device's seven;
    // a rate missing here, or an index outside the eight (-1 after an unusable settings.ini),
    // selects no rate.
    const QString rate = baud_rates.value(baud_index);
    ui->cmb_baud->setCurrentIndex(
        rate.isEmpty() ? -1 : ui->cmb_baud->findText(rate, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->spin_address_device->setValue(address);

    if (type_titles.contains(type_code)) {
        // The worker builds its list from the same map and skip sets.
        poll_registers = zolt_registers::pollList(type_code);
        poll_register_names = zolt_registers::pollDescriptions(type_code);
        const bool twoLoads = type_code == "0202";
        const bool generator = type_code == "0203";
        copyEntries(twoLoads ? load_state_texts_0202 : generator ? load_state_texts_0203 : load_state_texts_0201,
                    load_state_texts);
        copyEntries(twoLoads ? mode_texts_0202 : generator ? mode_texts_0203 : mode_texts_0201, mode_texts);
        zolt_layout::apply(this, type_code);
    }

    QTableWidget *table = ui->tbl_loger;
    table->setColumnCount(3);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->setRowCount(poll_registers.size());
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    const QMap<QString, QString> &renamed = zolt_texts::loggerRowNames(type_code);
    for (int row = 0; row < poll_registers.size(); ++row) {
        const QString key = poll_registers.value(row);
        table->setItem(row, 0, loggerCell(key, Qt::AlignCenter));
        table->setItem(row, 1, loggerCell(renamed.value(key, poll_register_names.value(row)),
                                          Qt::AlignLeft | Qt::AlignVCenter));
        table->setItem(row, 2, loggerCell(QString(), Qt::AlignCenter));
    }

    ui->lcd_nm_11->setToolTip(return_time_tips.value(type_code));
    ui->label_47->setToolTip(dip5_tips.value(type_code));
    ui->label_48->setToolTip(dip6_tips.value(type_code));

    this->auto_connect = auto_connect == 1 ? 1 : 0;
}

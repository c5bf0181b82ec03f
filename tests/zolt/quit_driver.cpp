// The program as a user runs it, for a test that watches it from outside: the main window opens the
// transfer-switch panel of model "0202" from its menu, the panel connects to the given port and, by
// mode, polls only, writes the exchange-log file, runs the logger on registers 018A and 028A, or
// both. On "quit" from standard input the application is ended as a user ends it; then the driver
// tells what the panel showed.
//
//   quit_driver PORT MODE [WAY]
//     MODE  poll | exchange | logger | both
//     WAY   close: the panel's window, the last one, is closed (the default)
//           exit:  the menu's "Выход"
//
// The log files go where the program puts them, beside this executable. Standard output, a line
// each: "polling" once connected, "logging" once the chosen logs are on, "ended" once the event loop
// has ended, then "port free" or "port held", "worker threads <count>" still running, "exchange
// <line>" for each line the exchange log showed while its file was on, "logger <key> = <value>" for
// each value the logger table showed, and "done".

#include "shell/port_scan.h"
#include "shell/prod_tervak.h"
#include "zolt/panel/zolt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

template <typename T>
T *part(const QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no %s", name);
    return found;
}

zolt *openedPanel()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<zolt *>(window); panel && panel->isVisible())
            return panel;
    return nullptr;
}

// Selects the key cell of the row of each register, as a user clicks them.
void selectLoggerRows(QTableWidget *table, const QStringList &keys)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0) && keys.contains(table->item(row, 0)->text()))
            table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select);
}

// Shows the page that holds the widget, as a user goes there before clicking it.
void showPageOf(QTabWidget *pages, QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (pages->indexOf(w) >= 0) {
            pages->setCurrentWidget(w);
            return;
        }
}

// Threads of the process that a QThread started: a worker's thread carries that name.
int qthreadsRunning()
{
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QThread")
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList modes{"poll", "exchange", "logger", "both"};
    if (args.size() < 3 || !modes.contains(args.at(2))) {
        std::fputs("usage: quit_driver PORT poll|exchange|logger|both [close|exit]\n", stderr);
        return 2;
    }
    const QString portName = args.at(1);
    const QString mode = args.at(2);
    const bool viaMenu = args.value(3) == "exit";
    const bool exchangeFile = mode == "exchange" || mode == "both";
    const bool logger = mode == "logger" || mode == "both";

    // A pty has no vendor identifier, so the port list is given.
    port_scan::setPortLister([portName] { return QList<port_scan::PortEntry>{{portName, true}}; });

    prod_tervak mainWindow;
    mainWindow.show();
    part<QComboBox>(&mainWindow, "cmb_baud")->setCurrentIndex(2);
    part<QSpinBox>(&mainWindow, "spin_address_device")->setValue(1);
    part<QAction>(&mainWindow, "action_4_21")->trigger();
    zolt *panel = openedPanel();
    if (!panel)
        qFatal("no panel opened");

    QStringList exchangeShown;
    QStringList loggerShown;
    bool recordExchange = false;
    QListWidget *exchangeLog = part<QListWidget>(panel, "lst");
    QObject::connect(exchangeLog->model(), &QAbstractItemModel::rowsInserted, exchangeLog,
                     [&](const QModelIndex &, int first, int last) {
                         if (!recordExchange)
                             return;
                         for (int row = first; row <= last; ++row) {
                             const QString text = exchangeLog->item(row)->text();
                             // The separator after each pass is the screen's alone.
                             if (!text.startsWith('#'))
                                 exchangeShown << text;
                         }
                     });
    QTableWidget *loggerTable = part<QTableWidget>(panel, "tbl_loger");
    QObject::connect(loggerTable, &QTableWidget::itemChanged, loggerTable, [&](QTableWidgetItem *item) {
        if (item->column() == 2 && loggerTable->item(item->row(), 0))
            loggerShown << loggerTable->item(item->row(), 0)->text() + " = " + item->text();
    });

    auto *connectButton = part<QPushButton>(panel, "btn_conn");
    auto *disconnectButton = part<QPushButton>(panel, "btn_disconn");
    auto *pages = part<QTabWidget>(panel, "tabWidget");
    // CONNECT once the port scan has listed the port; then the logs, once connected.
    QTimer steps;
    int step = 0;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (step == 0 && connectButton->isEnabled()) {
            connectButton->click();
            step = 1;
        } else if (step == 1 && disconnectButton->isEnabled() && !connectButton->isEnabled()) {
            say("polling");
            if (exchangeFile) {
                auto *fileSwitch = part<QCheckBox>(panel, "vigruzka_v_file");
                showPageOf(pages, fileSwitch);
                recordExchange = true;
                fileSwitch->click();
            }
            if (logger) {
                auto *loggerSwitch = part<QCheckBox>(panel, "logers");
                showPageOf(pages, loggerSwitch);
                selectLoggerRows(loggerTable, {"018A", "028A"});
                loggerSwitch->click();
            }
            if (exchangeFile || logger)
                say("logging");
            step = 2;
            steps.stop();
        }
    });
    steps.start(50);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        if (!QByteArray(buffer, int(got)).contains("quit"))
            return;
        if (viaMenu)
            part<QAction>(&mainWindow, "action_2")->trigger();
        else
            panel->close();
    });

    const int code = app.exec();
    say("ended");
    // A worker that outlived the quit would go on polling here, where the test watches the line.
    QThread::msleep(500);
    QSerialPort port(portName);
    say(port.open(QIODevice::ReadWrite) ? "port free" : "port held");
    port.close();
    say(QStringLiteral("worker threads %1").arg(qthreadsRunning()));
    for (const QString &line : exchangeShown)
        say("exchange " + line);
    for (const QString &value : loggerShown)
        say("logger " + value);
    say("done");
    return code;
}

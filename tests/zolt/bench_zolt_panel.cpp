// The GUI thread's cost of the transfer-switch panel: the time to take one pass of 111 registers of
// model "0202" (dispatch, widgets, exchange log, and the repaint that follows), first fed straight
// into the panel, then live from the worker polling the simulated device at 19200 baud, beside the
// pass time.

#include "shell/port_scan.h"
#include "shell/worker_pair.h"
#include "zolt/link/real_zolt.h"
#include "simdevice.h"
#include "zolt/panel/register_map.h"
#include "zolt/panel/zolt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <vector>

#include <time.h>

namespace {

// Reads the CPU time of the calling thread alone, in milliseconds, so the worker thread's polling
// is not counted in the GUI thread's cost.
double cpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return spent.tv_sec * 1000.0 + spent.tv_nsec / 1e6;
}

// One register of a pass, with the number of registers in the block that carries it.
struct Report
{
    QString key;
    int count;
};

// The registers of one pass with the size of the block each belongs to, as the worker sends them.
std::vector<Report> passOf(const QString &model)
{
    const QMap<int, QString> list = zolt_registers::pollList(model);
    std::vector<Report> pass;
    int blockStart = 0;
    // The loop runs one step past the end, where continues is false, so the last block is flushed
    // too. For example, keys 0012, 0013, 0020: at i = 2, 0x20 is not 0x13 + 1, so 0012 and 0013 go
    // out with count 2; at i = 3, 0020 goes out with count 1.
    for (int i = 0; i <= list.size(); ++i) {
        const bool continues = i > 0 && i < list.size()
            && list.value(i).toUInt(nullptr, 16) == list.value(i - 1).toUInt(nullptr, 16) + 1;
        if (i > 0 && !continues) {
            for (int r = blockStart; r < i; ++r)
                pass.push_back({list.value(r), i - blockStart});
            blockStart = i;
        }
    }
    return pass;
}

// Order matters here: 0A8C has low byte 0x8C and would count as measured, but the earlier check
// returns "1" for it. Key 018A, low byte 0x8A, is measured; while changing on pass 7 it gets 220 +
// 7 % 3 = 221.
QString valueFor(const QString &key, int passNumber, bool changing)
{
    // Voltages and frequencies move a little from pass to pass on a live device; the rest stands.
    const uint number = key.toUInt(nullptr, 16);
    const bool measured = (number & 0xFF) >= 0x8A && (number & 0xFF) <= 0x8D;
    if (key == "1000")
        return "1";
    if (key == "0A8C" || key == "0C20")
        return "1";
    if (measured)
        return QString::number(220 + (changing ? passNumber % 3 : 0));
    return "0";
}

void fed(zolt &panel, const char *what, bool changing, int tab)
{
    // The current page decides which widgets the pass repaints, so each run names its page.
    panel.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(tab);
    const std::vector<Report> pass = passOf("0202");
    // Looked up once, as a connection does.
    const QMetaObject *meta = panel.metaObject();
    // The slot is found by its normalized signature and invoked with DirectConnection, so all of
    // its work runs on this thread and is timed.
    const QMetaMethod slot = meta->method(
        meta->indexOfSlot(QMetaObject::normalizedSignature("broadcast_qthread(QString,QString,QString,QString,int)")));
    // The same request and reply strings go with every register; they are not built from the key.
    const QString request = QStringLiteral("010300120002640e");
    const QString reply = QStringLiteral("010304000000007BF3");
    const auto feedPass = [&](int passNumber) {
        for (const Report &report : pass)
            slot.invoke(&panel, Qt::DirectConnection, Q_ARG(QString, report.key),
                        Q_ARG(QString, valueFor(report.key, passNumber, changing)), Q_ARG(QString, request),
                        Q_ARG(QString, reply), Q_ARG(int, report.count));
        // The repaints the pass asked for.
        QApplication::processEvents();
    };
    // Twenty warm-up passes fill the widgets and logs before timing, so the first repaints are not
    // measured.
    for (int p = 0; p < 20; ++p)
        feedPass(p);
    constexpr int passes = 300;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMs();
    for (int p = 20; p < 20 + passes; ++p)
        feedPass(p);
    // Nanoseconds over 1000 over the passes gives microseconds per pass; CPU milliseconds times
    // 1000 over the passes gives the same unit.
    std::printf("fed, %-34s page %d: %7.1f us per pass (CPU %7.1f us)\n", what, tab,
                wall.nsecsElapsed() / 1000.0 / passes, (cpuMs() - cpuStart) * 1000.0 / passes);
}

// The same signals taken by slots that do nothing: what the queued delivery alone costs.
class Sink : public QObject
{
    Q_OBJECT
public slots:
    // Parameter lists match the worker's signals so each connect below compiles; the empty bodies
    // leave only the cost of queuing and delivery.
    void text(QString) {}
    void count(int) {}
    void pair(QString, QString) {}
    void report(QString, QString, QString, QString, int) {}
};

void live(int baud, bool panelTakesThem = true)
{
    // Every mapped register starts at zero, then the listed ones are overwritten.
    SimDevice device;
    for (const zolt_registers::Register &reg : zolt_registers::map())
        device.setRegister(quint16(reg.code.toUInt(nullptr, 16)), 0);
    device.setRegister(0xFFF0, 0x0202);
    device.setRegister(0xFFF1, 0x0103);
    device.setRegister(0x0C20, 1);
    device.setRegister(0x0A8C, 1);
    device.setRegister(0x018A, 230);
    device.setWireBaud(baud);
    const QString portName = device.portName();
    // The panel's port scan then lists only the simulated port; the lister is reset to nullptr at
    // the end.
    port_scan::setPortLister([portName] { return QList<port_scan::PortEntry>{{portName, true}}; });

    zolt panel;
    panel.setup("0202", 0, 2, 1);
    panel.show();
    Sink sink;
    auto *thread = new QThread();
    auto *worker = new real_zolt();
    // Either the panel's own scan and CONNECT start the worker, or the worker is wired to Sink and
    // started by hand with the same settings.
    if (panelTakesThem) {
        QMetaObject::invokeMethod(&panel, "find_com_ports");
        panel.findChild<QPushButton *>("btn_conn")->click();
    } else {
        worker_pair::join(thread, worker);
        QObject::connect(worker, &real_zolt::opens_port, &sink, &Sink::text);
        QObject::connect(worker, &real_zolt::send_gui, &sink, &Sink::report);
        QObject::connect(worker, &real_zolt::send_gui_not_signals, &sink, &Sink::report);
        QObject::connect(worker, &real_zolt::send_kol_vo_da_otvet, &sink, &Sink::count);
        QObject::connect(worker, &real_zolt::send_kol_vo_ne_otvet, &sink, &Sink::count);
        QObject::connect(worker, &real_zolt::send_vershion_zolt, &sink, &Sink::pair);
        worker->setversion_zolt("0202");
        worker->setrun_addr(true);
        worker->setstart_shablon(true);
        worker->setcomports(portName);
        worker->setbauderate(QString::number(baud));
        worker->setaddr_device("1");
        worker->setspin_timout("1000");
        worker_pair::start(thread, worker);
    }

    // Pass boundaries: the first block of each pass reaching the device.
    std::atomic_int passStarts{0};
    // A read (function 0x03) starting at register 0x0012 marks a pass start; each reply still goes
    // out whole.
    device.setResponder([&passStarts](const QByteArray &request, const QByteArray &normal) {
        if (quint8(request.at(1)) == 0x03 && quint8(request.at(2)) == 0x00 && quint8(request.at(3)) == 0x12)
            ++passStarts;
        return SimDevice::whole(normal);
    });
    // A nested event loop keeps the GUI thread taking the worker's signals while it waits,
    // checking the count every 100 ms. That check interval bounds how closely the measured window
    // matches whole passes.
    const auto waitForPasses = [&](int count) {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (passStarts >= count)
                loop.quit();
        });
        check.start(100);
        loop.exec();
    };
    // Eight passes are let by before timing, then ten passes are measured.
    waitForPasses(8);
    constexpr int passes = 10;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMs();
    waitForPasses(8 + passes);
    // For example, 0.5 ms of GUI CPU time in a 50 ms pass prints 1.00 %.
    const double passMs = wall.nsecsElapsed() / 1e6 / passes;
    const double guiMs = (cpuMs() - cpuStart) / passes;
    std::printf("live at %6d baud, %-22s pass %7.1f ms, GUI thread CPU %6.3f ms per pass (%.2f %% of the pass)\n",
                baud, panelTakesThem ? "panel:" : "slots doing nothing:", passMs, guiMs, 100.0 * guiMs / passMs);
    // The panel path stops through DISCONNECT before deleting the thread and worker. The Sink path
    // clears the run flag and waits for the thread to end.
    if (panelTakesThem) {
        panel.findChild<QPushButton *>("btn_disconn")->click();
        delete thread;
        delete worker;
    } else {
        worker->setrun_addr(false);
        thread->wait();
    }
    port_scan::setPortLister(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // --live-only skips the direct-feed runs. Each baud then runs once through the panel and once
    // into Sink.
    if (!app.arguments().contains("--live-only")) {
        zolt panel;
        panel.setup("0202", 0, 2, 1);
        panel.show();
        fed(panel, "values unchanged", false, 0);
        fed(panel, "voltages changing", true, 0);
        fed(panel, "voltages changing, exchange log", true, 3);
    }
    for (const int baud : {19200, 115200}) {
        live(baud);
        live(baud, false);
    }
    return 0;
}

#include "bench_zolt_panel.moc"

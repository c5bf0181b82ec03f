// Long runs against the simulated device, for what they leave behind: the transfer-switch panel
// polling model "0202" for many passes, then CONNECT/DISCONNECT cycles of each panel. Prints the
// resident memory (VmRSS) and the process's threads as the runs go.
//
//   bench_long_runs [--passes N] [--cycles N]     defaults 10000 and 1000; 0 leaves a run out
//
// A pass takes about half a second on a pty, so the full polling run takes over an hour.

#include "dvk/dvk.h"
#include "dvk_panel_support.h"
#include "shell/port_scan.h"
#include "simdevice.h"
#include "zolt_panel_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>

#include <malloc.h>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QStringList threadNames()
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

// What the program holds from malloc, in all arenas: RSS also keeps what freed memory leaves
// behind, and every thread that allocates gets an arena of its own.
long heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

int threadCount()
{
    return int(threadNames().size());
}

// The threads by name: a worker's thread is a "QThread"; Qt's pool keeps a few "Thread (pooled)"
// for a while; the program's own and the simulated device's carry the program's name.
QByteArray threadSummary()
{
    const QStringList names = threadNames();
    QMap<QString, int> byName;
    for (const QString &name : names)
        ++byName[name];
    QStringList parts;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        parts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return QStringLiteral("%1 (%2)").arg(names.size()).arg(parts.join(", ")).toUtf8();
}

// Runs the event loop as the program would, until the condition holds or the time is up.
bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// Lets ended worker threads go before they are counted.
QByteArray settledThreads(int expected)
{
    runUntil([expected] { return threadCount() <= expected; }, 2000);
    return threadSummary();
}

void polling(int passes)
{
    std::printf("== transfer-switch panel, model 0202: %d passes\n", passes);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // The first block of a pass marks it; voltages move a little from pass to pass, as on a live line.
    std::atomic_int passStarts{0};
    device.setResponder([&](const QByteArray &request, const QByteArray &normal) {
        if (zolt_test::functionOf(request) == 0x03 && zolt_test::registerOf(request) == 0x0012) {
            const int pass = ++passStarts;
            for (const quint16 reg : {0x018A, 0x018B, 0x018C, 0x028A, 0x028B, 0x028C})
                device.setRegister(reg, quint16(220 + pass % 3));
        }
        return SimDevice::whole(normal);
    });
    const int threadsBefore = threadCount();

    zolt_test::Panel panel("0202", device.portName());
    auto *pages = panel.widget<QTabWidget>("tabWidget");
    panel.scanPorts();
    panel.button("btn_conn")->click();
    if (!runUntil([&] { return panel.connected(); }, 10000)) {
        std::printf("no connection\n");
        return;
    }

    const int settle = qMin(20, qMax(1, passes / 5));
    const int step = qMax(1, passes / 10);
    // A page a pass, so that each one's repaint runs through the run, and all have been shown
    // before the start is measured. Stalled once a minute goes by without a pass.
    const auto runTo = [&](int pass) {
        for (;;) {
            const int before = passStarts;
            const bool reached = runUntil(
                [&] {
                    pages->setCurrentIndex(passStarts % pages->count());
                    return passStarts > pass;
                },
                60000);
            // The device's own record of requests would grow with the run and count as ours.
            device.clearRequests();
            if (reached || passStarts == before)
                return reached;
        }
    };
    if (!runTo(settle)) {
        std::printf("polling stalled before pass %d\n", settle);
        return;
    }
    const long startKb = residentKb();
    const long startHeapKb = heapInUseKb();
    std::printf("pass %6d: RSS %7ld kB, heap %7ld kB, threads %s (start)\n", settle, startKb, startHeapKb,
                threadSummary().constData());
    QElapsedTimer wall;
    wall.start();
    for (int pass = qMin(passes, settle + step - settle % step); pass > settle;
         pass = pass == passes ? 0 : qMin(passes, pass + step)) {
        if (!runTo(pass)) {
            std::printf("polling stalled before pass %d\n", pass);
            return;
        }
        std::printf("pass %6d: RSS %7ld kB, heap %7ld kB, threads %d, %.3f passes/s\n", pass, residentKb(),
                    heapInUseKb(), threadCount(),
                    (passStarts - 1 - settle) * 1000.0 / wall.elapsed());
    }
    const double rate = (passStarts - 1 - settle) * 1000.0 / wall.elapsed();
    const long endKb = residentKb();
    const long endHeapKb = heapInUseKb();
    panel.button("btn_disconn")->click();
    runUntil([&] { return zolt_test::portFree(device.portName()); }, 10000);
    std::printf("end: RSS %ld kB -> %ld kB (%+ld kB), heap %ld kB -> %ld kB (%+ld kB), %.3f passes/s; "
                "threads %d before CONNECT, %s after DISCONNECT\n",
                startKb, endKb, endKb - startKb, startHeapKb, endHeapKb, endHeapKb - startHeapKb, rate,
                threadsBefore, settledThreads(threadsBefore).constData());
}

bool dvkConnected(const dvk &panel)
{
    return !panel.findChild<QPushButton *>("btn_conn")->isEnabled()
        && panel.findChild<QPushButton *>("btn_disconn")->isEnabled();
}

// CONNECT, the worker's "ok" (the connected layout), DISCONNECT, its "off" (the port let go), over
// and over, until a cycle does not complete.
void cycles(const char *name, int count, const QString &portName, QWidget &panel,
            const std::function<bool()> &connected)
{
    std::printf("== %s: %d CONNECT/DISCONNECT cycles\n", name, count);
    ModalBoxes boxes;
    const int threadsBefore = threadCount();
    const int settle = qMin(20, qMax(1, count / 5));
    long startKb = residentKb();
    long startHeapKb = heapInUseKb();
    QElapsedTimer wall;
    wall.start();
    for (int cycle = 1; cycle <= count; ++cycle) {
        panel.findChild<QPushButton *>("btn_conn")->click();
        if (!runUntil(connected, 10000)) {
            std::printf("cycle %d: no \"ok\"\n", cycle);
            return;
        }
        panel.findChild<QPushButton *>("btn_disconn")->click();
        if (!runUntil([&] { return zolt_test::portFree(portName); }, 10000)) {
            std::printf("cycle %d: port still held\n", cycle);
            return;
        }
        if (cycle == settle) {
            startKb = residentKb();
            startHeapKb = heapInUseKb();
            std::printf("cycle %5d: RSS %7ld kB, heap %7ld kB (start)\n", cycle, startKb, startHeapKb);
            wall.restart();
        }
    }
    const long endKb = residentKb();
    const long endHeapKb = heapInUseKb();
    std::printf("end: RSS %ld kB -> %ld kB (%+ld kB), heap %ld kB -> %ld kB (%+ld kB), %.1f ms per cycle, "
                "message boxes %d; threads %d before, %s after\n",
                startKb, endKb, endKb - startKb, startHeapKb, endHeapKb, endHeapKb - startHeapKb,
                double(wall.elapsed()) / qMax(1, count - settle), int(boxes.seen.size()), threadsBefore,
                settledThreads(threadsBefore).constData());
}

void zoltCycles(int count)
{
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // Lets the record of requests go as the cycles run.
    device.setResponder([&device](const QByteArray &, const QByteArray &normal) {
        device.clearRequests();
        return SimDevice::whole(normal);
    });
    zolt_test::Panel panel("0202", device.portName());
    panel.scanPorts();
    cycles("transfer-switch panel", count, device.portName(), panel.window, [&] { return panel.connected(); });
}

void dvkCycles(int count)
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setResponder([&device](const QByteArray &, const QByteArray &normal) {
        device.clearRequests();
        return SimDevice::whole(normal);
    });
    const QString portName = device.portName();
    port_scan::setPortLister([portName] { return QList<port_scan::PortEntry>{{portName, true}}; });
    dvk panel;
    panel.show();
    QMetaObject::invokeMethod(&panel, "find_com_ports");
    cycles("contact-monitor panel", count, portName, panel, [&] { return dvkConnected(panel); });
    port_scan::setPortLister(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Each figure as it comes, also into a file: the run takes hours.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser options;
    options.addOption({"passes", "Polling passes of the transfer-switch panel.", "N", "10000"});
    options.addOption({"cycles", "CONNECT/DISCONNECT cycles of each panel.", "N", "1000"});
    options.addHelpOption();
    options.process(app);
    const int passes = options.value("passes").toInt();
    const int cycleCount = options.value("cycles").toInt();

    std::printf("at start: RSS %ld kB, threads %s\n", residentKb(), threadSummary().constData());
    if (passes > 0)
        polling(passes);
    if (cycleCount > 0) {
        zoltCycles(cycleCount);
        dvkCycles(cycleCount);
    }
    std::printf("at end: RSS %ld kB, threads %s\n", residentKb(), threadSummary().constData());
    return 0;
}

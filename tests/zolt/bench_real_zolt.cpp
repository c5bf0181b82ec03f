// Polls the simulated device, which delays every reply by the wire time of request and reply,
// and prints the time of one pass of model "0202" against its floor, and the worker's CPU time.

#include "shell/modbus_rtu.h"
#include "shell/worker_pair.h"
#include "simdevice.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_map.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <time.h>

namespace {

constexpr int passesMeasured = 10;
constexpr int endOfReplyGapMs = 10;

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double threadCpuMs(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return spent.tv_sec * 1000.0 + spent.tv_nsec / 1e6;
}

// Sum over the blocks of a pass: wire time of request and reply, the end-of-reply gap and the
// pause, which the worker leaves out after the last block.
double floorMs(const QMap<int, QString> &list, int baud)
{
    QVector<int> blocks;
    for (int i = 0; i < list.size(); ++i) {
        const uint number = list.value(i).toUInt(nullptr, 16);
        if (i > 0 && number == list.value(i - 1).toUInt(nullptr, 16) + 1)
            ++blocks.last();
        else
            blocks.append(1);
    }
    double total = 0;
    for (int b = 0; b < blocks.size(); ++b) {
        const int bytes = 8 + modbus_rtu::readReplyLength(blocks.at(b));
        total += bytes * 11 * 1000.0 / baud + endOfReplyGapMs;
        if (b + 1 < blocks.size())
            total += modbus_rtu::interFramePauseMs(baud);
    }
    return total;
}

// Counts the reports in the GUI thread, as the panel's slots would take them.
class Sink : public QObject
{
public:
    int registers = 0;
};

void measure(int baud)
{
    const QString model = "0202";
    SimDevice device;
    const auto &map = zolt_registers::map();
    for (int i = 0; i < map.size(); ++i)
        device.setRegister(quint16(map.at(i).code.toUInt(nullptr, 16)), quint16(0x100 + i));
    device.setWireBaud(baud);

    // Pass boundaries: the arrival of each pass's first request, with the worker's CPU time then.
    std::mutex mutex;
    std::vector<std::pair<double, double>> marks;
    std::atomic<clockid_t> workerClock{0};
    std::atomic_bool done{false};
    const QByteArray firstBlock =
        QByteArray::fromHex(modbus_rtu::requestText(1, "03", "0012", quint16(2)).toLatin1());
    device.setResponder([&](const QByteArray &request, const QByteArray &normal) {
        if (request == firstBlock && workerClock != 0) {
            std::lock_guard lock(mutex);
            marks.emplace_back(nowMs(), threadCpuMs(workerClock));
            if (int(marks.size()) > passesMeasured + 1)
                done = true;
        }
        return SimDevice::whole(normal);
    });

    auto *thread = new QThread();
    auto *worker = new real_zolt();
    // Runs in the worker thread before its loop starts.
    QObject::connect(
        thread, &QThread::started, thread,
        [&] {
            clockid_t clock;
            pthread_getcpuclockid(pthread_self(), &clock);
            workerClock = clock;
        },
        Qt::DirectConnection);
    worker_pair::join(thread, worker);
    Sink sink;
    QObject::connect(worker, &real_zolt::send_gui, &sink, [&sink] { ++sink.registers; });
    QObject::connect(worker, &real_zolt::send_kol_vo_da_otvet, &sink, [] {});
    QObject::connect(worker, &real_zolt::send_gui_not_signals, &sink, [] {});
    QObject::connect(worker, &real_zolt::send_kol_vo_ne_otvet, &sink, [] {});
    worker->setversion_zolt(model);
    worker->setrun_addr(true);
    worker->setstart_shablon(true);
    worker->setcomports(device.portName());
    worker->setbauderate(QString::number(baud));
    worker->setaddr_device("1");
    worker->setspin_timout("1000");
    worker_pair::start(thread, worker);

    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    worker->setrun_addr(false);
    thread->wait();
    QCoreApplication::sendPostedEvents();

    std::lock_guard lock(mutex);
    const double passMs = (marks.back().first - marks.front().first) / (marks.size() - 1);
    const double cpuMs = (marks.back().second - marks.front().second) / (marks.size() - 1);
    const double floor = floorMs(zolt_registers::pollList(model), baud);
    std::printf("model %s at %6d baud: pass %7.2f ms, floor %7.2f ms, ratio %.3f, "
                "worker CPU %5.2f ms per pass (%.2f %% of the pass), %d passes\n",
                qPrintable(model), baud, passMs, floor, passMs / floor, cpuMs, 100.0 * cpuMs / passMs,
                int(marks.size() - 1));
    if (sink.registers < passesMeasured * 111)
        std::printf("  warning: only %d register reports arrived\n", sink.registers);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const int baud : {19200, 115200})
        measure(baud);
    return 0;
}

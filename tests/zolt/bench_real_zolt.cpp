// Polls the simulated device, which delays every reply by the wire time of request and reply,
// and prints the time of one pass of model "0202" against its floor and the worker's CPU time;
// then makes the same pass with libmodbus against the same device, as it is and with the worker's
// end-of-reply gap added, and prints their CPU times and the ratios.

#include "shell/modbus_rtu.h"
#include "shell/worker_pair.h"
#include "simdevice.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_map.h"

#include <modbus.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <time.h>

namespace {

constexpr int passesMeasured = 10;
constexpr int endOfReplyGapMs = 10;
const QString model = "0202";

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

clockid_t ownCpuClock()
{
    clockid_t clock;
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

struct Block
{
    quint16 first;
    int count;
};

// The register blocks of one pass, as the worker forms them.
std::vector<Block> blocksOf(const QMap<int, QString> &list)
{
    std::vector<Block> blocks;
    for (int i = 0; i < list.size(); ++i) {
        const uint number = list.value(i).toUInt(nullptr, 16);
        if (i > 0 && number == list.value(i - 1).toUInt(nullptr, 16) + 1)
            ++blocks.back().count;
        else
            blocks.push_back({quint16(number), 1});
    }
    return blocks;
}

// Sum over the blocks of a pass: wire time of request and reply, the end-of-reply gap and the
// pause, which the worker leaves out after the last block.
double floorMs(const std::vector<Block> &blocks, int baud)
{
    double total = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const int bytes = 8 + modbus_rtu::readReplyLength(blocks[b].count);
        total += bytes * 11 * 1000.0 / baud + endOfReplyGapMs;
        if (b + 1 < blocks.size())
            total += modbus_rtu::interFramePauseMs(baud);
    }
    return total;
}

struct Figures
{
    double passMs = 0;
    double cpuMs = 0;
    int passes = 0;
};

// The device at the given rate, and the pass marks of the master that polls it: at the arrival
// of each pass's first request, the time and the master thread's CPU time then.
class MarkedDevice
{
public:
    explicit MarkedDevice(int baud)
    {
        const auto &map = zolt_registers::map();
        for (int i = 0; i < map.size(); ++i)
            device.setRegister(quint16(map.at(i).code.toUInt(nullptr, 16)), quint16(0x100 + i));
        device.setWireBaud(baud);
        const QByteArray firstBlock =
            QByteArray::fromHex(modbus_rtu::requestText(1, "03", "0012", quint16(2)).toLatin1());
        device.setResponder([this, firstBlock](const QByteArray &request, const QByteArray &normal) {
            if (request == firstBlock && masterClock != 0) {
                std::lock_guard lock(mutex);
                marks.emplace_back(nowMs(), threadCpuMs(masterClock));
                if (int(marks.size()) > passesMeasured + 1)
                    done = true;
            }
            return SimDevice::whole(normal);
        });
    }

    SimDevice device;
    std::atomic<clockid_t> masterClock{0};
    std::atomic_bool done{false};

    Figures figures()
    {
        std::lock_guard lock(mutex);
        const int passes = int(marks.size()) - 1;
        return {(marks.back().first - marks.front().first) / passes,
                (marks.back().second - marks.front().second) / passes, passes};
    }

private:
    std::mutex mutex;
    std::vector<std::pair<double, double>> marks;
};

Figures workerPass(int baud, int &registersReported)
{
    MarkedDevice marked(baud);
    auto *thread = new QThread();
    auto *worker = new real_zolt();
    // Runs in the worker thread before its loop starts.
    QObject::connect(
        thread, &QThread::started, thread, [&] { marked.masterClock = ownCpuClock(); }, Qt::DirectConnection);
    worker_pair::join(thread, worker);
    // Counts the reports in the GUI thread, as the panel's slots would take them.
    QObject sink;
    registersReported = 0;
    QObject::connect(worker, &real_zolt::send_gui, &sink, [&] { ++registersReported; });
    QObject::connect(worker, &real_zolt::send_kol_vo_da_otvet, &sink, [] {});
    QObject::connect(worker, &real_zolt::send_gui_not_signals, &sink, [] {});
    QObject::connect(worker, &real_zolt::send_kol_vo_ne_otvet, &sink, [] {});
    worker->setversion_zolt(model);
    worker->setrun_addr(true);
    worker->setstart_shablon(true);
    worker->setcomports(marked.device.portName());
    worker->setbauderate(QString::number(baud));
    worker->setaddr_device("1");
    worker->setspin_timout("1000");
    worker_pair::start(thread, worker);

    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (marked.done)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    worker->setrun_addr(false);
    thread->wait();
    QCoreApplication::sendPostedEvents();
    return marked.figures();
}

// Waits until the line has been quiet for the end-of-reply gap, as the worker does after each reply.
void waitForQuiet(int fd)
{
    char drop[256];
    pollfd watch{fd, POLLIN, 0};
    while (::poll(&watch, 1, endOfReplyGapMs) > 0 && ::read(fd, drop, sizeof drop) > 0) {
    }
}

// The same blocks read by libmodbus, one modbus_read_registers each, with the same pause after
// every block but the last of a pass; with quietGap, each reply is also followed by the worker's
// end-of-reply gap, which libmodbus does without since it knows the length of a reply.
Figures libmodbusPass(int baud, const std::vector<Block> &blocks, bool quietGap, int &failures)
{
    MarkedDevice marked(baud);
    failures = 0;
    std::thread master([&] {
        modbus_t *context = modbus_new_rtu(qPrintable(marked.device.portName()), baud, 'E', 8, 1);
        modbus_set_slave(context, 1);
        modbus_set_response_timeout(context, 1, 0);
        if (modbus_connect(context) != 0) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            failures = -1;
            marked.done = true;
            modbus_free(context);
            return;
        }
        const int pauseUs = 1000 * modbus_rtu::interFramePauseMs(baud);
        marked.masterClock = ownCpuClock();
        uint16_t values[125];
        while (!marked.done) {
            for (size_t b = 0; b < blocks.size(); ++b) {
                if (modbus_read_registers(context, blocks[b].first, blocks[b].count, values) != blocks[b].count)
                    ++failures;
                if (quietGap)
                    waitForQuiet(modbus_get_socket(context));
                if (b + 1 < blocks.size() && pauseUs > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
            }
        }
        modbus_close(context);
        modbus_free(context);
    });
    master.join();
    return failures < 0 ? Figures{} : marked.figures();
}

void measure(int baud)
{
    const std::vector<Block> blocks = blocksOf(zolt_registers::pollList(model));
    const double floor = floorMs(blocks, baud);

    int reported = 0;
    const Figures worker = workerPass(baud, reported);
    std::printf("model %s at %6d baud: pass %7.2f ms, floor %7.2f ms, ratio %.3f, "
                "worker CPU %5.2f ms per pass (%.2f %% of the pass), %d passes\n",
                qPrintable(model), baud, worker.passMs, floor, worker.passMs / floor, worker.cpuMs,
                100.0 * worker.cpuMs / worker.passMs, worker.passes);
    if (reported < passesMeasured * 111)
        std::printf("  warning: only %d register reports arrived\n", reported);

    for (const bool quietGap : {false, true}) {
        int failures = 0;
        const Figures reference = libmodbusPass(baud, blocks, quietGap, failures);
        if (failures < 0)
            return;
        std::printf("  libmodbus%s, same %d blocks: pass %7.2f ms, CPU %5.2f ms per pass; "
                    "worker CPU / its CPU = %.2f\n",
                    quietGap ? " with the end-of-reply gap" : "", int(blocks.size()), reference.passMs,
                    reference.cpuMs, worker.cpuMs / reference.cpuMs);
        if (failures > 0)
            std::printf("  warning: libmodbus failed %d reads\n", failures);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const int baud : {19200, 115200})
        measure(baud);
    return 0;
}

// What the settle after an unanswered exchange costs when the device is silent: the period of one
// exchange on the line with and without the settle, and the time of one polling pass of model
// "0202" at the panel's default time-out of 1000 ms.

#include "shell/modbus_rtu.h"
#include "shell/worker_pair.h"
#include "simdevice.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_map.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

constexpr int exchangesMeasured = 5;
const QString readFFF0 = QStringLiteral("0103FFF00001b42d");

SimDevice::Responder silent()
{
    return [](const QByteArray &, const QByteArray &) { return SimDevice::silence(); };
}

// Mean period of an unanswered exchange followed by the pause, as a polling loop runs it.
double exchangePeriodMs(int firstWait, bool settles)
{
    SimDevice device;
    device.setResponder(silent());
    QSerialPort port;
    modbus_rtu::openPort(port, device.portName(), "19200");
    modbus_rtu::Line line(port);
    const auto once = [&] {
        if (settles) {
            line.exchange(readFFF0, firstWait, modbus_rtu::lengthIs(7));
        } else {
            modbus_rtu::sendRequest(port, readFFF0);
            modbus_rtu::collectReply(port, firstWait, modbus_rtu::lengthIs(7));
        }
        modbus_rtu::interFramePause(port);
    };
    // The first exchange follows nothing and never settles.
    once();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < exchangesMeasured; ++i)
        once();
    return double(clock.nsecsElapsed()) / 1e6 / exchangesMeasured;
}

// One pass of model "0202" against a silent device: from one first-block request to the next.
double silentPassMs(int firstWait)
{
    SimDevice device;
    std::atomic_int firstBlocks{0};
    QElapsedTimer clock;
    std::atomic<qint64> passStart{0};
    std::atomic<qint64> passEnd{0};
    const QByteArray firstBlock =
        QByteArray::fromHex(modbus_rtu::requestText(1, "03", "0012", quint16(2)).toLatin1());
    clock.start();
    device.setResponder([&](const QByteArray &request, const QByteArray &) {
        if (request == firstBlock) {
            const int seen = ++firstBlocks;
            if (seen == 1)
                passStart = clock.nsecsElapsed();
            else if (seen == 2)
                passEnd = clock.nsecsElapsed();
        }
        return SimDevice::silence();
    });

    auto *thread = new QThread();
    auto *worker = new real_zolt();
    worker_pair::join(thread, worker);
    worker->setversion_zolt("0202");
    worker->setrun_addr(true);
    worker->setcomports(device.portName());
    worker->setbauderate("19200");
    worker->setaddr_device("1");
    worker->setspin_timout(QString::number(firstWait));
    worker_pair::start(thread, worker);

    // Nothing is connected to the worker's reports, so this thread need not serve events meanwhile.
    while (passEnd == 0)
        QThread::msleep(50);
    worker->setrun_addr(false);
    thread->wait();
    QCoreApplication::sendPostedEvents();
    return double(passEnd - passStart) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pause = modbus_rtu::interFramePauseMs(19200);
    for (const int firstWait : {100, 1000}) {
        const double without = exchangePeriodMs(firstWait, false);
        const double with = exchangePeriodMs(firstWait, true);
        std::printf("unanswered exchange, first wait %4d ms, pause %d ms: %7.1f ms without the settle, "
                    "%7.1f ms with it (settle time %d ms): %+.1f ms, %+.1f %%\n",
                    firstWait, pause, without, with, modbus_rtu::settleMs(firstWait), with - without,
                    100.0 * (with - without) / without);
    }
    const int blocks = 38;
    const double pass = silentPassMs(1000);
    const double floor = blocks * (1000.0 + pause);
    std::printf("silent pass of model 0202, %d blocks, first wait 1000 ms: %.2f s; without the settle "
                "%d x (1000 + %d) ms = %.2f s: %+.2f s, %+.1f %%\n",
                blocks, pass / 1000, blocks, pause, floor / 1000, (pass - floor) / 1000,
                100.0 * (pass - floor) / floor);
    return 0;
}

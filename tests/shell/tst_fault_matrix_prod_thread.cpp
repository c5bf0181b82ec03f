// The identification worker against every fault of the fault matrix: whatever the line does, the
// worker reports what its one exchange came to, names no type code that the device did not send,
// and ends.

#include "fault_matrix.h"
#include "shell/prod_thread.h"
#include "shell/worker_pair.h"
#include "simdevice.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

using fault_matrix::Fault;
using fault_matrix::Outcome;

namespace {

constexpr int firstWaitMs = 300;
constexpr quint16 typeCode = 0x0401;

QStringList reportsFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Value:
        return {"ok", "FFF0=0401"};
    case Outcome::NoAnswer:
        return {"ok", "off"};
    case Outcome::Dropped:
        return {"ok"};
    case Outcome::PortError:
        return {"err"};
    case Outcome::Rejected:
        break;
    }
    return {"no such outcome here"};
}

} // namespace

class tst_fault_matrix_prod_thread : public QObject
{
    Q_OBJECT

private slots:
    void eachFault_data();
    void eachFault();
};

void tst_fault_matrix_prod_thread::eachFault_data()
{
    fault_matrix::addRows(SimDevice::readReply(1, {typeCode}).size(), &fault_matrix::Row::identification);
}

void tst_fault_matrix_prod_thread::eachFault()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    SimDevice device;
    device.setRegister(0xFFF0, typeCode);
    const fault_matrix::Injection injection(device, fault, 0xFFF0, 0, 1, firstWaitMs);
    QVERIFY(injection.ready());

    QPointer<QThread> thread = new QThread();
    QPointer<prod_thread> worker = new prod_thread();
    worker_pair::join(thread.data(), worker.data());
    // The worker's reports as the main window's slots get them, queued into this thread.
    QStringList reports;
    bool ended = false;
    const QObject window;
    QObject::connect(worker, &prod_thread::opens_port, &window, [&](const QString &mess) { reports << mess; });
    QObject::connect(worker, &prod_thread::send_vershion_prod, &window,
                     [&](const QString &addr, const QString &value) { reports << addr + "=" + value; });
    QObject::connect(thread, &QThread::finished, &window, [&] { ended = true; });
    worker->setcomports(device.portName());
    worker->setbauderate("19200");
    worker->setaddr_device("1");
    worker->setspin_timout(QString::number(firstWaitMs));
    worker_pair::start(thread, worker);

    // The exchange ends within about twice its first wait, however the line behaves; then the
    // worker closes the port and its thread ends.
    QTRY_VERIFY_WITH_TIMEOUT(ended, 3 * firstWaitMs + 2000);
    QCOMPARE(reports, reportsFor(outcome));
    QCOMPARE(device.requestCount(), outcome == Outcome::PortError ? 0 : 1);
    QCOMPARE(injection.struck(), fault.kind != fault_matrix::Kind::HeldPort);
    QTRY_VERIFY(worker.isNull() && thread.isNull());
}

QTEST_GUILESS_MAIN(tst_fault_matrix_prod_thread)
#include "tst_fault_matrix_prod_thread.moc"

#pragma once

#include "simdevice.h"

#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// The faults a serial line can bring to one request, as the simulated device shows them, and what
// each of the three workers makes of each. The fault-matrix programs of the workers take their rows
// from here, so that the matrix stands in one place.
namespace fault_matrix {

// What a worker makes of the faulted request.
enum class Outcome
{
    Value,     // the reply is taken: the register shows its own value
    NoAnswer,  // the request is unanswered
    Dropped,   // a reply with a wrong CRC: counted neither as answered nor as unanswered
    Rejected,  // exception 02: the transfer switch reads the block again register by register
    PortError, // the port cannot be opened: "err"
};

enum class Kind
{
    Reply,    // the device sends Fault::reply instead of its sound reply
    Stream,   // the device starts sending bytes that never end
    Vanish,   // the line goes away under the program
    HeldPort, // another program holds the port before the worker opens it
};

struct Fault
{
    Kind kind = Kind::Reply;
    // What the device sends, given its sound reply and the worker's first wait.
    std::function<SimDevice::Reply(const QByteArray &sound, int firstWaitMs)> reply;
};

struct Row
{
    QString name;
    Fault fault;
    Outcome identification; // prod_thread
    Outcome transferSwitch; // real_zolt
    Outcome contactMonitor; // real_dvk
    // For a split reply the number of bytes before the cut, else 0.
    int cut = 0;
};

// The whole matrix. A sound reply of soundLength bytes is split at every position, once with a gap
// shorter than the 10 ms that end a reply and once with a longer one.
QVector<Row> rows(int soundLength);

// The rows that `keep` takes (all without it) as the data of a test function, with one worker's
// outcome: the columns "fault" and "outcome".
void addRows(int soundLength, Outcome Row::*outcome, const std::function<bool(const Row &)> &keep = {});

// Puts a fault on one register in one pass: on every request that starts at `reg`, from the
// `pass`-th on, until the worker asks for `next`; everything else is answered soundly. A held port
// is taken at once. When it goes, the device stops streaming, so that it never blocks writing to a
// line that nobody reads, and the port is let go.
class Injection
{
public:
    Injection(SimDevice &device, const Fault &fault, quint16 reg, quint16 next, int pass, int firstWaitMs);
    ~Injection();
    Injection(const Injection &) = delete;
    Injection &operator=(const Injection &) = delete;

    // False only when another program was to hold the port and does not.
    bool ready() const;
    // The faulted request has come.
    bool struck() const { return *hit; }

private:
    class PortHolder;

    SimDevice &device;
    std::shared_ptr<std::atomic_bool> hit = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<PortHolder> holder;
};

// Threads of this process: a worker whose thread has ended is gone from the count.
int threadCount();

} // namespace fault_matrix

Q_DECLARE_METATYPE(fault_matrix::Fault)
Q_DECLARE_METATYPE(fault_matrix::Outcome)

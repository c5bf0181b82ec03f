#pragma once

#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

// libmodbus as an independent Modbus RTU slave on a pseudo-terminal. It serves holding registers
// in ranges; a request that does not fall wholly inside one range gets libmodbus's own
// exception 02.
class LibmodbusServer
{
public:
    struct Range
    {
        quint16 first;
        QVector<quint16> values;
    };

    LibmodbusServer(int slaveAddress, const QVector<Range> &ranges);
    ~LibmodbusServer();
    LibmodbusServer(const LibmodbusServer &) = delete;
    LibmodbusServer &operator=(const LibmodbusServer &) = delete;

    QString portName() const { return slavePath; }
    int requestsServed() const { return served; }
    // The value a write (function 06) left in a register, or -1 when it is not served.
    int registerValue(quint16 address) const;

private:
    void serve();

    int slaveAddress;
    QVector<Range> ranges;
    int master = -1;
    int heldSlave = -1;
    QString slavePath;
    std::thread server;
    std::atomic_bool stopping{false};
    std::atomic_int served{0};
    struct State;
    State *state;
};

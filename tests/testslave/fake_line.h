#pragma once

#include "shell/modbus_rtu.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>
#include <deque>

// A line with a clock of its own, for an exchange run without real waiting: bytes arrive in pieces
// at given times, a wait moves the clock on to the next piece or by its whole length, and the
// exchange's sleeps move it too. What the master writes is kept.
class FakeLine final : public QIODevice, public modbus_rtu::Clock
{
public:
    struct Piece
    {
        qint64 atMs;
        QByteArray bytes;
    };

    explicit FakeLine(std::deque<Piece> pieces) : pieces(std::move(pieces)) { open(ReadWrite | Unbuffered); }

    qint64 nowNs() override { return now * 1000000; }
    qint64 nowMs() const { return now; }
    void sleepMs(int ms) override
    {
        sleptNegative |= ms < 0;
        now += qMax(ms, 0);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return arrived.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int msecs) override
    {
        waitedWithoutBound |= msecs < 0;
        if (pieces.empty() || pieces.front().atMs > now + msecs) {
            now += qMax(msecs, 0);
            return false;
        }
        now = qMax(now, pieces.front().atMs);
        while (!pieces.empty() && pieces.front().atMs <= now) {
            arrived += pieces.front().bytes;
            delivered += pieces.front().bytes;
            pieces.pop_front();
        }
        return true;
    }

    QByteArray written;
    // Every byte that reached the master, in order.
    QByteArray delivered;
    bool waitedWithoutBound = false;
    bool sleptNegative = false;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int n = int(qMin<qint64>(maxSize, arrived.size()));
        std::memcpy(data, arrived.constData(), size_t(n));
        arrived.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        written.append(data, int(size));
        return size;
    }

private:
    std::deque<Piece> pieces;
    QByteArray arrived;
    qint64 now = 0;
};

/*
 * Simulates a Modbus RTU slave on a pseudo-terminal: a thread of its own reads, answers and logs
 * requests on the master end, while the test's thread configures it through setters that share one
 * mutex. serve finds 8-byte frames with a sound CRC; handleFrame logs each, drops it if it is
 * addressed elsewhere, and answers with a queued reply first, else the responder's, else the
 * normal reply built from the register map. A reply is a list of pieces, each written after its
 * own delay, so tests can split, delay or replace it; static helpers build frames with their CRC.
 */
#include "simdevice.h"

#include "pseudo_terminal.h"
#include "shell/modbus_rtu.h"

#include <chrono>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr int requestLength = 8;

void sleepMs(int ms)
{
    // Zero or negative delays skip the sleep.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

SimDevice::SimDevice()
{
    const PseudoTerminal terminal = PseudoTerminal::open();
    master = terminal.master;
    heldSlave = terminal.heldSlave;
    slavePath = terminal.slavePath;
    server = std::thread([this] { serve(); });
}

SimDevice::~SimDevice()
{
    stopping = true;
    server.join();
    // vanish may already have closed both ends and set them to -1.
    if (master >= 0)
        ::close(master);
    if (heldSlave >= 0)
        ::close(heldSlave);
}

void SimDevice::setAddress(int newAddress)
{
    std::lock_guard lock(mutex);
    address = newAddress;
}

void SimDevice::setRegister(quint16 reg, quint16 value)
{
    std::lock_guard lock(mutex);
    registers[reg] = value;
}

void SimDevice::setRegisters(quint16 first, const QVector<quint16> &values)
{
    std::lock_guard lock(mutex);
    // The register number wraps in quint16: from 0xFFFF, the next value goes to register 0.
    for (int i = 0; i < values.size(); ++i)
        registers[quint16(first + i)] = values.at(i);
}

void SimDevice::removeRegister(quint16 reg)
{
    std::lock_guard lock(mutex);
    registers.remove(reg);
}

quint16 SimDevice::registerValue(quint16 reg) const
{
    std::lock_guard lock(mutex);
    // An absent register reads as 0; hasRegister tells the two cases apart.
    return registers.value(reg);
}

bool SimDevice::hasRegister(quint16 reg) const
{
    std::lock_guard lock(mutex);
    return registers.contains(reg);
}

void SimDevice::setResponder(Responder newResponder)
{
    std::lock_guard lock(mutex);
    responder = std::move(newResponder);
}

void SimDevice::queueReply(const Reply &reply)
{
    std::lock_guard lock(mutex);
    queued.append(reply);
}

void SimDevice::setWireBaud(int baud)
{
    wireBaud = baud;
}

void SimDevice::setStreaming(bool on)
{
    streaming = on;
}

void SimDevice::vanish()
{
    std::lock_guard lock(mutex);
    // With both ends closed the program loses its line; serve then idles in 5 ms sleeps because
    // master is -1.
    if (master >= 0)
        ::close(master);
    if (heldSlave >= 0)
        ::close(heldSlave);
    master = heldSlave = -1;
}

QList<QByteArray> SimDevice::requests() const
{
    std::lock_guard lock(mutex);
    // A list of its own: a shared one would be grown in place by the serving thread once the
    // caller's copy is gone, which thread checkers cannot see as ordered.
    return QList<QByteArray>(log.cbegin(), log.cend());
}

int SimDevice::requestCount() const
{
    std::lock_guard lock(mutex);
    return log.size();
}

bool SimDevice::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(mutex);
    // Returns true as soon as count requests are logged, false on timeout; handleFrame's
    // notify_all wakes the wait.
    return requestSeen.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return log.size() >= count; });
}

void SimDevice::clearRequests()
{
    std::lock_guard lock(mutex);
    log.clear();
}

QByteArray SimDevice::withCrc(QByteArray frame)
{
    const ushort crc = modbus_rtu::crc16(frame);
    // Low byte first, as Modbus RTU sends the CRC.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

QByteArray SimDevice::readReply(quint8 replyAddress, const QVector<quint16> &values)
{
    QByteArray frame;
    frame.append(char(replyAddress));
    frame.append(char(0x03));
    // Byte count, two per register: one value 0x0401 gives 01 03 02 04 01 plus the CRC, 7 bytes.
    frame.append(char(values.size() * 2));
    for (const quint16 value : values) {
        frame.append(char(value >> 8));
        frame.append(char(value & 0xFF));
    }
    return withCrc(frame);
}

QByteArray SimDevice::exceptionReply(quint8 replyAddress, quint8 function, quint8 code)
{
    QByteArray frame;
    frame.append(char(replyAddress));
    // The function code with its high bit set marks an exception.
    frame.append(char(function | 0x80));
    frame.append(char(code));
    return withCrc(frame);
}

SimDevice::Reply SimDevice::split(const QByteArray &bytes, const QVector<int> &cuts, int gapMs)
{
    Reply reply;
    int from = 0;
    for (const int cut : cuts) {
        // The first piece goes at once and each later one after gapMs: cuts {3} on 7 bytes give 3
        // bytes at 0 and 4 bytes after the gap.
        reply.append({bytes.mid(from, cut - from), reply.isEmpty() ? 0 : gapMs});
        from = cut;
    }
    // With no cuts the whole frame is one piece with no delay.
    reply.append({bytes.mid(from), reply.isEmpty() ? 0 : gapMs});
    return reply;
}

QByteArray SimDevice::corrupted(QByteArray bytes, int index)
{
    bytes[index] = char(bytes.at(index) ^ 0x5A);
    return bytes;
}

QByteArray SimDevice::fromAddress(const QByteArray &frame, quint8 replyAddress)
{
    // Drops the old CRC, replaces the address and appends a new CRC.
    QByteArray body = frame.left(frame.size() - 2);
    body[0] = char(replyAddress);
    return withCrc(body);
}

void SimDevice::serve()
{
    QByteArray pending;
    while (!stopping) {
        int fd;
        {
            std::lock_guard lock(mutex);
            // The descriptor is read under the lock because vanish may close it from another
            // thread.
            fd = master;
        }
        if (fd < 0) {
            sleepMs(5);
            continue;
        }
        if (streaming) {
            // While streaming, one byte goes out about every millisecond, and the poll below does
            // not wait, so the stream is not slowed.
            writeAll(QByteArray(1, char(0x55)));
            sleepMs(1);
        }
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, streaming ? 0 : 5) <= 0 || !(watch.revents & POLLIN))
            continue;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        pending.append(buffer, int(got));
        // Requests are 8 bytes; bytes that do not start a frame with a sound CRC are skipped.
        while (pending.size() >= requestLength) {
            const QByteArray candidate = pending.left(requestLength);
            if (!modbus_rtu::hasValidCrc(candidate)) {
                // Drops one byte and tries again, so the loop finds the next frame after garbage.
                pending.remove(0, 1);
                continue;
            }
            pending.remove(0, requestLength);
            handleFrame(candidate);
        }
    }
}

void SimDevice::handleFrame(const QByteArray &request)
{
    Reply reply;
    Responder decide;
    QByteArray normal;
    {
        std::lock_guard lock(mutex);
        log.append(request);
        requestSeen.notify_all();
        // Address 0 answers every address; a request for another address is still logged but gets
        // no reply.
        if (address != 0 && quint8(request.at(0)) != address)
            return;
        // normalReply runs for each request addressed here, so a write (06) changes the register
        // even when a queued reply or responder answers instead.
        normal = normalReply(request);
        if (!queued.isEmpty())
            reply = queued.takeFirst();
        else if (responder)
            decide = responder;
        else
            reply = whole(normal);
    }
    // Outside the lock: a responder may change the device's registers.
    if (decide)
        reply = decide(request, normal);
    int replyBytes = 0;
    for (const Piece &piece : reply)
        replyBytes += piece.bytes.size();
    // Models time on the wire at 11 bits a byte: 8 + 7 bytes at 9600 baud is 15 × 11 × 1000000 /
    // 9600 = 17187 µs. A silent reply has no bytes and adds no sleep.
    if (const int baud = wireBaud; baud > 0 && replyBytes > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(
            qint64(requestLength + replyBytes) * 11 * 1000000 / baud));
    for (const Piece &piece : reply) {
        sleepMs(piece.delayMs);
        writeAll(piece.bytes);
    }
}

// Called with the mutex held.
QByteArray SimDevice::normalReply(const QByteArray &request)
{
    const quint8 replyAddress = quint8(request.at(0));
    const quint8 function = quint8(request.at(1));
    const quint16 first = quint16((quint8(request.at(2)) << 8) | quint8(request.at(3)));
    const quint16 word = quint16((quint8(request.at(4)) << 8) | quint8(request.at(5)));
    if (function == 0x03) {
        // A count of 0 or more than 125 registers gets exception 03.
        if (word == 0 || word > 125)
            return exceptionReply(replyAddress, function, 0x03);
        QVector<quint16> values;
        for (int i = 0; i < word; ++i) {
            const quint16 reg = quint16(first + i);
            if (!registers.contains(reg))
                return exceptionReply(replyAddress, function, 0x02);
            values.append(registers.value(reg));
        }
        return readReply(replyAddress, values);
    }
    if (function == 0x06) {
        registers[first] = word;
        // A write is answered by echoing the request.
        return request;
    }
    // Any other function gets exception 01.
    return exceptionReply(replyAddress, function, 0x01);
}

void SimDevice::writeAll(const QByteArray &bytes)
{
    std::lock_guard lock(mutex);
    // After vanish, writes are dropped without error.
    if (master < 0)
        return;
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        // On an error or a zero-byte write, the rest of the bytes is dropped.
        if (wrote <= 0)
            return;
        done += int(wrote);
    }
}

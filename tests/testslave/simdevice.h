#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A Modbus RTU slave on a real pseudo-terminal, served from its own thread. The program under test
// opens portName() like any serial port. The device answers functions 03 and 06 from its register
// table (a read that touches a missing register gets exception 02) and can misbehave on demand.
class SimDevice
{
public:
    // One piece of a reply: written after waiting delayMs.
    struct Piece
    {
        QByteArray bytes;
        int delayMs = 0;
    };
    // What the device writes for one request; empty means it stays silent.
    using Reply = QVector<Piece>;
    // Decides the reply to a request, given the reply a sound device would send.
    using Responder = std::function<Reply(const QByteArray &request, const QByteArray &normalReply)>;

    SimDevice();
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    QString portName() const { return slavePath; }

    // 0 answers every address; otherwise requests for other addresses go unanswered.
    void setAddress(int address);

    void setRegister(quint16 address, quint16 value);
    void setRegisters(quint16 first, const QVector<quint16> &values);
    void removeRegister(quint16 address);
    quint16 registerValue(quint16 address) const;
    bool hasRegister(quint16 address) const;

    // A responder that decides every reply until it is replaced (nullptr restores the sound device).
    void setResponder(Responder responder);
    // Replies for the next requests, one each, taken before the responder.
    void queueReply(const Reply &reply);
    // Delays every reply by the wire time of request and reply at this rate (0: no delay).
    void setWireBaud(int baud);
    // Whole milliseconds that this many bytes take on the wire at this rate.
    static int wireMs(int bytes, int baud) { return bytes * 11 * 1000 / baud; }
    // Bytes that never stop, until stopped.
    void setStreaming(bool on);
    // The line goes away: the terminal is closed under the program.
    void vanish();

    QList<QByteArray> requests() const;
    int requestCount() const;
    bool waitForRequests(int count, int timeoutMs) const;
    void clearRequests();

    // Building replies.
    static QByteArray withCrc(QByteArray frame);
    static QByteArray readReply(quint8 address, const QVector<quint16> &values);
    static QByteArray exceptionReply(quint8 address, quint8 function, quint8 code);
    static QByteArray frame(const QString &hex) { return QByteArray::fromHex(hex.toLatin1()); }
    static Reply whole(const QByteArray &bytes, int delayMs = 0) { return {{bytes, delayMs}}; }
    static Reply silence() { return {}; }
    // The bytes cut at the given offsets, each later piece after gapMs.
    static Reply split(const QByteArray &bytes, const QVector<int> &cuts, int gapMs);
    // The same bytes with one byte flipped.
    static QByteArray corrupted(QByteArray bytes, int index);
    // The same frame as the device at another address would send it: address byte and CRC anew.
    static QByteArray fromAddress(const QByteArray &frame, quint8 address);

private:
    void serve();
    void handleFrame(const QByteArray &request);
    QByteArray normalReply(const QByteArray &request);
    void writeAll(const QByteArray &bytes);

    int master = -1;
    int heldSlave = -1;
    QString slavePath;
    std::thread server;
    std::atomic_bool stopping{false};
    std::atomic_bool streaming{false};
    std::atomic_int wireBaud{0};

    mutable std::mutex mutex;
    mutable std::condition_variable requestSeen;
    int address = 0;
    QMap<quint16, quint16> registers;
    Responder responder;
    QList<Reply> queued;
    QList<QByteArray> log;
};

#pragma once

#include "simdevice.h"

#include <QObject>
#include <QStringList>

// What a worker reports, recorded in the test's thread in the order it arrives.
class Recorder : public QObject
{
    Q_OBJECT
public:
    QStringList events;
    QStringList status;
    QStringList values;
    QStringList versions;
    int finishedCount = 0;

public slots:
    void opens_port(QString mess)
    {
        status << mess;
        events << mess;
    }
    void value(QString key, QString value)
    {
        values << key + "=" + value;
        events << key + "=" + value;
    }
    void version(QString key, QString value)
    {
        versions << key + "=" + value;
        events << key + "=" + value;
    }
    void finished()
    {
        ++finishedCount;
        events << "finished";
    }
};

namespace dvk_test {

// The contact monitor's registers with a value each, FFF0 answering as a contact monitor.
inline void fillDevice(SimDevice &device, quint16 firmware = 0x0102)
{
    device.setRegister(0xFFF0, 0x0401);
    device.setRegister(0xFFF1, firmware);
    device.setRegisters(0, {1, 2, 0});
    device.setRegisters(100, QVector<quint16>(12, 0));
}

// Register number of a request frame, and whether it is a read (03) or a write (06).
inline int registerOf(const QByteArray &frame)
{
    return (quint8(frame.at(2)) << 8) | quint8(frame.at(3));
}

inline int functionOf(const QByteArray &frame)
{
    return quint8(frame.at(1));
}

} // namespace dvk_test

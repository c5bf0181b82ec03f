/*
 * Declares the identification worker. The window sets port name, rate, address and time-out
 * through the properties before the thread starts; the thread's start then calls connect_zolt. The
 * worker reports through opens_port and send_vershion_prod and emits finished when done.
 * requestStop is the one call made from another thread while it runs.
 */
#pragma once

#include "shell/modbus_rtu.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <atomic>

// Identification worker: opens the chosen port, reads the device's type code from FFF0 once,
// reports it and ends.
class prod_thread : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setrunning NOTIFY runningChanged)
    Q_PROPERTY(QString comports READ comports WRITE setcomports NOTIFY comportsChanged)
    Q_PROPERTY(QString bauderate READ bauderate WRITE setbauderate NOTIFY bauderateChanged)
    Q_PROPERTY(QString addr_device READ addr_device WRITE setaddr_device NOTIFY addr_deviceChanged)
    Q_PROPERTY(QString spin_timout READ spin_timout WRITE setspin_timout NOTIFY spin_timoutChanged)

public:
    explicit prod_thread(QObject *parent = nullptr);
    ~prod_thread() override;

    bool running() const { return m_running; }
    QString comports() const { return m_comports; }
    QString bauderate() const { return m_bauderate; }
    QString addr_device() const { return m_addr_device; }
    QString spin_timout() const { return m_spin_timout; }

    // Asked by a window that goes away: a request not yet sent is not sent.
    void requestStop() { stopRequested = true; }

signals:
    void runningChanged(bool arg);
    void comportsChanged(QString arg);
    void bauderateChanged(QString arg);
    void addr_deviceChanged(QString arg);
    void spin_timoutChanged(QString arg);
    // Emitted with "FFF0" and the register's value as four upper-case hex digits.
    void send_vershion_prod(QString addr, QString znach);
    void opens_port(QString mess);
    void finished();

public slots:
    void setrunning(bool arg);
    void setcomports(QString arg);
    void setbauderate(QString arg);
    void setaddr_device(QString arg);
    void setspin_timout(QString arg);
    void connect_zolt();
    void read_addr();
    ushort crc16_modbus(QByteArray array);

private slots:
    void errorSerail(QSerialPort::SerialPortError err);

private:
    bool m_running = false;
    QString m_comports;
    QString m_bauderate;
    QString m_addr_device;
    // The first wait in milliseconds as text; toInt turns a non-number into 0.
    QString m_spin_timout;
    // Must stay declared before line: members are built in declaration order, and line binds a
    // reference to *port in the constructor.
    QSerialPort *port;
    modbus_rtu::Line line;
    QString crc_text;
    QString reply_text;
    // Atomic because the GUI thread sets it while the worker thread reads it.
    std::atomic_bool stopRequested{false};
};

/*
 * Runs the identification in the worker's thread. connect_zolt, started with the thread, opens the
 * port and calls read_addr. read_addr sends one read of FFF0 through line, reports the result,
 * closes the port and emits finished, which ends the thread. The setters store a setting and emit
 * its change signal only when the value differs.
 */
#include "shell/prod_thread.h"

#include "shell/modbus_rtu.h"

prod_thread::prod_thread(QObject *parent)
    : QObject(parent)
    , port(new QSerialPort(this))
    , line(*port)
{
}

prod_thread::~prod_thread() = default;

void prod_thread::setrunning(bool arg)
{
    if (m_running == arg)
        return;
    m_running = arg;
    emit runningChanged(arg);
}

void prod_thread::setcomports(QString arg)
{
    if (m_comports == arg)
        return;
    m_comports = arg;
    emit comportsChanged(arg);
}

void prod_thread::setbauderate(QString arg)
{
    if (m_bauderate == arg)
        return;
    m_bauderate = arg;
    emit bauderateChanged(arg);
}

void prod_thread::setaddr_device(QString arg)
{
    if (m_addr_device == arg)
        return;
    m_addr_device = arg;
    emit addr_deviceChanged(arg);
}

void prod_thread::setspin_timout(QString arg)
{
    if (m_spin_timout == arg)
        return;
    m_spin_timout = arg;
    emit spin_timoutChanged(arg);
}

void prod_thread::connect_zolt()
{
    // A port that does not open ends the worker before any request goes out.
    if (!modbus_rtu::openPort(*port, m_comports, m_bauderate)) {
        emit opens_port("err");
        emit finished();
        return;
    }
    emit opens_port("ok");
    read_addr();
    connect(port, &QSerialPort::errorOccurred, this, &prod_thread::errorSerail);
}

void prod_thread::read_addr()
{
    // After requestStop no request is sent, but the port is still closed and finished still
    // emitted so the thread ends.
    if (!stopRequested) {
        // A non-numeric address text gives address 0.
        const QString request = modbus_rtu::requestText(m_addr_device.toInt(), "03", "FFF0", "0001");
        crc_text = modbus_rtu::crcText(request);
        // The time-out text gives the first wait in ms; an empty or zero text becomes the 100 ms
        // minimum inside collectReply.
        const auto reply = line.exchange(request, m_spin_timout.toInt(),
                                         modbus_rtu::lengthIs(modbus_rtu::readReplyLength(1)));
        if (!reply) {
            emit opens_port("off");
        } else {
            reply_text = modbus_rtu::replyText(*reply);
            // A reply with a wrong CRC ends the attempt without a report.
            if (const auto value = modbus_rtu::singleValue(*reply))
                emit send_vershion_prod("FFF0", *value);
        }
        reply_text.clear();
        modbus_rtu::interFramePause(*port);
    }
    modbus_rtu::closePort(*port);
    emit finished();
}

ushort prod_thread::crc16_modbus(QByteArray array)
{
    return modbus_rtu::crc16(array);
}

// Any serial error is reported like a failed opening and ends the worker.
void prod_thread::errorSerail(QSerialPort::SerialPortError)
{
    emit opens_port("err");
    emit finished();
}

/*
 * Shared helpers for panel tests against a simulated line. fillDevice seeds a SimDevice so every
 * mapped register answers; the frame helpers read request bytes; the wait helpers let events run
 * until a condition holds. Panel holds a zolt set up with settings fixed by its constructor (baud
 * index 2, address 1) and shown. Its constructor points the port lister at one port before setup,
 * and its destructor clears the lister, so only one Panel should be live at a time. Its forwarding
 * methods call the panel's slots by name, the way the worker's signals would.
 */
#pragma once

#include "shell/port_scan.h"
#include "simdevice.h"
#include "zolt/panel/register_map.h"
#include "zolt/panel/zolt.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QStringList>
#include <QtTest>

namespace zolt_test {

// A transfer switch on the simulated line: every register of the map answers, with sound
// defaults where zero would mean an alarm (feedback present, alarm relay on).
inline void fillDevice(SimDevice &device, quint16 typeCode, quint16 firmware = 0x0103)
{
    // Each map code is parsed as hex, so "0A84" becomes register 0x0A84. Zeroing them all first
    // makes every mapped register answer.
    for (const zolt_registers::Register &reg : zolt_registers::map())
        device.setRegister(quint16(reg.code.toUInt(nullptr, 16)), 0);
    // The type code and firmware are written after the zeroing pass, so the loop cannot overwrite
    // them.
    device.setRegister(0xFFF0, typeCode);
    device.setRegister(0xFFF1, firmware);
    device.setRegister(0x0C20, 1);
    device.setRegister(0x0A8C, 1);
    device.setRegister(0x1010, 1);
    device.setRegister(0x1011, 3);
}

inline int registerOf(const QByteArray &frame)
{
    // Bytes 2 and 3 taken big-endian: 0x0A then 0x84 gives 0x0A84. The frame must hold at least
    // four bytes.
    return (quint8(frame.at(2)) << 8) | quint8(frame.at(3));
}

inline int functionOf(const QByteArray &frame)
{
    // The function code is byte 1.
    return quint8(frame.at(1));
}

inline bool shows(const QLabel *label, const QString &picture)
{
    // QPixmap has no equality operator, so both sides are converted to QImage and compared pixel
    // by pixel.
    return label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(picture).toImage();
}

// Keeps the window's events going while it waits for the device to have seen `count` requests.
inline bool waitForRequests(const SimDevice &device, int count, int timeoutMs = 5000)
{
    // qWaitFor processes events between checks. It returns true as soon as the count is reached
    // and false if timeoutMs runs out first.
    return QTest::qWaitFor([&] { return device.requestCount() >= count; }, timeoutMs);
}

// Free once no worker holds it: a worker opens its port exclusively.
inline bool portFree(const QString &name)
{
    QSerialPort port(name);
    // Whether this exclusive open succeeds is the answer; the port is closed again at once.
    const bool opened = port.open(QIODevice::ReadWrite);
    port.close();
    return opened;
}

// The panel as the main window opens it, its port list pointing at one port.
class Panel
{
public:
    // A member, so it is destroyed after the destructor body has already cleared the lister.
    zolt window;

    explicit Panel(const QString &typeCode, const QString &portName = QString(), int autoConnect = 0)
    {
        // portName is captured by value; an empty name makes the lister report no ports at all.
        port_scan::setPortLister([portName] {
            return portName.isEmpty() ? QList<port_scan::PortEntry>{}
                                      : QList<port_scan::PortEntry>{{portName, true}};
        });
        // The lister is installed before setup and show.
        window.setup(typeCode, autoConnect, 2, 1);
        window.show();
    }
    ~Panel() { port_scan::setPortLister(nullptr); }

    template <typename T = QWidget>
    T *widget(const char *name) const
    {
        // qFatal ends the whole run on a missing name; the fixture in tst_zolt_setup only warns.
        T *found = window.findChild<T *>(name);
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QLabel *label(const char *name) const { return widget<QLabel>(name); }
    QPushButton *button(const char *name) const { return widget<QPushButton>(name); }
    QListWidget *list(const char *name) const { return widget<QListWidget>(name); }

    QStringList rows(const char *listName) const
    {
        QStringList texts;
        const QListWidget *log = list(listName);
        for (int row = 0; row < log->count(); ++row)
            texts << log->item(row)->text();
        return texts;
    }

    // The panel's slots as the worker's queued signals reach them.
    void value(const QString &key, const QString &value, const QString &request = QString(),
               const QString &reply = QString(), int count = 1)
    {
        // invokeMethod looks the slot up by name at run time. With the default connection type and
        // the panel in this thread, the slot runs before this call returns.
        QMetaObject::invokeMethod(&window, "broadcast_qthread", Q_ARG(QString, key), Q_ARG(QString, value),
                                  Q_ARG(QString, request), Q_ARG(QString, reply), Q_ARG(int, count));
    }
    void noAnswer(const QString &key, const QString &request = QString(), int count = 1,
                  const QString &text = QStringLiteral("нет ответа"), const QString &reply = QString())
    {
        // The text argument defaults to "нет ответа".
        QMetaObject::invokeMethod(&window, "broadcast_qthread_not_signals", Q_ARG(QString, key),
                                  Q_ARG(QString, text), Q_ARG(QString, request), Q_ARG(QString, reply),
                                  Q_ARG(int, count));
    }
    void status(const QString &text) { QMetaObject::invokeMethod(&window, "comport_opens", Q_ARG(QString, text)); }
    void identification(const QString &key, const QString &hex)
    {
        QMetaObject::invokeMethod(&window, "commit_vershion_zolt", Q_ARG(QString, key), Q_ARG(QString, hex));
    }
    void answered() { QMetaObject::invokeMethod(&window, "vivod_status_bar1", Q_ARG(int, 1)); }
    void unanswered() { QMetaObject::invokeMethod(&window, "vivod_status_bar", Q_ARG(int, 1)); }
    // Runs a port scan at once instead of waiting for the scan timer.
    void scanPorts() { QMetaObject::invokeMethod(&window, "find_com_ports"); }

    bool connected() const
    {
        // Every control must be in its connected state. A mix of states makes both connected() and
        // idle() false.
        return !button("btn_conn")->isEnabled() && button("btn_disconn")->isEnabled()
            && !widget("cmb_com")->isEnabled() && !widget("cmb_baud")->isEnabled()
            && !widget("spin_address_device")->isEnabled() && !widget("spin_tm")->isEnabled()
            && widget("spin_address_device_6")->isEnabled() && widget("cmb_baud_6")->isEnabled();
    }
    bool idle() const
    {
        return button("btn_conn")->isEnabled() && !button("btn_disconn")->isEnabled()
            && widget("cmb_com")->isEnabled() && widget("cmb_baud")->isEnabled()
            && widget("spin_address_device")->isEnabled() && widget("spin_tm")->isEnabled()
            && !widget("spin_address_device_6")->isEnabled() && !widget("cmb_baud_6")->isEnabled();
    }
};

} // namespace zolt_test

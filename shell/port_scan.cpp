/*
 * Lists serial ports through a replaceable function and updates a window's port list from it. The
 * lister lives in a function-local static, created on first use and shared by every caller;
 * setPortLister swaps it. scan either clears the whole list or adds at most one name, and never
 * removes a single name.
 */
#include "shell/port_scan.h"

#include <QComboBox>
#include <QPushButton>
#include <QSerialPortInfo>

#include <algorithm>

namespace port_scan {

namespace {

QList<PortEntry> systemPorts()
{
    QList<PortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.hasVendorIdentifier()});
    return ports;
}

PortLister &lister()
{
    static PortLister current = systemPorts;
    return current;
}

} // namespace

void setPortLister(PortLister newLister)
{
    // Calling an empty std::function throws bad_function_call, so an empty lister puts the system
    // listing back instead.
    lister() = newLister ? std::move(newLister) : PortLister(systemPorts);
}

QList<PortEntry> availablePorts()
{
    return lister()();
}

bool scan(QComboBox *cmb_com, QPushButton *btn_conn)
{
    const QList<PortEntry> ports = availablePorts();
    const bool anyAdapter = std::any_of(ports.cbegin(), ports.cend(),
                                        [](const PortEntry &port) { return port.hasVendorIdentifier; });
    if (!anyAdapter) {
        btn_conn->setEnabled(false);
        cmb_com->clear();
        return false;
    }
    // Only the last listed name is used, whether or not that port has a vendor identifier: with A
    // (adapter) and B listed, B is added and A is not.
    const QString last = ports.last().name;
    // Already listed: nothing changes and CONNECT keeps whatever state it had.
    if (cmb_com->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return false;
    cmb_com->addItem(last);
    btn_conn->setEnabled(true);
    return true;
}

} // namespace port_scan

#pragma once

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;

// The port scan that all three windows run once a second.
namespace port_scan {

struct PortEntry
{
    QString name;
    bool hasVendorIdentifier = false;
};

// The system's serial ports in the order it lists them. Tests put their own list here.
using PortLister = std::function<QList<PortEntry>()>;
void setPortLister(PortLister lister);
QList<PortEntry> availablePorts();

// One scan: with no port that has a vendor identifier the list is emptied and CONNECT disabled;
// otherwise the name of the port listed last is appended if missing, which enables CONNECT.
// Returns whether a name was appended.
bool scan(QComboBox *cmb_com, QPushButton *btn_conn);

} // namespace port_scan

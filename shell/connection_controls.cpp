/*
 * Enables disconnect only while connected, and connect, address, port and rate only while idle.
 */
#include "shell/connection_controls.h"

#include <QAbstractButton>

void ConnectionControls::show(bool connected) const
{
    connect->setEnabled(!connected);
    disconnect->setEnabled(connected);
    address->setEnabled(!connected);
    ports->setEnabled(!connected);
    rates->setEnabled(!connected);
}

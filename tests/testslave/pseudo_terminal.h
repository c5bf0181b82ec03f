#pragma once

#include <QString>

// A raw pseudo-terminal for a simulated device: the program under test opens slavePath like any
// serial port, the device reads and writes master. The device also holds the other end open, so
// the line stays up while the program closes and reopens its port.
struct PseudoTerminal
{
    int master = -1;
    int heldSlave = -1;
    QString slavePath;

    static PseudoTerminal open();
};

/*
 * Opens a pseudo-terminal pair and ends the program through qFatal if the master end cannot be
 * made ready. It then opens the slave end itself in raw mode, which keeps the line up while the
 * program under test reopens it and stops echoes.
 */
#include "pseudo_terminal.h"

#include <QtGlobal>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal PseudoTerminal::open()
{
    PseudoTerminal terminal;
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0)
        qFatal("no pseudo-terminal");
    terminal.slavePath = QString::fromLocal8Bit(ptsname(terminal.master));
    // Raw, so that nothing echoes the program's requests back to it.
    terminal.heldSlave = ::open(ptsname(terminal.master), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(terminal.heldSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal.heldSlave, TCSANOW, &raw);
    return terminal;
}

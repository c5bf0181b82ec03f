/*
 * Runs libmodbus as a Modbus RTU slave on the master end of a pseudo-terminal, in a thread of its
 * own. The constructor copies each range into a libmodbus mapping, adds one empty mapping, then
 * starts serve. serve polls the master, receives a request, picks the mapping that holds every
 * register it names and lets libmodbus reply from it. The destructor stops and joins the thread
 * before freeing mappings and context; registerValue reads the mappings under the mutex that serve
 * holds while replying.
 */
#include "libmodbus_server.h"

#include "pseudo_terminal.h"

#include <modbus.h>

#include <QtGlobal>

#include <mutex>

#include <poll.h>
#include <unistd.h>

struct LibmodbusServer::State
{
    modbus_t *context = nullptr;
    QVector<modbus_mapping_t *> mappings;
    // A mapping with nothing in it: libmodbus answers exception 02 from it.
    modbus_mapping_t *empty = nullptr;
    mutable std::mutex mutex;
};

LibmodbusServer::LibmodbusServer(int address, const QVector<Range> &servedRanges)
    : slaveAddress(address)
    , ranges(servedRanges)
    , state(new State)
{
    const PseudoTerminal terminal = PseudoTerminal::open();
    master = terminal.master;
    heldSlave = terminal.heldSlave;
    slavePath = terminal.slavePath;

    // The context talks over the terminal's master end instead of a device it opens itself.
    state->context = modbus_new_rtu("/dev/null", 19200, 'E', 8, 1);
    modbus_set_slave(state->context, slaveAddress);
    modbus_set_socket(state->context, master);
    for (const Range &range : ranges) {
        modbus_mapping_t *mapping =
            modbus_mapping_new_start_address(0, 0, 0, 0, range.first, range.values.size(), 0, 0);
        for (int i = 0; i < range.values.size(); ++i)
            mapping->tab_registers[i] = range.values.at(i);
        state->mappings.append(mapping);
    }
    state->empty = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0, 0, 0);
    server = std::thread([this] { serve(); });
}

LibmodbusServer::~LibmodbusServer()
{
    // The thread must end before the mappings it replies from are freed.
    stopping = true;
    server.join();
    for (modbus_mapping_t *mapping : state->mappings)
        modbus_mapping_free(mapping);
    modbus_mapping_free(state->empty);
    modbus_set_socket(state->context, -1);
    modbus_free(state->context);
    ::close(master);
    ::close(heldSlave);
    delete state;
}

int LibmodbusServer::registerValue(quint16 address) const
{
    std::lock_guard lock(state->mutex);
    for (int i = 0; i < ranges.size(); ++i) {
        const Range &range = ranges.at(i);
        if (address >= range.first && address < range.first + range.values.size())
            return state->mappings.at(i)->tab_registers[address - range.first];
    }
    return -1;
}

void LibmodbusServer::serve()
{
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stopping) {
        pollfd watch{master, POLLIN, 0};
        // The 5 ms poll bound lets the loop notice stopping within about 5 ms.
        if (::poll(&watch, 1, 5) <= 0 || !(watch.revents & POLLIN))
            continue;
        const int length = modbus_receive(state->context, request);
        if (length <= 0)
            continue;
        // Pick the range that holds the whole request; libmodbus rejects what none holds.
        const int first = (request[2] << 8) | request[3];
        // For function 06 bytes 4–5 are the value written, so one register is counted; for a read
        // of 2 from 0xFFF0, both 0xFFF0 and 0xFFF1 must lie in one range.
        const int count = request[1] == 0x06 ? 1 : ((request[4] << 8) | request[5]);
        std::lock_guard lock(state->mutex);
        modbus_mapping_t *chosen = state->empty;
        for (int i = 0; i < ranges.size(); ++i) {
            const Range &range = ranges.at(i);
            // When several ranges hold the request, the last one listed wins.
            if (first >= range.first && first + count <= range.first + range.values.size())
                chosen = state->mappings.at(i);
        }
        modbus_reply(state->context, request, length, chosen);
        ++served;
    }
}

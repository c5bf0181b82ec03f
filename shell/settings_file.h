#pragma once

#include <QString>

// settings.ini beside the executable: the connection settings of the last identification or of the
// last change of a device's address and rate. Each write opens the file, writes and syncs it.
namespace settings_file {

QString path();

struct Connection
{
    QString baudText;
    int baudIndex = 0;
    QString address;
    QString timeout;
};

// Replaces the whole file with the connection settings.
void writeConnection(const Connection &connection);
// Marks that a panel has read a firmware version; nothing else is touched.
void writeGuiMark();

// What the main window starts with; 0 where the file has nothing usable.
int storedBaudIndex();
int storedAddress();

} // namespace settings_file

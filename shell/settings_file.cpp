/*
 * Reads and writes settings.ini beside the executable in INI format. Each function opens its own
 * QSettings on that path, so nothing is held between calls, and each writer syncs before
 * returning. The readers fall back to 0 when a key is absent.
 */
#include "shell/settings_file.h"

#include <QCoreApplication>
#include <QSettings>

namespace settings_file {

QString path()
{
    return QCoreApplication::applicationDirPath() + "/settings.ini";
}

void writeConnection(const Connection &connection)
{
    QSettings settings(path(), QSettings::IniFormat);
    // Clearing first drops every key, the GUI mark included, so the file holds only the groups
    // written here.
    settings.clear();
    settings.beginGroup("BAUDRATE");
    settings.setValue("value", connection.baudText);
    settings.setValue("id", connection.baudIndex);
    settings.endGroup();
    settings.beginGroup("DEVICE_ADDRESS");
    settings.setValue("value", connection.address);
    settings.endGroup();
    // shablon is opened inside TIMEOUT: files in use have the key TIMEOUT/shablon/value.
    settings.beginGroup("TIMEOUT");
    settings.setValue("value", connection.timeout);
    settings.beginGroup("shablon");
    settings.setValue("value", "1");
    settings.endGroup();
    settings.endGroup();
    settings.sync();
}

void writeGuiMark()
{
    QSettings settings(path(), QSettings::IniFormat);
    settings.beginGroup("GUI");
    // Only this key is set; the connection groups are left as they are.
    settings.setValue("value", "23");
    settings.endGroup();
    settings.sync();
}

int storedBaudIndex()
{
    // A stored value that is not a number also reads as 0.
    return QSettings(path(), QSettings::IniFormat).value("BAUDRATE/id", 0).toInt();
}

int storedAddress()
{
    return QSettings(path(), QSettings::IniFormat).value("DEVICE_ADDRESS/value", 0).toInt();
}

} // namespace settings_file

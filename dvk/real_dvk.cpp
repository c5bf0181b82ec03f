/*
 * Runs the device conversation on the worker's side. connect_zolt opens the port and then stays in
 * read_addr's loop, which sweeps the thirteen registers and, between sweeps, serves at most one
 * pending identification, reset or settings request. The panel's wishes arrive through the
 * setters, which write into requests under its lock and emit a change signal only when a value
 * changed; the loop reads them through the getters and takes a reset or settings request whole
 * with takeReset or takeSettings. Every exchange goes through line and is followed by an
 * inter-frame pause. The loop ends by closing the port and emitting finished, either when run_addr
 * is cleared or after a settings write.
 */
#include "dvk/real_dvk.h"

#include "dvk/dvk_registers.h"
#include "shell/modbus_rtu.h"

#include <utility>

namespace {

// First wait of the sweep reads, the resets and the settings write.
constexpr int deviceWaitMs = 1000;

} // namespace

// The port is a child of this object and is destroyed with it. line is built on it, which relies
// on port being declared before line so that it is set first. Each key list is copied into a map
// keyed by position, so the map's iteration order and value(i) both follow the list order.
real_dvk::real_dvk(QObject *parent)
    : QObject(parent)
    , port(new QSerialPort(this))
    , line(*port)
{
    const QStringList &sweep = dvk_registers::sweep();
    for (int i = 0; i < sweep.size(); ++i)
        poll_registers.insert(i, sweep.at(i));
    const QStringList &settings = dvk_registers::settings();
    for (int i = 0; i < settings.size(); ++i)
        settings_registers.insert(i, settings.at(i));
    const QStringList &identification = dvk_registers::identification();
    for (int i = 0; i < identification.size(); ++i)
        ident_registers.insert(i, identification.at(i));
}

real_dvk::~real_dvk() = default;

// Each getter copies one field under the lock, so a read never sees a value while the GUI thread
// is writing it.
bool real_dvk::running() const { return requests.load(&Requests::running); }
QString real_dvk::comports() const { return requests.load(&Requests::comports); }
QString real_dvk::bauderate() const { return requests.load(&Requests::bauderate); }
QString real_dvk::addr_device() const { return requests.load(&Requests::addr_device); }
QString real_dvk::spin_timout() const { return requests.load(&Requests::spin_timout); }
bool real_dvk::run_addr() const { return requests.load(&Requests::run_addr); }
bool real_dvk::save_new_set() const { return requests.load(&Requests::save_new_set); }
int real_dvk::new_device_addr() const { return requests.load(&Requests::new_device_addr); }
int real_dvk::new_baude_rate() const { return requests.load(&Requests::new_baude_rate); }
bool real_dvk::vers_ids() const { return requests.load(&Requests::vers_ids); }
bool real_dvk::stat_sbors() const { return requests.load(&Requests::stat_sbors); }
QString real_dvk::znach_statsbros() const { return requests.load(&Requests::znach_statsbros); }

template <typename T>
void real_dvk::store(T Requests::*member, const T &value, void (real_dvk::*changed)(T))
{
    // The change signal goes out only on a real change, and only after store has returned and
    // released the lock.
    if (requests.store(member, value))
        emit(this->*changed)(value);
}

template <typename T>
void real_dvk::storeRequestValue(T Requests::*member, const T &value, void (real_dvk::*changed)(T),
                                 bool Requests::*flag, void (real_dvk::*flagChanged)(bool))
{
    // Example: the button for "0102" calls setznach_statsbros("0102"), which stores the key and
    // withdraws any pending reset; setstat_sbors(true) then raises the flag again, so the loop
    // sees the flag only after the key is in place. A second press while the reset is still
    // pending stores nothing here, keeps the flag and emits nothing.
    const auto [stored, withdrawn] = requests.with([&](Requests &values) {
        if (values.*member == value)
            return std::pair(false, false);
        values.*member = value;
        return std::pair(true, std::exchange(values.*flag, false));
    });
    if (stored)
        emit(this->*changed)(value);
    if (withdrawn)
        emit(this->*flagChanged)(false);
}

void real_dvk::run()
{
}

// A repeated value, such as setrun_addr(false) on a stopped worker, stores and emits nothing.
void real_dvk::setrunning(bool arg) { store(&Requests::running, arg, &real_dvk::runningChanged); }
void real_dvk::setcomports(QString arg) { store(&Requests::comports, arg, &real_dvk::comportsChanged); }
void real_dvk::setbauderate(QString arg) { store(&Requests::bauderate, arg, &real_dvk::bauderateChanged); }
void real_dvk::setaddr_device(QString arg) { store(&Requests::addr_device, arg, &real_dvk::addr_deviceChanged); }
void real_dvk::setspin_timout(QString arg) { store(&Requests::spin_timout, arg, &real_dvk::spin_timoutChanged); }
void real_dvk::setrun_addr(bool arg) { store(&Requests::run_addr, arg, &real_dvk::run_addrChanged); }
void real_dvk::setsave_new_set(bool arg) { store(&Requests::save_new_set, arg, &real_dvk::save_new_setChanged); }
void real_dvk::setvers_ids(bool arg) { store(&Requests::vers_ids, arg, &real_dvk::vers_idsChanged); }
void real_dvk::setstat_sbors(bool arg) { store(&Requests::stat_sbors, arg, &real_dvk::stat_sborsChanged); }

// A new address withdraws a pending settings write; the panel sets both values and only then
// raises save_new_set.
void real_dvk::setnew_device_addr(int arg)
{
    storeRequestValue(&Requests::new_device_addr, arg, &real_dvk::new_device_addrChanged,
                      &Requests::save_new_set, &real_dvk::save_new_setChanged);
}

void real_dvk::setnew_baude_rate(int arg)
{
    storeRequestValue(&Requests::new_baude_rate, arg, &real_dvk::new_baude_rateChanged,
                      &Requests::save_new_set, &real_dvk::save_new_setChanged);
}

void real_dvk::setznach_statsbros(QString arg)
{
    storeRequestValue(&Requests::znach_statsbros, arg, &real_dvk::znach_statsbrosChanged,
                      &Requests::stat_sbors, &real_dvk::stat_sborsChanged);
}

std::optional<QString> real_dvk::takeReset()
{
    const auto key = requests.with([](Requests &values) -> std::optional<QString> {
        // The flag is cleared inside the lock whether or not it was set; with no reset pending
        // nothing is returned and nothing is emitted.
        if (!std::exchange(values.stat_sbors, false))
            return std::nullopt;
        return values.znach_statsbros;
    });
    if (key)
        emit stat_sborsChanged(false);
    return key;
}

std::optional<real_dvk::SettingsRequest> real_dvk::takeSettings()
{
    const auto request = requests.with([](Requests &values) -> std::optional<SettingsRequest> {
        if (!std::exchange(values.save_new_set, false))
            return std::nullopt;
        return SettingsRequest{values.new_device_addr, values.new_baude_rate};
    });
    if (request)
        emit save_new_setChanged(false);
    return request;
}

void real_dvk::connect_zolt()
{
    // On failure the loop never starts: "err" makes the panel show its message and return to idle,
    // and finished ends the worker.
    if (!modbus_rtu::openPort(*port, comports(), bauderate())) {
        emit opens_port("err");
        emit finished();
        return;
    }
    // Any text other than "err", "off" or "reall" puts the panel in its connected state; read_addr
    // then holds this call until polling stops.
    emit opens_port("ok");
    read_addr();
    connect(port, &QSerialPort::errorOccurred, this, &real_dvk::errorSerail);
}

void real_dvk::read_addr()
{
    const int deviceAddress = addr_device().toInt();
    // The requests of a sweep, built once per connection.
    QVector<modbus_rtu::Request> sweep;
    // Each decimal key becomes its wire code, "0100" giving "0064". The address is read once here
    // for the whole sweep.
    for (const QString &key : qAsConst(poll_registers))
        sweep.append(readRequest(deviceAddress, dvk_registers::wireCode(key)));
    for (;;) {
        // run_addr is checked before every register, so a stop waits at most for the exchange in
        // flight.
        if (!run_addr()) {
            stopPolling();
            return;
        }
        // Requests are served only between sweeps, one per cycle.
        if (vers_ids()) {
            // After each served request the loop starts over and rechecks run_addr. Identification
            // is served before a reset, and a reset before a settings write.
            zagruzka_version_ids();
            continue;
        }
        if (stat_sbors()) {
            sbros_znach();
            continue;
        }
        if (save_new_set()) {
            zapis_new_setting_to_dvk();
            // Tested here rather than run_addr, which the write also cleared, because that path
            // would close the port a second time and send "off" after "reall".
            if (portClosed)
                return;
            continue;
        }
        for (int i = 0; i < poll_registers.size(); ++i) {
            // An unanswered or malformed reply emits nothing, so the panel keeps what it showed.
            // The decimal key is sent, which the panel's dispatch table uses.
            if (const auto value = readRegister(sweep.at(i), deviceWaitMs))
                emit send_vivod_dann(poll_registers.value(i), *value);
            modbus_rtu::interFramePause(*port);
            // No check after the last register, since the top of the loop checks again.
            if (i + 1 < poll_registers.size() && !run_addr()) {
                stopPolling();
                return;
            }
        }
    }
}

void real_dvk::stopPolling()
{
    // The port is flushed before it closes. "off" returns the panel to idle, and finished is sent
    // last.
    modbus_rtu::closePort(*port);
    emit opens_port("off");
    emit finished();
}

void real_dvk::zagruzka_version_ids()
{
    // The identification keys go on the wire as written, with spin_timout as the first wait. Each
    // answered key is reported with its value; the panel uses only "FFF1".
    const int deviceAddress = addr_device().toInt();
    for (const QString &key : qAsConst(ident_registers)) {
        if (const auto value = readRegister(readRequest(deviceAddress, key), spin_timout().toInt()))
            emit send_vershion_dvk(key, *value);
        modbus_rtu::interFramePause(*port);
    }
    // Read once per connection, answered or not.
    setvers_ids(false);
}

void real_dvk::sbros_znach()
{
    const auto key = takeReset();
    if (!key)
        return;
    const int deviceAddress = addr_device().toInt();
    // The same write goes out twice, each awaiting its echo; a refusal by the device is not recognised.
    for (int i = 0; i < 2; ++i) {
        // Writes 0 to the register; key "0108", for example, goes out as register "006C".
        writeRegister(deviceAddress, dvk_registers::wireCode(*key), 0);
        modbus_rtu::interFramePause(*port);
    }
}

void real_dvk::zapis_new_setting_to_dvk()
{
    const auto request = takeSettings();
    if (!request)
        return;
    const int deviceAddress = addr_device().toInt();
    // Values are cut to 16 bits. Since a write counts as done without its echo, an unanswered
    // write still ends the connection below.
    writeRegister(deviceAddress, settings_registers.value(0), quint16(request->address));
    modbus_rtu::interFramePause(*port);
    writeRegister(deviceAddress, settings_registers.value(1), quint16(request->baudCode));
    modbus_rtu::interFramePause(*port);

    // The device takes its new address and rate only after a restart: the connection is over.
    modbus_rtu::closePort(*port);
    // portClosed stops read_addr. run_addr is cleared as well, so the panel's flag agrees with a
    // stopped worker.
    portClosed = true;
    emit finished();
    emit opens_port("reall");
    setrun_addr(false);
}

modbus_rtu::Request real_dvk::readRequest(int deviceAddress, const QString &wireCode)
{
    // Function 03 for one register: address 1 and register "0064" give the body "010300640001",
    // followed by its CRC.
    const QString request = modbus_rtu::requestText(deviceAddress, "03", wireCode, "0001");
    crc_text = modbus_rtu::crcText(request);
    return modbus_rtu::requestOf(request);
}

std::optional<QString> real_dvk::readRegister(const modbus_rtu::Request &request, int firstWaitMs)
{
    // The reply counts as complete at the length of a one-register read reply. singleValue then
    // rejects a bad CRC and returns the two data bytes that follow address, function and byte
    // count.
    const auto reply = line.exchange(request, firstWaitMs, modbus_rtu::lengthIs(modbus_rtu::readReplyLength(1)));
    return reply ? modbus_rtu::singleValue(*reply) : std::nullopt;
}

void real_dvk::writeRegister(int deviceAddress, const QString &wireCode, quint16 value)
{
    // Function 06 with the value as four hex digits. The echo is awaited up to its length and then
    // ignored.
    const QString request = modbus_rtu::requestText(deviceAddress, "06", wireCode, value);
    crc_text = modbus_rtu::crcText(request);
    line.exchange(request, deviceWaitMs, modbus_rtu::lengthIs(modbus_rtu::writeEchoLength));
    reply_text.clear();
}

ushort real_dvk::crc16_modbus(QByteArray array)
{
    // Forwards to the shared table-driven CRC.
    return modbus_rtu::crc16(array);
}

void real_dvk::errorSerail(QSerialPort::SerialPortError)
{
    // A serial error is reported like a failed open: the panel shows its message and returns to
    // idle.
    emit opens_port("err");
    emit finished();
}

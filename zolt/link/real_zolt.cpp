/*
 * A serial worker that polls a Modbus RTU device. connect_zolt opens the port and builds the poll
 * blocks; read_addr then loops in the worker's thread, reading register blocks. Between blocks it
 * serves the panel's mode write, settings write, identification read and log mode. Panel requests
 * arrive as fields of the shared Properties: the request_ methods set values and flag in one with
 * call, and the loop's writers take and clear the flag the same way. Results leave as signals, and
 * a block whose reply is not a full read reply is probed register by register.
 */
#include "zolt/link/real_zolt.h"

#include "shell/modbus_rtu.h"
#include "zolt/link/block_values.h"
#include "zolt/panel/register_map.h"

#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Text sent with send_gui_not_signals for each register of a block that got no reply; the next one
// is sent instead while a block is being probed.
const QString noAnswer = QStringLiteral("нет ответа");
const QString noSuchAddress = QStringLiteral("несуществующий адрес");

// How long the loop rests when the logger asked for an empty list, so that it never spins.
constexpr int idleMs = 20;

// Parses a register code as hex, so "100A" gives 4106; text that is not hex gives 0.
uint codeNumber(const QString &code)
{
    return code.toUInt(nullptr, 16);
}

// The logger's codes, each followed by "~".
QMap<int, QString> logCodes(const QString &text)
{
    // Keys run 0..n-1 in the order of the text, so "1000~1001~" gives {0:"1000", 1:"1001"}; an
    // empty text gives an empty map.
    QMap<int, QString> codes;
    for (const QString &code : text.split(QLatin1Char('~'), Qt::SkipEmptyParts))
        codes.insert(codes.size(), code);
    return codes;
}

// A read reply to judge: the full length for n registers, or the device's exception 02.
modbus_rtu::ReplyShape readOrRejected(int registers)
{
    return modbus_rtu::readOrException(registers, 2);
}

} // namespace

// The two settings codes are written in order by zapis_new_settings_v_zolt, and the three ident
// codes are read in order by proverka_shablona.
real_zolt::real_zolt(QObject *parent)
    : QObject(parent)
    , port(new QSerialPort(this))
    , line(*port)
    , all_registers(zolt_registers::allCodes())
    , settings_registers{{0, QStringLiteral("1010")}, {1, QStringLiteral("1011")}}
    , ident_registers{{0, QStringLiteral("FFF0")}, {1, QStringLiteral("FFF1")}, {2, QStringLiteral("0C20")}}
{
}

real_zolt::~real_zolt() = default;

// Stores the value and emits the change signal only when store returns true.
template <typename T, typename Signal>
void real_zolt::put(T Properties::*member, const T &value, Signal changed)
{
    if (properties.store(member, value))
        emit(this->*changed)(value);
}

void real_zolt::setrunning(bool arg) { put(&Properties::running, arg, &real_zolt::runningChanged); }
void real_zolt::setmessage(QString arg) { put(&Properties::message, arg, &real_zolt::messageChanged); }
void real_zolt::setzapusk(QString arg) { put(&Properties::zapusk, arg, &real_zolt::zapuskChanged); }
void real_zolt::setcomports(QString arg) { put(&Properties::comports, arg, &real_zolt::comportsChanged); }
void real_zolt::setbauderate(QString arg) { put(&Properties::bauderate, arg, &real_zolt::bauderateChanged); }
void real_zolt::setaddr_device(QString arg) { put(&Properties::addr_device, arg, &real_zolt::addr_deviceChanged); }
void real_zolt::setspin_timout(QString arg) { put(&Properties::spin_timout, arg, &real_zolt::spin_timoutChanged); }
void real_zolt::setrun_addr(bool arg) { put(&Properties::run_addr, arg, &real_zolt::run_addrChanged); }
void real_zolt::setstop_thread(bool arg) { put(&Properties::stop_thread, arg, &real_zolt::stop_threadChanged); }
void real_zolt::setznach_btn(QString arg) { put(&Properties::znach_btn, arg, &real_zolt::znach_btnChanged); }
void real_zolt::setmess_addr(QString arg) { put(&Properties::mess_addr, arg, &real_zolt::mess_addrChanged); }
void real_zolt::setnew_baude_rate(int arg) { put(&Properties::new_baude_rate, arg, &real_zolt::new_baude_rateChanged); }
void real_zolt::setnew_device_addr(int arg) { put(&Properties::new_device_addr, arg, &real_zolt::new_device_addrChanged); }
void real_zolt::setnew_set_device(bool arg) { put(&Properties::new_set_device, arg, &real_zolt::new_set_deviceChanged); }
void real_zolt::setservioce_rej(bool arg) { put(&Properties::servioce_rej, arg, &real_zolt::servioce_rejChanged); }
void real_zolt::setstart_shablon(bool arg) { put(&Properties::start_shablon, arg, &real_zolt::start_shablonChanged); }
void real_zolt::setversion_zolt(QString arg) { put(&Properties::version_zolt, arg, &real_zolt::version_zoltChanged); }

void real_zolt::setstop_thread_loger(bool arg)
{
    put(&Properties::stop_thread_loger, arg, &real_zolt::stop_thread_logerChanged);
}

// Change flags are worked out inside the locked call and the signals are emitted after it returns,
// each only if its value really changed.
void real_zolt::request_mode(QString value)
{
    const auto [valueChanged, flagChanged] = properties.with([&](Properties &p) {
        const std::pair<bool, bool> changed{p.znach_btn != value, !p.stop_thread};
        p.znach_btn = value;
        p.stop_thread = true;
        return changed;
    });
    if (valueChanged)
        emit znach_btnChanged(value);
    if (flagChanged)
        emit stop_threadChanged(true);
}

void real_zolt::request_new_settings(int address, int baudCode)
{
    struct Changed { bool address, baud, flag; };
    const Changed changed = properties.with([&](Properties &p) {
        const Changed c{p.new_device_addr != address, p.new_baude_rate != baudCode, !p.new_set_device};
        p.new_device_addr = address;
        p.new_baude_rate = baudCode;
        p.new_set_device = true;
        return c;
    });
    if (changed.address)
        emit new_device_addrChanged(address);
    if (changed.baud)
        emit new_baude_rateChanged(baudCode);
    if (changed.flag)
        emit new_set_deviceChanged(true);
}

void real_zolt::request_log(QString codes)
{
    const auto [listChanged, flagChanged] = properties.with([&](Properties &p) {
        const std::pair<bool, bool> changed{p.mess_addr != codes, !p.stop_thread_loger};
        p.mess_addr = codes;
        p.stop_thread_loger = true;
        return changed;
    });
    if (listChanged)
        emit mess_addrChanged(codes);
    if (flagChanged)
        emit stop_thread_logerChanged(true);
}

// Both fields are cleared in a single with call, so the loop never sees the flag raised with an
// empty list.
void real_zolt::end_log()
{
    const auto [flagChanged, listChanged] = properties.with([](Properties &p) {
        const std::pair<bool, bool> changed{p.stop_thread_loger, !p.mess_addr.isEmpty()};
        p.stop_thread_loger = false;
        p.mess_addr.clear();
        return changed;
    });
    if (flagChanged)
        emit stop_thread_logerChanged(false);
    if (listChanged)
        emit mess_addrChanged(QString());
}

void real_zolt::run() {}
void real_zolt::proverka_com() {}
void real_zolt::logerr_read() {}

void real_zolt::discon_serial()
{
    emit finished();
}

ushort real_zolt::crc16_modbus(QByteArray array)
{
    return modbus_rtu::crc16(array);
}

// A non-numeric address text gives 0, and the same holds for the wait below.
int real_zolt::deviceAddress() const
{
    return addr_device().toInt();
}

int real_zolt::firstWaitMs() const
{
    return spin_timout().toInt();
}

// The request is built from the current addr_device, so blocks built in connect_zolt carry the
// address that held at connect time.
modbus_rtu::Request real_zolt::buildRequest(const QString &function, const QString &code, const QString &word)
{
    const QString text = modbus_rtu::requestText(deviceAddress(), function, code, word);
    crc_text = modbus_rtu::crcText(text);
    return modbus_rtu::requestOf(text);
}

modbus_rtu::Request real_zolt::readRequest(const QString &code, int count)
{
    // The count goes out as four hex digits: 3 gives "0003" and 16 gives "0010".
    return buildRequest(QStringLiteral("03"), code, QStringLiteral("%1").arg(count, 4, 16, QLatin1Char('0')));
}

std::optional<QByteArray> real_zolt::exchange(const modbus_rtu::Request &request,
                                              const modbus_rtu::ReplyShape &shape, bool secondChance)
{
    return line.exchange(request, firstWaitMs(), shape, secondChance);
}

void real_zolt::writeRegister(const QString &code, const QString &word)
{
    // The echo is not compared: the write is done when 8 bytes came or the wait passed.
    exchange(buildRequest(QStringLiteral("06"), code, word), modbus_rtu::lengthIs(modbus_rtu::writeEchoLength));
}

// With true, stop_thread is cleared, so a mode request still pending at that point is not written.
// zapis_v_zolt passes false so that a newer request survives.
void real_zolt::endExchange(bool dropsModeCommand)
{
    reply_text.clear();
    if (dropsModeCommand)
        put(&Properties::stop_thread, false, &real_zolt::stop_threadChanged);
    modbus_rtu::interFramePause(*port);
}

void real_zolt::connect_zolt()
{
    // On a failed open, the panel gets "err" and finished, and no loop is started.
    if (!modbus_rtu::openPort(*port, comports(), bauderate())) {
        emit opens_port("err");
        emit finished();
        return;
    }
    // The poll list depends on the version read earlier, so version_zolt must be set before
    // connecting.
    poll_registers = zolt_registers::pollList(version_zolt());
    poll_count = poll_registers.size();
    // The device address is fixed while connected: the requests of a pass are built once.
    poll_blocks = blocksOf(poll_registers);
    emit opens_port("ok");
    // read_addr only returns once the loop has ended, so the rest of this slot runs after polling
    // stops.
    read_addr();
    connect(port, &QSerialPort::errorOccurred, this, &real_zolt::errorSerail);
}

void real_zolt::read_addr()
{
    // position indexes the current list (poll or log), and poll_count is that list's length. Both
    // are reset together whenever the list changes.
    int position = 0;
    bool logMode = false;
    for (;;) {
        if (!run_addr()) {
            leaveLoop();
            return;
        }
        // After the identification read, continue returns to the run_addr check before anything
        // else.
        if (start_shablon()) {
            proverka_shablona();
            continue;
        }
        // The logger's flag and its list are taken together.
        const auto requestedLog = properties.with([](const Properties &p) {
            return p.stop_thread_loger ? std::optional<QString>(p.mess_addr) : std::nullopt;
        });
        if (requestedLog) {
            const QMap<int, QString> codes = logCodes(*requestedLog);
            // An empty list keeps the loop here and never reaches the inner loop, so mode and
            // settings requests also wait until the list has codes.
            if (codes.isEmpty()) {
                QThread::msleep(idleMs);
                continue;
            }
            // The blocks are rebuilt only when the list text changed, so an unchanged list keeps
            // its prebuilt requests.
            if (codes != log_registers) {
                log_registers = codes;
                log_blocks = blocksOf(log_registers);
            }
            // On the first log request, the inner loop sets logMode and breaks; this branch then
            // restarts at position 0 with the new list's length.
            if (logMode) {
                position = 0;
                poll_count = log_registers.size();
            }
        }

        for (;;) {
            // Mode writes come before settings writes and log switches, and all are checked before
            // every block, so a request waits at most one exchange.
            if (stop_thread()) {
                zapis_v_zolt();
                break;
            }
            if (new_set_device()) {
                zapis_new_settings_v_zolt();
                // Outside service mode the write has closed the port and ended the connection.
                if (ended)
                    return;
                break;
            }
            const bool logRequested = stop_thread_loger();
            // Leaving log mode restarts the poll list from its first register.
            if (!logRequested && logMode) {
                logMode = false;
                position = 0;
                poll_count = poll_registers.size();
                break;
            }
            if (logRequested && !logMode) {
                // The top of the loop takes the current list before the first block is read.
                logMode = true;
                position = 0;
                poll_count = log_registers.size();
                break;
            }

            // readBlock returns the block's size, so position lands on the next block. For
            // example, blocks of 3 and 1 in a 4-code list give positions 0, 3 and then 4, which
            // ends the pass.
            position += logMode ? readBlock(log_registers, log_blocks, position, true)
                                : readBlock(poll_registers, poll_blocks, position, false);
            // A finished pass goes back to the outer loop, which picks up a changed log list or an
            // identification request.
            if (position >= poll_count) {
                position = 0;
                break;
            }
            modbus_rtu::interFramePause(*port);
            if (!run_addr()) {
                leaveLoop();
                return;
            }
        }
    }
}

real_zolt::Block real_zolt::blockAt(const QMap<int, QString> &list, int position, int limit)
{
    // Codes are grouped while each is one above the previous. For {0:"1000", 1:"1001", 2:"1002",
    // 3:"1010"} with limit 4, position 0 gives count 3 and position 3 gives count 1.
    Block block;
    block.position = position;
    block.first = list.value(position);
    block.count = 1;
    while (position + block.count < limit
           && codeNumber(list.value(position + block.count))
                  == codeNumber(list.value(position + block.count - 1)) + 1)
        ++block.count;
    block.request = readRequest(block.first, block.count);
    return block;
}

QVector<real_zolt::Block> real_zolt::blocksOf(const QMap<int, QString> &list)
{
    QVector<Block> blocks;
    // Each step advances by the size of the block just added, and an empty list gives no blocks.
    for (int position = 0; position < list.size(); position += blocks.last().count)
        blocks.append(blockAt(list, position, list.size()));
    return blocks;
}

int real_zolt::readBlock(const QMap<int, QString> &list, const QVector<Block> &blocks, int position, bool logMode)
{
    // Blocks are in rising position order, so a binary search finds the one starting here. A block
    // that starts elsewhere or runs past poll_count is rebuilt up to poll_count instead.
    const auto cached = std::lower_bound(blocks.begin(), blocks.end(), position,
                                         [](const Block &block, int p) { return block.position < p; });
    const Block block = cached != blocks.end() && cached->position == position
            && position + cached->count <= poll_count
        ? *cached
        : blockAt(list, position, poll_count);
    const int count = block.count;
    const QString &request = block.request.text;

    const auto reply = exchange(block.request, readOrRejected(count), true);
    // In log mode a missing reply sends only the first code with "0". In poll mode every register
    // of the block is marked unanswered.
    if (!reply) {
        if (logMode)
            btn_reads_form_components_logers_not_signal(block.first);
        else
            btn_reads_form_components_not_signals(count, block.first, request, reply_text, count);
    } else if (reply->size() == modbus_rtu::readReplyLength(count)) {
        reply_text = modbus_rtu::replyText(*reply);
        // A reply with a wrong CRC counts neither as answered nor as unanswered.
        if (modbus_rtu::hasValidCrc(*reply)) {
            // Skips the first six hex characters (address, function, byte count) and takes four
            // per register: 12 characters for a count of 3.
            const QString data = reply_text.mid(6, 4 * count);
            if (logMode)
                btn_reads_form_components_logers(data, block.first, request, reply_text);
            else
                btn_reads_form_components(data, block.first, request, reply_text, count);
        }
    } else {
        // Any other accepted reply, such as the exception, sends the block to single-register
        // probing. probing switches the texts and counters used by
        // btn_reads_form_components_not_signals.
        probing = true;
        nepravil_address(request);
        probing = false;
    }
    reply_text.clear();
    return count;
}

void real_zolt::nepravil_address(QString znach)
{
    // Takes the first code and the count from characters 4–7 and 8–11 of the request's hex text.
    // For 100A and 0003 it probes 100A, 100B and 100C.
    const uint first = codeNumber(znach.mid(4, 4));
    const int count = int(codeNumber(znach.mid(8, 4)));
    probe_registers.clear();
    for (int i = 0; i < count; ++i)
        probe_registers.insert(i, zolt_block::codeText(first + uint(i)));

    for (const QString &code : qAsConst(probe_registers)) {
        // A panel that stops the worker waits for one exchange, not for the whole block.
        if (!run_addr())
            break;
        const modbus_rtu::Request request = readRequest(code, 1);
        const auto reply = exchange(request, readOrRejected(1));
        // A probe with no reply emits nothing. A short reply is reported as a nonexistent
        // register, and a full reply with a bad CRC is dropped.
        if (reply) {
            reply_text = modbus_rtu::replyText(*reply);
            if (reply->size() == modbus_rtu::readReplyLength(1)) {
                if (modbus_rtu::hasValidCrc(*reply))
                    btn_reads_form_components(reply_text.mid(6, 4), code, request.text, reply_text, 1);
            } else {
                btn_reads_form_components_not_signals(1, code, request.text, reply_text, 1);
            }
        }
        endExchange(true);
    }
}

void real_zolt::btn_reads_form_components(QString ids, QString ids_hex, QString send_paket,
                                          QString output_pakets, int kol_vo_zapis)
{
    // Counted once per answered block, not once per register.
    emit send_kol_vo_da_otvet(1);
    for (const zolt_block::RegisterValue &reg : zolt_block::registerValues(ids, ids_hex, kol_vo_zapis))
        emit send_gui(reg.code, reg.value, send_paket, output_pakets, kol_vo_zapis);
}

void real_zolt::btn_reads_form_components_logers(QString ids, QString ids_hex, QString send_paket,
                                                 QString output_pakets)
{
    // The register count comes from the data length: 8 hex characters give 2 registers.
    for (const zolt_block::RegisterValue &reg : zolt_block::registerValues(ids, ids_hex, ids.size() / 4))
        emit send_gui_logers(reg.code, reg.value, send_paket, output_pakets);
}

void real_zolt::btn_reads_form_components_logers_not_signal(QString ids)
{
    emit send_gui_logers_not_signals(ids, QStringLiteral("0"));
}

void real_zolt::btn_reads_form_components_not_signals(int ids, QString result_not_signals, QString send_paket,
                                                      QString output_pakets, int kol_vo_zapis)
{
    // While probing, the block was already counted as answered by the device, so the unanswered
    // counter is not raised.
    if (!probing)
        emit send_kol_vo_ne_otvet(1);
    const uint first = codeNumber(result_not_signals);
    const QString &text = probing ? noSuchAddress : noAnswer;
    for (int r = 0; r < ids; ++r)
        emit send_gui_not_signals(zolt_block::codeText(first + uint(r)), text, send_paket, output_pakets,
                                  kol_vo_zapis);
}

void real_zolt::proverka_shablona()
{
    for (const QString &code : qAsConst(ident_registers)) {
        if (!run_addr())
            break;
        // Only a reply of exactly one register's read length is accepted here. Exceptions are not
        // accepted in this read.
        const auto reply = exchange(readRequest(code, 1), modbus_rtu::lengthIs(modbus_rtu::readReplyLength(1)));
        if (reply)
            reply_text = modbus_rtu::replyText(*reply);
        if (const auto value = reply ? modbus_rtu::singleValue(*reply) : std::nullopt)
            emit send_vershion_zolt(code, *value);
        endExchange(true);
    }
    // The flag is cleared even if run_addr stopped the reads midway.
    put(&Properties::start_shablon, false, &real_zolt::start_shablonChanged);
}

void real_zolt::zapis_v_zolt()
{
    // The flag is taken with its value and cleared in one step: a newer command raised during
    // this write stays raised and is served next, with its own value.
    const auto value = properties.with([](Properties &p) -> std::optional<QString> {
        if (!p.stop_thread)
            return std::nullopt;
        p.stop_thread = false;
        return p.znach_btn;
    });
    if (!value)
        return;
    emit stop_threadChanged(false);
    // The value goes out with a "000" prefix to form the register word.
    writeRegister(QStringLiteral("1000"), QStringLiteral("000") + *value);
    endExchange(false);
}

void real_zolt::zapis_new_settings_v_zolt()
{
    // Address and baud code of one and the same request.
    const auto values = properties.with([](Properties &p) -> std::optional<std::pair<int, int>> {
        if (!p.new_set_device)
            return std::nullopt;
        p.new_set_device = false;
        return std::make_pair(p.new_device_addr, p.new_baude_rate);
    });
    if (!values)
        return;
    emit new_set_deviceChanged(false);
    const auto [address, baudCode] = *values;
    // A code outside the device's rates is no request at all: neither value is written.
    if (baudCode < 0 || baudCode >= modbus_rtu::sevenRateBaudList().size())
        return;
    // Address first, then the rate code, each as four hex digits: address 17 is written as "0011".
    writeRegister(settings_registers.value(0), QStringLiteral("%1").arg(quint16(address), 4, 16, QLatin1Char('0')));
    endExchange(true);
    writeRegister(settings_registers.value(1), QStringLiteral("%1").arg(quint16(baudCode), 4, 16, QLatin1Char('0')));
    endExchange(true);

    // In service mode the device keeps its link until it restarts, so polling continues on the
    // open port.
    if (servioce_rej())
        return;
    // ended tells read_addr to return without leaveLoop, so the panel gets "refresh" instead of
    // "off".
    modbus_rtu::closePort(*port);
    ended = true;
    emit finished();
    emit opens_port("refresh");
    put(&Properties::run_addr, false, &real_zolt::run_addrChanged);
}

void real_zolt::leaveLoop()
{
    modbus_rtu::closePort(*port);
    emit opens_port("off");
    emit finished();
}

// Any port error, of whatever kind, ends the connection: run_addr is cleared, "err" is reported
// and finished is emitted.
void real_zolt::errorSerail(QSerialPort::SerialPortError err)
{
    Q_UNUSED(err);
    put(&Properties::run_addr, false, &real_zolt::run_addrChanged);
    emit opens_port("err");
    emit finished();
}

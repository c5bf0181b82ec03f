#pragma once

#include "shell/handover.h"
#include "shell/modbus_rtu.h"

#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QVector>

// Worker of the transfer-switch panel. In its own thread it opens the port, reads the
// identification registers and then polls the model's registers pass after pass until the panel
// clears run_addr; between two register blocks it serves the panel's mode write, settings write
// and log mode. The loop never returns to its thread's event loop, so the panel's requests reach
// it only through the guarded property values below.
class real_zolt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setrunning NOTIFY runningChanged)
    Q_PROPERTY(bool run_addr READ run_addr WRITE setrun_addr NOTIFY run_addrChanged)
    Q_PROPERTY(QString message READ message WRITE setmessage NOTIFY messageChanged)
    Q_PROPERTY(QString zapusk READ zapusk WRITE setzapusk NOTIFY zapuskChanged)
    Q_PROPERTY(QString comports READ comports WRITE setcomports NOTIFY comportsChanged)
    Q_PROPERTY(QString bauderate READ bauderate WRITE setbauderate NOTIFY bauderateChanged)
    Q_PROPERTY(QString addr_device READ addr_device WRITE setaddr_device NOTIFY addr_deviceChanged)
    Q_PROPERTY(QString spin_timout READ spin_timout WRITE setspin_timout NOTIFY spin_timoutChanged)
    Q_PROPERTY(bool stop_thread READ stop_thread WRITE setstop_thread NOTIFY stop_threadChanged)
    Q_PROPERTY(QString znach_btn READ znach_btn WRITE setznach_btn NOTIFY znach_btnChanged)
    Q_PROPERTY(bool stop_thread_loger READ stop_thread_loger WRITE setstop_thread_loger
                   NOTIFY stop_thread_logerChanged)
    Q_PROPERTY(QString mess_addr READ mess_addr WRITE setmess_addr NOTIFY mess_addrChanged)
    Q_PROPERTY(int new_baude_rate READ new_baude_rate WRITE setnew_baude_rate NOTIFY new_baude_rateChanged)
    Q_PROPERTY(int new_device_addr READ new_device_addr WRITE setnew_device_addr NOTIFY new_device_addrChanged)
    Q_PROPERTY(bool new_set_device READ new_set_device WRITE setnew_set_device NOTIFY new_set_deviceChanged)
    Q_PROPERTY(bool servioce_rej READ servioce_rej WRITE setservioce_rej NOTIFY servioce_rejChanged)
    Q_PROPERTY(bool start_shablon READ start_shablon WRITE setstart_shablon NOTIFY start_shablonChanged)
    Q_PROPERTY(QString version_zolt READ version_zolt WRITE setversion_zolt NOTIFY version_zoltChanged)

public:
    explicit real_zolt(QObject *parent = nullptr);
    ~real_zolt() override;

    bool running() const { return get(&Properties::running); }
    bool run_addr() const { return get(&Properties::run_addr); }
    QString message() const { return get(&Properties::message); }
    QString zapusk() const { return get(&Properties::zapusk); }
    QString comports() const { return get(&Properties::comports); }
    QString bauderate() const { return get(&Properties::bauderate); }
    QString addr_device() const { return get(&Properties::addr_device); }
    QString spin_timout() const { return get(&Properties::spin_timout); }
    bool stop_thread() const { return get(&Properties::stop_thread); }
    QString znach_btn() const { return get(&Properties::znach_btn); }
    bool stop_thread_loger() const { return get(&Properties::stop_thread_loger); }
    QString mess_addr() const { return get(&Properties::mess_addr); }
    int new_baude_rate() const { return get(&Properties::new_baude_rate); }
    int new_device_addr() const { return get(&Properties::new_device_addr); }
    bool new_set_device() const { return get(&Properties::new_set_device); }
    bool servioce_rej() const { return get(&Properties::servioce_rej); }
    bool start_shablon() const { return get(&Properties::start_shablon); }
    QString version_zolt() const { return get(&Properties::version_zolt); }

signals:
    void finished();
    void prov_com(QString znach, int per);
    void send_gui(QString hex_addr, QString znach_addr, QString result_signals, QString result_output_pakets,
                  int kol_vo_zapis);
    void send_gui_logers(QString hex_addr, QString znach_addr, QString result_signals,
                         QString result_output_pakets);
    void send_gui_logers_not_signals(QString hex_addr, QString znach_addr);
    void send_gui_not_signals(QString hex_addr, QString znach_addr, QString result_signals,
                              QString result_output_pakets, int kol_vo_zapis);
    void send_kol_vo_ne_otvet(int znach);
    void send_kol_vo_da_otvet(int znach);
    void opens_port(QString mess);
    void runningChanged(bool arg);
    void messageChanged(QString arg);
    void zapuskChanged(QString arg);
    void comportsChanged(QString arg);
    void bauderateChanged(QString arg);
    void addr_deviceChanged(QString arg);
    void spin_timoutChanged(QString arg);
    void run_addrChanged(bool arg);
    void proverka_op();
    void stop_threadChanged(bool arg);
    void znach_btnChanged(QString arg);
    void stop_thread_logerChanged(bool arg);
    void mess_addrChanged(QString arg);
    void send_vershion_zolt(QString addr, QString znach);
    void new_baude_rateChanged(int arg);
    void new_device_addrChanged(int arg);
    void new_set_deviceChanged(bool arg);
    void servioce_rejChanged(bool arg);
    void start_shablonChanged(bool arg);
    void version_zoltChanged(QString arg);

private slots:
    void errorSerail(QSerialPort::SerialPortError err);

public slots:
    void run();
    void setrunning(bool arg);
    void setmessage(QString arg);
    void setzapusk(QString arg);
    void proverka_com();
    void connect_zolt();
    void setcomports(QString arg);
    void setbauderate(QString arg);
    void discon_serial();
    void read_addr();
    void setaddr_device(QString arg);
    ushort crc16_modbus(QByteArray array);
    void setspin_timout(QString arg);
    void btn_reads_form_components(QString ids, QString ids_hex, QString send_paket, QString output_pakets,
                                   int kol_vo_zapis);
    void btn_reads_form_components_logers(QString ids, QString ids_hex, QString send_paket,
                                          QString output_pakets);
    void btn_reads_form_components_logers_not_signal(QString ids);
    void btn_reads_form_components_not_signals(int ids, QString result_not_signals, QString send_paket,
                                               QString output_pakets, int kol_vo_zapis);
    void setrun_addr(bool arg);
    void setstop_thread(bool arg);
    void setznach_btn(QString arg);
    void zapis_v_zolt();
    void nepravil_address(QString znach);
    void zapis_new_settings_v_zolt();
    void setstop_thread_loger(bool arg);
    void setmess_addr(QString arg);
    void logerr_read();
    void proverka_shablona();
    void setnew_baude_rate(int arg);
    void setnew_device_addr(int arg);
    void setnew_set_device(bool arg);
    void setservioce_rej(bool arg);
    void setstart_shablon(bool arg);
    void setversion_zolt(QString arg);

    // One call per panel request: the values and the flag are stored under one lock, so the loop
    // sees the flag only with these values.
    void request_mode(QString value);
    void request_new_settings(int address, int baudCode);
    void request_log(QString codes);
    // Leaves log mode: the flag is cleared before the list, so the loop never reads an empty list.
    void end_log();

private:
    // Every property, shared between the panel's thread and the loop.
    struct Properties
    {
        bool running = false;
        bool run_addr = false;
        QString message;
        QString zapusk = QStringLiteral("0");
        QString comports;
        QString bauderate;
        QString addr_device;
        QString spin_timout;
        bool stop_thread = false;
        QString znach_btn;
        bool stop_thread_loger = false;
        QString mess_addr;
        int new_baude_rate = 0;
        int new_device_addr = 0;
        bool new_set_device = false;
        bool servioce_rej = false;
        bool start_shablon = false;
        QString version_zolt;
    };

    template <typename T>
    T get(T Properties::*member) const { return properties.load(member); }
    template <typename T, typename Signal>
    void put(T Properties::*member, const T &value, Signal changed);

    // A register block of a list: where it starts, its size and its request, built once.
    struct Block
    {
        int position = 0;
        int count = 0;
        QString first;
        modbus_rtu::Request request;
    };

    // Exchange steps of the loop and its transactions.
    int deviceAddress() const;
    int firstWaitMs() const;
    modbus_rtu::Request buildRequest(const QString &function, const QString &code, const QString &word);
    modbus_rtu::Request readRequest(const QString &code, int count);
    std::optional<QByteArray> exchange(const modbus_rtu::Request &request, const modbus_rtu::ReplyShape &shape,
                                       bool secondChance = false);
    void writeRegister(const QString &code, const QString &word);
    void endExchange(bool dropsModeCommand);
    // The block of the list that starts at the position and ends at the latest at the limit.
    Block blockAt(const QMap<int, QString> &list, int position, int limit);
    QVector<Block> blocksOf(const QMap<int, QString> &list);
    int readBlock(const QMap<int, QString> &list, const QVector<Block> &blocks, int position, bool logMode);
    void leaveLoop();

    friend class tst_real_zolt;

    Handover<Properties> properties;
    QSerialPort *port;
    modbus_rtu::Line line;
    QMap<int, QString> all_registers;
    QMap<int, QString> poll_registers;
    QMap<int, QString> log_registers;
    QMap<int, QString> settings_registers;
    QMap<int, QString> probe_registers;
    QMap<int, QString> ident_registers;
    // The blocks of the poll list and of the log list, with the requests of this connection.
    QVector<Block> poll_blocks;
    QVector<Block> log_blocks;
    QString crc_text;
    QString reply_text;
    bool probing = false;
    int poll_count = 0;
    // Set when a settings write has ended the connection with "refresh" instead of "off".
    bool ended = false;
};

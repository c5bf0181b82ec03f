#pragma once

#include "shell/handover.h"
#include "shell/modbus_rtu.h"

#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <optional>

// Worker of the contact-monitor panel: polls the device's thirteen registers one at a time, over
// and over, and between two sweeps carries out what the panel asked for (identification reads, a
// reset, a settings write). The panel steers it only through its properties, which it writes from
// the GUI thread while the loop runs here.
class real_dvk : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setrunning NOTIFY runningChanged)
    Q_PROPERTY(QString comports READ comports WRITE setcomports NOTIFY comportsChanged)
    Q_PROPERTY(QString bauderate READ bauderate WRITE setbauderate NOTIFY bauderateChanged)
    Q_PROPERTY(QString addr_device READ addr_device WRITE setaddr_device NOTIFY addr_deviceChanged)
    Q_PROPERTY(QString spin_timout READ spin_timout WRITE setspin_timout NOTIFY spin_timoutChanged)
    Q_PROPERTY(bool run_addr READ run_addr WRITE setrun_addr NOTIFY run_addrChanged)
    Q_PROPERTY(bool save_new_set READ save_new_set WRITE setsave_new_set NOTIFY save_new_setChanged)
    Q_PROPERTY(int new_device_addr READ new_device_addr WRITE setnew_device_addr NOTIFY new_device_addrChanged)
    Q_PROPERTY(int new_baude_rate READ new_baude_rate WRITE setnew_baude_rate NOTIFY new_baude_rateChanged)
    Q_PROPERTY(bool vers_ids READ vers_ids WRITE setvers_ids NOTIFY vers_idsChanged)
    Q_PROPERTY(bool stat_sbors READ stat_sbors WRITE setstat_sbors NOTIFY stat_sborsChanged)
    Q_PROPERTY(QString znach_statsbros READ znach_statsbros WRITE setznach_statsbros NOTIFY znach_statsbrosChanged)

public:
    explicit real_dvk(QObject *parent = nullptr);
    ~real_dvk() override;

    bool running() const;
    QString comports() const;
    QString bauderate() const;
    QString addr_device() const;
    QString spin_timout() const;
    bool run_addr() const;
    bool save_new_set() const;
    int new_device_addr() const;
    int new_baude_rate() const;
    bool vers_ids() const;
    bool stat_sbors() const;
    QString znach_statsbros() const;

signals:
    void finished();
    void runningChanged(bool arg);
    void comportsChanged(QString arg);
    void bauderateChanged(QString arg);
    void addr_deviceChanged(QString arg);
    void spin_timoutChanged(QString arg);
    void opens_port(QString mess);
    void run_addrChanged(bool arg);
    void send_vivod_dann(QString lst, QString znach);
    void save_new_setChanged(bool arg);
    void new_device_addrChanged(int arg);
    void new_baude_rateChanged(int arg);
    void vers_idsChanged(bool arg);
    void send_vershion_dvk(QString lst, QString znach);
    void stat_sborsChanged(bool arg);
    void znach_statsbrosChanged(QString arg);

public slots:
    void run();
    void setrunning(bool arg);
    void connect_zolt();
    void setcomports(QString arg);
    void setbauderate(QString arg);
    void setaddr_device(QString arg);
    void setspin_timout(QString arg);
    void setrun_addr(bool arg);
    void read_addr();
    ushort crc16_modbus(QByteArray array);
    void setsave_new_set(bool arg);
    void zapis_new_setting_to_dvk();
    void setnew_device_addr(int arg);
    void setnew_baude_rate(int arg);
    void setvers_ids(bool arg);
    void zagruzka_version_ids();
    void setstat_sbors(bool arg);
    void setznach_statsbros(QString arg);
    void sbros_znach();

private slots:
    void errorSerail(QSerialPort::SerialPortError err);

private:
    // Everything the panel may write while the loop runs, behind one lock.
    struct Requests
    {
        bool running = false;
        QString comports;
        QString bauderate;
        QString addr_device;
        QString spin_timout;
        bool run_addr = false;
        bool save_new_set = false;
        int new_device_addr = 0;
        int new_baude_rate = 0;
        bool vers_ids = false;
        bool stat_sbors = false;
        QString znach_statsbros;
    };

    // A settings write as taken from the panel.
    struct SettingsRequest
    {
        int address = 0;
        int baudCode = 0;
    };

    template <typename T>
    void store(T Requests::*member, const T &value, void (real_dvk::*changed)(T));
    // Stores a value that belongs to a request and withdraws that request while it is pending, so
    // that its flag is only ever seen together with a complete set of values.
    template <typename T>
    void storeRequestValue(T Requests::*member, const T &value, void (real_dvk::*changed)(T),
                           bool Requests::*flag, void (real_dvk::*flagChanged)(bool));
    // A reset or settings write is taken whole: its flag is cleared and its values copied in one
    // step, so a later press can neither lend it values nor be lost while it is carried out.
    std::optional<QString> takeReset();
    std::optional<SettingsRequest> takeSettings();
    void stopPolling();

    // One exchange each; the caller pauses after it. A read yields the accepted value as four
    // upper-case hex digits; a write counts as done whether or not its echo came.
    modbus_rtu::Request readRequest(int deviceAddress, const QString &wireCode);
    std::optional<QString> readRegister(const modbus_rtu::Request &request, int firstWaitMs);
    void writeRegister(int deviceAddress, const QString &wireCode, quint16 value);

    Handover<Requests> requests;
    QSerialPort *port;
    modbus_rtu::Line line;
    QMap<int, QString> poll_registers;
    QMap<int, QString> ident_registers;
    QMap<int, QString> settings_registers;
    QString crc_text;
    QString reply_text;
    // A settings write ends the connection; the loop then returns without a further report.
    bool portClosed = false;
};

#pragma once

#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QFile;
class QKeyEvent;
class QThread;
class QTimer;
class Ui_zolt;
class real_zolt;

// The window of a transfer switch of the ЗОЛТ family ("0201", "0202", "0203"). Built the same for
// every model; setup then fits it to the one model it serves.
//
// The class is defined across several files, one concern each: zolt.cpp (construction and setup),
// dispatch.cpp (the register dispatch and the exchange log), live_view.cpp, no_answer.cpp,
// mode_buttons.cpp and event_log.cpp in zolt/panel; connection.cpp, link_quality.cpp,
// exchange_log_file.cpp, logger.cpp, new_settings.cpp and initial_state.cpp in zolt/link.
class zolt : public QWidget
{
    Q_OBJECT

public:
    explicit zolt(QWidget *parent = nullptr);
    ~zolt() override;

    // Called once, right after construction and before the panel is shown.
    void setup(QString type_code, int auto_connect, int baud_index, int address);

private slots:
    void on_WM_0_clicked();
    void on_WM_1_clicked();
    void on_WM_2_clicked();
    void on_WM_3_clicked();
    void on_WM_4_clicked();
    void on_WM_5_clicked();
    void on_WM_6_clicked();
    void comport_opens(QString znach);
    void en_dis_comp(int per);
    void find_com_ports();
    void broadcast_qthread(QString hex_addr, QString znach_addr, QString all_signals, QString output_signals,
                           int kol_vo_zapis);
    void broadcast_qthread_logers(QString hex_addr, QString znach_addr, QString all_signals,
                                  QString output_signals); // logger.cpp
    void broadcast_qthread_logers_not_signals(QString hex_addr, QString znach_addr); // logger.cpp
    void broadcast_qthread_not_signals(QString hex_addr, QString znach_addr, QString all_signals,
                                       QString output_signals, int kol_vo_zapis);
    void on_btn_disconn_clicked();
    void commit_vershion_zolt(QString addr, QString per);
    void timer_avaria();
    void on_vigruzka_v_file_clicked(); // exchange_log_file.cpp
    void vivod_status_bar(int znach);
    void vivod_status_bar1(int znach);
    void on_logers_clicked();                                 // logger.cpp
    void on_logers_start();                                   // logger.cpp
    void keyPressEvent(QKeyEvent *event) override;            // exchange_log_file.cpp
    void on_stop_logs_clicked();                              // exchange_log_file.cpp
    void on_btn_conn_6_clicked();                             // new_settings.cpp
    void on_cmb_baud_6_activated(QString arg1);               // new_settings.cpp
    void on_spin_address_device_6_valueChanged(QString arg1); // new_settings.cpp
    // initial_state.cpp
    QString getStateLogs(int stateNum, bool isForLog, QString ver_zolt, QString hex_address);
    void getStateLogs_nach_21();
    void getStateLogs_nach_11();
    void getStateLogs_nach_31();
    void on_btn_conn_clicked();

private:
    friend class tst_zolt_setup;

    using ValueHandler = std::function<void(const QString &znach)>;
    using NoDataHandler = std::function<void()>;

    // live_view.cpp, no_answer.cpp: the handler of each register key, for a value and for none.
    void fillLiveView();
    void fillNoDataView();
    // Each input phase's voltage display in red while its phase has an error, green otherwise.
    void recolourPhaseDisplays();

    // dispatch.cpp: the exchange-log lines of one register, on screen and in the file.
    void logExchange(const QString &key, const QString &value, const QString &request, const QString &reply,
                     int count, const QString &passEndKey);
    void showExchangeLine(const QString &key, const QString &value, const QString &request, const QString &reply,
                          int count, const QString &passEndKey);
    bool carriesFrames(int &blockCounter, int count) const;
    void storeCurrentValue(const QString &key, const QString &znach);

    // event_log.cpp: what each register records for the event log, and the rows written once the
    // pass has ended.
    void fillEventLog();
    void endEventPass();
    void watchSupply();
    void writePendingEvents();
    // The device's reply counter; one that went backwards means the device has restarted.
    void checkReplyCounter(const QString &znach);
    // initial_state.cpp: the initial-state rows of the model ("0201", "0202" or "0203").
    void appendInitialState(const QString &model);

    // mode_buttons.cpp
    void chooseMode(int mode);
    // Marks the button and lamp of the mode, as a click does; values outside 0..6 mark none.
    void markMode(int mode);
    // No mode known: every lamp without data, no button marked.
    void showModesUnknown();
    void startBlink();
    // Stops the alarm blink; with lampOff the lamp is put out, otherwise it keeps its picture.
    void stopBlink(bool lampOff);

    // exchange_log_file.cpp: the exchange-log file line, and what both log files share.
    void writeExchangeFileLine(const QString &key, const QString &value, const QString &request,
                               const QString &reply, int count);
    // Replaces file by the day's file of the log in folder. When that cannot be opened, the switch
    // goes back off and the user is told, naming the file.
    bool openTodaysLog(QFile *&file, QCheckBox *logSwitch, const QString &folder, QIODevice::OpenMode mode);
    // Closes both log files, when the program ends.
    void closeLogFiles();
    // logger.cpp
    void lockPagesForLogger(bool locked);
    // The table's text for every row of the key, and the line for the logger file.
    void logValue(const QString &key, const QString &shown, const QString &written);

    // connection.cpp
    // True inside a slot called by a worker that a later CONNECT has replaced.
    bool fromReplacedWorker() const;
    // A worker created by CONNECT that waits for its predecessor to let the port go.
    bool workerPending() const;
    void startPendingWorker();
    bool dropPendingWorker();
    // How long the current worker may take to let the port go once asked to stop.
    int workerStopBoundMs() const;
    // Asks the workers to stop and waits until their ports are closed.
    void stopWorker();

    Ui_zolt *ui;
    QStringList baud_rates;        // the main window's list, in which its baud index points
    QStringList device_baud_rates; // the device's own rates; the position is the baud code of 1011
    QMap<int, QString> poll_registers;
    QMap<int, QString> all_registers;
    QMap<QString, QString> type_titles;
    QMap<QString, QString> return_time_tips;
    QMap<QString, QString> dip5_tips;
    QMap<QString, QString> dip6_tips;
    QMap<int, QString> poll_register_names;
    QMap<int, QString> register_names;
    QMap<int, QString> load_state_texts;
    QMap<int, QString> load_state_texts_0202;
    QMap<int, QString> load_state_texts_0201;
    QMap<int, QString> load_state_texts_0203;
    QMap<int, QString> switch_state_texts;
    QMap<int, QString> supply_state_texts;
    QMap<int, QString> mode_button_styles;
    QMap<QString, QString> supply_snapshot;
    QMap<QString, QString> current_values;
    QMap<QString, QString> event_texts;
    QMap<int, QString> mode_texts;
    QMap<int, QString> mode_texts_0202;
    QMap<int, QString> mode_texts_0203;
    QMap<int, QString> mode_texts_0201;
    int last_reply_count = 0;
    bool link_lost = false;
    QPointer<QThread> worker_thread;
    QTimer *scan_timer = nullptr;
    QTimer *blink_timer = nullptr;
    QTimer *logger_timer = nullptr;
    int reply_count_resync = 1;
    int last_mode = 0;
    std::array<int, 6> phase_error_flags{}; // groups 01A, 01B, 01C, 02A, 02B, 02C
    QPointer<real_zolt> worker;
    QFile *exchange_file = nullptr;
    QFile *logger_file = nullptr;
    int screen_block_counter = 1;
    int file_block_counter = 1;
    int blink_phase = 0;
    int exchange_line_count = 0;
    int exchange_file_state = 0; // 0 closed, 1 writing, 2 to be closed at the next line
    int logger_file_state = 0;
    int connected = 0;
    bool service_mode = false;
    bool exchange_log_stopped = false;
    bool double_mode = false;
    int initial_block_done = 0;
    int input1_event = 0;
    int input2_event = 0;
    int supply1_event = 0;
    int supply2_event = 0;
    bool input1_alarm_shown = false;
    bool input2_alarm_shown = false;
    bool supply1_alarm_shown = false;
    bool supply2_alarm_shown = false;
    bool events_armed = false;
    bool supply_wait = false;
    QString last_load1_text;
    QString last_load2_text;
    int load1_event = 0;
    int load2_event = 0;
    int no_answer_count = 0;
    int link_counter = 0;
    std::array<int, 9> contactor_events{}; // 0B11, 0B12, 0B13, 0B21, 0B22, 0B23, 0B31, 0B32, 0B33
    int supply_state = 0;
    std::array<bool, 9> contactor_alarm_shown{};
    bool waiting_shown = false;
    bool reported_baud_seen = false;
    bool reported_address_seen = false;
    int reported_baud_code = 0;
    int reported_address = 0;
    QString type_code;
    int auto_connect = 0;

    QHash<QString, ValueHandler> live_handlers;
    QHash<QString, NoDataHandler> no_data_handlers;
    // The thread of a worker that a CONNECT replaced while it still ran; the new one starts once
    // it has let the port go.
    QPointer<QThread> replaced_thread;
    int replaced_bound_ms = 0;
    // Scrolls the exchange log to its last line once the reports at hand are shown.
    QTimer *exchange_scroll = nullptr;
};

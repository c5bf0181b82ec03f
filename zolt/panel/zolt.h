#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QFile;
class QThread;
class QTimer;
class Ui_zolt;
class real_zolt;

// The window of a transfer switch of the ЗОЛТ family ("0201", "0202", "0203"). Built the same for
// every model; setup then fits it to the one model it serves.
class zolt : public QWidget
{
    Q_OBJECT

public:
    explicit zolt(QWidget *parent = nullptr);
    ~zolt() override;

    // Called once, right after construction and before the panel is shown.
    void setup(QString type_code, int auto_connect, int baud_index, int address);

private slots:
    void find_com_ports();

private:
    friend class tst_zolt_setup;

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
};

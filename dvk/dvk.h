#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QThread;
class QTimer;
class Ui_dvk;
class real_dvk;

// The contact-monitor panel: shows the states of the two inputs, the edge flags, the run times and
// the configuration error, resets them, and stores a new device address and baud rate.
class dvk : public QWidget
{
    Q_OBJECT

public:
    explicit dvk(QWidget *parent = nullptr);
    ~dvk() override;

private slots:
    void find_com_ports();
    void on_btn_conn_clicked();
    void comport_opens(QString znach);
    void en_dis_comp(int per);
    void on_btn_disconn_clicked();
    void vivod_na_ui(QString lst, QString znach);
    void on_btn_conn_2_clicked();
    void commit_vershion_dvk(QString addr, QString per);
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_8_clicked();
    void on_sbros_errors_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();

private:
    using ValueHandler = std::function<void(const QString &znach)>;

    void fillDispatch();
    void requestReset(const QString &key);
    void showLamp(QLabel *lamp, const QString &znach, const QString &activePicture);
    void collectLowWord(QString &collector, const QString &znach);
    void showTotalTime(QLabel *field, QString &collector, const QString &highWord);
    // Asks a running worker to stop and waits until its port is closed.
    void stopWorker();

    Ui_dvk *ui;
    QTimer *scan_timer;
    QPointer<QThread> worker_thread;
    QStringList baud_rates;
    QPointer<real_dvk> worker;
    // The low word of a total run time, waiting for its high word, the next register of the sweep.
    QString total_time1_hex;
    QString total_time2_hex;
    QElapsedTimer low_word_age;
    QHash<QString, ValueHandler> dispatch;
};

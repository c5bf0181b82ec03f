#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

class QThread;
class QTimer;
class prod_thread;
class Ui_prod_tervak;

// Main window: picks port, rate and address, identifies the device and opens its panel.
class prod_tervak : public QMainWindow
{
    Q_OBJECT

public:
    explicit prod_tervak(QWidget *parent = nullptr);
    ~prod_tervak() override;

public slots:
    void find_com_ports();
    void comport_openss(QString znach);
    void en_dis_comp(int per);
    void vivod_na_ui(QString lst, QString znach);
    void commit_vershion_dvk(QString addr, QString per);

private slots:
    void on_btn_conn_clicked();
    void on_btn_disconn_clicked();
    void on_action_2_triggered();
    void on_action_4_11_triggered();
    void on_action_4_21_triggered();
    void on_action_4_31_triggered();

private:
    // Opens the panel that a type code calls for and hides this window; false for any other code.
    bool open_panel(const QString &code, int autoConnect);

    Ui_prod_tervak *ui;
    QTimer *scan_timer;
    QStringList baud_rates;
    QPointer<prod_thread> worker;
    QPointer<QThread> worker_thread;
    QMap<QString, QString> type_titles;
};

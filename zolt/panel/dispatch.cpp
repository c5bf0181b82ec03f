// Every polled register reaches the transfer-switch panel here: its exchange-log lines, the words
// the event log keeps for it, and the handler of its key in the live view.

#include "ui_zolt.h"
#include "shell/view_updates.h"
#include "zolt/panel/zolt.h"

#include <QSet>
#include <QTimer>

namespace {

// Register lines the on-screen exchange log keeps.
constexpr int screenLineLimit = 500;
const QString passSeparator(22, QLatin1Char('#'));

struct StoredWords
{
    QString zero;
    QString nonZero;
};

// Registers whose last state the event log reads as words.
const QHash<QString, StoredWords> &storedWords()
{
    static const QHash<QString, StoredWords> words{
        {"0010", {"Ввод1 трехфазный", "Ввод1 однофазный"}},
        {"0011", {"Ввод2 трехфазный", "Ввод2 однофазный"}},
        {"0012", {"управление автоматическими выключателями", "управление автоматическими контакторами"}},
        {"0013", {"имспульсное управление", "статическое управление"}},
        {"0100", {"норма", "авария"}},
        {"0200", {"норма", "авария"}},
        {"0800", {"норма", "авария"}},
        {"0900", {"норма", "авария"}},
        {"0A00", {"Выключен", "Включен"}},
    };
    return words;
}

// Registers whose last value text the event log reads as it is.
const QSet<QString> &storedValues()
{
    static const QSet<QString> keys{"018A", "018B", "018C", "028A", "028B", "028C", "088A",
                                    "098A", "0B15", "0B25", "0B35", "0C00", "0C01", "1000"};
    return keys;
}

} // namespace

void zolt::broadcast_qthread(QString hex_addr, QString znach_addr, QString all_signals, QString output_signals,
                             int kol_vo_zapis)
{
    if (fromReplacedWorker())
        return;
    logExchange(hex_addr, znach_addr, all_signals, output_signals, kol_vo_zapis, QStringLiteral("FFF1"));
    storeCurrentValue(hex_addr, znach_addr);
    if (const auto handler = live_handlers.constFind(hex_addr); handler != live_handlers.constEnd())
        (*handler)(znach_addr);
    // The last register of every pass: what the pass changed goes into the event log.
    if (hex_addr == QLatin1String("FFF1"))
        endEventPass();
    recolourPhaseDisplays();
}

void zolt::storeCurrentValue(const QString &key, const QString &znach)
{
    if (const auto words = storedWords().constFind(key); words != storedWords().constEnd())
        current_values.insert(key, znach == "0" ? words->zero : words->nonZero);
    else if (storedValues().contains(key))
        current_values.insert(key, znach);
    else if (key == "0A84" && type_code == "0203")
        current_values.insert(key, znach == "0" ? QStringLiteral("Выключен") : QStringLiteral("Включен"));
}

void zolt::logExchange(const QString &key, const QString &value, const QString &request, const QString &reply,
                       int count, const QString &passEndKey)
{
    writeExchangeFileLine(key, value, request, reply, count);
    if (!exchange_log_stopped)
        showExchangeLine(key, value, request, reply, count, passEndKey);
}

bool zolt::carriesFrames(int &blockCounter, int count) const
{
    // The first register of each block request carries its request and reply frames.
    if (!ui->vigruzka_v_file_2->isChecked())
        return false;
    if (count == 1)
        return true;
    if (blockCounter == count) {
        blockCounter = 1;
        return false;
    }
    const bool first = blockCounter == 1;
    ++blockCounter;
    return first;
}

void zolt::showExchangeLine(const QString &key, const QString &value, const QString &request,
                            const QString &reply, int count, const QString &passEndKey)
{
    QListWidget *log = ui->lst;
    if (exchange_line_count >= screenLineLimit) {
        // The oldest register line goes, and with it the pass separators it leaves at the front,
        // so that the list never grows beyond its register lines and the separators between them.
        delete log->takeItem(0);
        while (log->count() > 0 && log->item(0)->text() == passSeparator)
            delete log->takeItem(0);
    } else {
        ++exchange_line_count;
    }
    view_updates::showText(ui->label_4, QString::number(exchange_line_count));

    QString line = key + " - " + value;
    if (carriesFrames(screen_block_counter, count))
        line += " --> " + request + " <-- " + reply;
    log->addItem(line);
    if (key == passEndKey)
        log->addItem(passSeparator);
    // Laying out the list to scroll it costs far more than the line; the lines of one batch of
    // reports share one scroll, which the user sees all the same. A hidden list is scrolled when
    // its page is shown.
    if (log->isVisible() && !exchange_scroll->isActive())
        exchange_scroll->start();
}

void zolt::broadcast_qthread_not_signals(QString hex_addr, QString znach_addr, QString all_signals,
                                         QString output_signals, int kol_vo_zapis)
{
    if (fromReplacedWorker())
        return;
    // The pass ends on screen after the alarm relay here: the last registers may be missing too.
    logExchange(hex_addr, znach_addr, all_signals, output_signals, kol_vo_zapis, QStringLiteral("0A8C"));
    if (const auto handler = no_data_handlers.constFind(hex_addr); handler != no_data_handlers.constEnd())
        (*handler)();
}

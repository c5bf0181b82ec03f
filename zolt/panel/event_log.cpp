// The event log of the transfer-switch panel: while a poll pass comes in, each register notes what
// changed; once the pass has ended ("FFF1") the changes are written, after the initial-state block
// of the connection. The operating-supply watch holds them while the device's feedback circuits
// have no supply, and the reply counter tells a device restart.

#include "shell/view_updates.h"
#include "ui_zolt.h"
#include "zolt/panel/event_rows.h"
#include "zolt/panel/register_widgets.h"
#include "zolt/panel/zolt.h"

#include <QListWidget>

#include <algorithm>
#include <array>
#include <tuple>

using namespace zolt_widgets;

namespace {

struct EventWords
{
    QString key;
    QString zero;
    QString nonZero;
};

// What each register's value means in the log. A reason that is not there has no words.
const QVector<EventWords> &eventWords()
{
    static const QVector<EventWords> words{
        {"0100", "Восстановление напряжения на Ввод1", "Авария Ввод1"},
        {"0101", "", "Недопустимая частота"},
        {"0102", "", "ошибка чередования фаз"},
        {"0103", "", "недопустимое напряжение"},
        {"0104", "", "недопустимое напряжение"},
        {"0105", "", "слипание фаз"},
        {"0200", "Восстановление напряжения на Ввод2", "Авария Ввод2"},
        {"0201", "", "Недопустимая частота"},
        {"0202", "", "ошибка чередования фаз"},
        {"0203", "", "недопустимое напряжение"},
        {"0204", "", "недопустимое напряжение"},
        {"0205", "", "слипание фаз"},
        {"0800", "Восстановление напряжения на ОП1", "Авария ОП1"},
        {"0801", "", "недопустимая частота"},
        {"0802", "", "недопустимое напряжение"},
        {"0803", "", "недопустимое напряжение"},
        {"0900", "Восстановление напряжения на ОП2", "Авария ОП2"},
        {"0901", "", "недопустимая частота"},
        {"0902", "", "недопустимое напряжение"},
        {"0903", "", "недопустимое напряжение"},
        {"0B11", "КМ Ввод1: Сигнал \"УДАЛЕН\" - сброшен", "КМ Ввод1: пришел сигнал состояния \"УДАЛЕН\""},
        {"0B12", "КМ Ввод1: сигнал \"АВАРИЯ\" - сброшен", "КМ Ввод1: аварийное срабатывание по току"},
        {"0B13", "КМ Ввод1: ошибка \"ОБРАТНОЙ СВЯЗИ\" - сброшена", "КМ Ввод1: ошибка \"ОБРАТНОЙ СВЯЗИ\""},
        {"0B21", "КМ Ввод2: сигнал \"УДАЛЕН\" - сброшен", "КМ Ввод2: пришел сигнал состояния \"УДАЛЕН\""},
        {"0B22", "КМ Ввод2: сигнал \"АВАРИЯ\" - сброшен", "КМ Ввод2: аварийное срабатывание по току"},
        {"0B23", "КМ Ввод2: ошибка \"ОБРАТНОЙ СВЯЗИ\" - сброшена", "КМ Ввод2: ошибка \"ОБРАТНОЙ СВЯЗИ\""},
        {"0B31", "СВ: сигнал \"УДАЛЕН\" - сброшен", "СВ: пришел сигнал состояния \"УДАЛЕН\""},
        {"0B32", "СВ: сигнал \"АВАРИЯ\" - сброшен", "СВ: аварийное срабатывание по току"},
        {"0B33", "СВ: ошибка \"ОБРАТНОЙ СВЯЗИ\" - сброшена", "СВ: ошибка \"ОБРАТНОЙ СВЯЗИ\""},
    };
    return words;
}

// The switching-device signals in the order of contactor_events. The removed and alarm signals
// mean nothing while the devices' feedback circuits have no supply; the feedback errors always do.
struct ContactorSignal
{
    QString key;
    bool heldBySupplyWait;
};
const std::array<ContactorSignal, 9> contactorSignals{{{"0B11", true},
                                                       {"0B12", true},
                                                       {"0B13", false},
                                                       {"0B21", true},
                                                       {"0B22", true},
                                                       {"0B23", false},
                                                       {"0B31", true},
                                                       {"0B32", true},
                                                       {"0B33", false}}};

// The reply counter of a device that answered every block of a pass once more.
constexpr int repliesPerPass = 36;

// A loss is noted while its return is not, and a return only after its loss was written.
void noteChange(bool set, int &pending, bool alarmShown)
{
    if (!set && alarmShown)
        pending = 2;
    else if (set && !alarmShown)
        pending = 1;
}

// The supply voltage that goes with each operating-supply state the watch reports.
struct SupplyVoltage
{
    QString state;
    QString key;
    QString words;
};
const std::array<SupplyVoltage, 2> supplyVoltages{{{"2", "088A", "Напряжение ОП1 = "},
                                                   {"4", "098A", "Напряжение ОП2 = "}}};

} // namespace

void zolt::fillEventLog()
{
    const auto onValue = [this](const QString &key, ValueHandler step) {
        addStep(live_handlers, key, std::move(step));
    };

    for (const EventWords &words : eventWords()) {
        const auto signal = std::find_if(contactorSignals.cbegin(), contactorSignals.cend(),
                                         [&words](const ContactorSignal &s) { return s.key == words.key; });
        const bool held = signal != contactorSignals.cend() && signal->heldBySupplyWait;
        onValue(words.key, [this, words, held](const QString &znach) {
            if (held && supply_wait)
                return;
            event_texts.insert(words.key, isSet(znach) ? words.nonZero : words.zero);
        });
    }

    // Inputs and operating supplies: their summary registers bring a loss or a return.
    const std::array<std::tuple<QString, int *, bool *>, 4> sources{{{"0100", &input1_event, &input1_alarm_shown},
                                                                     {"0200", &input2_event, &input2_alarm_shown},
                                                                     {"0800", &supply1_event, &supply1_alarm_shown},
                                                                     {"0900", &supply2_event, &supply2_alarm_shown}}};
    for (const auto &[key, pending, alarmShown] : sources) {
        onValue(key, [this, pending = pending, alarmShown = alarmShown](const QString &znach) {
            if (events_armed)
                noteChange(isSet(znach), *pending, *alarmShown);
        });
    }
    for (size_t i = 0; i < contactorSignals.size(); ++i) {
        onValue(contactorSignals[i].key, [this, i, held = contactorSignals[i].heldBySupplyWait](const QString &znach) {
            if (events_armed && !(held && supply_wait))
                noteChange(isSet(znach), contactor_events[i], contactor_alarm_shown[i]);
        });
    }

    // Loads: a state other than the last one written.
    const std::array<std::tuple<QString, QString *, int *>, 2> loads{
        {{"0C00", &last_load1_text, &load1_event}, {"0C01", &last_load2_text, &load2_event}}};
    for (const auto &[key, lastText, pending] : loads) {
        onValue(key, [this, key = key, lastText = lastText, pending = pending](const QString &znach) {
            event_texts.insert(key, getStateLogs(znach.toInt(), true, type_code, key));
            if (events_armed && znach != *lastText) {
                *lastText = znach;
                *pending = 1;
            }
        });
    }

    // The operating supply as the watch reports it once the supply is back.
    for (const char *key : {"088A", "098A", "0C10"}) {
        onValue(key, [this, key = QString::fromLatin1(key)](const QString &znach) {
            if (supply_state == 3)
                supply_snapshot.insert(key, znach);
        });
    }
    onValue("0C20", [this](const QString &znach) {
        if (!isSet(znach)) {
            supply_wait = true;
            if (!waiting_shown)
                supply_state = 1;
        } else if (waiting_shown) {
            supply_state = 2;
        } else if (supply_wait && supply_state == 0) {
            // A wait that no row of the log shows (a restart took it off the record, or the
            // identification read found no supply and the polls find it back): nothing else would
            // end it, and every event would be held for the rest of the connection.
            supply_wait = false;
        }
    });

    onValue("1100", [this](const QString &znach) { checkReplyCounter(znach); });
}

void zolt::endEventPass()
{
    QListWidget *log = ui->lst_1;
    if (initial_block_done == 0) {
        last_mode = current_values.value(QStringLiteral("1000")).toInt();
        event_rows::append(log, QString());
        event_rows::append(log, QStringLiteral("Начальное состояние:"), Qt::blue);
        if (type_code == QLatin1String("0202"))
            getStateLogs_nach_21();
        else if (type_code == QLatin1String("0201"))
            getStateLogs_nach_11();
        else if (type_code == QLatin1String("0203"))
            getStateLogs_nach_31();
        event_rows::appendSeparator(log);
        initial_block_done = 1;
        events_armed = true;
    }
    if (supply_wait)
        watchSupply();
    else
        writePendingEvents();
}

void zolt::watchSupply()
{
    QListWidget *log = ui->lst_1;
    if (supply_state == 1) {
        event_rows::appendEvent(log, QStringLiteral("ожидание нормализации оперативного питания"));
        waiting_shown = true;
        supply_state = 0;
        event_rows::scrollToLast(log);
        for (const SwitchingDevice &device : switchingDevices(ui))
            view_updates::showStyle(device.frame, openFrame);
    } else if (supply_state == 2) {
        event_rows::appendEvent(log, QStringLiteral("оперативное питание в норме"));
        event_rows::appendEvent(log, QStringLiteral("Режим работы  - ")
                                         + mode_texts.value(current_values.value(QStringLiteral("1000")).toInt()));
        supply_state = 3;
        waiting_shown = false;
        event_rows::scrollToLast(log);
    }

    if (supply_snapshot.isEmpty())
        return;
    const QString state = supply_snapshot.value(QStringLiteral("0C10"));
    for (const SupplyVoltage &supply : supplyVoltages) {
        if (state != supply.state)
            continue;
        const QString voltage = supply_snapshot.value(supply.key);
        if (!voltage.isEmpty()) {
            event_rows::appendEvent(log, supply_state_texts.value(state.toInt()));
            event_rows::appendEvent(log, supply.words + voltage);
            event_rows::scrollToLast(log);
            supply_state = 0;
            supply_snapshot.clear();
        }
        supply_wait = false;
    }
}

void zolt::writePendingEvents()
{
    QListWidget *log = ui->lst_1;
    struct Source
    {
        QString key;
        QStringList reasons;
        int &pending;
        bool &alarmShown;
        bool scrolls;
    };
    const Source sources[] = {
        {"0100", {"0101", "0102", "0103", "0104"}, input1_event, input1_alarm_shown, false},
        {"0200", {"0201", "0202", "0203", "0204"}, input2_event, input2_alarm_shown, true},
        {"0800", {"0801", "0802", "0803"}, supply1_event, supply1_alarm_shown, true},
        {"0900", {"0901", "0902", "0903"}, supply2_event, supply2_alarm_shown, true},
    };
    for (const Source &source : sources) {
        if (source.pending == 1) {
            // One line per reason; a loss without a reason the log names writes none.
            for (const QString &reason : source.reasons) {
                const QString why = event_texts.value(reason);
                if (!why.isEmpty())
                    event_rows::appendEvent(log, event_texts.value(source.key) + " - " + why);
            }
            source.alarmShown = true;
        } else if (source.pending == 2) {
            source.alarmShown = false;
            event_rows::appendEvent(log, event_texts.value(source.key));
        } else {
            continue;
        }
        source.pending = 0;
        if (source.scrolls)
            event_rows::scrollToLast(log);
    }

    for (size_t i = 0; i < contactorSignals.size(); ++i) {
        int &pending = contactor_events[i];
        if (pending == 0)
            continue;
        event_rows::appendEvent(log, event_texts.value(contactorSignals[i].key));
        contactor_alarm_shown[i] = pending == 1;
        pending = 0;
        event_rows::scrollToLast(log);
    }

    const int mode = current_values.value(QStringLiteral("1000")).toInt();
    if (last_mode != mode) {
        event_rows::appendEvent(log, "Режим работы изменен - " + mode_texts.value(mode));
        last_mode = mode;
    }

    for (const auto &[pending, key] : {std::pair<int &, QString>{load1_event, "0C00"}, {load2_event, "0C01"}}) {
        if (pending != 1)
            continue;
        event_rows::appendEvent(log, event_texts.value(key));
        pending = 0;
        event_rows::scrollToLast(log);
    }
}

void zolt::checkReplyCounter(const QString &znach)
{
    const int count = znach.toInt();
    if (last_reply_count == 0) {
        last_reply_count = count;
    } else if (reply_count_resync != 0) {
        last_reply_count = count;
        reply_count_resync = 0;
    } else if (count == last_reply_count + repliesPerPass) {
        last_reply_count = count;
        event_rows::scrollToLast(ui->lst_1);
    } else if (count >= last_reply_count) {
        last_reply_count = count;
    } else {
        // Restarted: the connection's log starts again with a new initial state.
        initial_block_done = 0;
        events_armed = false;
        input1_event = input2_event = supply1_event = supply2_event = 0;
        input1_alarm_shown = input2_alarm_shown = supply1_alarm_shown = supply2_alarm_shown = false;
        last_load1_text.clear();
        last_load2_text.clear();
        contactor_alarm_shown.fill(false);
        waiting_shown = false;
        no_answer_count = 0;
        reported_baud_seen = false;
        reported_address_seen = false;
        ui->sts_bar->clear();
        event_rows::appendFramedEvent(ui->lst_1, QStringLiteral("ЗОЛТ был перезагружен"), Qt::red);
        last_reply_count = count;
        event_rows::scrollToLast(ui->lst_1);
    }
}

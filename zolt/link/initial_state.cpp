// The initial-state block of the transfer-switch panel's event log: the device as the first pass of
// a connection (or the first after a restart) found it, one block per model, and the words of a
// load's state.

#include "ui_zolt.h"
#include "zolt/panel/event_rows.h"
#include "zolt/panel/text_tables.h"
#include "zolt/panel/zolt.h"

QString zolt::getStateLogs(int stateNum, bool isForLog, QString ver_zolt, QString hex_address)
{
    // "0202" has two loads; the other models switch one.
    QString heading;
    if (ver_zolt == QLatin1String("0201") || ver_zolt == QLatin1String("0203"))
        heading = QStringLiteral("Нагрузка: ");
    else if (ver_zolt == QLatin1String("0202") && hex_address == QLatin1String("0C00"))
        heading = QStringLiteral("Нагрузка 1: ");
    else if (ver_zolt == QLatin1String("0202") && hex_address == QLatin1String("0C01"))
        heading = QStringLiteral("Нагрузка 2: ");
    else
        return QString();
    return (isForLog ? heading : QStringLiteral(" - ")) + load_state_texts.value(stateNum);
}

void zolt::getStateLogs_nach_21()
{
    appendInitialState(QStringLiteral("0202"));
}

void zolt::getStateLogs_nach_11()
{
    appendInitialState(QStringLiteral("0201"));
}

void zolt::getStateLogs_nach_31()
{
    appendInitialState(QStringLiteral("0203"));
}

void zolt::appendInitialState(const QString &model)
{
    // A register the pass did not answer leaves its place empty, and its state reads as 0.
    const auto v = [this](const char *key) { return current_values.value(QLatin1String(key)); };
    const auto words = [&v](const QMap<int, QString> &texts, const char *key) {
        return zolt_texts::textFor(texts, v(key));
    };
    const auto voltages = [&v](const QString &input, const char *l1, const char *l2, const char *l3,
                               const char *summary) {
        return "Напряжение на " + input + " (L1, L2, L3) " + v(l1) + ", " + v(l2) + ", " + v(l3) + " B - "
            + v(summary);
    };
    // On "0203" input 2 is a generator set.
    const bool generator = model == QLatin1String("0203");
    const QString input2 = generator ? QStringLiteral("Ввод2(ГУ)") : QStringLiteral("Ввод2");

    QStringList rows{
        "Настройки: " + v("0012") + ", " + v("0013") + ", " + v("0010") + ", " + v("0011"),
        "Режим работы - " + words(mode_texts, "1000"),
        (model == QLatin1String("0201") ? "Сервисный режим - " : "Сервисный режим ") + v("0A00"),
        voltages(QStringLiteral("Ввод1"), "018A", "018B", "018C", "0100"),
        voltages(input2, "028A", "028B", "028C", "0200"),
        "КМ Ввод1 - " + words(switch_state_texts, "0B15"),
        "КМ " + input2 + " - " + words(switch_state_texts, "0B25"),
    };
    if (model == QLatin1String("0202")) {
        rows << "КМ СВ - " + words(switch_state_texts, "0B35")
             << "Нагрузка1 подключена к Ввод1 - " + words(load_state_texts, "0C00")
             << "Нагрузка2 подключена к Ввод2 - " + words(load_state_texts, "0C01");
    } else {
        if (generator)
            rows << "Состояние генератора - " + v("0A84");
        rows << getStateLogs(v("0C00").toInt(), true, type_code, QStringLiteral("0C00"));
    }
    rows << "Напряжение на ОП1 " + v("088A") + " B - " + v("0800")
         << "Напряжение на ОП2 " + v("098A") + " B - " + v("0900");

    for (const QString &row : qAsConst(rows))
        event_rows::appendEvent(ui->lst_1, row);
}

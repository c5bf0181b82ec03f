/*
 * Holds the single register table and derives every list from it. The whole-map functions key each
 * code or description by its table position. A model's poll list drops the table positions in that
 * model's skip set and renumbers the rest from 0, keeping table order. Skip sets name table
 * positions, not register codes. Inserting, removing or reordering a row therefore shifts every
 * later position, and both skip sets must be changed to match. Because pollList and
 * pollDescriptions share one filter and one numbering, key k names the same register in both.
 */
#include "zolt/panel/register_map.h"

namespace zolt_registers {

namespace {

// A function-local static, built once and returned by reference on every call. Rows run in polling
// order, not by address: 0012 comes before 0010, and 0A80..0A8C come after 1011. The trailing
// index comments are the positions that skipSet refers to, so they must stay in step with the
// rows.
const QVector<Register> &registerTable()
{
    static const QVector<Register> table{
        {QStringLiteral("0012"), QStringLiteral("управление контаторами/АВ")}, // 0
        {QStringLiteral("0013"), QStringLiteral("импульсное управление/статическое")}, // 1
        {QStringLiteral("0010"), QStringLiteral("Ввод1 однофазный")}, // 2
        {QStringLiteral("0011"), QStringLiteral("Ввод2 однофазный")}, // 3
        {QStringLiteral("0014"), QStringLiteral("режим работы с приоритетом")}, // 4
        {QStringLiteral("0015"), QStringLiteral("приоритет Ввод2")}, // 5
        {QStringLiteral("0016"), QStringLiteral("режим двукратности")}, // 6
        {QStringLiteral("0017"), QStringLiteral("сервисный режим Modbus")}, // 7
        {QStringLiteral("0020"), QStringLiteral("нижний порог напряжения, В")}, // 8
        {QStringLiteral("0021"), QStringLiteral("верхний порог напряжения, В")}, // 9
        {QStringLiteral("0022"), QStringLiteral("время приоритета, 0.01 с")}, // 10
        {QStringLiteral("0023"), QStringLiteral("время включения, 0.01 с")}, // 11
        {QStringLiteral("0024"), QStringLiteral("время выключения, 0.01 с")}, // 12
        {QStringLiteral("0100"), QStringLiteral("Ввод1 - есть хотя бы одна из ошибок")}, // 13
        {QStringLiteral("0101"), QStringLiteral("Ввод1 - недопустимая частота")}, // 14
        {QStringLiteral("0102"), QStringLiteral("Ввод1 - неправильное чередование фаз или слипание фаз")}, // 15
        {QStringLiteral("0103"), QStringLiteral("Ввод1 - напряжение ниже порога")}, // 16
        {QStringLiteral("0104"), QStringLiteral("Ввод1 - напряжение выше порога")}, // 17
        {QStringLiteral("0105"), QStringLiteral("Ввод1 - слипание фаз")}, // 18
        {QStringLiteral("0200"), QStringLiteral("Ввод2 - есть хотя бы одна из ошибок")}, // 19
        {QStringLiteral("0201"), QStringLiteral("Ввод2 - недопустимая частота")}, // 20
        {QStringLiteral("0202"), QStringLiteral("Ввод2 - неправильное чередование фаз или слипание фаз")}, // 21
        {QStringLiteral("0203"), QStringLiteral("Ввод2 - напряжение ниже порогам")}, // 22
        {QStringLiteral("0204"), QStringLiteral("Ввод2 - напряжение выше порога")}, // 23
        {QStringLiteral("0205"), QStringLiteral("Ввод2 - слипание фаз")}, // 24
        {QStringLiteral("0800"), QStringLiteral("ОП1 - есть хотя бы одна из ошибок")}, // 25
        {QStringLiteral("0801"), QStringLiteral("ОП1 - недопустимая частота")}, // 26
        {QStringLiteral("0802"), QStringLiteral("ОП1 - напряжение ниже порога")}, // 27
        {QStringLiteral("0803"), QStringLiteral("ОП1 - напряжение выше порога")}, // 28
        {QStringLiteral("0900"), QStringLiteral("ОП2 - есть хотя бы одна из ошибок")}, // 29
        {QStringLiteral("0901"), QStringLiteral("ОП2 - недопустимая частота")}, // 30
        {QStringLiteral("0902"), QStringLiteral("ОП2 - напряжение ниже порога")}, // 31
        {QStringLiteral("0903"), QStringLiteral("ОП2 - напряжение выше порога")}, // 32
        {QStringLiteral("01A0"), QStringLiteral("Ввод1L1 - напряжение ниже порога")}, // 33
        {QStringLiteral("01A1"), QStringLiteral("Ввод1L1 - напряжение выше порога")}, // 34
        {QStringLiteral("01A2"), QStringLiteral("Ввод1L1 - слипание фаз")}, // 35
        {QStringLiteral("01B0"), QStringLiteral("Ввод1L2 - напряжение ниже порога")}, // 36
        {QStringLiteral("01B1"), QStringLiteral("Ввод1L2 - напряжение выше порога")}, // 37
        {QStringLiteral("01B2"), QStringLiteral("Ввод1L2 - слипание фаз")}, // 38
        {QStringLiteral("01C0"), QStringLiteral("Ввод1L3 - напряжение ниже порога")}, // 39
        {QStringLiteral("01C1"), QStringLiteral("Ввод1L3 - напряжение выше порога")}, // 40
        {QStringLiteral("01C2"), QStringLiteral("Ввод1L3 - слипание фаз")}, // 41
        {QStringLiteral("02A0"), QStringLiteral("Ввод2L1 - напряжение ниже порога")}, // 42
        {QStringLiteral("02A1"), QStringLiteral("Ввод2L1 - напряжение выше порога")}, // 43
        {QStringLiteral("02A2"), QStringLiteral("Ввод2L1 - слипание фаз")}, // 44
        {QStringLiteral("02B0"), QStringLiteral("Ввод2L2 - напряжение ниже порога")}, // 45
        {QStringLiteral("02B1"), QStringLiteral("Ввод2L2 - напряжение выше порога")}, // 46
        {QStringLiteral("02B2"), QStringLiteral("Ввод2L2 - слипание фаз")}, // 47
        {QStringLiteral("02C0"), QStringLiteral("Ввод2L3 - напряжение ниже порога")}, // 48
        {QStringLiteral("02C1"), QStringLiteral("Ввод2L3 - напряжение выше порога")}, // 49
        {QStringLiteral("02C2"), QStringLiteral("Ввод2L3 - слипание фаз")}, // 50
        {QStringLiteral("018A"), QStringLiteral("величина напряжения Ввод1L1, В")}, // 51
        {QStringLiteral("018B"), QStringLiteral("величина напряжения Ввод1L2, В")}, // 52
        {QStringLiteral("018C"), QStringLiteral("величина напряжения Ввод1L3, В")}, // 53
        {QStringLiteral("018D"), QStringLiteral("частота напряжения Ввод1L1, 0.01 Гц")}, // 54
        {QStringLiteral("028A"), QStringLiteral("величина напряжения Ввод2L1")}, // 55
        {QStringLiteral("028B"), QStringLiteral("величина напряжения Ввод2L2, В")}, // 56
        {QStringLiteral("028C"), QStringLiteral("величина напряжения Ввод2L3, В")}, // 57
        {QStringLiteral("028D"), QStringLiteral("частота напряжения Ввод2L1, 0.01 Гц")}, // 58
        {QStringLiteral("078A"), QStringLiteral("напряжение DC, 0.1 В")}, // 59
        {QStringLiteral("088A"), QStringLiteral("величина напряжения ОП1, В")}, // 60
        {QStringLiteral("088D"), QStringLiteral("частота напряжения ОП1, 0.01 Гц")}, // 61
        {QStringLiteral("098A"), QStringLiteral("величина напряжения ОП2, В")}, // 62
        {QStringLiteral("098D"), QStringLiteral("частота напряжения ОП2, 0.01 Гц")}, // 63
        {QStringLiteral("0A00"), QStringLiteral("текущее состояние дискретного сигнала Сервисный режим (1 - активен)")}, // 64
        {QStringLiteral("0A01"), QStringLiteral("текущее состояние дискретного сигнала Блокировка ЛП")}, // 65
        {QStringLiteral("0A02"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Ввод1 ВКЛ")}, // 66
        {QStringLiteral("0A03"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Ввод1 УДАЛЕН")}, // 67
        {QStringLiteral("0A04"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Ввод1 АВАРИЯ")}, // 68
        {QStringLiteral("0A05"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Ввод2 ВКЛ")}, // 69
        {QStringLiteral("0A06"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Ввод2 УДАЛЕН")}, // 70
        {QStringLiteral("0A07"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Ввод2 АВАРИЯ")}, // 71
        {QStringLiteral("0A08"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Секц ВКЛ")}, // 72
        {QStringLiteral("0A09"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Секц УДАЛЕН")}, // 73
        {QStringLiteral("0A0A"), QStringLiteral("текущее состояние дискретного сигнала ОС исп.мех. Секц АВАРИЯ")}, // 74
        {QStringLiteral("0B10"), QStringLiteral("Ввод1 - включен (состояние обратной связи, 1 - активен)")}, // 75
        {QStringLiteral("0B11"), QStringLiteral("Ввод1 - удален (состояние было обнаружено хотя бы раз)")}, // 76
        {QStringLiteral("0B12"), QStringLiteral("Ввод1 - авария (состояние было обнаружено хотя бы раз)")}, // 77
        {QStringLiteral("0B13"), QStringLiteral("Ввод1 - некорректное состояние обратной связи ")}, // 78
        {QStringLiteral("0B15"), QStringLiteral("Ввод1 - пассивное/включается/включено/отключается/выключено")}, // 79
        {QStringLiteral("0B20"), QStringLiteral("Ввод2 - включен (состояние обратной связи)")}, // 80
        {QStringLiteral("0B21"), QStringLiteral("Ввод2 - удален (состояние было обнаружено хотя бы раз)")}, // 81
        {QStringLiteral("0B22"), QStringLiteral("Ввод2 - авария (состояние было обнаружено хотя бы раз)")}, // 82
        {QStringLiteral("0B23"), QStringLiteral("Ввод2 - некорректное состояние обратной связи")}, // 83
        {QStringLiteral("0B25"), QStringLiteral("Ввод2 - пассивное/включается/включено/отключается/выключено")}, // 84
        {QStringLiteral("0B30"), QStringLiteral("Секция - включен (состояние обратной связи)")}, // 85
        {QStringLiteral("0B31"), QStringLiteral("Секция - удален (состояние было обнаружено хотя бы раз)")}, // 86
        {QStringLiteral("0B32"), QStringLiteral("Секция - авария (состояние было обнаружено хотя бы раз)")}, // 87
        {QStringLiteral("0B33"), QStringLiteral("Секция - некорректное состояние обратной связи")}, // 88
        {QStringLiteral("0B35"), QStringLiteral("Секция - пассивное/включается/включено/отключается/выключено")}, // 89
        {QStringLiteral("0C00"), QStringLiteral("состояние Нагрузка1")}, // 90
        {QStringLiteral("0C01"), QStringLiteral("состояние Нагрузка2")}, // 91
        {QStringLiteral("0C08"), QStringLiteral("счетчик однократности Нагрузка1")}, // 92
        {QStringLiteral("0C09"), QStringLiteral("счетчик однократности Нагрузка2")}, // 93
        {QStringLiteral("0C10"), QStringLiteral("состояние ОП (вкл ОП1, вкл ОП2)")}, // 94
        {QStringLiteral("0C20"), QStringLiteral("состояние обратных связей")}, // 95
        {QStringLiteral("1000"), QStringLiteral("рабочий режим")}, // 96
        {QStringLiteral("1010"), QStringLiteral("Modbus адрес")}, // 97
        {QStringLiteral("1011"), QStringLiteral("Modbus скорость")}, // 98
        {QStringLiteral("0A80"), QStringLiteral("текущее состояние реле Ввод1 вкл")}, // 99
        {QStringLiteral("0A81"), QStringLiteral("текущее состояние реле Ввод1 выкл")}, // 100
        {QStringLiteral("0A82"), QStringLiteral("текущее состояние реле Ввод2 вкл")}, // 101
        {QStringLiteral("0A83"), QStringLiteral("текущее состояние реле Ввод2 выкл")}, // 102
        {QStringLiteral("0A84"), QStringLiteral("текущее состояние реле СВ вкл (для ЗОЛТ-4-21)")}, // 103
        {QStringLiteral("0A85"), QStringLiteral("текущее состояние реле СВ выкл (для ЗОЛТ-4-21)")}, // 104
        {QStringLiteral("0A8A"), QStringLiteral("текущее состояние реле ОП1 вкл")}, // 105
        {QStringLiteral("0A8B"), QStringLiteral("текущее состояние реле ОП2 вкл")}, // 106
        {QStringLiteral("0A8C"), QStringLiteral("текущее состояние реле АВАРИЯ (1 - реле вкл = НОРМА, 0 - реле выкл = АВАРИЯ)")}, // 107
        {QStringLiteral("1100"), QStringLiteral("число посылок, отправленных в ответ с момента запуска")}, // 108
        {QStringLiteral("FFF0"), QStringLiteral("код устройства")}, // 109
        {QStringLiteral("FFF1"), QStringLiteral("версия прошивки")}, // 110
    };
    return table;
}

// Field is a pointer to a Register member, either &Register::code or &Register::description, so
// one loop serves both maps. Each key is the table position itself, giving keys 0..110 with no
// gaps.
template <typename Field>
QMap<int, QString> byIndex(Field field)
{
    QMap<int, QString> out;
    // registerTable() hands back the same static vector on each call, so calling it inside the
    // loop does not rebuild the table.
    for (int i = 0; i < registerTable().size(); ++i)
        out.insert(i, registerTable().at(i).*field);
    return out;
}

// Unlike byIndex, keys here are positions in the filtered list, not positions in the table. Only
// for "0202" and unknown codes, whose skip set is empty, do the two coincide.
template <typename Field>
QMap<int, QString> polled(const QString &typeCode, Field field)
{
    const QSet<int> &skip = skipSet(typeCode);
    QMap<int, QString> out;
    for (int i = 0; i < registerTable().size(); ++i) {
        // Using out.size() as the next key renumbers without gaps. For "0201", table positions
        // 0..71 keep keys 0..71, positions 72 to 74 are skipped, and position 75 (0B10) gets key
        // 72. Each of the two skip sets has 12 entries, so both those models poll 99 registers
        // with keys 0..98.
        if (!skip.contains(i))
            out.insert(out.size(), registerTable().at(i).*field);
    }
    return out;
}

} // namespace

// Returns the table itself, so an index into map() equals a key of allCodes() and
// allDescriptions().
const QVector<Register> &map()
{
    return registerTable();
}

QMap<int, QString> allCodes()
{
    return byIndex(&Register::code);
}

QMap<int, QString> allDescriptions()
{
    return byIndex(&Register::description);
}

// Returns a reference to a function-local static set, which stays valid for the life of the
// program. Traced against the table: 72..74 are 0A08..0A0A, 85..89 are 0B30..0B35, 91 and 93 are
// 0C01 and 0C09, and 103 and 104 are 0A84 and 0A85.
const QSet<int> &skipSet(const QString &typeCode)
{
    // The model-specific registers: section devices and signals, the second load and the section
    // relay. "0203" has a generator relay on 0A84 and no feedback on 0A02.
    static const QSet<int> skip0201{72, 73, 74, 85, 86, 87, 88, 89, 91, 93, 103, 104};
    // The same as skip0201, except that it drops 66 (0A02) in place of 103 (0A84). Both sets
    // therefore keep the same count.
    static const QSet<int> skip0203{66, 72, 73, 74, 85, 86, 87, 88, 89, 91, 93, 104};
    // Empty, so "0202" and any unrecognised code poll all 111 registers. By contrast,
    // zolt_layout::apply changes nothing for an unrecognised code.
    static const QSet<int> noSkip;
    if (typeCode == QLatin1String("0201"))
        return skip0201;
    if (typeCode == QLatin1String("0203"))
        return skip0203;
    return noSkip;
}

// Goes through skipSet, so a code other than "0201" or "0203" gives the full list 0..110 in table
// order.
QMap<int, QString> pollList(const QString &typeCode)
{
    return polled(typeCode, &Register::code);
}

// Filters and numbers exactly as pollList does, so entries can be paired by key.
QMap<int, QString> pollDescriptions(const QString &typeCode)
{
    return polled(typeCode, &Register::description);
}

} // namespace zolt_registers

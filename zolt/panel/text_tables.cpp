/*
 * Holds the fixed texts of the transfer-switch panel as function-local static maps, built on first
 * use and returned by const reference, so every caller sees the same object for the rest of the
 * program. Tables that differ by model take a type code and choose through byModel, which falls
 * back to an empty table for any other code. Tables shared by all models take no argument. textFor
 * is where a register's value text becomes a table key. The panel copies these maps when it is
 * built and narrows them to its model in setup.
 */
#include "zolt/panel/text_tables.h"

namespace zolt_texts {

namespace {

// The three type codes the tables know. Every per-model lookup compares against these exact
// strings, so a code such as "201" or " 0201" matches none of them.
const QString model0201 = QStringLiteral("0201");
const QString model0202 = QStringLiteral("0202");
const QString model0203 = QStringLiteral("0203");

// The three per-model tool tips share one look.
QString tip(const QString &text)
{
    // The span sets the font size and colour of the text. The result starts with an html tag, so a
    // tool tip shows it as rich text; tip("x") gives the fixed prefix, then x, then the closing
    // tags.
    return QStringLiteral("<html><head/><body><p><span style=' font-size:10pt; color:#aa5500;'>") + text
        + QStringLiteral("</span></p></body></html>");
}

// Returns one of the three tables by exact match of the type code. It is a template so the
// int-keyed state and mode tables share this choice, and each instantiation gets its own empty
// fallback.
template <typename Table>
const Table &byModel(const QString &typeCode, const Table &t0201, const Table &t0202, const Table &t0203)
{
    // Static, so the reference returned for an unknown code stays valid after the call; every
    // lookup the caller makes in it yields an empty text.
    static const Table none;
    if (typeCode == model0201)
        return t0201;
    if (typeCode == model0202)
        return t0202;
    if (typeCode == model0203)
        return t0203;
    return none;
}

} // namespace

// Because the tables are static locals of this one function, all three are built on the first
// call, whatever the code; later calls only choose among them. Every model uses keys 0 to 12.
const QMap<int, QString> &loadStates(const QString &typeCode)
{
    static const QMap<int, QString> loads0202{
        {0, QStringLiteral("нагрузка отключена")},
        {1, QStringLiteral("нагрузка отключена от своего ввода")},
        {2, QStringLiteral("нагрузка отключена от секционного выключателя")},
        {3, QStringLiteral("нагрузка подключается на свой ввод, идет отсчет времени включения")},
        {4, QStringLiteral("нагрузка подключается через сецкионный выключатель, идет отсчет времени включения")},
        {5, QStringLiteral("ожидание включения собственного автоматического выключателя")},
        {6, QStringLiteral("ожидания включения секционного выключателя")},
        {7, QStringLiteral("нагрузка подключена на свой ввод")},
        {8, QStringLiteral("нагрузка подключена через секционный выключатель")},
        {9, QStringLiteral("ожидание отключения нагрузки со своего ввода")},
        {10, QStringLiteral("ожидание отключения нагрузки от секционного выключателя")},
        {11, QStringLiteral("ожидание отключения нагрузки")},
        {12, QStringLiteral("состояние аварии")},
    };
    static const QMap<int, QString> loads0201{
        {0, QStringLiteral("все выключено")},
        {1, QStringLiteral("отключено от Ввод1")},
        {2, QStringLiteral("отключено от Ввод2")},
        {3, QStringLiteral("отсчет времени включения на Ввод1")},
        {4, QStringLiteral("Ввод1 активен")},
        {5, QStringLiteral("отсчет времени отключения от Ввод1")},
        {6, QStringLiteral("отсчет времени включения на Ввод2")},
        {7, QStringLiteral("Ввод2 активен")},
        {8, QStringLiteral("отсчет времени выключения от Ввод2")},
        {9, QStringLiteral("приоритетное отключение от Ввод2 для переключения на Ввод1")},
        {10, QStringLiteral("приоритетное отключение от Ввод1 для перелкючения на Ввод2")},
        {11, QStringLiteral("ожидание выключения всех коммутационных механизмов")},
        {12, QStringLiteral("ошибка")},
    };
    // Input 2 of this model is a generator set.
    static const QMap<int, QString> loads0203{
        {0, QStringLiteral("все выключено")},
        {1, QStringLiteral("отключено от Ввод1")},
        {2, QStringLiteral("отключено от Ввод2(ГУ)")},
        {3, QStringLiteral("отсчет времени включения на Ввод1")},
        {4, QStringLiteral("Ввод1 активен")},
        {5, QStringLiteral("отсчет времени отключения от Ввод1")},
        {6, QStringLiteral("отсчет времени включения на Ввод2(ГУ)")},
        {7, QStringLiteral("Ввод2(ГУ) активен")},
        {8, QStringLiteral("отсчет времени выключения от Ввод2(ГУ)")},
        {9, QStringLiteral("приоритетное отключение от Ввод2(ГУ) для переключения на Ввод1")},
        {10, QStringLiteral("приоритетное отключение от Ввод1 для перелкючения на Ввод2(ГУ)")},
        {11, QStringLiteral("ожидание выключения всех коммутационных механизмов")},
        {12, QStringLiteral("ошибка")},
    };
    // The argument order is 0201, 0202, 0203, which follows byModel's parameters rather than the
    // order in which the tables are defined above.
    return byModel(typeCode, loads0201, loads0202, loads0203);
}

const QMap<int, QString> &modes(const QString &typeCode)
{
    // Two loads and a section switch give seven modes, keys 0 to 6, the same range markMode
    // accepts.
    static const QMap<int, QString> modes0202{
        {0, QStringLiteral("Обе нагрузки отключены")},
        {1, QStringLiteral("Автоматический режим. Обе нагрузки могут быть включены на свой ввод и через секционный выключатель")},
        {2, QStringLiteral("Нагрузка1 может быть включена только на Ввод1, нагрузка2 выключена")},
        {3, QStringLiteral("Нагрузка2 может быть включена нолько на Ввод2, нагрузка1 выключена")},
        {4, QStringLiteral("Нагрузка1 может быть включена только на Ввод1, нагрузка2 может быть включена через секционный выключатель")},
        {5, QStringLiteral("Нагрузка2 может быть включена только на Ввод2, нагрузка1 может быть включена через секционный выключатель")},
        {6, QStringLiteral("Ввод1 и Ввод2 могут запитывать свои нагрузки без секции")},
    };
    // One load, so no section modes.
    static const QMap<int, QString> modes0201{
        {0, QStringLiteral("Нагрузка отключена")},
        {1, QStringLiteral("Автоматический режим. Нагрузка может быть включена на ВВОД1 или ВВОД2")},
        {2, QStringLiteral("Нагрузка может быть включена только на Ввод1")},
        {3, QStringLiteral("Нагрузка может быть включена нолько на Ввод2")},
    };
    // Keys 0 to 3, as for 0201; only the texts naming input 2 differ.
    static const QMap<int, QString> modes0203{
        {0, QStringLiteral("Нагрузка отключена")},
        {1, QStringLiteral("Автоматический режим. Нагрузка может быть включена на ВВОД1 или ВВОД2(ГУ)")},
        {2, QStringLiteral("Нагрузка может быть включена только на Ввод1")},
        {3, QStringLiteral("Нагрузка может быть включена нолько на Ввод2(ГУ)")},
    };
    // An unknown code gets the empty table, so no mode value has a text.
    return byModel(typeCode, modes0201, modes0202, modes0203);
}

// The same on every model, so it takes no type code; keys 0 to 4.
const QMap<int, QString> &switchStates()
{
    static const QMap<int, QString> states{
        {0, QStringLiteral("пассивное состояние")},
        {1, QStringLiteral("выключается (ожидание подтверждения)")},
        {2, QStringLiteral("выключен")},
        {3, QStringLiteral("включается (ожидание подтверждения)")},
        {4, QStringLiteral("включен")},
    };
    return states;
}

// Keys 0 to 6; through textFor, any other value has no text.
const QMap<int, QString> &supplyStates()
{
    static const QMap<int, QString> states{
        {0, QStringLiteral("оперативное питание отключено")},
        {1, QStringLiteral("оперативное питание отключено от ОП1")},
        {2, QStringLiteral("оперативное питание отключено от ОП2")},
        {3, QStringLiteral("оперативное питание переключается на ОП1")},
        {4, QStringLiteral("оперативное питание включено на ОП1")},
        {5, QStringLiteral("оперативное питание переключается на ОП2")},
        {6, QStringLiteral("оперативное питание включено на ОП2")},
    };
    return states;
}

// Setup treats a type code as a known model only when it is a key here. A new model therefore
// needs an entry in this map as well as tables reachable through byModel.
const QMap<QString, QString> &modelTitles()
{
    static const QMap<QString, QString> titles{
        {model0201, QStringLiteral("ЗОЛТ 4-11")},
        {model0202, QStringLiteral("ЗОЛТ 4-21")},
        {model0203, QStringLiteral("ЗОЛТ 4-31")},
    };
    return titles;
}

// Keyed by type code instead of chosen through byModel, so a lookup with QMap::value and an
// unknown code gives an empty tool tip.
const QMap<QString, QString> &returnTimeTips()
{
    // With one load the switch returns to the priority input, with two each load to its own.
    static const QMap<QString, QString> tips{
        {model0201, tip(QStringLiteral("время возврата на приоритетный ввод."))},
        {model0202, tip(QStringLiteral("время возврата на свой ввод."))},
        {model0203, tip(QStringLiteral("время возврата на приоритетный ввод."))},
    };
    return tips;
}

// DIP switch 5 means something different on 0202 than on the single-load models, whose texts are
// equal.
const QMap<QString, QString> &dip5Tips()
{
    static const QMap<QString, QString> tips{
        {model0201, tip(QStringLiteral("режим работы с приоритетом"))},
        {model0202, tip(QStringLiteral("контакторы запитаны от оперативного питания"))},
        {model0203, tip(QStringLiteral("режим работы с приоритетом"))},
    };
    return tips;
}

// As with switch 5, 0201 and 0203 share a text and 0202 has its own.
const QMap<QString, QString> &dip6Tips()
{
    static const QMap<QString, QString> tips{
        {model0201, tip(QStringLiteral("приоритет Ввод2"))},
        {model0202, tip(QStringLiteral("режим быстрого переключения"))},
        {model0203, tip(QStringLiteral("приоритет Ввод2"))},
    };
    return tips;
}

// Entry 0 is a bare declaration list with no selector, for the style sheet of a single button.
// Entry 1 is a full sheet whose selectors name the buttons WM_0 to WM_6 and their pressed look.
const QMap<int, QString> &modeButtonStyles()
{
    static const QMap<int, QString> styles{
        {0, QStringLiteral("background-color:#ddd;border-style:inset;")},
        {1, QStringLiteral("QPushButton#WM_0,#WM_1,#WM_2,#WM_3,#WM_4,#WM_5,#WM_6 {background-color:#fff;"
                           "border-style: outset;border-width: 2px;border-radius: 10px;border-color: beige;"
                           "font: bold 12px;}QPushButton#WM_0:pressed,#WM_1:pressed,#WM_2:pressed,"
                           "#WM_3:pressed,#WM_4:pressed,#WM_5:pressed,#WM_6:pressed{background-color:#ddd;"
                           "border-style: inset;}")},
    };
    return styles;
}

// Only 0203 renames a row. Setup looks each key up here with the register map's description as the
// default, so any other model or key keeps that description.
const QMap<QString, QString> &loggerRowNames(const QString &typeCode)
{
    static const QMap<QString, QString> none;
    // On this model the section relay's register drives the generator.
    static const QMap<QString, QString> rows0203{
        {QStringLiteral("0A84"), QStringLiteral("текущее состояние реле ГЕН вкл")},
    };
    // Returning the empty static keeps the reference valid for any other code.
    return typeCode == model0203 ? rows0203 : none;
}

// Maps a register's value text to its words in the given table.
QString textFor(const QMap<int, QString> &table, const QString &valueText)
{
    // QString::toInt reads base 10 and gives 0 for empty or non-numeric text, so both "" and "0A"
    // look up key 0. QMap::value gives an empty string for a missing key. With loadStates("0201"),
    // "12" yields the error text and "13" yields nothing.
    return table.value(valueText.toInt());
}

} // namespace zolt_texts

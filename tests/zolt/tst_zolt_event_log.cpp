// The transfer-switch panel's event log: the rows each poll pass writes once it has ended, the
// initial state of a connection, the operating-supply watch and device restarts.

#include "shell/settings_file.h"
#include "zolt_panel_support.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>

using zolt_test::Panel;

namespace {

// Each separator row is expected with "|blue" appended, because rowShown adds the colour name of
// any row that has its own foreground; blocks open and close with it.
const QString separator = QString(55, '#') + "|blue";

// Turns the three colours the log uses into words so expected rows can say "|red". Any other
// colour falls back to QColor::name(), such as "#ff8000", so an unexpected colour still shows in a
// mismatch instead of matching by chance.
QString colourName(const QColor &colour)
{
    if (colour == QColor(Qt::blue))
        return "blue";
    if (colour == QColor(Qt::red))
        return "red";
    if (colour == QColor(Qt::green))
        return "green";
    return colour.name();
}

// A row as the tables write it: the time as "T", and "|colour" when the row has one of its own.
QString rowShown(const QListWidgetItem *item)
{
    // Static, so the pattern is compiled once for all rows. It is anchored at the start, so only
    // the leading "hh:mm:ss => " stamp is matched.
    static const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d => ");
    QString text = item->text();
    // Writing the clock time as "T" lets expected rows be fixed strings whatever the hour of the
    // run. Rows without a stamp, such as the empty row or a separator, are left as they are.
    text.replace(time, "T => ");
    const QBrush foreground = item->foreground();
    // An item whose foreground was never set has a brush of style Qt::NoBrush and is returned
    // bare. For example, a plain event reads "T => ...", while a separator reads "#...#|blue".
    return foreground.style() == Qt::NoBrush ? text : text + "|" + colourName(foreground.color());
}

// Collects the rows from index first to the end of the list. passes() gives the count taken before
// a pass, so only that pass's new rows are compared. A first at or past the end gives an empty
// list.
QStringList rowsFrom(const QListWidget *log, int first)
{
    QStringList rows;
    for (int row = first; row < log->count(); ++row)
        rows << rowShown(log->item(row));
    return rows;
}

// The device as every pass finds it unless a pass says otherwise: no alarm, mode 1, both loads
// on their own input, the operating supply on supply 1.
QMap<QString, QString> basePass(const QString &model)
{
    // Every register the model polls starts at "0", so any register not named in the table below
    // reads as zero.
    QMap<QString, QString> values;
    for (const QString &key : zolt_registers::pollList(model))
        values.insert(key, "0");
    const QMap<QString, QString> set{
        {"0C20", "1"},   {"0A8C", "1"},   {"1000", "1"},   {"1010", "1"},   {"1011", "3"},
        {"018A", "230"}, {"018B", "231"}, {"018C", "229"}, {"028A", "227"}, {"028B", "228"},
        {"028C", "226"}, {"088A", "230"}, {"098A", "229"}, {"0B15", "4"},   {"0B25", "2"},
        {"0B35", "2"},   {"0C00", "7"},   {"0C01", "7"},   {"0C10", "4"},
    };
    // Only keys already in the model's poll list are overridden, so the map never holds a register
    // that pass() would not send.
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        if (values.contains(it.key()))
            values.insert(it.key(), it.value());
    // Scenarios change this map per pass through PassFeeder; the base itself is built once per
    // feeder.
    return values;
}

// The initial-state block of a "0202" device in its base state.
QStringList baseBlock0202()
{
    // These are the rows a "0202" device in basePass state writes when its initial state is taken.
    // They are an empty row, the blue heading, one stamped row per item, and the closing
    // separator. The expected rows of a first connection and of every restart are built from this
    // block.
    return {"",
            "Начальное состояние:|blue",
            "T => Настройки: управление автоматическими выключателями, имспульсное управление, Ввод1 трехфазный, "
            "Ввод2 трехфазный",
            "T => Режим работы - Автоматический режим. Обе нагрузки могут быть включены на свой ввод и через "
            "секционный выключатель",
            "T => Сервисный режим Выключен",
            "T => Напряжение на Ввод1 (L1, L2, L3) 230, 231, 229 B - норма",
            "T => Напряжение на Ввод2 (L1, L2, L3) 227, 228, 226 B - норма",
            "T => КМ Ввод1 - включен",
            "T => КМ Ввод2 - выключен",
            "T => КМ СВ - выключен",
            "T => Нагрузка1 подключена к Ввод1 - нагрузка подключена на свой ввод",
            "T => Нагрузка2 подключена к Ввод2 - нагрузка подключена на свой ввод",
            "T => Напряжение на ОП1 230 B - норма",
            "T => Напряжение на ОП2 229 B - норма",
            separator};
}

// A restart is written as its own framed block: an empty row, a blue separator, the red restart
// row and another separator. The initial-state block is expected right after it.
QStringList restartRows()
{
    return {"", separator, "T => ЗОЛТ был перезагружен|red", separator};
}

// Feeds the panel whole poll passes, the reply counter moving on as a live device's does.
class PassFeeder
{
public:
    // The base map is built once. Each pass copies it, so a change given to one pass never carries
    // into the next.
    PassFeeder(Panel &panel, const QString &model)
        : panel(panel)
        , model(model)
        , base(basePass(model))
    {
    }

    // "key=value" replaces the base value, "key" alone is a register without an answer, and
    // "@key=hex" an identification read reported before the pass.
    void pass(const QStringList &changes = {})
    {
        // Because each pass starts again from base, a scenario keeps a state standing by repeating
        // the change, as with "0100=1" in consecutive passes. Leaving the change out returns the
        // register to its base value.
        QMap<QString, QString> values = base;
        QSet<QString> unanswered;
        for (const QString &change : changes) {
            // section('=', 0, 0) returns the whole string when there is no '='. So "FFF1" becomes
            // the key "FFF1" and is sent as unanswered, and "@0C20=0000" gives the key "@0C20".
            const QString key = change.section('=', 0, 0);
            // Identification reads go to the panel at once, before any register of the pass is
            // fed.
            if (key.startsWith('@'))
                panel.identification(key.mid(1), change.section('=', 1));
            else if (change.contains('='))
                values.insert(key, change.section('=', 1));
            else
                unanswered.insert(key);
        }
        // A counter left at its base "0" is replaced by one that moves on by 40 each pass, from 60
        // to 100 and then to 140, so no restart is seen. An explicit value resets replyCount, so
        // after "1100=1000" the next plain pass sends 1040. An explicit "1100=0" is treated as if
        // no value were given.
        if (values.value("1100") == "0")
            values.insert("1100", QString::number(replyCount += 40));
        else
            replyCount = values.value("1100").toInt();
        // Registers are fed in the model's poll order, each either as a value or as a missing
        // answer. The pass-end rows depend on that order: the "a pass whose end got no answer"
        // scenario shows them held back when FFF1 goes unanswered.
        for (const QString &key : zolt_registers::pollList(model)) {
            if (unanswered.contains(key))
                panel.noAnswer(key);
            else
                panel.value(key, values.value(key));
        }
    }

private:
    // The feeder holds a reference, so the Panel must outlive it. In every test here both live in
    // the same scope.
    Panel &panel;
    QString model;
    QMap<QString, QString> base;
    // With this start, the first two plain passes send 100 and 140.
    int replyCount = 60;
};

// Holds one pass of a scenario: the changes handed to PassFeeder::pass and the rows that pass must
// add to the log.
struct PassRows
{
    QStringList changes;
    QStringList rows; // the rows the pass adds
};

// Splits the list of passes into two parallel lists, so index i of "changes" and index i of "rows"
// belong to pass i, as passes() reads them.
void addScenario(const char *name, const QString &model, bool armed, const QList<PassRows> &passes)
{
    QList<QStringList> changes;
    QList<QStringList> rows;
    for (const PassRows &pass : passes) {
        changes << pass.changes;
        rows << pass.rows;
    }
    QTest::newRow(name) << model << armed << changes << rows;
}

// Finds a tab by its visible title with a linear search and returns -1 when no tab carries it.
int tabOf(const Panel &panel, const QString &title)
{
    auto *tabs = panel.widget<QTabWidget>("tabWidget");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title)
            return i;
    return -1;
}

} // namespace

// QTest runs each private slot in turn. init and cleanup run around every test function, and each
// *_data slot feeds the slot of the same name.
class tst_zolt_event_log : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts without a settings file, whether one was left by a previous test or by an
    // earlier run.
    void init();
    // Removes the file again, so whatever a test saved does not reach the next test.
    void cleanup();

    // Each row is one scenario: a model, whether the connection is armed, and per pass the changes
    // and the rows expected.
    void passes_data();
    void passes();

    // Rows call getStateLogs directly with a state number, a target (the log, or beside the
    // number), a model and a register key.
    void loadWords_data();
    void loadWords();

    // Checks the border of three frames before and after the supply watch starts waiting.
    void waitingOpensTheDeviceFrames();
    // Checks that a counter going backwards clears the miss count and the device address learnt
    // from the connection.
    void restartForgetsTheConnection();
    // Checks when a pass scrolls the event log to its end.
    void replyCounterOnePassOnScrolls();

    // Runs the whole panel against a simulated device over a serial port instead of feeding
    // signals.
    void againstTheDevice();
};

void tst_zolt_event_log::init()
{
    // settings_file::path() names the same file the panel itself uses, so removing it gives the
    // panel its defaults.
    QFile::remove(settings_file::path());
}

void tst_zolt_event_log::cleanup()
{
    QFile::remove(settings_file::path());
}

void tst_zolt_event_log::passes_data()
{
    // The model decides which poll list, texts and block layout apply.
    QTest::addColumn<QString>("model");
    // Armed: the connection's first two passes (the initial state, then the load lines that
    // follow it) have been written before the scenario's.
    QTest::addColumn<bool>("armed");
    // changes.at(i) and rows.at(i) form pass i; the two lists always have the same length, since
    // addScenario builds them together.
    QTest::addColumn<QList<QStringList>>("changes");
    QTest::addColumn<QList<QStringList>>("rows");

    // First connection: the initial state, then the loads as the first changes. A value seen only
    // before the first pass end is not reported; the block shows it.
    addScenario(
        "0202 first connection", "0202", false,
        {{{"0012=1", "0011=1", "1000=2", "0B15=2", "0B35", "0C00=1", "0A00=1", "0100=1", "0101=1", "098A"},
          {"",
           "Начальное состояние:|blue",
           "T => Настройки: управление автоматическими контакторами, имспульсное управление, Ввод1 трехфазный, "
           "Ввод2 однофазный",
           "T => Режим работы - Нагрузка1 может быть включена только на Ввод1, нагрузка2 выключена",
           "T => Сервисный режим Включен",
           "T => Напряжение на Ввод1 (L1, L2, L3) 230, 231, 229 B - авария",
           "T => Напряжение на Ввод2 (L1, L2, L3) 227, 228, 226 B - норма",
           "T => КМ Ввод1 - выключен",
           "T => КМ Ввод2 - выключен",
           "T => КМ СВ - пассивное состояние",
           "T => Нагрузка1 подключена к Ввод1 - нагрузка отключена от своего ввода",
           "T => Нагрузка2 подключена к Ввод2 - нагрузка подключена на свой ввод",
           "T => Напряжение на ОП1 230 B - норма",
           "T => Напряжение на ОП2  B - норма",
           separator}},
         {{"1000=2", "0C00=1"},
          {"T => Нагрузка 1: нагрузка отключена от своего ввода", "T => Нагрузка 2: нагрузка подключена на свой ввод"}},
         {{"1000=2", "0C00=1"}, {}}});
    // The 0201 block has a single load row and no section-device row. Its second pass adds one
    // load row, not two.
    addScenario("0201 first connection", "0201", false,
                {{{"0013=1", "0010=1", "1000=3", "0B25=4", "0C00=2"},
                  {"",
                   "Начальное состояние:|blue",
                   "T => Настройки: управление автоматическими выключателями, статическое управление, Ввод1 "
                   "однофазный, Ввод2 трехфазный",
                   "T => Режим работы - Нагрузка может быть включена нолько на Ввод2",
                   "T => Сервисный режим - Выключен",
                   "T => Напряжение на Ввод1 (L1, L2, L3) 230, 231, 229 B - норма",
                   "T => Напряжение на Ввод2 (L1, L2, L3) 227, 228, 226 B - норма",
                   "T => КМ Ввод1 - включен",
                   "T => КМ Ввод2 - включен",
                   "T => Нагрузка: отключено от Ввод2",
                   "T => Напряжение на ОП1 230 B - норма",
                   "T => Напряжение на ОП2 229 B - норма",
                   separator}},
                 {{"1000=3", "0B25=4", "0C00=2"}, {"T => Нагрузка: отключено от Ввод2"}}});
    // An alarm that stands at the connection is reported after the block, as its flag is clear.
    addScenario("0203 first connection", "0203", false,
                {{{"0A84=1", "1000=3", "0B25=3", "0C00=6", "0200=1", "0203=1", "0800=1"},
                  {"",
                   "Начальное состояние:|blue",
                   "T => Настройки: управление автоматическими выключателями, имспульсное управление, Ввод1 "
                   "трехфазный, Ввод2 трехфазный",
                   "T => Режим работы - Нагрузка может быть включена нолько на Ввод2(ГУ)",
                   "T => Сервисный режим Выключен",
                   "T => Напряжение на Ввод1 (L1, L2, L3) 230, 231, 229 B - норма",
                   "T => Напряжение на Ввод2(ГУ) (L1, L2, L3) 227, 228, 226 B - авария",
                   "T => КМ Ввод1 - включен",
                   "T => КМ Ввод2(ГУ) - включается (ожидание подтверждения)",
                   "T => Состояние генератора - Включен",
                   "T => Нагрузка: отсчет времени включения на Ввод2(ГУ)",
                   "T => Напряжение на ОП1 230 B - авария",
                   "T => Напряжение на ОП2 229 B - норма",
                   separator}},
                 {{"0A84=1", "1000=3", "0B25=3", "0C00=6", "0200=1", "0203=1"},
                  {"T => Авария Ввод2 - недопустимое напряжение",
                   "T => Нагрузка: отсчет времени включения на Ввод2(ГУ)"}}});

    // Inputs and operating supplies: one row per reason, the return once.
    addScenario("input 1 lost for two reasons, then restored", "0202", true,
                {{{"0100=1", "0101=1", "0103=1"},
                  {"T => Авария Ввод1 - Недопустимая частота", "T => Авария Ввод1 - недопустимое напряжение"}},
                 {{"0100=1", "0101=1", "0103=1"}, {}},
                 {{}, {"T => Восстановление напряжения на Ввод1"}},
                 {{}, {}}});
    // With 0100 raised and only 0105 as its reason, the pass adds nothing. Yet when 0100 falls
    // back, the next pass still writes the restore row.
    addScenario("input 1 lost by phase sticking alone: no row, but its return", "0202", true,
                {{{"0100=1", "0105=1"}, {}}, {{}, {"T => Восстановление напряжения на Ввод1"}}});
    // Six flags give four rows, and the voltage text appears twice. The return is a single row.
    addScenario("input 2 lost for every reason", "0201", true,
                {{{"0200=1", "0201=1", "0202=1", "0203=1", "0204=1", "0205=1"},
                  {"T => Авария Ввод2 - Недопустимая частота", "T => Авария Ввод2 - ошибка чередования фаз",
                   "T => Авария Ввод2 - недопустимое напряжение", "T => Авария Ввод2 - недопустимое напряжение"}},
                 {{}, {"T => Восстановление напряжения на Ввод2"}}});
    // Five flags give three rows, and each supply's return is one row.
    addScenario("operating supplies lost and restored", "0202", true,
                {{{"0800=1", "0801=1", "0900=1", "0902=1", "0903=1"},
                  {"T => Авария ОП1 - недопустимая частота", "T => Авария ОП2 - недопустимое напряжение",
                   "T => Авария ОП2 - недопустимое напряжение"}},
                 {{}, {"T => Восстановление напряжения на ОП1", "T => Восстановление напряжения на ОП2"}}});
    // The rows keep the log's fixed order, not the order of the changes. For example, the input-1
    // row comes before the ОП2 row although 0900 is listed first.
    addScenario("everything in one pass, in the log's order", "0202", true,
                {{{"0B12=1", "0900=1", "0901=1", "0100=1", "0102=1", "1000=0", "0C01=3", "0B33=1"},
                  {"T => Авария Ввод1 - ошибка чередования фаз", "T => Авария ОП2 - недопустимая частота",
                   "T => КМ Ввод1: аварийное срабатывание по току", "T => СВ: ошибка \"ОБРАТНОЙ СВЯЗИ\"",
                   "T => Режим работы изменен - Обе нагрузки отключены",
                   "T => Нагрузка 2: нагрузка подключается на свой ввод, идет отсчет времени включения"}}});

    // The first pass ends unanswered and writes nothing. The alarm appears once, at the end of the
    // next pass.
    addScenario("a pass whose end got no answer writes at the next end", "0202", true,
                {{{"0100=1", "0101=1", "FFF1"}, {}},
                 {{"0100=1", "0101=1"}, {"T => Авария Ввод1 - Недопустимая частота"}}});

    // Switching devices.
    addScenario("input 1 device: removed, alarm and feedback, then reset", "0202", true,
                {{{"0B11=1", "0B12=1", "0B13=1"},
                  {"T => КМ Ввод1: пришел сигнал состояния \"УДАЛЕН\"",
                   "T => КМ Ввод1: аварийное срабатывание по току", "T => КМ Ввод1: ошибка \"ОБРАТНОЙ СВЯЗИ\""}},
                 {{"0B11=1", "0B12=1", "0B13=1"}, {}},
                 {{},
                  {"T => КМ Ввод1: Сигнал \"УДАЛЕН\" - сброшен", "T => КМ Ввод1: сигнал \"АВАРИЯ\" - сброшен",
                   "T => КМ Ввод1: ошибка \"ОБРАТНОЙ СВЯЗИ\" - сброшена"}}});
    // The reset rows for input 2 and the section device start in lower case, unlike input 1's
    // "Сигнал \"УДАЛЕН\"".
    addScenario("input 2 and section devices", "0202", true,
                {{{"0B21=1", "0B22=1", "0B23=1", "0B31=1", "0B32=1", "0B33=1"},
                  {"T => КМ Ввод2: пришел сигнал состояния \"УДАЛЕН\"",
                   "T => КМ Ввод2: аварийное срабатывание по току", "T => КМ Ввод2: ошибка \"ОБРАТНОЙ СВЯЗИ\"",
                   "T => СВ: пришел сигнал состояния \"УДАЛЕН\"", "T => СВ: аварийное срабатывание по току",
                   "T => СВ: ошибка \"ОБРАТНОЙ СВЯЗИ\""}},
                 {{},
                  {"T => КМ Ввод2: сигнал \"УДАЛЕН\" - сброшен", "T => КМ Ввод2: сигнал \"АВАРИЯ\" - сброшен",
                   "T => КМ Ввод2: ошибка \"ОБРАТНОЙ СВЯЗИ\" - сброшена", "T => СВ: сигнал \"УДАЛЕН\" - сброшен",
                   "T => СВ: сигнал \"АВАРИЯ\" - сброшен", "T => СВ: ошибка \"ОБРАТНОЙ СВЯЗИ\" - сброшена"}}});

    // Modes, in each model's words.
    addScenario("0202 mode change and back", "0202", true,
                {{{"1000=6"}, {"T => Режим работы изменен - Ввод1 и Ввод2 могут запитывать свои нагрузки без секции"}},
                 {{"1000=6"}, {}},
                 {{},
                  {"T => Режим работы изменен - Автоматический режим. Обе нагрузки могут быть включены на свой ввод "
                   "и через секционный выключатель"}}});
    // A mode outside the 0201 table still writes the prefix, with nothing after the dash.
    addScenario("0201 mode change, and a mode it does not have", "0201", true,
                {{{"1000=0"}, {"T => Режим работы изменен - Нагрузка отключена"}},
                 {{"1000=5"}, {"T => Режим работы изменен - "}}});
    // Mode 1 equals the base value, so the first pass writes no change row.
    addScenario("0203 mode change", "0203", true,
                {{{"1000=1"}, {}},
                 {{"1000=3"}, {"T => Режим работы изменен - Нагрузка может быть включена нолько на Ввод2(ГУ)"}}});

    // Loads, in each model's words.
    addScenario("0202 load 1 goes 3, 7, 7", "0202", true,
                {{{"0C00=3"}, {"T => Нагрузка 1: нагрузка подключается на свой ввод, идет отсчет времени включения"}},
                 {{"0C00=7"}, {"T => Нагрузка 1: нагрузка подключена на свой ввод"}},
                 {{"0C00=7"}, {}}});
    // State 13 is outside the load table, so only "Нагрузка 2: " is written.
    addScenario("0202 load 2, and a state outside the table", "0202", true,
                {{{"0C01=12"}, {"T => Нагрузка 2: состояние аварии"}}, {{"0C01=13"}, {"T => Нагрузка 2: "}}});
    // 0201 names its single load "Нагрузка" without a number.
    addScenario("0201 load", "0201", true,
                {{{"0C00=9"}, {"T => Нагрузка: приоритетное отключение от Ввод2 для переключения на Ввод1"}}});
    // 0203 uses its own wording, with Ввод2(ГУ) in place of Ввод2.
    addScenario("0203 load", "0203", true,
                {{{"0C00=10"}, {"T => Нагрузка: приоритетное отключение от Ввод1 для перелкючения на Ввод2(ГУ)"}}});

    // Device restarts, told by the reply counter going backwards.
    addScenario("counter moving on is silent", "0202", true,
                {{{"1100=1000"}, {}}, {{"1100=1036"}, {}}, {{"1100=1036"}, {}}, {{"1100=9000"}, {}}});
    // The counter falls from 1000 to 40, so that pass writes only the restart and a fresh block,
    // even with the standing alarm. The next pass repeats the alarm and both load rows, as after a
    // first connection.
    addScenario("restart: the block, a new initial state, the loads again and standing alarms again", "0202", true,
                {{{"1100=1000", "0B12=1"}, {"T => КМ Ввод1: аварийное срабатывание по току"}},
                 {{"1100=40", "0B12=1"},
                  restartRows() + baseBlock0202()},
                 {{"0B12=1"},
                  {"T => КМ Ввод1: аварийное срабатывание по току",
                   "T => Нагрузка 1: нагрузка подключена на свой ввод",
                   "T => Нагрузка 2: нагрузка подключена на свой ввод"}}});
    // Until the first two counter values are in, nothing counts as a restart.
    addScenario("the first two counter values are taken as they are", "0202", false,
                {{{"1100=500"}, baseBlock0202()},
                 {{"1100=100"},
                  {"T => Нагрузка 1: нагрузка подключена на свой ввод",
                   "T => Нагрузка 2: нагрузка подключена на свой ввод"}},
                 {{"1100=50"}, restartRows() + baseBlock0202()}});

    // The operating-supply watch: while the feedback circuits have no supply, the events wait.
    addScenario("supply watch: waiting, normal, voltage, then the held events", "0202", true,
                {{{"0C20=0", "0100=1", "0101=1"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"0C20=0", "0100=1", "0101=1"}, {}},
                 {{"0100=1", "0101=1"},
                  {"T => оперативное питание в норме",
                   "T => Режим работы  - Автоматический режим. Обе нагрузки могут быть включены на свой ввод и "
                   "через секционный выключатель"}},
                 {{"0C10=2", "088A=228", "0100=1", "0101=1"},
                  {"T => оперативное питание отключено от ОП2", "T => Напряжение ОП1 = 228"}},
                 {{"0100=1", "0101=1"}, {"T => Авария Ввод1 - Недопустимая частота"}}});
    // While 0C10 stays at 6 nothing is written. Its return to the base 4 brings the supply and
    // voltage rows, and the held mode row comes one pass later as a change.
    addScenario("supply watch: a state without a voltage to tell holds on", "0201", true,
                {{{"0C20=0", "1000=2"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"1000=2"}, {"T => оперативное питание в норме", "T => Режим работы  - Нагрузка может быть "
                                                                    "включена только на Ввод1"}},
                 {{"0C10=6", "1000=2"}, {}},
                 {{"0C10=6", "1000=2"}, {}},
                 {{"1000=2"}, {"T => оперативное питание включено на ОП1", "T => Напряжение ОП2 = 229"}},
                 {{"1000=2"}, {"T => Режим работы изменен - Нагрузка может быть включена только на Ввод1"}}});
    // When 098A goes unanswered in the pass after the wait, that pass writes nothing. The held
    // load row is written at the following pass.
    addScenario("supply watch: voltage not answered, the wait ends without its rows", "0202", true,
                {{{"0C20=0", "0C00=3"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"0C00=3"}, {"T => оперативное питание в норме", "T => Режим работы  - Автоматический режим. Обе "
                                                                    "нагрузки могут быть включены на свой ввод и через "
                                                                    "секционный выключатель"}},
                 {{"0C00=3", "098A"}, {}},
                 {{"0C00=3"},
                  {"T => Нагрузка 1: нагрузка подключается на свой ввод, идет отсчет времени включения"}}});
    // The removed and alarm signals are not even noted while the supply is missing; the
    // feedback errors are, and wait.
    addScenario("supply watch: switching-device signals", "0202", true,
                {{{"0C20=0"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"0C20=0", "0B12=1", "0B13=1"}, {}},
                 {{"0B12=1", "0B13=1"},
                  {"T => оперативное питание в норме",
                   "T => Режим работы  - Автоматический режим. Обе нагрузки могут быть включены на свой ввод и "
                   "через секционный выключатель"}},
                 {{"0B12=1", "0B13=1"}, {"T => оперативное питание включено на ОП1", "T => Напряжение ОП2 = 229"}},
                 {{"0B12=1", "0B13=1"},
                  {"T => КМ Ввод1: аварийное срабатывание по току", "T => КМ Ввод1: ошибка \"ОБРАТНОЙ СВЯЗИ\""}}});
    // A restart takes the waiting row off the record; the supply coming back must still let the
    // events through.
    addScenario("supply back after a restart while waiting", "0202", true,
                {{{"0C20=0"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"0C20=0", "1100=20"},
                  restartRows() + baseBlock0202()},
                 {{"0100=1", "0101=1"},
                  {"T => Авария Ввод1 - Недопустимая частота", "T => Нагрузка 1: нагрузка подключена на свой ввод",
                   "T => Нагрузка 2: нагрузка подключена на свой ввод"}},
                 {{}, {"T => Восстановление напряжения на Ввод1"}}});
    // When the supply is still missing after a restart, the first pass after the block writes the
    // waiting row again and holds the input alarm.
    addScenario("supply still missing after a restart: waiting again", "0202", true,
                {{{"0C20=0"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"0C20=0", "1100=20"},
                  restartRows() + baseBlock0202()},
                 {{"0C20=0", "0100=1", "0101=1"}, {"T => ожидание нормализации оперативного питания"}},
                 {{"0100=1", "0101=1"},
                  {"T => оперативное питание в норме",
                   "T => Режим работы  - Автоматический режим. Обе нагрузки могут быть включены на свой ввод и "
                   "через секционный выключатель"}}});
    // The identification read found no supply, the first poll finds it back.
    addScenario("supply back between the identification read and the first poll", "0202", false,
                {{{"@0C20=0000"}, baseBlock0202()},
                 {{"0100=1", "0101=1"},
                  {"T => Авария Ввод1 - Недопустимая частота", "T => Нагрузка 1: нагрузка подключена на свой ввод",
                   "T => Нагрузка 2: нагрузка подключена на свой ввод"}}});
    // Both the identification read and the first poll report no supply. The waiting row follows
    // the block in the same pass, and the next pass's alarm stays held.
    addScenario("no supply at the identification read nor at the polls", "0202", false,
                {{{"@0C20=0000", "0C20=0"},
                  baseBlock0202() + QStringList{"T => ожидание нормализации оперативного питания"}},
                 {{"0C20=0", "0100=1", "0101=1"}, {}}});
}

// Every pass is compared against only the rows it added, so earlier passes cannot mask a fault in
// a later one.
void tst_zolt_event_log::passes()
{
    QFETCH(QString, model);
    QFETCH(bool, armed);
    QFETCH(QList<QStringList>, changes);
    QFETCH(QList<QStringList>, rows);

    // Each row gets a fresh Panel, and so a fresh connection state.
    Panel panel(model);
    PassFeeder feeder(panel, model);
    // lst_1 is the event log; lst is the exchange log, not looked at here.
    const QListWidget *log = panel.list("lst_1");
    // The two plain passes write the initial block and the load rows, so an armed scenario's
    // expected rows leave both out.
    if (armed) {
        feeder.pass();
        feeder.pass();
    }
    for (int pass = 0; pass < changes.size(); ++pass) {
        // Taken before each pass, so rowsFrom returns just that pass's additions.
        const int before = log->count();
        feeder.pass(changes.at(pass));
        const QStringList written = rowsFrom(log, before);
        if (written != rows.at(pass)) {
            // Both whole lists are printed, since QCOMPARE on string lists reports only the first
            // difference or a size mismatch.
            qInfo().noquote() << "pass" << pass + 1 << "wrote:\n  " + written.join("\n  ");
            qInfo().noquote() << "expected:\n  " + rows.at(pass).join("\n  ");
        }
        // The comparison stops the test at the first pass that differs.
        QCOMPARE(written, rows.at(pass));
    }
}

// Each row gives getStateLogs' arguments and the exact text it must return.
void tst_zolt_event_log::loadWords_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("forLog");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("words");
    // For the log the text carries the load's name and a colon.
    QTest::newRow("0202 load 1 for the log") << "0202" << 9 << true << "0C00"
                                             << "Нагрузка 1: ожидание отключения нагрузки со своего ввода";
    QTest::newRow("0202 load 2 for the log") << "0202" << 0 << true << "0C01" << "Нагрузка 2: нагрузка отключена";
    // Beside the number the text starts with " - " and has no name.
    QTest::newRow("0202 load 1 beside its number") << "0202" << 12 << false << "0C00" << " - состояние аварии";
    // For 0202 a register other than the load ones gives an empty string, in either target.
    QTest::newRow("0202 another register") << "0202" << 1 << true << "0C10" << "";
    QTest::newRow("0202 another register, beside its number") << "0202" << 1 << false << "0C10" << "";
    QTest::newRow("0201 for the log") << "0201" << 4 << true << "0C00" << "Нагрузка: Ввод1 активен";
    QTest::newRow("0201 beside its number") << "0201" << 11 << false << "0C00"
                                            << " - ожидание выключения всех коммутационных механизмов";
    // For 0201 the key is not looked at: 0C10 still gets the load text.
    QTest::newRow("0201 does not look at the register") << "0201" << 12 << true << "0C10" << "Нагрузка: ошибка";
    QTest::newRow("0203 for the log") << "0203" << 7 << true << "0C00" << "Нагрузка: Ввод2(ГУ) активен";
    QTest::newRow("0203 state outside the table") << "0203" << 13 << true << "0C00" << "Нагрузка: ";
    // A negative state gives the bare prefix, just as a state past the end of the table does.
    QTest::newRow("0203 negative state") << "0203" << -1 << false << "0C00" << " - ";
    // The panel is set up as 0202, but getStateLogs is passed "0401", so the empty result comes
    // from the model argument alone.
    QTest::newRow("not a transfer switch") << "0401" << 4 << true << "0C00" << "";
}

void tst_zolt_event_log::loadWords()
{
    QFETCH(QString, model);
    QFETCH(int, state);
    QFETCH(bool, forLog);
    QFETCH(QString, key);
    QFETCH(QString, words);
    // This row builds the widget itself instead of using Panel, since it only needs the text call.
    zolt panel;
    panel.setup(model == "0401" ? "0202" : model, 0, 2, 1);
    QString shown;
    // invokeMethod works by name, so getStateLogs must be a slot or invokable, with exactly this
    // signature. QVERIFY fails if it is not found.
    QVERIFY(QMetaObject::invokeMethod(&panel, "getStateLogs", Q_RETURN_ARG(QString, shown), Q_ARG(int, state),
                                      Q_ARG(bool, forLog), Q_ARG(QString, model), Q_ARG(QString, key)));
    QCOMPARE(shown, words);
}

// When the wait for the operating supply starts, the frames lose their solid border even though
// the device flags stay set.
void tst_zolt_event_log::waitingOpensTheDeviceFrames()
{
    Panel panel("0202");
    PassFeeder feeder(panel, "0202");
    const QStringList frames{"line_vvod1_zam", "line_vvod1_zam_3", "line_vvod1_zam_7"};
    const QStringList allOn{"0B10=1", "0B20=1", "0B30=1"};
    // Two passes arm the connection, so the frames reflect the flags before the wait starts.
    feeder.pass(allOn);
    feeder.pass(allOn);
    for (const QString &frame : frames)
        QCOMPARE(panel.label(qPrintable(frame))->styleSheet(), QString("border:3px solid #6B8E23;"));

    feeder.pass(allOn + QStringList{"0C20=0"});
    // mid(8) drops the eight-character "hh:mm:ss" stamp.
    QCOMPARE(panel.rows("lst_1").last().mid(8), QString(" => ожидание нормализации оперативного питания"));
    for (const QString &frame : frames)
        QCOMPARE(panel.label(qPrintable(frame))->styleSheet(), QString("border:1px dotted #fff;"));
}

// After a counter drop, the miss count and the learnt device address start again, as at a new
// connection.
void tst_zolt_event_log::restartForgetsTheConnection()
{
    Panel panel("0202");
    PassFeeder feeder(panel, "0202");
    // The first pass's "1010=5" becomes the device address shown in the spin box.
    feeder.pass({"1010=5"});
    feeder.pass({"1100=1000"});
    panel.unanswered();
    QCOMPARE(panel.label("sts_bar")->text(), QString("Количество неответов = 1"));
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device_6")->value(), 5);

    // The counter falling from 1000 to 10 counts as a restart. The status bar is cleared, and the
    // address 9 sent in the same pass is not yet taken.
    feeder.pass({"1100=10", "1010=9"});
    QCOMPARE(panel.label("sts_bar")->text(), QString());
    // The device's address is taken again from the next pass on, as at a new connection.
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device_6")->value(), 5);
    // From the next pass on the address is read again.
    feeder.pass({"1010=9"});
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device_6")->value(), 9);
    // The miss count starts again from 1 and does not go on from the earlier miss.
    panel.unanswered();
    QCOMPARE(panel.label("sts_bar")->text(), QString("Количество неответов = 1"));
}

// Only a counter step equal to one pass's answered requests scrolls the log to its end.
void tst_zolt_event_log::replyCounterOnePassOnScrolls()
{
    Panel panel("0201");
    PassFeeder feeder(panel, "0201");
    auto *tabs = panel.widget<QTabWidget>("tabWidget");
    // The log tab is made current so the list gets laid out and its scroll bar gets a range.
    tabs->setCurrentIndex(tabOf(panel, "ЛОГ"));
    QListWidget *log = panel.list("lst_1");
    feeder.pass({"1100=1000"});
    feeder.pass({"1100=1000"});
    // Filler rows make the list taller than its view.
    for (int i = 0; i < 200; ++i)
        log->addItem(QString::number(i));
    QScrollBar *bar = log->verticalScrollBar();
    // QTRY_VERIFY waits for the layout, since the maximum is set only after the list is laid out.
    QTRY_VERIFY(bar->maximum() > 0);
    log->scrollToTop();

    // A counter that moved by other than one pass's replies leaves the reader where they are.
    feeder.pass({"1100=1040"});
    // The counter moved by 40 (from 1000 to 1040), so the reader's position at the top is kept.
    QCOMPARE(bar->value(), 0);
    // One answered pass of 36 blocks later the log shows its end.
    feeder.pass({"1100=1076"});
    // A step of 36 (from 1040 to 1076) matches one answered pass, per the comment above, and the
    // log is scrolled to its maximum.
    QCOMPARE(bar->value(), bar->maximum());
}

void tst_zolt_event_log::againstTheDevice()
{
    // The simulated device serves the registers over a port the panel scans and connects to.
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    const QMap<QString, QString> base = basePass("0202");
    // Map keys are hex register addresses and values are decimal, so "018A"/"230" sets register
    // 0x018A to 230.
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        device.setRegister(quint16(it.key().toUInt(nullptr, 16)), quint16(it.value().toUInt()));
    // A counter well above zero leaves room for the restart step later to be a fall.
    device.setRegister(0x1100, 1000);

    Panel panel("0202", device.portName());
    panel.scanPorts();
    panel.button("btn_conn")->click();
    // The lambda captures the list pointer once and reads every row from the start each time it is
    // called.
    const auto stamped = [log = panel.list("lst_1")] { return rowsFrom(log, 0); };
    const QStringList loads{"T => Нагрузка 1: нагрузка подключена на свой ввод",
                            "T => Нагрузка 2: нагрузка подключена на свой ввод"};
    // At connection the log opens with "СТАРТ ЛОГА", then the block and the load rows.
    const QStringList connection = QStringList{"СТАРТ ЛОГА"} + baseBlock0202() + loads;
    // Polling runs on its own, so each check waits up to ten seconds for the rows.
    QTRY_COMPARE_WITH_TIMEOUT(stamped(), connection, 10000);
    // More passes write nothing more: the block once per connection, the loads once.
    QVERIFY(zolt_test::waitForRequests(device, device.requestCount() + 3 * 38, 10000));
    QCOMPARE(stamped(), connection);

    // The device changes while it is polled: the reason comes with the loss.
    device.setRegister(0x0101, 1);
    device.setRegister(0x0100, 1);
    QTRY_COMPARE_WITH_TIMEOUT(stamped().mid(connection.size()),
                              QStringList{"T => Авария Ввод1 - Недопустимая частота"}, 10000);
    // The flag is cleared before its reason, so no pass sees the loss without its reason.
    device.setRegister(0x0100, 0);
    device.setRegister(0x0101, 0);
    QTRY_COMPARE_WITH_TIMEOUT(stamped().mid(connection.size() + 1),
                              QStringList{"T => Восстановление напряжения на Ввод1"}, 10000);
    // The mode is polled after the load: set first, its row cannot come after the load's.
    device.setRegister(0x1000, 2);
    device.setRegister(0x0C00, 3);
    QTRY_COMPARE_WITH_TIMEOUT(
        stamped().mid(connection.size() + 2),
        QStringList({"T => Режим работы изменен - Нагрузка1 может быть включена только на Ввод1, нагрузка2 выключена",
                     "T => Нагрузка 1: нагрузка подключается на свой ввод, идет отсчет времени включения"}),
        10000);

    // The device restarts: its reply counter starts again from the beginning.
    const int before = stamped().size();
    // A counter of 3, below the last value, is taken as a restart.
    device.setRegister(0x1100, 3);
    QStringList restart = restartRows() + baseBlock0202();
    // The fresh block shows the device as it now is. So the mode and load-1 rows of the base block
    // are replaced by the values set above, and each replace finds its row by text.
    restart.replace(restart.indexOf(
                        "T => Режим работы - Автоматический режим. Обе нагрузки могут быть включены на свой ввод и "
                        "через секционный выключатель"),
                    "T => Режим работы - Нагрузка1 может быть включена только на Ввод1, нагрузка2 выключена");
    restart.replace(restart.indexOf("T => Нагрузка1 подключена к Ввод1 - нагрузка подключена на свой ввод"),
                    "T => Нагрузка1 подключена к Ввод1 - нагрузка подключается на свой ввод, идет отсчет времени "
                    "включения");
    // As at a first connection, both load rows follow the new block.
    restart << "T => Нагрузка 1: нагрузка подключается на свой ввод, идет отсчет времени включения"
            << "T => Нагрузка 2: нагрузка подключена на свой ввод";
    QTRY_COMPARE_WITH_TIMEOUT(stamped().mid(before), restart, 10000);
    // Exactly two initial-state blocks: one from the connection and one from the restart.
    QCOMPARE(stamped().count("Начальное состояние:|blue"), 2);

    // Disconnecting must release the serial port within five seconds, so later tests can open it.
    panel.button("btn_disconn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(zolt_test::portFree(device.portName()), 5000);
}

QTEST_MAIN(tst_zolt_event_log)
#include "tst_zolt_event_log.moc"

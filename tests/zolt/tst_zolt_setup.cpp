// The transfer-switch panel as built, and as setup fits it to one model.

#include "shell/port_scan.h"
#include "ui_zolt.h"
#include "zolt/panel/model_layout.h"
#include "zolt/panel/register_map.h"
#include "zolt/panel/text_tables.h"
#include "zolt/panel/zolt.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

using port_scan::PortEntry;

// Qt Test fixture whose private slots run in declaration order. The three panels in `models` are
// built once by initTestCase and only read by the tests. Tests that show a panel, switch its pages
// or need other setup arguments build their own through panelFor.
class tst_zolt_setup : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test: fills `bare` from the form, then builds one panel per model code
    // with the arguments panelFor uses by default.
    void initTestCase();
    // The shared panels are raw pointers in `models`, so they are deleted here, once, after the
    // last test.
    void cleanupTestCase();
    // Runs after every test function, so a fake port lister installed by one test never reaches
    // the panels of the next.
    void cleanup();

    // Checks a panel that was constructed but never passed to setup.
    void beforeSetup();
    void firstPortScanAfterOneSecond();

    // Each `_data` slot adds rows; Qt Test runs the matching slot once per row, and QFETCH reads
    // that row's columns by name.
    void pollListAndLoggerRows_data();
    void pollListAndLoggerRows();
    void singleLoadModelsDifferInTwoRegisters();
    void loggerCells();

    void copiedTexts_data();
    void copiedTexts();
    void generatorModelNamesInput2AsGenerator();

    void baudIndex_data();
    void baudIndex();
    void address_data();
    void address();

    void visibility_data();
    void visibility();
    void geometryAndTitles_data();
    void geometryAndTitles();
    void layoutTablesNameFormWidgets();
    void toolTips_data();
    void toolTips();
    void autoConnect_data();
    void autoConnect();
    void unknownTypeCodeLeavesTheForm();

private:
    // One panel per model, set up with the menu's defaults; building a panel takes a while.
    QMap<QString, zolt *> models;
    // The form as Designer made it, for what setup leaves alone.
    QWidget bare;
    // Filled only by setupUi in initTestCase; `bare` then holds the untouched widgets that
    // geometry and title checks compare against.
    Ui_zolt form;

    // Returns a new panel owned by the caller with setup already run. The defaults match what
    // initTestCase passes: no auto-connect, baud index 0, address 1.
    static std::unique_ptr<zolt> panelFor(const QString &code, int autoConnect = 0, int baudIndex = 0,
                                          int address = 1);
    // Finds a child of type T by object name. A miss logs the name and returns null, so the log
    // names the lookup that failed.
    template <typename T>
    static T *widget(QWidget *panel, const QString &name)
    {
        T *w = panel->findChild<T *>(name);
        if (!w)
            qWarning("no widget %s", qPrintable(name));
        return w;
    }
    // Texts of one table column, top to bottom.
    static QStringList column(QTableWidget *table, int col);
};

std::unique_ptr<zolt> tst_zolt_setup::panelFor(const QString &code, int autoConnect, int baudIndex, int address)
{
    auto panel = std::make_unique<zolt>();
    panel->setup(code, autoConnect, baudIndex, address);
    return panel;
}

QStringList tst_zolt_setup::column(QTableWidget *table, int col)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, col) ? table->item(row, col)->text() : QStringLiteral("<none>"));
    return texts;
}

void tst_zolt_setup::initTestCase()
{
    // setupUi must run before any test that looks up a widget in `bare`.
    form.setupUi(&bare);
    for (const char *code : {"0201", "0202", "0203"}) {
        models.insert(code, new zolt);
        // Same arguments as panelFor's defaults, so a shared panel matches `panelFor(code)` for
        // each of the three codes.
        models.value(code)->setup(code, 0, 0, 1);
    }
}

void tst_zolt_setup::cleanupTestCase()
{
    qDeleteAll(models);
}

void tst_zolt_setup::cleanup()
{
    // Clears the fake lister installed by firstPortScanAfterOneSecond.
    port_scan::setPortLister(nullptr);
}

void tst_zolt_setup::beforeSetup()
{
    // Construction alone must already give the fixed window, the baud lists, the timers and the
    // full register tables.
    zolt panel;
    QCOMPARE(panel.metaObject()->className(), "zolt");
    // A dialog with title bar and close button only; the toolkit adds the system menu by itself.
    QCOMPARE(panel.windowType(), Qt::Dialog);
    // The window type bits and the system menu hint are masked out, so only the title and
    // close-button hints must remain.
    QCOMPARE(panel.windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowSystemMenuHint,
             Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Minimum and maximum equal the size, so the window cannot be resized.
    QCOMPARE(panel.size(), QSize(1167, 737));
    QCOMPARE(panel.minimumSize(), QSize(1167, 737));
    QCOMPARE(panel.maximumSize(), QSize(1167, 737));

    const QStringList deviceRates{"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    for (const char *name : {"cmb_baud", "cmb_baud_6"}) {
        auto *combo = widget<QComboBox>(&panel, name);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, deviceRates);
        QCOMPARE(combo->currentText(), QString("2400"));
    }

    QVERIFY(panel.findChild<QListWidget *>("lst")->uniformItemSizes());
    QVERIFY(panel.findChild<QListWidget *>("lst_1")->uniformItemSizes());
    // No load-error picture before the live view has a state.
    QVERIFY(widget<QLabel>(&panel, "label_5")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(widget<QLabel>(&panel, "label_21")->pixmap(Qt::ReturnByValue).isNull());

    // The scan timer already runs before setup; firstPortScanAfterOneSecond depends on this.
    QVERIFY(panel.scan_timer->isActive());
    QCOMPARE(panel.scan_timer->interval(), 1000);
    QVERIFY(!panel.blink_timer->isActive());
    QCOMPARE(panel.blink_timer->interval(), 700);
    QVERIFY(!panel.logger_timer->isActive());
    QCOMPARE(panel.logger_timer->interval(), 1000);

    // All 111 registers are known from construction, while the per-model poll list and text tables
    // stay empty until setup.
    QCOMPARE(panel.all_registers.size(), 111);
    QCOMPARE(panel.register_names.size(), 111);
    QVERIFY(panel.poll_registers.isEmpty());
    QVERIFY(panel.load_state_texts.isEmpty());
    QVERIFY(panel.mode_texts.isEmpty());
}

void tst_zolt_setup::firstPortScanAfterOneSecond()
{
    // The lister is installed before the panel exists, so the first scan the panel makes already
    // sees this one port.
    port_scan::setPortLister([] { return QList<PortEntry>{{"ttyUSB0", true}}; });
    QElapsedTimer clock;
    clock.start();
    zolt panel;
    auto *ports = widget<QComboBox>(&panel, "cmb_com");
    auto *connect = widget<QPushButton>(&panel, "btn_conn");
    // Pending events are processed first: an empty combo after this shows the constructor did not
    // scan at once.
    QCoreApplication::processEvents();
    QCOMPARE(ports->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ports->count(), 1, 3000);
    // 900 rather than 1000 leaves room for timer slack below the 1000 ms interval.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ports->itemText(0), QString("ttyUSB0"));
    // The connect button is enabled once a port is listed.
    QVERIFY(connect->isEnabled());
}

void tst_zolt_setup::pollListAndLoggerRows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("rows");
    // Expected logger text for register 0A84. It is empty for 0201, whose list has no 0A84, and
    // that matches the empty string the test makes for a missing row.
    QTest::addColumn<QString>("row0A84");
    QTest::newRow("0201: no section relay") << "0201" << 99 << QString();
    QTest::newRow("0202: every register") << "0202" << 111 << "текущее состояние реле СВ вкл (для ЗОЛТ-4-21)";
    QTest::newRow("0203: generator relay") << "0203" << 99 << "текущее состояние реле ГЕН вкл";
}

void tst_zolt_setup::pollListAndLoggerRows()
{
    QFETCH(QString, code);
    QFETCH(int, rows);
    QFETCH(QString, row0A84);
    zolt *panel = models.value(code);
    auto *table = widget<QTableWidget>(panel, "tbl_loger");

    // Column 0 of the logger table holds the register keys.
    const QStringList keys = column(table, 0);
    QCOMPARE(keys.size(), rows);
    QCOMPARE(keys.first(), QString("0012"));
    QCOMPARE(keys.last(), QString("FFF1"));
    // The worker polls the same list.
    QCOMPARE(keys, zolt_registers::pollList(code).values());
    QCOMPARE(panel->poll_registers, zolt_registers::pollList(code));
    QCOMPARE(panel->poll_register_names.size(), rows);

    // Rows follow the map's order, each with the map's description but the one renamed row.
    QMap<QString, QString> described;
    for (const zolt_registers::Register &r : zolt_registers::map())
        described.insert(r.code, r.description);
    const QStringList names = column(table, 1);
    int lastIndex = -1;
    // For each row, finds its key's index in the map by linear search. Strictly rising indices
    // mean rows keep the map's order and no key appears twice.
    for (int row = 0; row < rows; ++row) {
        int index = 0;
        while (zolt_registers::map().at(index).code != keys.at(row))
            ++index;
        QVERIFY(index > lastIndex);
        lastIndex = index;
        // 0A84 is left out here because its table text differs by model; it is checked against
        // `row0A84` below.
        if (keys.at(row) != "0A84")
            QCOMPARE(names.at(row), described.value(keys.at(row)));
    }
    const int at0A84 = keys.indexOf("0A84");
    QCOMPARE(at0A84 < 0 ? QString() : names.at(at0A84), row0A84);
    // The description list itself keeps the map's text; only the table shows the generator.
    if (at0A84 >= 0)
        QCOMPARE(panel->poll_register_names.value(at0A84), described.value("0A84"));
}

void tst_zolt_setup::singleLoadModelsDifferInTwoRegisters()
{
    auto keysOf = [this](const QString &code) {
        const QStringList keys = column(widget<QTableWidget>(models.value(code), "tbl_loger"), 0);
        // The keys as a set, so the models can be compared without regard to order.
        return QSet<QString>(keys.cbegin(), keys.cend());
    };
    const QSet<QString> k0201 = keysOf("0201");
    const QSet<QString> k0202 = keysOf("0202");
    const QSet<QString> k0203 = keysOf("0203");
    // QSet::subtract changes the set it is called on, so each side is copied first; k0201 must
    // stay whole for the second comparison.
    QCOMPARE(QSet<QString>(k0201).subtract(k0203), QSet<QString>{"0A02"});
    QCOMPARE(QSet<QString>(k0203).subtract(k0201), QSet<QString>{"0A84"});
    // contains(QSet) is true only if every key of the argument is in k0202.
    QVERIFY(k0202.contains(k0201));
    QVERIFY(k0202.contains(k0203));
    // Keys outside the map are never polled.
    QVERIFY(!k0202.contains("0B14"));
    QVERIFY(!k0202.contains("0B24"));
}

void tst_zolt_setup::loggerCells()
{
    // 0202 has all 111 rows, so rows 0, 57 and 110 are the first, a middle and the last.
    zolt *panel = models.value("0202");
    auto *table = widget<QTableWidget>(panel, "tbl_loger");
    QCOMPARE(table->columnCount(), 3);
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(table->horizontalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    // Key and third columns centred, description left-aligned and vertically centred, in column
    // order.
    const int alignments[] = {int(Qt::AlignCenter), int(Qt::AlignLeft | Qt::AlignVCenter), int(Qt::AlignCenter)};
    for (int row : {0, 57, 110}) {
        for (int col = 0; col < 3; ++col) {
            QTableWidgetItem *item = table->item(row, col);
            QVERIFY(item);
            QCOMPARE(item->textAlignment(), alignments[col]);
            // Only selectable and enabled: the editable flag is absent, so cells cannot be edited.
            QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        // The third column starts empty after setup.
        QVERIFY(table->item(row, 2)->text().isEmpty());
    }

    // The stretched description column takes what the other two leave, on the page the user sees.
    auto own = panelFor("0202");
    table = widget<QTableWidget>(own.get(), "tbl_loger");
    auto *pages = widget<QTabWidget>(own.get(), "tabWidget");
    // Column widths are only laid out once the table's own page is current and the window is
    // exposed.
    pages->setCurrentIndex(pages->indexOf(table->parentWidget()));
    own->show();
    QVERIFY(QTest::qWaitForWindowExposed(own.get()));
    auto used = [table] { return table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2); };
    // QTRY_COMPARE polls until the three widths add up to the viewport width, giving layout time
    // to settle.
    QTRY_COMPARE(used(), table->viewport()->width());
    QVERIFY(table->columnWidth(1) > table->columnWidth(0));
}

void tst_zolt_setup::copiedTexts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("0202 load 4, as the device's maker wrote it")
        << "0202" << "load" << "4"
        << "нагрузка подключается через сецкионный выключатель, идет отсчет времени включения";
    QTest::newRow("0201 load 12") << "0201" << "load" << "12" << "ошибка";
    QTest::newRow("0203 load 7") << "0203" << "load" << "7" << "Ввод2(ГУ) активен";
    for (const char *code : {"0201", "0202", "0203"}) {
        // 13 and -1 have no entry in any model's load table, so textFor gives an empty string for
        // both.
        QTest::addRow("%s load 13 has no words", code) << code << "load" << "13" << "";
        QTest::addRow("%s load -1 has no words", code) << code << "load" << "-1" << "";
    }
    QTest::newRow("0202 mode 6") << "0202" << "mode" << "6"
                                 << "Ввод1 и Ввод2 могут запитывать свои нагрузки без секции";
    // The 0202 mode table stops at 6, matching the size of 7 asserted in
    // generatorModelNamesInput2AsGenerator, which suggests its keys run from 0.
    QTest::newRow("0202 mode 7") << "0202" << "mode" << "7" << "";
    QTest::newRow("0201 mode 3") << "0201" << "mode" << "3" << "Нагрузка может быть включена нолько на Ввод2";
    for (const char *code : {"0201", "0203"}) {
        // Modes 4 to 6 belong to the two-load model only.
        for (const char *value : {"4", "5", "6"})
            QTest::addRow("%s mode %s has no words", code, value) << code << "mode" << value << "";
    }
    // A value text that is no number reads as 0.
    QTest::newRow("0203 mode, empty text") << "0203" << "mode" << "" << "Нагрузка отключена";
    // The switch and supply tables are checked on one model each.
    QTest::newRow("switch state 4") << "0202" << "switch" << "4" << "включен";
    QTest::newRow("switch state 5") << "0202" << "switch" << "5" << "";
    QTest::newRow("supply state 6") << "0201" << "supply" << "6" << "оперативное питание включено на ОП2";
    QTest::newRow("supply state 7") << "0201" << "supply" << "7" << "";
    QTest::newRow("supply state 65535") << "0201" << "supply" << "65535" << "";
}

void tst_zolt_setup::copiedTexts()
{
    QFETCH(QString, code);
    QFETCH(QString, table);
    QFETCH(QString, value);
    QFETCH(QString, text);
    zolt *panel = models.value(code);
    // Points at the panel's own tables, so the lookup uses what setup filled in for this code.
    // Every data row names one of these four keys.
    const QMap<QString, const QMap<int, QString> *> tables{
        {"load", &panel->load_state_texts},
        {"mode", &panel->mode_texts},
        {"switch", &panel->switch_state_texts},
        {"supply", &panel->supply_state_texts},
    };
    // textFor takes the value as text. The data rows show that a key with no entry, such as 13,
    // gives an empty string.
    QCOMPARE(zolt_texts::textFor(*tables.value(table), value), text);
}

void tst_zolt_setup::generatorModelNamesInput2AsGenerator()
{
    // "0203" is "0201" with a generator set at input 2: its texts differ exactly where input 2 is named.
    const QRegularExpression input2(QStringLiteral("(Ввод2|ВВОД2)"));
    // Loops over two table getters of the same signature, the load states and the modes.
    for (auto tableOf : {&zolt_texts::loadStates, &zolt_texts::modes}) {
        const QMap<int, QString> &single = tableOf("0201");
        const QMap<int, QString> &generator = tableOf("0203");
        // The generator model has exactly the same value keys as 0201.
        QCOMPARE(generator.keys(), single.keys());
        int named = 0;
        for (int value : single.keys()) {
            QString expected = single.value(value);
            // Each match of Ввод2 or ВВОД2 gets "(ГУ)" after it; `\1` puts the matched word back.
            // For example, the 0203 load-7 text "Ввод2(ГУ) активен" in copiedTexts_data fits this
            // pattern.
            expected.replace(input2, QStringLiteral("\\1(ГУ)"));
            QCOMPARE(generator.value(value), expected);
            // Counts entries that the replacement changed.
            named += expected != single.value(value);
        }
        // At least one changed text, so the equality loop cannot pass only because no text names
        // input 2.
        QVERIFY(named > 0);
    }
    QCOMPARE(zolt_texts::loadStates("0202").size(), 13);
    QCOMPARE(zolt_texts::modes("0202").size(), 7);
    // A code outside the three models yields an empty table.
    QVERIFY(zolt_texts::loadStates("0401").isEmpty());
}

void tst_zolt_setup::baudIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");
    // The index counts a wider list of rates than the seven device rates. Index 0 is 9600, found
    // at position 2 of the device list; index 2 is 19200 at position 3; index 7 is 115200 at
    // position 6.
    QTest::newRow("0: 9600") << 0 << 2 << "9600";
    // A rate the device list lacks leaves no selection: index -1 and empty text.
    QTest::newRow("1: 14400, not a device rate") << 1 << -1 << "";
    QTest::newRow("2: 19200") << 2 << 3 << "19200";
    QTest::newRow("3: 28800, not a device rate") << 3 << -1 << "";
    QTest::newRow("6: 76800, not a device rate") << 6 << -1 << "";
    QTest::newRow("7: 115200") << 7 << 6 << "115200";
    // The main window has no selection after a settings.ini index outside its list.
    QTest::newRow("-1: nothing selected there") << -1 << -1 << "";
    QTest::newRow("8: past the list") << 8 << -1 << "";
}

void tst_zolt_setup::baudIndex()
{
    QFETCH(int, index);
    QFETCH(int, current);
    QFETCH(QString, text);
    // A new panel per row, because each row passes a different baud index.
    auto panel = panelFor("0202", 0, index, 1);
    auto *baud = widget<QComboBox>(panel.get(), "cmb_baud");
    QCOMPARE(baud->currentIndex(), current);
    QCOMPARE(baud->currentText(), text);
    // The item count stays 7, so setup selects among the items and adds none.
    QCOMPARE(baud->count(), 7);
    // Only cmb_baud follows the index; cmb_baud_6 keeps the 2400 it starts with.
    QCOMPARE(widget<QComboBox>(panel.get(), "cmb_baud_6")->currentText(), QString("2400"));
}

void tst_zolt_setup::address_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Address 0 is kept as value 0 while the box's text reads "1".
    QTest::newRow("0 shows as the default 1") << 0 << 0 << "1";
    QTest::newRow("5") << 5 << 5 << "5";
    QTest::newRow("150") << 150 << 150 << "150";
    QTest::newRow("247") << 247 << 247 << "247";
    // 300 ends up as 247, the highest accepted address.
    QTest::newRow("above 247 is held at 247") << 300 << 247 << "247";
}

void tst_zolt_setup::address()
{
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QString, text);
    auto panel = panelFor("0201", 0, 0, address);
    auto *spin = widget<QSpinBox>(panel.get(), "spin_address_device");
    QCOMPARE(spin->value(), value);
    QCOMPARE(spin->text(), text);
}

void tst_zolt_setup::visibility_data()
{
    QTest::addColumn<QString>("code");
    // Widgets in neither list are not checked for that row's model.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("0201: one load, supply tower")
        << "0201" << QStringList{"label_3", "label_110", "label_112", "WM_3"}
        << QStringList{"label_7", "lbl_l_13", "WM_4", "WM_6", "groupBox_8", "img_11", "label_37", "lbl2",
                       "label_15", "groupBox_38", "groupBox_41"};
    QTest::newRow("0202: two loads with section")
        << "0202"
        << QStringList{"label_3", "WM_4", "WM_5", "WM_6", "groupBox_8", "img_11", "line_vvod1_zam_7", "label_40",
                       "lbl1", "label_20", "groupBox_38", "groupBox_41"}
        << QStringList{"label_7", "lbl_l_13", "label_110", "label_111", "label_112"};
    QTest::newRow("0203: one load, generator")
        << "0203" << QStringList{"label_7", "lbl_l_13", "img_11", "label_111", "WM_3"}
        << QStringList{"label_3", "WM_5", "groupBox_8", "label_36", "label_39", "lbl1", "label_16", "groupBox_41"};
}

void tst_zolt_setup::visibility()
{
    QFETCH(QString, code);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    zolt *panel = models.value(code);
    for (const QString &name : shown)
        QVERIFY2(!widget<QWidget>(panel, name)->isHidden(), qPrintable(name));
    for (const QString &name : hidden)
        QVERIFY2(widget<QWidget>(panel, name)->isHidden(), qPrintable(name));
}

void tst_zolt_setup::geometryAndTitles_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // A null rect stands for the form's own geometry, taken from `bare`.
    QTest::addColumn<QRect>("rect"); // null: where the form put it

    // The two single-load models share every placement; 0202 has its own rows.
    for (const char *code : {"0201", "0203"}) {
        QTest::addRow("%s mode buttons", code) << code << "groupBox_11" << QRect(7, 270, 150, 170);
        QTest::addRow("%s label_35", code) << code << "label_35" << QRect(392, 500, 300, 70);
        QTest::addRow("%s img_11", code) << code << "img_11" << QRect(487, 490, 21, 21);
        QTest::addRow("%s label_112", code) << code << "label_112" << QRect(413, 511, 50, 120);
        QTest::addRow("%s section frame", code) << code << "line_vvod1_zam_7" << QRect();
        QTest::addRow("%s label_18", code) << code << "label_18" << QRect();
        QTest::addRow("%s discrete signals", code) << code << "groupBox_35" << QRect(4, 315, 301, 270);
        QTest::addRow("%s load state", code) << code << "groupBox_40" << QRect(314, 399, 400, 70);
        QTest::addRow("%s operating supply", code) << code << "groupBox_42" << QRect(314, 475, 400, 51);
    }
    QTest::newRow("0202 mode buttons") << "0202" << "groupBox_11" << QRect(7, 270, 150, 311);
    QTest::newRow("0202 label_14") << "0202" << "label_14" << QRect(206, 330, 70, 381);
    QTest::newRow("0202 label_35") << "0202" << "label_35" << QRect(297, 495, 240, 80);
    QTest::newRow("0202 img_11") << "0202" << "img_11" << QRect(487, 540, 21, 21);
    QTest::newRow("0202 label_112") << "0202" << "label_112" << QRect();
    QTest::newRow("0202 section frame") << "0202" << "line_vvod1_zam_7" << QRect(280, 499, 270, 80);
    QTest::newRow("0202 label_18") << "0202" << "label_18" << QRect(596, 520, 50, 130);
    QTest::newRow("0202 discrete signals") << "0202" << "groupBox_35" << QRect(4, 315, 301, 380);
    QTest::newRow("0202 load state") << "0202" << "groupBox_40" << QRect();
    QTest::newRow("0202 operating supply") << "0202" << "groupBox_42" << QRect();
}

void tst_zolt_setup::geometryAndTitles()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    zolt *panel = models.value(code);
    // With a null rect the expected geometry comes from the untouched form, which checks that
    // setup left the widget where the form put it.
    const QRect expected = rect.isNull() ? widget<QWidget>(&bare, name)->geometry() : rect;
    QCOMPARE(widget<QWidget>(panel, name)->geometry(), expected);

    // The load-state group is the one titled by model: "Состояние нагрузки 1" for 0202, "Состояние
    // нагрузки" for the others.
    if (name == "groupBox_40") {
        QCOMPARE(widget<QGroupBox>(panel, name)->title(),
                 QString(code == "0202" ? "Состояние нагрузки 1" : "Состояние нагрузки"));
    }
}

void tst_zolt_setup::layoutTablesNameFormWidgets()
{
    // Checks the layout tables against the untouched form, not a panel setup has changed.
    QWidget &panel = bare;
    QStringList names;
    for (const zolt_layout::Visibility &row : zolt_layout::visibility())
        names << row.widget;
    for (const zolt_layout::Placement &row : zolt_layout::placements())
        names << row.widget;
    for (const zolt_layout::GroupTitle &row : zolt_layout::groupTitles())
        names << row.widget;
    for (const QString &name : names)
        QVERIFY2(panel.findChildren<QWidget *>(name).size() == 1, qPrintable(name));
    for (const zolt_layout::GroupTitle &row : zolt_layout::groupTitles())
        QVERIFY(panel.findChild<QGroupBox *>(row.widget));
}

void tst_zolt_setup::toolTips_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("returnTime");
    QTest::addColumn<QString>("dip5");
    QTest::addColumn<QString>("dip6");
    // Each tool tip is rich text; only the words between head and tail differ by model.
    const QString head = "<html><head/><body><p><span style=' font-size:10pt; color:#aa5500;'>";
    const QString tail = "</span></p></body></html>";
    QTest::newRow("0201") << "0201" << head + "время возврата на приоритетный ввод." + tail
                          << head + "режим работы с приоритетом" + tail << head + "приоритет Ввод2" + tail;
    QTest::newRow("0202") << "0202" << head + "время возврата на свой ввод." + tail
                          << head + "контакторы запитаны от оперативного питания" + tail
                          << head + "режим быстрого переключения" + tail;
    // 0203 gets the same tool tips as 0201.
    QTest::newRow("0203") << "0203" << head + "время возврата на приоритетный ввод." + tail
                          << head + "режим работы с приоритетом" + tail << head + "приоритет Ввод2" + tail;
    // A code outside the three models leaves all three tool tips empty.
    QTest::newRow("another code: none") << "0401" << "" << "" << "";
}

void tst_zolt_setup::toolTips()
{
    QFETCH(QString, code);
    QFETCH(QString, returnTime);
    QFETCH(QString, dip5);
    QFETCH(QString, dip6);
    // A new panel per row, because 0401 has no shared panel.
    auto panel = panelFor(code);
    QCOMPARE(widget<QWidget>(panel.get(), "lcd_nm_11")->toolTip(), returnTime);
    QCOMPARE(widget<QWidget>(panel.get(), "label_47")->toolTip(), dip5);
    QCOMPARE(widget<QWidget>(panel.get(), "label_48")->toolTip(), dip6);
}

void tst_zolt_setup::autoConnect_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("kept");
    QTest::newRow("after identification") << 1 << 1;
    QTest::newRow("from the menu") << 0 << 0;
    // Only 1 is kept; 0, 2 and -1 are all stored as 0.
    QTest::newRow("any other value") << 2 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void tst_zolt_setup::autoConnect()
{
    QFETCH(int, flag);
    QFETCH(int, kept);
    auto panel = panelFor("0203", flag);
    QCOMPARE(panel->auto_connect, kept);
    // setup also records the type code it was given.
    QCOMPARE(panel->type_code, QString("0203"));
}

void tst_zolt_setup::unknownTypeCodeLeavesTheForm()
{
    // Auto-connect 1, baud index 0 and address 7 are given with a code that none of the model
    // tables name.
    auto panel = panelFor("0301", 1, 0, 7);
    // The unknown code is still stored, while the poll list, name list and text tables stay empty
    // and the logger has no rows.
    QCOMPARE(panel->type_code, QString("0301"));
    QVERIFY(panel->poll_registers.isEmpty());
    QVERIFY(panel->poll_register_names.isEmpty());
    QVERIFY(panel->load_state_texts.isEmpty());
    QVERIFY(panel->mode_texts.isEmpty());
    QCOMPARE(widget<QTableWidget>(panel.get(), "tbl_loger")->rowCount(), 0);
    // Widgets that some model hides stay shown, at the form's own geometry.
    for (const char *name : {"label_7", "label_3", "WM_4", "groupBox_8", "label_110", "groupBox_41"}) {
        QVERIFY2(!widget<QWidget>(panel.get(), name)->isHidden(), name);
        QCOMPARE(widget<QWidget>(panel.get(), name)->geometry(), widget<QWidget>(&bare, name)->geometry());
    }
    QCOMPARE(widget<QGroupBox>(panel.get(), "groupBox_40")->title(),
             widget<QGroupBox>(&bare, "groupBox_40")->title());
    // The connection settings are taken all the same.
    QCOMPARE(widget<QComboBox>(panel.get(), "cmb_baud")->currentText(), QString("9600"));
    QCOMPARE(widget<QSpinBox>(panel.get(), "spin_address_device")->value(), 7);
}

// Creates the application object and runs every private slot. The moc include is needed because
// this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_zolt_setup)
#include "tst_zolt_setup.moc"

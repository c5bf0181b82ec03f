// The transfer-switch panel's on-screen exchange log and link quality, driven as the worker's
// signals reach it.

#include "zolt_panel_support.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRegularExpression>

using zolt_test::Panel;
using zolt_test::shows;

namespace {

const QString passSeparator(22, '#');
const QString eventSeparator(55, '#');

// One register as the worker reports it: key, count of its block, and whether the test checks the
// frames box before it.
struct Line
{
    QString key;
    int count;
    bool framesShown;
};

} // namespace

Q_DECLARE_METATYPE(QList<Line>)

class tst_zolt_dispatch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void exchangeLines_data();
    void exchangeLines();
    void lineOfARegisterWithoutAnswer();
    void passSeparators();
    void screenLogKeepsFiveHundredLines();
    void countLabelReplacesTheFormText();

    void linkQuality_data();
    void linkQuality();
    void linkStateOutlivesAConnection();
};

void tst_zolt_dispatch::cleanup()
{
    port_scan::setPortLister(nullptr);
}

void tst_zolt_dispatch::exchangeLines_data()
{
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QStringList>("expected");
    const QString f = " --> REQ <-- REP";
    QTest::newRow("frames hidden") << QList<Line>{{"0100", 4, false}, {"0101", 4, false}}
                                   << QStringList{"0100 - 7", "0101 - 7"};
    QTest::newRow("block of four: frames on its first line")
        << QList<Line>{{"0100", 4, true}, {"0101", 4, true}, {"0102", 4, true}, {"0103", 4, true},
                       {"0200", 2, true}, {"0201", 2, true}}
        << QStringList{"0100 - 7" + f, "0101 - 7", "0102 - 7", "0103 - 7", "0200 - 7" + f, "0201 - 7"};
    QTest::newRow("single registers always carry them")
        << QList<Line>{{"1100", 1, true}, {"1000", 1, true}} << QStringList{"1100 - 7" + f, "1000 - 7" + f};
    QTest::newRow("box checked within a block")
        << QList<Line>{{"0100", 4, false}, {"0101", 4, false}, {"0102", 4, true}, {"0103", 4, true},
                       {"0200", 4, true}, {"0201", 4, true}, {"0202", 4, true}, {"0203", 4, true}}
        // The counter stood at 1: the third register is taken for a block's first, and the rule
        // carries on from there line by line.
        << QStringList{"0100 - 7", "0101 - 7", "0102 - 7" + f, "0103 - 7", "0200 - 7", "0201 - 7",
                       "0202 - 7" + f, "0203 - 7"};
}

void tst_zolt_dispatch::exchangeLines()
{
    QFETCH(QList<Line>, lines);
    QFETCH(QStringList, expected);
    Panel panel("0202");
    auto *frames = panel.widget<QCheckBox>("vigruzka_v_file_2");
    for (const Line &line : lines) {
        frames->setChecked(line.framesShown);
        panel.value(line.key, "7", "REQ", "REP", line.count);
    }
    QCOMPARE(panel.rows("lst"), expected);
}

void tst_zolt_dispatch::lineOfARegisterWithoutAnswer()
{
    Panel panel("0202");
    panel.widget<QCheckBox>("vigruzka_v_file_2")->setChecked(true);
    for (const char *key : {"0100", "0101", "0102", "0103"})
        panel.noAnswer(key, "010301000004", 4);
    panel.noAnswer("0A05", "010300a0500001", 1, "несуществующий адрес", "018302C0F1");
    QCOMPARE(panel.rows("lst"), QStringList({"0100 - нет ответа --> 010301000004 <-- ", "0101 - нет ответа",
                                             "0102 - нет ответа", "0103 - нет ответа",
                                             "0A05 - несуществующий адрес --> 010300a0500001 <-- 018302C0F1"}));
}

void tst_zolt_dispatch::passSeparators()
{
    // A value closes the pass on screen after FFF1; a missing answer after the alarm relay, since
    // the last registers of the pass may be missing too.
    Panel panel("0202");
    panel.value("0A8C", "1");
    panel.value("FFF1", "259");
    panel.noAnswer("0A8C");
    panel.noAnswer("FFF1");
    QCOMPARE(panel.rows("lst"), QStringList({"0A8C - 1", "FFF1 - 259", passSeparator, "0A8C - нет ответа",
                                             passSeparator, "FFF1 - нет ответа"}));
}

void tst_zolt_dispatch::screenLogKeepsFiveHundredLines()
{
    Panel panel("0202");
    const QMap<int, QString> pass = zolt_registers::pollList("0202");
    // Five passes and a bit: 600 register lines, five pass separators.
    for (int line = 0; line < 600; ++line)
        panel.value(pass.value(line % pass.size()), QString::number(line));

    const QStringList rows = panel.rows("lst");
    const QStringList registerLines = rows.filter(QRegularExpression("^[0-9A-F]{4} - "));
    QCOMPARE(registerLines.size(), 500);
    QCOMPARE(registerLines.first(), pass.value(100 % pass.size()) + " - 100");
    QCOMPARE(registerLines.last(), pass.value(599 % pass.size()) + " - 599");
    // What is left besides them are the separators between them, never one at the front.
    QCOMPARE(rows.size() - registerLines.size(), rows.count(passSeparator));
    QVERIFY(rows.first() != passSeparator);
    QCOMPARE(rows.count(passSeparator), 5);
    QCOMPARE(panel.label("label_4")->text(), QString("500"));

    // Running on, the list stays the same size pass after pass.
    for (int line = 600; line < 600 + 3 * pass.size(); ++line)
        panel.value(pass.value(line % pass.size()), QString::number(line));
    QCOMPARE(panel.rows("lst").filter(QRegularExpression("^[0-9A-F]{4} - ")).size(), 500);
    QVERIFY(panel.rows("lst").size() <= 500 + 500 / pass.size() + 1);
}

void tst_zolt_dispatch::countLabelReplacesTheFormText()
{
    Panel panel("0202");
    QVERIFY(panel.label("label_4")->text() != "1");
    panel.noAnswer("0012");
    QCOMPARE(panel.label("label_4")->text(), QString("1"));
    panel.value("0013", "0");
    QCOMPARE(panel.label("label_4")->text(), QString("2"));
}

void tst_zolt_dispatch::linkQuality_data()
{
    // a: an answered request, u: an unanswered one. Then the lamp, the blocks written and the count.
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<int>("misses");
    const QString lost = "Связь потеряна";
    const QString back = "Связь восстановлена";
    QTest::newRow("never answers: lost at once") << "u" << ":/images/errors.png" << QStringList{lost} << 1;
    QTest::newRow("lost once only") << "uuuu" << ":/images/errors.png" << QStringList{lost} << 4;
    QTest::newRow("five answers only raise the counter") << "uaaaaa" << ":/images/errors.png" << QStringList{lost}
                                                          << 1;
    QTest::newRow("the sixth restores") << "uaaaaaa" << ":/images/on.png" << QStringList{lost, back} << 1;
    QTest::newRow("good link misses five") << "aaaaaauuuuua" << ":/images/on.png" << QStringList() << 5;
    QTest::newRow("the sixth miss loses it") << "aaaaaauuuuuu" << ":/images/errors.png" << QStringList{lost}
                                             << 6;
    QTest::newRow("misses and answers in turn") << "aaaaaauauauaua" << ":/images/on.png" << QStringList() << 4;
}

void tst_zolt_dispatch::linkQuality()
{
    QFETCH(QString, outcomes);
    QFETCH(QString, lamp);
    QFETCH(QStringList, blocks);
    QFETCH(int, misses);
    Panel panel("0202");
    const QImage formLamp = panel.label("label_87")->pixmap(Qt::ReturnByValue).toImage();
    for (const QChar outcome : outcomes)
        outcome == 'a' ? panel.answered() : panel.unanswered();

    QListWidget *log = panel.list("lst_1");
    QStringList written;
    for (int row = 0; row < log->count(); ++row) {
        const QString text = log->item(row)->text();
        if (!text.contains(" => "))
            continue;
        written << text.section(" => ", 1);
        // Each block: an empty row, the blue separator, the time-stamped row in its colour, the separator.
        QVERIFY(row >= 2 && row + 1 < log->count());
        QCOMPARE(log->item(row - 2)->text(), QString());
        for (const int frame : {row - 1, row + 1}) {
            QCOMPARE(log->item(frame)->text(), eventSeparator);
            QCOMPARE(log->item(frame)->foreground().color(), QColor(Qt::blue));
        }
        QCOMPARE(log->item(row)->foreground().color(), QColor(text.contains("потеряна") ? Qt::red : Qt::green));
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d => ").match(text).hasMatch());
    }
    QCOMPARE(written, blocks);
    QCOMPARE(log->count(), 4 * blocks.size());
    if (outcomes.contains('u') || outcomes.count('a') > 5)
        QVERIFY(shows(panel.label("label_87"), lamp));
    else
        QCOMPARE(panel.label("label_87")->pixmap(Qt::ReturnByValue).toImage(), formLamp);
    QCOMPARE(panel.label("sts_bar")->text(), "Количество неответов = " + QString::number(misses));
}

void tst_zolt_dispatch::linkStateOutlivesAConnection()
{
    // DISCONNECT restarts the count, not the link state: a lost link is not reported twice.
    Panel panel("0202", "ttyUSB0");
    panel.scanPorts();
    panel.status("ok");
    panel.unanswered();
    panel.unanswered();
    panel.button("btn_disconn")->click();
    QCOMPARE(panel.label("sts_bar")->text(), QString());
    panel.unanswered();
    QCOMPARE(panel.rows("lst_1").filter("Связь потеряна").size(), 1);
    QCOMPARE(panel.label("sts_bar")->text(), QString("Количество неответов = 1"));
    QVERIFY(shows(panel.label("label_87"), ":/images/errors.png"));
}

QTEST_MAIN(tst_zolt_dispatch)
#include "tst_zolt_dispatch.moc"

// What the transfer-switch panel shows for the register values its worker hands over, and for
// registers that got no answer.

#include "boxcatcher.h"
#include "shell/port_scan.h"
#include "zolt/panel/register_map.h"
#include "zolt/panel/text_tables.h"
#include "zolt/panel/zolt.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The value a step carries for a register that got no answer. steps() fills it in for a key
// written without "=". send() routes it to the no-signal slot.
const QString noAnswer = QStringLiteral("нет ответа");
// A second unanswered value. send() routes it like noAnswer but passes this text on to the panel.
const QString rejected = QStringLiteral("несуществующий адрес");

// What a widget shows, as the tables below name it: "picture:<path>" (an empty path for no
// picture), "text:<text>" or "style:<style sheet>".
QString expectedPicture(const QString &path) { return "picture:" + path; }
// The prefix says which aspect of a widget is meant. shownLike splits at the first ':' only, so a
// style sheet with its own colons stays whole.
QString expectedText(const QString &text) { return "text:" + text; }
QString expectedStyle(const QString &style) { return "style:" + style; }
// The widget shows what it showed before the steps.
const QString unchanged = QStringLiteral("unchanged");

// Pictures are compared by their image contents, never by path. A path names whichever embedded
// picture matches.
const QString dipOff = ":/images/dip_off.png";
const QString dipOn = ":/images/dip_on.png";
const QString noError = ":/images/on.png";
const QString error = ":/images/errors.png";
const QString signalOff = ":/images/off2.png";
const QString signalOn = ":/images/on2_orange.png";
const QString noData = ":/images/off.png";
const QString lineOpen = ":/images/off_line.png";
const QString lineClosed = ":/images/on_line.png";
const QString modeOn = ":/images/on_blue.png";
// Style sheets are compared as exact strings, so every colon, semicolon and space must match what
// the panel sets.
const QString greenHeader = "background-color:#6B8E23;";
const QString redHeader = "background-color:#B22222;";
const QString greenDisplay = "background-color:#6B8E23;color:#8B0000;";
const QString redDisplay = "background-color:#B22222;color:#fff;";
const QString closedFrame = "border:3px solid #6B8E23;";
const QString openFrame = "border:1px dotted #fff;";

// Every embedded picture once, to name what a label shows.
const QMap<QString, QImage> &embeddedPictures()
{
    // Built once, on first use, inside the running test application, which pixmaps need.
    // initTestCase calls this first, so the resource scan happens before any test.
    static const QMap<QString, QImage> pictures = [] {
        QMap<QString, QImage> found;
        QDirIterator it(":/images");
        while (it.hasNext()) {
            const QString path = it.next();
            // Through a pixmap, as the labels hold them.
            found.insert(path, QPixmap(path).toImage());
        }
        return found;
    }();
    return pictures;
}

// The embedded pictures a label's picture equals ("" for none). Some pictures are drawn alike
// (a closed contact looks the same whichever side its lever is on), so a label can match several.
QStringList picturesShown(const QLabel *label)
{
    // The label's current pixmap, by value.
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return {QString()};
    const QImage image = shown.toImage();
    QStringList names;
    for (auto it = embeddedPictures().cbegin(); it != embeddedPictures().cend(); ++it) {
        // QImage equality compares pixels. Both sides went through QPixmap::toImage, so their
        // formats agree.
        if (it.value() == image)
            names << it.key();
    }
    // A picture that matches none of the embedded ones is reported as "<not embedded>", so a
    // failure says so rather than showing an empty list.
    return names.isEmpty() ? QStringList{"<not embedded>"} : names;
}

// What the widget shows of the kind the expectation names, in the expectation's form; a picture
// is given as the expected path when it is one of the pictures the label matches.
QString shownLike(const QWidget *widget, const QString &expected)
{
    // The kind is the text before the first colon: "picture", "text" or "style".
    const QString kind = expected.section(':', 0, 0);
    // Style applies to any widget, so mode buttons can be checked this way too.
    if (kind == "style")
        return expectedStyle(widget->styleSheet());
    const auto *label = qobject_cast<const QLabel *>(widget);
    // Text and pictures are read only from labels. Anything else yields a marker that no
    // expectation equals.
    if (!label)
        return "<not a label>";
    if (kind == "text")
        return expectedText(label->text());
    const QStringList pictures = picturesShown(label);
    const QString path = expected.mid(QStringLiteral("picture:").size());
    // If the expected path is one of the pictures the label matches, it is returned as it stands
    // and the comparison passes. Otherwise every match is joined with " or ", so the failure shows
    // what is drawn.
    return expectedPicture(pictures.contains(path) ? path : pictures.join(" or "));
}

// Picture, text and style together.
QString everythingShown(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    // A label gives picture, text and style. Any other widget gives its style alone. Two calls
    // with equal results mean nothing visible changed.
    return (label ? expectedPicture(picturesShown(label).join(" or ")) + " " + expectedText(label->text()) : QString())
        + " " + expectedStyle(widget->styleSheet());
}

struct Step
{
    // The register key as written in the rows, for example "0100".
    QString key;
    QString value; // a value, or the no-answer text
};

// "0100=1" is a value, "0100" alone a register without an answer.
QList<Step> steps(const QStringList &written)
{
    QList<Step> parsed;
    for (const QString &step : written) {
        const int equals = step.indexOf('=');
        // Split at the first '='. For example "0100=1" gives {"0100", "1"}, "0100" gives {"0100",
        // noAnswer}, and "0B25=" + rejected gives the rejected text as the value.
        parsed << (equals < 0 ? Step{step, noAnswer} : Step{step.left(equals), step.mid(equals + 1)});
    }
    return parsed;
}

// All the panel's labels, the mode buttons and the device's link settings as they show now.
using Snapshot = QMap<QString, QString>;

// Whether setup hid the widget, or a group around it, for the panel's model.
bool hiddenForModel(const QWidget *widget)
{
    // Walks up from the widget but stops below the top-level panel, whose own visibility does not
    // count.
    for (const QWidget *w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        // The tab pages that are not shown are hidden by their tab widget.
        if (w->parentWidget()->objectName() == "qt_tabwidget_stackedwidget")
            return false;
        // Below the page stack, a widget hidden itself, or inside a hidden group, counts as hidden
        // for the model.
        if (w->isHidden())
            return true;
    }
    return false;
}

} // namespace

class tst_zolt_live_view : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void valueShows_data();
    void valueShows();
    void noAnswerShows_data();
    void noAnswerShows();

    void wholePassThenNoAnswers_data();
    void wholePassThenNoAnswers();

    void phaseErrors_data();
    void phaseErrors();
    void noAnswerLeavesPhaseColours();

    void switchingDevicesWhileSupplyWaits_data();
    void switchingDevicesWhileSupplyWaits();

    void deviceLinkSettingsOncePerConnection();
    void serviceModeKeepsTheConnection();

    void alarmBlink_data();
    void alarmBlink();

    void unchangedPassSetsNothing();

private:
    // Runs the row's steps after a pass without answers and checks the row's widget.
    void showsAfterSteps();
    static std::unique_ptr<zolt> panelFor(const QString &code);
    // A panel per model, for the tables whose rows each begin from a known pass.
    QMap<QString, zolt *> shared;
    static void send(zolt *panel, const Step &step, int count = 1);
    static void send(zolt *panel, const QStringList &written);
    // One poll pass in the model's order; values absent from the map are `others`.
    static void valuePass(zolt *panel, const QString &code, const QMap<QString, QString> &values = {},
                          const QString &others = "1");
    static void noAnswerPass(zolt *panel, const QString &code);
    static Snapshot snapshot(zolt *panel);
    static bool isNoDataForm(const QString &shown);
};

// Builds a new panel for the model code. Tests that need a clean start, or that change the
// connection, use their own panel and never a shared one.
std::unique_ptr<zolt> tst_zolt_live_view::panelFor(const QString &code)
{
    auto panel = std::make_unique<zolt>();
    panel->setup(code, 0, 0, 1);
    return panel;
}

void tst_zolt_live_view::send(zolt *panel, const Step &step, int count)
{
    // A value counts as answered unless it is one of the two unanswered texts.
    const bool answered = step.value != noAnswer && step.value != rejected;
    // The request mirrors a read. For key "0100" and count 1 it is "0103" + "0100" + "0001" +
    // "ffff". The count is always written as four lower-case hex digits.
    const QString request = "0103" + step.key + QString("%1").arg(count, 4, 16, QChar('0')) + "ffff";
    const QString reply = answered ? QStringLiteral("0103020001ffff") : QString();
    // The slot is called by name with a direct connection, so the panel has finished updating its
    // widgets before send returns. Answered values go to broadcast_qthread, all others to
    // broadcast_qthread_not_signals.
    const bool invoked = QMetaObject::invokeMethod(
        panel, answered ? "broadcast_qthread" : "broadcast_qthread_not_signals", Qt::DirectConnection,
        Q_ARG(QString, step.key), Q_ARG(QString, step.value), Q_ARG(QString, request), Q_ARG(QString, reply),
        Q_ARG(int, count));
    // invokeMethod returns false when no slot with that name and argument list exists. A QVERIFY
    // failure here returns only from this helper, so the calling test goes on until its own next
    // check.
    QVERIFY(invoked);
}

void tst_zolt_live_view::send(zolt *panel, const QStringList &written)
{
    // Steps are sent one by one, in the order written, so a later step sees what earlier ones
    // left.
    for (const Step &step : steps(written))
        send(panel, step);
}

void tst_zolt_live_view::valuePass(zolt *panel, const QString &code, const QMap<QString, QString> &values,
                                   const QString &others)
{
    // Every register the model polls, in its order. Each gets its value from the map or the
    // default. For example, valuePass(panel, "0202", {{"0A8C", "1"}}, "0") sends "1" for 0A8C and
    // "0" for every other register.
    for (const QString &key : zolt_registers::pollList(code))
        send(panel, {key, values.value(key, others)}, 1);
}

void tst_zolt_live_view::noAnswerPass(zolt *panel, const QString &code)
{
    // Same order as valuePass, but each register is unanswered. This puts a panel into a known
    // state whatever rows ran before.
    for (const QString &key : zolt_registers::pollList(code))
        send(panel, {key, noAnswer}, 1);
}

Snapshot tst_zolt_live_view::snapshot(zolt *panel)
{
    // Keys are "<object name> picture", "text" or "style", so one widget adds three entries that
    // can differ independently.
    Snapshot shown;
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        // The exchange log's line count changes with every register.
        if (label->objectName() == "label_4" || label->objectName().isEmpty() || hiddenForModel(label))
            continue;
        const QString name = label->objectName();
        shown.insert(name + " picture", expectedPicture(picturesShown(label).join(" or ")));
        shown.insert(name + " text", expectedText(label->text()));
        shown.insert(name + " style", expectedStyle(label->styleSheet()));
    }
    for (int mode = 0; mode <= 6; ++mode) {
        const QString name = QString("WM_%1").arg(mode);
        // The mode buttons are not labels, so only their style is recorded.
        shown.insert(name + " style", expectedStyle(panel->findChild<QPushButton *>(name)->styleSheet()));
    }
    // The link settings are stored as bare numbers without a prefix, so a reset to 0 matches the
    // "0" entry of isNoDataForm.
    shown.insert("spin_address_device_6 value",
                 QString::number(panel->findChild<QSpinBox *>("spin_address_device_6")->value()));
    shown.insert("cmb_baud_6 index", QString::number(panel->findChild<QComboBox *>("cmb_baud_6")->currentIndex()));
    return shown;
}

bool tst_zolt_live_view::isNoDataForm(const QString &shown)
{
    // The whole strings a pass without answers may switch a snapshot entry to. "0" covers both the
    // address value and the combo index reset to the first rate.
    static const QStringList forms{expectedPicture(noData),
                                   expectedPicture(dipOff),
                                   expectedPicture(lineOpen),
                                   expectedPicture(":/images/left_not_zam.png"),
                                   expectedPicture(":/images/right_not_zam.png"),
                                   expectedPicture(":/images/horizontal_not_Zam.png"),
                                   expectedText("Н/Д"),
                                   expectedStyle(openFrame),
                                   expectedStyle(zolt_texts::modeButtonStyles().value(1)),
                                   "0"};
    // Exact membership: only these whole strings count, not strings that merely contain them.
    return forms.contains(shown);
}

void tst_zolt_live_view::initTestCase()
{
    // The panels' port scans find no port: nothing connects by itself.
    port_scan::setPortLister([] { return QList<port_scan::PortEntry>{}; });
    // More than 40 pictures shows the resources are present. The call also builds the picture map
    // before the first test.
    QVERIFY(embeddedPictures().size() > 40);
    // Building a panel takes a while.
    for (const char *code : {"0201", "0202", "0203"})
        shared.insert(code, panelFor(code).release());
}

void tst_zolt_live_view::cleanupTestCase()
{
    qDeleteAll(shared);
    port_scan::setPortLister(nullptr);
}

void tst_zolt_live_view::valueShows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("expected");

    // Most rows use model 0202. Rows for other models name their code.
    const QString m = "0202";
    // Device settings
    QTest::newRow("DIP 1 on") << m << QStringList{"0010=1"} << "label_43" << expectedPicture(dipOn);
    QTest::newRow("DIP 1 off again") << m << QStringList{"0010=1", "0010=0"} << "label_43" << expectedPicture(dipOff);
    // Any non-zero value counts as on: 256 lights DIP 8 just as 1 would.
    QTest::newRow("DIP 8 any non-zero") << m << QStringList{"0017=256"} << "label_50" << expectedPicture(dipOn);
    QTest::newRow("lower threshold as it is") << m << QStringList{"0020=180"} << "lcd_nm_7" << expectedText("180");
    // A time register is shown in hundredths with two decimals: 150 gives "1.50" and 5 gives
    // "0.05". Text that is not a number is shown as "0.00".
    QTest::newRow("return time in hundredths") << m << QStringList{"0022=150"} << "lcd_nm_11" << expectedText("1.50");
    QTest::newRow("switch-on time 5") << m << QStringList{"0023=5"} << "lcd_nm_9" << expectedText("0.05");
    QTest::newRow("switch-off time not a number") << m << QStringList{"0024=x"} << "lcd_nm_10" << expectedText("0.00");

    // Inputs and operating supplies
    QTest::newRow("input 1 error: header") << m << QStringList{"0100=1"} << "lbl_vvod1" << expectedStyle(redHeader);
    QTest::newRow("input 1 error: lamp") << m << QStringList{"0100=1"} << "label_390" << expectedPicture(error);
    QTest::newRow("input 1 normal: header") << m << QStringList{"0100=0"} << "lbl_vvod1" << expectedStyle(greenHeader);
    QTest::newRow("input 1 normal: lamp") << m << QStringList{"0100=0"} << "label_390" << expectedPicture(noError);
    QTest::newRow("input 1 frequency") << m << QStringList{"0101=1"} << "label_391" << expectedPicture(error);
    QTest::newRow("input 1 sticking") << m << QStringList{"0105=1"} << "label_410" << expectedPicture(error);
    QTest::newRow("input 2 error: header") << m << QStringList{"0200=1"} << "lbl_vvod2" << expectedStyle(redHeader);
    QTest::newRow("input 2 over-voltage") << m << QStringList{"0204=1"} << "label_404" << expectedPicture(error);
    QTest::newRow("input 2 sticking cleared") << m << QStringList{"0205=1", "0205=0"} << "label_495"
                                              << expectedPicture(noError);
    QTest::newRow("supply 1 normal: display") << m << QStringList{"0800=0"} << "lcd_nm_13"
                                              << expectedStyle("background-color:#6B8E23;color:#8B0000");
    QTest::newRow("supply 1 normal: header") << m << QStringList{"0800=0"} << "OP1" << expectedStyle(greenHeader);
    QTest::newRow("supply 1 error: display") << m << QStringList{"0800=1"} << "lcd_nm_13"
                                             << expectedStyle("background:#B22222;color:#fff;");
    QTest::newRow("supply 1 error: header") << m << QStringList{"0800=1"} << "OP1" << expectedStyle(redHeader);
    QTest::newRow("supply 2 normal: display") << m << QStringList{"0900=0"} << "lcd_nm_14"
                                              << expectedStyle("background:#6B8E23;color:#8B0000;");
    QTest::newRow("supply 2 error: header") << m << QStringList{"0900=1"} << "OP2" << expectedStyle(redHeader);
    QTest::newRow("supply 1 frequency") << m << QStringList{"0801=1"} << "label_411" << expectedPicture(error);
    QTest::newRow("supply 1 over-voltage") << m << QStringList{"0803=1"} << "label_414" << expectedPicture(error);
    QTest::newRow("supply 2 frequency") << m << QStringList{"0901=1"} << "label_413" << expectedPicture(error);
    QTest::newRow("supply 2 over-voltage ok") << m << QStringList{"0903=0"} << "label_417" << expectedPicture(noError);

    // Phases (the flags have their own test)
    QTest::newRow("L1 over-voltage lamp") << m << QStringList{"01A1=1"} << "label_425" << expectedPicture(error);
    QTest::newRow("L1 sticking lamp") << m << QStringList{"01A2=0"} << "label_506" << expectedPicture(noError);
    QTest::newRow("input 2 L3 sticking lamp") << m << QStringList{"02C2=1"} << "label_525" << expectedPicture(error);

    // Voltages and frequencies
    QTest::newRow("input 1 L1 voltage") << m << QStringList{"018A=230"} << "lcd_nm" << expectedText("230");
    QTest::newRow("input 2 L3 voltage") << m << QStringList{"028C=229"} << "lcd_nm_6" << expectedText("229");
    // A frequency is also shown in hundredths: 5000 gives "50.00". Zero, or text that is not a
    // number, shows dashes instead.
    QTest::newRow("frequency 50.00") << m << QStringList{"018D=5000"} << "lcd_nm_12" << expectedText("50.00");
    QTest::newRow("frequency 0 shows dashes") << m << QStringList{"018D=0"} << "lcd_nm_12" << expectedText("--.--");
    QTest::newRow("frequency not a number") << m << QStringList{"028D=x"} << "lcd_nm_17" << expectedText("--.--");
    QTest::newRow("supply 1 frequency 49.99") << m << QStringList{"088D=4999"} << "lcd_nm_15"
                                              << expectedText("49.99");
    // 1 gives "0.01", so small values keep the leading zero.
    QTest::newRow("supply 2 frequency 1") << m << QStringList{"098D=1"} << "lcd_nm_16" << expectedText("0.01");
    // 235 gives "23.50" on this display.
    QTest::newRow("DC voltage in tenths") << m << QStringList{"078A=235"} << "lcd_nm_18" << expectedText("23.50");
    QTest::newRow("supply 1 voltage") << m << QStringList{"088A=228"} << "lcd_nm_13" << expectedText("228");
    QTest::newRow("supply 2 voltage") << m << QStringList{"098A=0"} << "lcd_nm_14" << expectedText("0");

    // Discrete signals
    QTest::newRow("service mode signal") << m << QStringList{"0A00=1"} << "label_448" << expectedPicture(signalOn);
    QTest::newRow("section alarm signal off") << m << QStringList{"0A0A=1", "0A0A=0"} << "label_469"
                                              << expectedPicture(signalOff);

    // Switching devices
    QTest::newRow("input 1 on: diagram lamp") << m << QStringList{"0B10=1"} << "img_7" << expectedPicture(signalOn);
    QTest::newRow("input 1 on: page lamp") << m << QStringList{"0B10=1"} << "label_477" << expectedPicture(signalOn);
    QTest::newRow("input 1 on: device") << m << QStringList{"0B10=1"} << "label_10"
                                        << expectedPicture(":/images/left_zam.png");
    QTest::newRow("input 1 on: frame") << m << QStringList{"0B10=1"} << "line_vvod1_zam" << expectedStyle(closedFrame);
    QTest::newRow("input 1 off: device") << m << QStringList{"0B10=1", "0B10=0"} << "label_10"
                                         << expectedPicture(":/images/left_not_zam.png");
    QTest::newRow("input 1 off: frame") << m << QStringList{"0B10=0"} << "line_vvod1_zam" << expectedStyle(openFrame);
    QTest::newRow("input 1 off: lamp") << m << QStringList{"0B10=1", "0B10=0"} << "img_7" << expectedPicture(signalOff);
    QTest::newRow("input 2 on: device") << m << QStringList{"0B20=1"} << "line_vvod1_zam_2"
                                        << expectedPicture(":/images/right_zam.png");
    QTest::newRow("input 2 on: frame") << m << QStringList{"0B20=1"} << "line_vvod1_zam_3"
                                       << expectedStyle(closedFrame);
    QTest::newRow("input 2 off: device") << m << QStringList{"0B20=1", "0B20=0"} << "line_vvod1_zam_2"
                                         << expectedPicture(":/images/right_not_zam.png");
    QTest::newRow("input 2 on: page lamp") << m << QStringList{"0B20=1"} << "label_489" << expectedPicture(signalOn);
    QTest::newRow("section on: diagram lamp") << m << QStringList{"0B30=1"} << "img_11" << expectedPicture(signalOn);
    QTest::newRow("section on: device") << m << QStringList{"0B30=1"} << "label_36"
                                        << expectedPicture(":/images/horizontal_zam.png");
    QTest::newRow("section off: device") << m << QStringList{"0B30=1", "0B30=0"} << "label_36"
                                         << expectedPicture(":/images/horizontal_not_Zam.png");
    QTest::newRow("section on: frame") << m << QStringList{"0B30=1"} << "line_vvod1_zam_7"
                                       << expectedStyle(closedFrame);
    QTest::newRow("input 1 removed: diagram") << m << QStringList{"0B11=1"} << "label_23" << expectedPicture(error);
    QTest::newRow("input 1 removed: page") << m << QStringList{"0B11=1"} << "label_478" << expectedPicture(error);
    QTest::newRow("input 1 removed reset") << m << QStringList{"0B11=1", "0B11=0"} << "label_478"
                                           << expectedPicture(signalOff);
    QTest::newRow("input 1 alarm") << m << QStringList{"0B12=1"} << "label_22" << expectedPicture(error);
    QTest::newRow("input 2 removed") << m << QStringList{"0B21=1"} << "label_490" << expectedPicture(error);
    QTest::newRow("input 2 alarm") << m << QStringList{"0B22=1"} << "label_26" << expectedPicture(error);
    QTest::newRow("section removed") << m << QStringList{"0B31=1"} << "label_37" << expectedPicture(error);
    QTest::newRow("section alarm") << m << QStringList{"0B32=1"} << "label_499" << expectedPicture(error);
    QTest::newRow("input 1 feedback") << m << QStringList{"0B13=1"} << "label_472" << expectedPicture(error);
    QTest::newRow("input 2 feedback reset") << m << QStringList{"0B23=1", "0B23=0"} << "label_484"
                                            << expectedPicture(signalOff);
    QTest::newRow("section feedback") << m << QStringList{"0B33=1"} << "label_496" << expectedPicture(error);
    // The state register fills two labels: its number as sent, and the matching words from the
    // table. A number outside the table leaves only " - ".
    QTest::newRow("input 1 state number") << m << QStringList{"0B15=4"} << "label_480" << expectedText("4");
    QTest::newRow("input 1 state words") << m << QStringList{"0B15=4"} << "label_481" << expectedText(" - включен");
    QTest::newRow("input 2 state outside the table") << m << QStringList{"0B25=9"} << "label_493"
                                                     << expectedText(" - ");
    QTest::newRow("section state not a number") << m << QStringList{"0B35=x"} << "label_505"
                                                << expectedText(" - пассивное состояние");
    QTest::newRow("section state number as sent") << m << QStringList{"0B35=x"} << "label_504" << expectedText("x");

    // Loads
    QTest::newRow("load 1 off: fault picture") << m << QStringList{"0C00=0"} << "label_5"
                                               << expectedPicture(":/images/errors_nagruzka.png");
    // After the fault picture, a non-zero load state removes the picture entirely.
    QTest::newRow("load 1 state: no fault") << m << QStringList{"0C00=0", "0C00=7"} << "label_5" << expectedPicture("");
    QTest::newRow("load 1 state number") << m << QStringList{"0C00=7"} << "label_509" << expectedText("7");
    QTest::newRow("0202 load 1 state") << m << QStringList{"0C00=7"} << "label_511"
                                       << expectedText(" - нагрузка подключена на свой ввод");
    QTest::newRow("0201 load state") << "0201" << QStringList{"0C00=7"} << "label_511"
                                     << expectedText(" - Ввод2 активен");
    QTest::newRow("0203 load state") << "0203" << QStringList{"0C00=7"} << "label_511"
                                     << expectedText(" - Ввод2(ГУ) активен");
    // 13 lies outside the load state table, so only " - " remains.
    QTest::newRow("load state outside the table") << m << QStringList{"0C00=13"} << "label_511" << expectedText(" - ");
    QTest::newRow("load 2 off: fault picture") << m << QStringList{"0C01=0"} << "label_21"
                                               << expectedPicture(":/images/errors_nagruzka.png");
    QTest::newRow("load 2 state") << m << QStringList{"0C01=8"} << "label_513"
                                  << expectedText(" - нагрузка подключена через секционный выключатель");
    QTest::newRow("load 2 state number") << m << QStringList{"0C01=8"} << "label_512" << expectedText("8");

    // Single-shot counters: the limit is 2 in double mode, 1 otherwise.
    QTest::newRow("counter 1 of 1") << m << QStringList{"0016=0", "0C08=1"} << "label_471" << expectedPicture(error);
    QTest::newRow("counter 0 of 1") << m << QStringList{"0016=0", "0C08=0"} << "label_471"
                                    << expectedPicture(signalOff);
    // With 0016=1 the limit is 2. A count of 1 leaves the lamp off, while 2 or 10 light it, so the
    // comparison is numeric rather than textual.
    QTest::newRow("counter 1 of 2") << m << QStringList{"0016=1", "0C08=1"} << "label_471"
                                    << expectedPicture(signalOff);
    QTest::newRow("counter 2 of 2") << m << QStringList{"0016=1", "0C08=2"} << "label_471" << expectedPicture(error);
    QTest::newRow("counter 10 is ten") << m << QStringList{"0016=1", "0C08=10"} << "label_471"
                                       << expectedPicture(error);
    // Setting 0016 back to 0 restores the limit of 1, so 0C09=1 lights label_483.
    QTest::newRow("double mode ends") << m << QStringList{"0016=1", "0016=0", "0C09=1"} << "label_483"
                                      << expectedPicture(error);

    // Operating supply and feedback
    QTest::newRow("supply state number") << m << QStringList{"0C10=4"} << "label_514" << expectedText("4");
    QTest::newRow("supply state words") << m << QStringList{"0C10=4"} << "label_515"
                                        << expectedText(" - оперативное питание включено на ОП1");
    QTest::newRow("supply state outside the table") << m << QStringList{"0C10=7"} << "label_515" << expectedText(" - ");
    QTest::newRow("feedback lost") << m << QStringList{"0C20=1", "0C20=0"} << "label_91" << expectedPicture(signalOff);
    QTest::newRow("feedback present") << m << QStringList{"0C20=1"} << "label_91" << expectedPicture(noError);

    // Relays
    QTest::newRow("input 1 on relay: lamp") << m << QStringList{"0A80=1"} << "label_72" << expectedPicture(signalOn);
    QTest::newRow("input 1 on relay: line") << m << QStringList{"0A80=1"} << "label_68" << expectedPicture(lineClosed);
    QTest::newRow("input 1 off relay: line") << m << QStringList{"0A81=1"} << "label_70" << expectedPicture(lineClosed);
    QTest::newRow("input 2 on relay: line") << m << QStringList{"0A82=1"} << "label_79" << expectedPicture(lineClosed);
    QTest::newRow("input 2 off relay opens") << m << QStringList{"0A83=1", "0A83=0"} << "label_76"
                                             << expectedPicture(lineOpen);
    QTest::newRow("input 2 off relay: lamp off") << m << QStringList{"0A83=1", "0A83=0"} << "label_77"
                                                 << expectedPicture(signalOff);
    QTest::newRow("0202 section relay: lamp") << m << QStringList{"0A84=1"} << "label_85" << expectedPicture(signalOn);
    QTest::newRow("0202 section relay: line") << m << QStringList{"0A84=1"} << "label_80"
                                              << expectedPicture(lineClosed);
    // On 0202 register 0A84 drives its own lamp and line and leaves img_11 alone. On 0203 it
    // drives img_11 and leaves that lamp and line alone.
    QTest::newRow("0202 section relay: diagram") << m << QStringList{"0A84=1"} << "img_11" << unchanged;
    QTest::newRow("0203 generator relay: diagram") << "0203" << QStringList{"0A84=1"} << "img_11"
                                                   << expectedPicture(signalOn);
    QTest::newRow("0203 generator relay off") << "0203" << QStringList{"0A84=1", "0A84=0"} << "img_11"
                                              << expectedPicture(signalOff);
    QTest::newRow("0203 generator relay: no line") << "0203" << QStringList{"0A84=1"} << "label_80" << unchanged;
    QTest::newRow("0203 generator relay: no lamp") << "0203" << QStringList{"0A84=1"} << "label_85" << unchanged;
    QTest::newRow("section off relay: line") << m << QStringList{"0A85=1"} << "label_84" << expectedPicture(lineClosed);
    QTest::newRow("supply 1 relay: lamp") << m << QStringList{"0A8A=1"} << "label_89" << expectedPicture(signalOn);
    QTest::newRow("supply 1 relay: device") << m << QStringList{"0A8A=1"} << "label_34"
                                            << expectedPicture(":/images/left_zam.png");
    QTest::newRow("supply 2 relay: device") << m << QStringList{"0A8B=1"} << "line_vvod1_zam_4"
                                            << expectedPicture(":/images/right_zam.png");
    QTest::newRow("supply 2 relay off: device") << m << QStringList{"0A8B=1", "0A8B=0"} << "line_vvod1_zam_4"
                                                << expectedPicture(":/images/right_not_zam.png");
    QTest::newRow("supply 2 relay: lamp") << m << QStringList{"0A8B=1"} << "label_88" << expectedPicture(signalOn);
    QTest::newRow("alarm relay normal: lamp") << m << QStringList{"0A8C=1"} << "label_93" << expectedPicture(noError);
    QTest::newRow("alarm relay normal: blink lamp off") << m << QStringList{"0A8C=1"} << "label_30"
                                                        << expectedPicture(signalOff);
    QTest::newRow("alarm relay off: lamp") << m << QStringList{"0A8C=0"} << "label_93" << expectedPicture(error);

    // Operating mode
    const QString marked = zolt_texts::modeButtonStyles().value(0);
    const QString unmarked = zolt_texts::modeButtonStyles().value(1);
    QTest::newRow("mode 3: lamp") << m << QStringList{"1000=3"} << "img_13" << expectedPicture(modeOn);
    QTest::newRow("mode 3: button") << m << QStringList{"1000=3"} << "WM_3" << expectedStyle(marked);
    QTest::newRow("mode 3: other lamp") << m << QStringList{"1000=3"} << "img_10" << expectedPicture(signalOff);
    QTest::newRow("mode 3: other button") << m << QStringList{"1000=3"} << "WM_0" << expectedStyle(unmarked);
    QTest::newRow("mode 0 after 3") << m << QStringList{"1000=3", "1000=0"} << "img_13" << expectedPicture(signalOff);
    QTest::newRow("mode 6: lamp") << m << QStringList{"1000=6"} << "img_16" << expectedPicture(modeOn);
    // 7 is outside modes 0 to 6, so the previous marking stays as it was.
    QTest::newRow("mode 7 changes nothing") << m << QStringList{"1000=3", "1000=7"} << "img_13"
                                            << expectedPicture(modeOn);
    QTest::newRow("mode 7 alone changes nothing") << m << QStringList{"1000=7"} << "img_9" << unchanged;
    QTest::newRow("mode 7 marks no button") << m << QStringList{"1000=3", "1000=7"} << "WM_3" << expectedStyle(marked);
    // A mode that is not a number is ignored like 7: mode 2 stays lit.
    QTest::newRow("mode not a number changes nothing") << m << QStringList{"1000=2", "1000=x"} << "img_12"
                                                       << expectedPicture(modeOn);
}

void tst_zolt_live_view::valueShows()
{
    showsAfterSteps();
}

// QFETCH works inside this helper because it reads the data row of the test function currently
// running, so valueShows and noAnswerShows share one body.
void tst_zolt_live_view::showsAfterSteps()
{
    QFETCH(QString, code);
    QFETCH(QStringList, written);
    QFETCH(QString, widget);
    QFETCH(QString, expected);

    zolt *panel = shared.value(code);
    // Without this reset a shared panel would carry what previous rows left, and the "unchanged"
    // rows would depend on row order.
    noAnswerPass(panel, code);
    const auto *shown = panel->findChild<QWidget *>(widget);
    QVERIFY2(shown, qPrintable(widget));
    // Taken after the reset and before the steps, so "unchanged" means the steps changed nothing
    // visible.
    const QString before = everythingShown(shown);
    send(panel, written);
    if (expected == unchanged)
        QCOMPARE(everythingShown(shown), before);
    else
        QCOMPARE(shownLike(shown, expected), expected);
}

void tst_zolt_live_view::noAnswerShows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("expected");

    const QString m = "0202";
    // A block of answered values followed by the same registers unanswered. The rows below show
    // which widgets of the block drop to no-data and which keep the answered look.
    const QStringList input1{"0100=1", "0101=1", "0102=1", "0103=1", "0104=1", "0105=1"};
    const QStringList input1Lost = input1 + QStringList{"0100", "0101", "0102", "0103", "0104", "0105"};
    const QStringList supply1{"0800=1", "0801=1", "0802=1", "0803=1"};
    const QStringList supply1Lost = supply1 + QStringList{"0800", "0801", "0802", "0803"};

    QTest::newRow("DIP switch off") << m << QStringList{"0014=1", "0014"} << "label_47" << expectedPicture(dipOff);
    QTest::newRow("threshold") << m << QStringList{"0021=250", "0021"} << "lcd_nm_8" << expectedText("Н/Д");
    QTest::newRow("time") << m << QStringList{"0024=150", "0024"} << "lcd_nm_10" << expectedText("Н/Д");
    QTest::newRow("input 1 block: summary lamp") << m << input1Lost << "label_390" << expectedPicture(noData);
    QTest::newRow("input 1 block: last reason lamp") << m << input1Lost << "label_394" << expectedPicture(noData);
    QTest::newRow("input 1 block: sticking lamp kept") << m << input1Lost << "label_410" << expectedPicture(error);
    QTest::newRow("input 1 block: header kept") << m << input1Lost << "lbl_vvod1" << expectedStyle(redHeader);
    QTest::newRow("input 2 lamp") << m << QStringList{"0203=1", "0203"} << "label_403" << expectedPicture(noData);
    QTest::newRow("supply 1 block: frequency lamp") << m << supply1Lost << "label_411" << expectedPicture(noData);
    QTest::newRow("supply 1 block: under-voltage lamp") << m << supply1Lost << "label_412" << expectedPicture(noData);
    QTest::newRow("supply 1 block: over-voltage lamp") << m << supply1Lost << "label_414" << expectedPicture(noData);
    QTest::newRow("supply 1 block: header kept") << m << supply1Lost << "OP1" << expectedStyle(redHeader);
    // Losing 0803 alone leaves label_414 lit. Losing 0802 alone turns label_414 to no-data while
    // label_412 keeps its error.
    QTest::newRow("supply 1 rejected 0803 alone") << m << (supply1 + QStringList{"0803"}) << "label_414"
                                                  << expectedPicture(error);
    QTest::newRow("supply 1 rejected 0802 alone") << m << (supply1 + QStringList{"0802"}) << "label_414"
                                                  << expectedPicture(noData);
    QTest::newRow("supply 1 rejected 0802 keeps its own") << m << (supply1 + QStringList{"0802"}) << "label_412"
                                                          << expectedPicture(error);
    QTest::newRow("supply 2 summary") << m << QStringList{"0901=1", "0900"} << "label_413" << expectedPicture(noData);
    QTest::newRow("supply 2 under-voltage") << m << QStringList{"0903=1", "0902"} << "label_417"
                                            << expectedPicture(noData);
    QTest::newRow("phase under-voltage") << m << QStringList{"01B0=1", "01B0"} << "label_426"
                                         << expectedPicture(noData);
    QTest::newRow("phase over-voltage") << m << QStringList{"02C1=1", "02C1"} << "label_445" << expectedPicture(noData);
    QTest::newRow("phase sticking kept") << m << QStringList{"01A2=1", "01A2"} << "label_506" << expectedPicture(error);
    QTest::newRow("voltage") << m << QStringList{"018A=230", "018A"} << "lcd_nm" << expectedText("Н/Д");
    QTest::newRow("frequency") << m << QStringList{"028D=5000", "028D"} << "lcd_nm_17" << expectedText("Н/Д");
    QTest::newRow("DC voltage") << m << QStringList{"078A=240", "078A"} << "lcd_nm_18" << expectedText("Н/Д");
    QTest::newRow("supply 2 voltage") << m << QStringList{"098A=230", "098A"} << "lcd_nm_14" << expectedText("Н/Д");
    QTest::newRow("discrete signal") << m << QStringList{"0A05=1", "0A05"} << "label_459" << expectedPicture(noData);
    QTest::newRow("input 1 device: diagram lamp") << m << QStringList{"0B10=1", "0B10"} << "img_7"
                                                  << expectedPicture(noData);
    QTest::newRow("input 1 device: page lamp") << m << QStringList{"0B10=1", "0B10"} << "label_477"
                                               << expectedPicture(noData);
    QTest::newRow("input 1 device drawn open") << m << QStringList{"0B10=1", "0B10"} << "label_10"
                                               << expectedPicture(":/images/left_not_zam.png");
    QTest::newRow("input 1 frame open") << m << QStringList{"0B10=1", "0B10"} << "line_vvod1_zam"
                                        << expectedStyle(openFrame);
    QTest::newRow("input 2 device drawn open") << m << QStringList{"0B20=1", "0B20"} << "line_vvod1_zam_2"
                                               << expectedPicture(":/images/right_not_zam.png");
    QTest::newRow("input 2 frame open") << m << QStringList{"0B20=1", "0B20"} << "line_vvod1_zam_3"
                                        << expectedStyle(openFrame);
    QTest::newRow("section drawn open") << m << QStringList{"0B30=1", "0B30"} << "label_36"
                                        << expectedPicture(":/images/horizontal_not_Zam.png");
    QTest::newRow("section frame open") << m << QStringList{"0B30=1", "0B30"} << "line_vvod1_zam_7"
                                        << expectedStyle(openFrame);
    QTest::newRow("section diagram lamp") << m << QStringList{"0B30=1", "0B30"} << "img_11" << expectedPicture(noData);
    QTest::newRow("input 1 removed: diagram") << m << QStringList{"0B11=1", "0B11"} << "label_23"
                                              << expectedPicture(noData);
    QTest::newRow("input 1 removed: page") << m << QStringList{"0B11=1", "0B11"} << "label_478"
                                           << expectedPicture(noData);
    QTest::newRow("section alarm: page") << m << QStringList{"0B32=1", "0B32"} << "label_499"
                                         << expectedPicture(noData);
    QTest::newRow("input 2 feedback") << m << QStringList{"0B23=1", "0B23"} << "label_484" << expectedPicture(noData);
    QTest::newRow("device state words") << m << QStringList{"0B15=4", "0B15"} << "label_481" << expectedText("Н/Д");
    QTest::newRow("device state number kept") << m << QStringList{"0B15=4", "0B15"} << "label_480"
                                              << expectedText("4");
    // A rejected register is shown like one without an answer.
    QTest::newRow("rejected register too") << m << QStringList{"0B25=4", "0B25=" + rejected} << "label_493"
                                           << expectedText("Н/Д");
    QTest::newRow("load 1 words") << m << QStringList{"0C00=7", "0C00"} << "label_511" << expectedText("Н/Д");
    QTest::newRow("load 1 number kept") << m << QStringList{"0C00=7", "0C00"} << "label_509" << expectedText("7");
    QTest::newRow("load 1 fault picture kept") << m << QStringList{"0C00=0", "0C00"} << "label_5"
                                               << expectedPicture(":/images/errors_nagruzka.png");
    QTest::newRow("load 2 words") << m << QStringList{"0C01=7", "0C01"} << "label_513" << expectedText("Н/Д");
    QTest::newRow("supply state words") << m << QStringList{"0C10=4", "0C10"} << "label_515" << expectedText("Н/Д");
    QTest::newRow("counter kept") << m << QStringList{"0016=0", "0C08=1", "0C08"} << "label_471"
                                  << expectedPicture(error);
    // 0C20 has no no-data form: its lamp keeps the answered picture.
    QTest::newRow("register without a no-data form") << m << QStringList{"0C20=1", "0C20"} << "label_91"
                                                     << expectedPicture(noError);
    QTest::newRow("relay lamp") << m << QStringList{"0A80=1", "0A80"} << "label_72" << expectedPicture(noData);
    QTest::newRow("relay line open") << m << QStringList{"0A80=1", "0A80"} << "label_68" << expectedPicture(lineOpen);
    QTest::newRow("section off relay line") << m << QStringList{"0A85=1", "0A85"} << "label_84"
                                            << expectedPicture(lineOpen);
    QTest::newRow("0202 section relay lamp") << m << QStringList{"0A84=1", "0A84"} << "label_85"
                                             << expectedPicture(noData);
    QTest::newRow("0203 section relay lamp") << "0203" << QStringList{"0A84=1", "0A84"} << "label_85"
                                             << expectedPicture(noData);
    QTest::newRow("0203 generator lamp kept") << "0203" << QStringList{"0A84=1", "0A84"} << "img_11"
                                              << expectedPicture(signalOn);
    QTest::newRow("supply 1 relay device open") << m << QStringList{"0A8A=1", "0A8A"} << "label_34"
                                                << expectedPicture(":/images/left_not_zam.png");
    QTest::newRow("supply 1 relay lamp") << m << QStringList{"0A8A=1", "0A8A"} << "label_89" << expectedPicture(noData);
    QTest::newRow("supply 2 relay device open") << m << QStringList{"0A8B=1", "0A8B"} << "line_vvod1_zam_4"
                                                << expectedPicture(":/images/right_not_zam.png");
    QTest::newRow("alarm relay lamp") << m << QStringList{"0A8C=1", "0A8C"} << "label_93" << expectedPicture(noData);
    QTest::newRow("mode lamps") << m << QStringList{"1000=2", "1000"} << "img_12" << expectedPicture(noData);
    QTest::newRow("mode lamps, others too") << m << QStringList{"1000=2", "1000"} << "img_16"
                                            << expectedPicture(noData);
    QTest::newRow("mode buttons") << m << QStringList{"1000=2", "1000"} << "WM_2"
                                  << expectedStyle(zolt_texts::modeButtonStyles().value(1));
}

void tst_zolt_live_view::noAnswerShows()
{
    showsAfterSteps();
}

void tst_zolt_live_view::wholePassThenNoAnswers_data()
{
    QTest::addColumn<QString>("code");
    // What a pass without answers leaves as the answered pass showed it: widgets of registers
    // that have no no-data form, and parts of a widget that the no-data form does not touch.
    QTest::addColumn<QStringList>("kept");

    // Entries a pass without answers keeps as the answered pass left them. These are shared by all
    // three models. Model-specific extras are added per row.
    const QStringList common{
        "label_410 picture", "label_495 picture", // phase sticking of the inputs
        "label_506 picture", "label_517 picture", "label_519 picture",
        "label_521 picture", "label_523 picture", "label_525 picture",
        "label_471 picture", "label_91 picture", // single-shot counter 1, feedback
        "lbl_vvod1 style", "lbl_vvod2 style", "OP1 style", "OP2 style", "lcd_nm_13 style", "lcd_nm_14 style",
        "lcd_nm style", "lcd_nm_2 style", "lcd_nm_3 style", "lcd_nm_4 style", "lcd_nm_5 style", "lcd_nm_6 style",
        "label_480 text", "label_492 text", "label_509 text", "label_514 text"};
    QTest::newRow("0201") << "0201" << common;
    QTest::newRow("0202") << "0202"
                          << common + QStringList{"label_483 picture", "label_504 text", "label_512 text"};
    QTest::newRow("0203") << "0203" << common + QStringList{"img_11 picture"};
}

void tst_zolt_live_view::wholePassThenNoAnswers()
{
    QFETCH(QString, code);
    QFETCH(QStringList, kept);

    // A panel of its own, so "before" is the state right after setup.
    const auto panel = panelFor(code);
    const Snapshot before = snapshot(panel.get());
    // Double mode is on: the single-shot counters light at 2.
    const QMap<QString, QString> values{{"1000", "2"}, {"1010", "5"}, {"1011", "2"},
                                        {"0B15", "4"}, {"0C08", "2"}, {"0C09", "2"}};
    valuePass(panel.get(), code, values);
    const Snapshot answered = snapshot(panel.get());
    // The answered values 1010=5 and 1011=2 reach the link settings as address 5 and rate index 2.
    QCOMPARE(answered.value("spin_address_device_6 value"), QString("5"));
    QCOMPARE(answered.value("cmb_baud_6 index"), QString("2"));
    for (auto it = answered.cbegin(); it != answered.cend(); ++it) {
        // Every display has its value: the model polls all of them.
        QVERIFY2(it.value() != expectedText("Н/Д"), qPrintable(it.key()));
    }

    noAnswerPass(panel.get(), code);
    const Snapshot lost = snapshot(panel.get());
    QStringList keptByPass;
    // An entry the lost pass changed must have become a no-data form. An entry it left alone
    // counts as kept only if the answered pass had changed it from the start and it is not itself
    // a no-data form. For example, label_480 text stays "4".
    for (auto it = lost.cbegin(); it != lost.cend(); ++it) {
        const QString &name = it.key();
        if (it.value() != answered.value(name)) {
            QVERIFY2(isNoDataForm(it.value()), qPrintable(name + " shows " + it.value()));
        } else if (answered.value(name) != before.value(name) && !isNoDataForm(it.value())) {
            keptByPass << name;
        }
    }
    // keptByPass follows the QMap's key order, so sorting the expectation makes the comparison
    // independent of how the rows list the names.
    std::sort(kept.begin(), kept.end());
    QCOMPARE(keptByPass, kept);

    // The next answered pass draws everything again.
    valuePass(panel.get(), code, values);
    const Snapshot again = snapshot(panel.get());
    // Compared against the first answered pass, entry by entry, including the link settings.
    for (auto it = answered.cbegin(); it != answered.cend(); ++it)
        QVERIFY2(again.value(it.key()) == it.value(), qPrintable(it.key() + " shows " + again.value(it.key())));
}

void tst_zolt_live_view::phaseErrors_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("style");

    // Each phase display takes its colour from three flag registers read in order. Any 1 among
    // them turns the display red as soon as it arrives.
    QTest::newRow("error in the middle register") << QStringList{"01A0=0", "01A1=1", "01A2=0"} << "lcd_nm"
                                                  << redDisplay;
    QTest::newRow("red as soon as the error arrives") << QStringList{"01A0=0", "01A1=1"} << "lcd_nm" << redDisplay;
    QTest::newRow("error in the first register") << QStringList{"01A0=1", "01A1=0", "01A2=0"} << "lcd_nm"
                                                 << redDisplay;
    QTest::newRow("next pass without errors") << QStringList{"01A0=0", "01A1=1", "01A2=0", "01A0=0", "01A1=0", "01A2=0"}
                                              << "lcd_nm" << greenDisplay;
    // A later 0 does not clear the flag. Only the phase's first register starts afresh, which
    // 01A0=0 shows.
    QTest::newRow("a zero never clears the flag") << QStringList{"01A2=1", "01A1=0"} << "lcd_nm" << redDisplay;
    QTest::newRow("the first register starts afresh") << QStringList{"01A2=1", "01A0=0"} << "lcd_nm" << greenDisplay;
    // The colour is applied again after unrelated registers too, so it is still red after 0010 and
    // 0A8C.
    QTest::newRow("recoloured after any register") << QStringList{"01A1=1", "0010=0", "0A8C=1"} << "lcd_nm"
                                                   << redDisplay;
    QTest::newRow("input 1 L2") << QStringList{"01B1=1"} << "lcd_nm_2" << redDisplay;
    QTest::newRow("input 1 L3") << QStringList{"01C2=1"} << "lcd_nm_3" << redDisplay;
    QTest::newRow("input 2 L1") << QStringList{"02A0=1"} << "lcd_nm_4" << redDisplay;
    QTest::newRow("input 2 L2") << QStringList{"02B1=1"} << "lcd_nm_5" << redDisplay;
    QTest::newRow("input 2 L3") << QStringList{"02C2=1"} << "lcd_nm_6" << redDisplay;
    // The flags of one phase do not colour the displays of other phases.
    QTest::newRow("other phases stay green") << QStringList{"01B1=1", "02C2=1"} << "lcd_nm_4" << greenDisplay;
    QTest::newRow("input 2 L3 cleared next pass") << QStringList{"02C2=1", "02C0=0", "02C1=0", "02C2=0"}
                                                  << "lcd_nm_6" << greenDisplay;
}

void tst_zolt_live_view::phaseErrors()
{
    QFETCH(QStringList, written);
    QFETCH(QString, display);
    QFETCH(QString, style);

    zolt *panel = shared.value("0202");
    // A pass without errors first: all flags clear.
    valuePass(panel, "0202", {{"0A8C", "1"}}, "0");
    send(panel, written);
    QCOMPARE(panel->findChild<QLabel *>(display)->styleSheet(), style);
    // The value pass shows the voltage itself in the same display.
    send(panel, QStringList{"018A=231"});
    // Writing the voltage value must not reset the colour the flags set.
    QCOMPARE(panel->findChild<QLabel *>(display)->styleSheet(), style);
}

void tst_zolt_live_view::noAnswerLeavesPhaseColours()
{
    // A fresh panel, so no display has been coloured yet.
    const auto panel = panelFor("0202");
    auto *display = panel->findChild<QLabel *>("lcd_nm");
    // Registers without an answer colour nothing, not even at the start.
    send(panel.get(), QStringList{"0012", "01A0", "01A1"});
    QCOMPARE(display->styleSheet(), QString());
    // The first answered register colours the phase displays from their clear flags, here
    // lcd_nm_6.
    send(panel.get(), QStringList{"0012=0"});
    QCOMPARE(panel->findChild<QLabel *>("lcd_nm_6")->styleSheet(), greenDisplay);

    send(panel.get(), QStringList{"01A0=0", "01A1=1", "01A2=0", "018A=230"});
    QCOMPARE(display->styleSheet(), redDisplay);
    // The lost pass shows the no-data text but keeps the red colour.
    send(panel.get(), QStringList{"01A0", "01A1", "01A2", "018A"});
    QCOMPARE(display->styleSheet(), redDisplay);
    QCOMPARE(display->text(), QString("Н/Д"));
    // The flag the lost pass did not touch decides the next colour.
    send(panel.get(), QStringList{"0010=0"});
    QCOMPARE(display->styleSheet(), redDisplay);
    // 01A0 starts a new pass over the flags, so a 0 there turns the display green.
    send(panel.get(), QStringList{"01A0=0"});
    QCOMPARE(display->styleSheet(), greenDisplay);
}

void tst_zolt_live_view::switchingDevicesWhileSupplyWaits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("widget");
    // Shown while the device waits for the supply of its feedback circuits, and once it has it.
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("supplied");

    QTest::newRow("input 1 on: diagram lamp") << "0B10" << "img_7" << expectedPicture(noData)
                                              << expectedPicture(signalOn);
    QTest::newRow("input 1 on: page lamp kept") << "0B10" << "label_477" << expectedPicture(signalOff)
                                                << expectedPicture(signalOn);
    QTest::newRow("input 1 on: device kept") << "0B10" << "label_10" << expectedPicture(":/images/left_not_zam.png")
                                             << expectedPicture(":/images/left_zam.png");
    QTest::newRow("input 1 on: frame kept") << "0B10" << "line_vvod1_zam" << expectedStyle(openFrame)
                                            << expectedStyle(closedFrame);
    QTest::newRow("input 2 on: diagram lamp") << "0B20" << "img_8" << expectedPicture(noData)
                                              << expectedPicture(signalOn);
    QTest::newRow("section on: diagram lamp") << "0B30" << "img_11" << expectedPicture(noData)
                                              << expectedPicture(signalOn);
    QTest::newRow("section on: frame kept") << "0B30" << "line_vvod1_zam_7" << expectedStyle(openFrame)
                                            << expectedStyle(closedFrame);
    QTest::newRow("input 1 removed: diagram lamp") << "0B11" << "label_23" << expectedPicture(noData)
                                                   << expectedPicture(error);
    QTest::newRow("input 1 removed: page lamp kept") << "0B11" << "label_478" << expectedPicture(signalOff)
                                                     << expectedPicture(error);
    QTest::newRow("input 2 alarm: diagram lamp") << "0B22" << "label_26" << expectedPicture(noData)
                                                 << expectedPicture(error);
    QTest::newRow("section alarm: page lamp kept") << "0B32" << "label_499" << expectedPicture(signalOff)
                                                   << expectedPicture(error);
    QTest::newRow("feedback error shown all the same") << "0B13" << "label_472" << expectedPicture(error)
                                                       << expectedPicture(error);
    QTest::newRow("device state shown all the same") << "0B25" << "label_492" << expectedText("1")
                                                     << expectedText("1");
}

void tst_zolt_live_view::switchingDevicesWhileSupplyWaits()
{
    QFETCH(QString, key);
    QFETCH(QString, widget);
    QFETCH(QString, waiting);
    QFETCH(QString, supplied);

    zolt *panel = shared.value("0202");
    const auto *shown = panel->findChild<QWidget *>(widget);
    QVERIFY2(shown, qPrintable(widget));
    // Feeds the identification read of 0C20 to the panel. "0001" reports the feedback circuits
    // supplied and "0000" reports them without supply. A failed invoke returns only from the
    // lambda.
    const auto feedbackSupply = [panel](const QString &identified) {
        QVERIFY(QMetaObject::invokeMethod(panel, "commit_vershion_zolt", Qt::DirectConnection,
                                          Q_ARG(QString, "0C20"), Q_ARG(QString, identified)));
    };
    // Everything off and without alarm first.
    feedbackSupply("0001");
    // Everything off and the feedback present. The alarm relay at 1 keeps the blink out of the
    // way.
    valuePass(panel, "0202", {{"0A8C", "1"}, {"0C20", "1"}}, "0");

    // The identification read of 0C20 reports feedback circuits without supply.
    feedbackSupply("0000");
    // The same value is sent in both phases. Only the reported supply differs, so any difference
    // in the widget comes from the supply alone.
    send(panel, QStringList{key + "=1"});
    QCOMPARE(shownLike(shown, waiting), waiting);

    feedbackSupply("0001");
    send(panel, QStringList{key + "=1"});
    QCOMPARE(shownLike(shown, supplied), supplied);
}

void tst_zolt_live_view::deviceLinkSettingsOncePerConnection()
{
    const auto panel = panelFor("0202");
    auto *address = panel->findChild<QSpinBox *>("spin_address_device_6");
    auto *rate = panel->findChild<QComboBox *>("cmb_baud_6");
    QVERIFY(!address->isEnabled());
    QVERIFY(!rate->isEnabled());

    // The first values of a connection set and enable the controls. 1010=5 gives address 5 and
    // 1011=5 gives rate "57600".
    send(panel.get(), QStringList{"1010=5", "1011=5"});
    QCOMPARE(address->value(), 5);
    QVERIFY(address->isEnabled());
    QCOMPARE(rate->currentText(), QString("57600"));
    QVERIFY(rate->isEnabled());

    // Later values of the same connection leave what the user may be editing.
    address->setValue(9);
    send(panel.get(), QStringList{"1010=5", "1011=1"});
    // The address the user set stays, and the rate ignores code 1.
    QCOMPARE(address->value(), 9);
    QCOMPARE(rate->currentText(), QString("57600"));

    // A register without an answer shows no address and the first rate, and the next value is
    // taken again.
    send(panel.get(), QStringList{"1010", "1011"});
    // The value falls to 0 while the box shows "1", as the form tests expect for 0.
    QCOMPARE(address->value(), 0);
    QCOMPARE(address->text(), QString("1"));
    QCOMPARE(rate->currentText(), QString("2400"));
    // After the reset the next values are taken once more: address 7, and code 9 gives "19200".
    send(panel.get(), QStringList{"1010=7", "1011=9"});
    QCOMPARE(address->value(), 7);
    // A baud code the device's list lacks.
    QCOMPARE(rate->currentText(), QString("19200"));
    send(panel.get(), QStringList{"1010=8", "1011=0"});
    // Once taken, further values of the same connection are ignored again.
    QCOMPARE(address->value(), 7);
    QCOMPARE(rate->currentText(), QString("19200"));

    // A new connection takes them again.
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "on_btn_disconn_clicked", Qt::DirectConnection));
    QVERIFY(!address->isEnabled());
    send(panel.get(), QStringList{"1010=8", "1011=0"});
    QCOMPARE(address->value(), 8);
    QVERIFY(address->isEnabled());
    QCOMPARE(rate->currentText(), QString("2400"));
    QVERIFY(rate->isEnabled());
}

void tst_zolt_live_view::serviceModeKeepsTheConnection()
{
    const auto panel = panelFor("0202");
    // The panel's own connection controls, not the device's, hold the settings used to reconnect.
    auto *rate = panel->findChild<QComboBox *>("cmb_baud");
    auto *address = panel->findChild<QSpinBox *>("spin_address_device");
    const QString rateBefore = rate->currentText();
    const int addressBefore = address->value();
    // comport_opens with "refresh" is the path that applies a settings write. It is called
    // directly, so it completes before the next check.
    const auto refresh = [&panel] {
        QVERIFY(QMetaObject::invokeMethod(panel.get(), "comport_opens", Qt::DirectConnection,
                                          Q_ARG(QString, "refresh")));
    };
    // Before the first CONNECT there is no worker to tell.
    send(panel.get(), QStringList{"0017=1", "1010=9", "1011=4"});
    QCOMPARE(panel->findChild<QLabel *>("label_50")->pixmap(Qt::ReturnByValue).toImage(), QPixmap(dipOn).toImage());

    // In service mode the device keeps the connection after a settings write.
    refresh();
    QCOMPARE(rate->currentText(), rateBefore);
    QCOMPARE(address->value(), addressBefore);

    // Out of it the panel reconnects with the new settings; here no port opens.
    send(panel.get(), QStringList{"0017=0"});
    BoxCatcher boxes;
    refresh();
    // The reconnect uses the settings the device sent earlier: 1010=9 and 1011=4, which give
    // "38400".
    QCOMPARE(rate->currentText(), QString("38400"));
    QCOMPARE(address->value(), 9);
    // The worker of that connection is told as soon as the device reports its mode.
    send(panel.get(), QStringList{"0017=1"});
    // The message box arrives through the event loop, so QTRY keeps processing events for up to
    // ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 10000);
    QCOMPARE(boxes.boxes.first().text, QString("Не удалось открыть порт"));
    send(panel.get(), QStringList{"0017=0"});
}

void tst_zolt_live_view::alarmBlink_data()
{
    // stop is the step that ends the blink. lampOff says whether the lamp must be dark right after
    // it.
    QTest::addColumn<QString>("stop");
    QTest::addColumn<bool>("lampOff");
    QTest::newRow("relay back on") << "0A8C=1" << true;
    QTest::newRow("no answer") << "0A8C" << false;
}

void tst_zolt_live_view::alarmBlink()
{
    QFETCH(QString, stop);
    QFETCH(bool, lampOff);

    const auto panel = panelFor("0202");
    const auto *lamp = panel->findChild<QLabel *>("label_30");
    const QImage alarm = QPixmap(error).toImage();
    const QImage dark = QPixmap(signalOff).toImage();

    // The alarm relay is read far more often than the lamp changes.
    QStringList seen;
    QTimer poll;
    // Each tick writes the alarm value 0 and records the lamp only when its picture changes. seen
    // therefore reads, for example, "alarm dark alarm".
    connect(&poll, &QTimer::timeout, this, [&] {
        send(panel.get(), QStringList{"0A8C=0"});
        const QImage shown = lamp->pixmap(Qt::ReturnByValue).toImage();
        const QString now = shown == alarm ? "alarm" : shown == dark ? "dark" : "other";
        if (seen.isEmpty() || seen.last() != now)
            seen << now;
    });
    poll.start(100);
    // Three entries mean at least two changes while the written value stayed the same, so a blink
    // of the panel's own is running.
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 3, 10000);
    poll.stop();
    // While blinking, the lamp shows only the alarm or the dark picture, nothing else.
    QVERIFY2(!seen.contains("other"), qPrintable(seen.join(' ')));
    // The relay lamp shows the alarm steadily, without blinking.
    QCOMPARE(panel->findChild<QLabel *>("label_93")->pixmap(Qt::ReturnByValue).toImage(), alarm);

    send(panel.get(), QStringList{stop});
    const QImage stoppedAt = lamp->pixmap(Qt::ReturnByValue).toImage();
    // A relay back at 1 darkens the lamp at once. A register without an answer only stops the
    // blink, leaving whichever picture was shown.
    if (lampOff)
        QCOMPARE(stoppedAt, dark);
    // Longer than one blink step: a running blink would have changed the lamp.
    QTest::qWait(1000);
    QCOMPARE(lamp->pixmap(Qt::ReturnByValue).toImage(), stoppedAt);
}

namespace {

// Counts what a widget is asked to draw or restyle.
class RedrawCounter : public QObject
{
public:
    // Keys are "<object name> paint" or "<object name> style", counted per event.
    QMap<QString, int> counts;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::StyleChange)
            ++counts[watched->objectName() + (event->type() == QEvent::Paint ? " paint" : " style")];
        // The filter only counts. Returning false lets every event go on to the widget.
        return false;
    }
};

} // namespace

void tst_zolt_live_view::unchangedPassSetsNothing()
{
    const QString code = "0202";
    const auto panel = panelFor(code);
    // The panel must be shown and exposed, or no paint events would happen to count.
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // Alarm relay on: no blink.
    const QMap<QString, QString> values{{"1000", "2"}, {"0B15", "4"}, {"0C00", "7"}, {"0C10", "4"}, {"0800", "0"}};

    // The exchange log and the port scan go on changing by themselves, and what lies under the
    // exchange log is drawn again with it.
    QSet<QObject *> ignored;
    for (const char *name : {"lst", "label_4", "podkl"}) {
        QObject *own = panel->findChild<QObject *>(name);
        ignored << own;
        for (QObject *child : own->findChildren<QObject *>())
            ignored << child;
        // Ancestors are ignored as well, because they are drawn again together with the exchange
        // log.
        for (QObject *parent = own->parent(); parent; parent = parent->parent())
            ignored << parent;
    }
    RedrawCounter counter;
    for (QWidget *widget : panel->findChildren<QWidget *>()) {
        // Every other widget of the panel is watched.
        if (!ignored.contains(widget))
            widget->installEventFilter(&counter);
    }

    auto *tabs = panel->findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    // Only widgets on the current page are drawn, so each page is made current in turn.
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // The first pass brings the page to the values and the wait lets its painting finish, so
        // the counts start from a settled page.
        valuePass(panel.get(), code, values);
        QTest::qWait(50);
        counter.counts.clear();

        QMap<QString, qint64> pictures;
        for (const QLabel *label : panel->findChildren<QLabel *>())
            pictures.insert(label->objectName(), label->pixmap(Qt::ReturnByValue).cacheKey());
        valuePass(panel.get(), code, values);
        QTest::qWait(50);
        // Any paint or style change after an identical pass fails. The message names the page and
        // the widgets that received the events.
        QVERIFY2(counter.counts.isEmpty(), qPrintable(tabs->tabText(page) + ": " + counter.counts.keys().join(", ")));
        for (const QLabel *label : panel->findChildren<QLabel *>())
            QCOMPARE(label->pixmap(Qt::ReturnByValue).cacheKey(), pictures.value(label->objectName()));
    }

    // The counter does see a change.
    tabs->setCurrentIndex(0);
    QTest::qWait(50);
    counter.counts.clear();
    // The values pass left 0B10 at 1, so 0B10=0 switches input 1 off. Its lamp must then repaint
    // and its frame change style.
    send(panel.get(), QStringList{"0B10=0"});
    QTest::qWait(50);
    QVERIFY(counter.counts.value("img_7 paint") > 0);
    QVERIFY(counter.counts.value("line_vvod1_zam style") > 0);
}

QTEST_MAIN(tst_zolt_live_view)
#include "tst_zolt_live_view.moc"

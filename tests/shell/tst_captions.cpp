// Every caption of the three windows readable in the family the program chooses on Debian.

#include "caption_room.h"
#include "dvk/dvk.h"
#include "shell/app_font.h"
#include "shell/port_scan.h"
#include "shell/prod_tervak.h"
#include "zolt/panel/zolt.h"

#include <QApplication>
#include <QFontInfo>
#include <QtTest>

#include <memory>

using caption_room::Caption;

class tst_captions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fallsBackToTheDefaultFamily();
    void keepsTheSizeAndMapsTheFormFamily();

    void wideFamilyCutsCaptions_data();
    void wideFamilyCutsCaptions();
    void captionsFit_data();
    void captionsFit();

private:
    QFont startFont;

    static void usePointSize(int points);
    // The window as the program shows it: a transfer-switch panel is set up for its model first.
    static std::unique_ptr<QWidget> shownWindow(const QString &which);
    static QString describe(const Caption &caption);
};

void tst_captions::initTestCase()
{
    port_scan::setPortLister([] { return QList<port_scan::PortEntry>(); });
    startFont = QApplication::font();
}

void tst_captions::cleanupTestCase()
{
    port_scan::setPortLister(nullptr);
}

void tst_captions::cleanup()
{
    QApplication::setFont(startFont);
}

void tst_captions::usePointSize(int points)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}

std::unique_ptr<QWidget> tst_captions::shownWindow(const QString &which)
{
    std::unique_ptr<QWidget> window;
    if (which == "main") {
        window = std::make_unique<prod_tervak>();
    } else if (which == "dvk") {
        window = std::make_unique<dvk>();
    } else {
        auto panel = std::make_unique<zolt>();
        panel->setup(which, 0, 0, 1);
        window = std::move(panel);
    }
    window->show();
    return window;
}

QString tst_captions::describe(const Caption &caption)
{
    return QString("%1 \"%2\" (%3): letters %4x%5 at %6,%7, room %8x%9 at %10,%11")
        .arg(caption.widget, caption.text, QFontInfo(caption.font).family())
        .arg(caption.needed.width()).arg(caption.needed.height()).arg(caption.needed.x()).arg(caption.needed.y())
        .arg(caption.room.width()).arg(caption.room.height()).arg(caption.room.x()).arg(caption.room.y());
}

void tst_captions::fallsBackToTheDefaultFamily()
{
    QCOMPARE(app_font::useFittingFamily({"No Such Family"}), QString());
    QCOMPARE(QApplication::font(), startFont);
    QVERIFY(QFont::substitutes("MS Shell Dlg 2").isEmpty());
}

void tst_captions::keepsTheSizeAndMapsTheFormFamily()
{
    usePointSize(9);
    QCOMPARE(app_font::useFittingFamily({"No Such Family", "DejaVu Serif", "DejaVu Sans"}), QString("DejaVu Serif"));
    QCOMPARE(QApplication::font().family(), QString("DejaVu Serif"));
    QCOMPARE(QApplication::font().pointSize(), 9);
    QCOMPARE(QFontInfo(QFont("MS Shell Dlg 2")).family(), QString("DejaVu Serif"));

    // A later choice replaces the earlier one, also for the family the forms name.
    QCOMPARE(app_font::useFittingFamily({"DejaVu Sans"}), QString("DejaVu Sans"));
    QCOMPARE(QFontInfo(QFont("MS Shell Dlg 2")).family(), QString("DejaVu Sans"));
}

void tst_captions::wideFamilyCutsCaptions_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("cut");

    QTest::newRow("main window") << "main" << QStringList{"label_96"};
    QTest::newRow("ЗОЛТ 4-11") << "0201"
                               << QStringList{"label_96", "groupBox_11", "label_90", "label_102", "label_399"};
    QTest::newRow("ЛТ-6") << "dvk" << QStringList{"st4_2", "st1", "label_99", "groupBox_3"};
}

// Debian's default family at a desktop's 9 pt: what users saw before the family was chosen.
void tst_captions::wideFamilyCutsCaptions()
{
    QFETCH(QString, window);
    QFETCH(QStringList, cut);

    usePointSize(9);
    QCOMPARE(app_font::useFittingFamily({"DejaVu Sans"}), QString("DejaVu Sans"));
    const auto shown = shownWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    QStringList found;
    for (const Caption &caption : caption_room::captions(shown.get()))
        if (!caption.fits())
            found << caption.widget;
    for (const QString &name : cut)
        QVERIFY2(found.contains(name), qPrintable(name));
}

void tst_captions::captionsFit_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("points");
    QTest::addColumn<QStringList>("outOfSight");
    QTest::addColumn<QStringList>("cutByLayout");

    // The panel's status labels lie outside its fixed-size window, never to be seen.
    const QStringList statusLabels{"sts_bar", "lbl_version"};
    // A model without a section keeps the discrete-signal group short, so the section rows lie below it.
    const QStringList sectionRows{"label_464", "label_466", "label_468"};

    for (int points : {9, 10}) {
        const QString size = QString(" %1 pt").arg(points);
        QTest::newRow(qPrintable("main window" + size)) << "main" << points << QStringList() << QStringList();
        QTest::newRow(qPrintable("ЗОЛТ 4-11" + size)) << "0201" << points << statusLabels + sectionRows
                                                       << QStringList();
        // The two-load layout makes the discrete-signal group taller than its page: the last row
        // sits on the page's bottom edge, which cuts through its letters.
        QTest::newRow(qPrintable("ЗОЛТ 4-21" + size)) << "0202" << points << statusLabels
                                                       << QStringList{"label_468"};
        QTest::newRow(qPrintable("ЗОЛТ 4-31" + size)) << "0203" << points << statusLabels + sectionRows
                                                       << QStringList();
        QTest::newRow(qPrintable("ЛТ-6" + size)) << "dvk" << points << QStringList() << QStringList();
    }
}

// The desktop sets the size of whatever a form leaves to the application (Debian desktops commonly
// 9 or 10 pt); every caption must fit at both, in the family the program chooses.
void tst_captions::captionsFit()
{
    QFETCH(QString, window);
    QFETCH(int, points);
    QFETCH(QStringList, outOfSight);
    QFETCH(QStringList, cutByLayout);

    usePointSize(points);
    const QString family = app_font::useFittingFamily();
    QVERIFY2(family == app_font::fittingFamilies().first(),
             qPrintable(QString("chose \"%1\"; tools/setup.sh installs the family the forms are measured in")
                            .arg(family)));
    const auto shown = shownWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

    const QVector<Caption> captions = caption_room::captions(shown.get());
    QVERIFY(!captions.isEmpty());
    QStringList cut;
    for (const Caption &caption : captions) {
        if (outOfSight.contains(caption.widget))
            continue;
        QVERIFY2(QFontInfo(caption.font).family() == family, qPrintable(describe(caption)));
        if (cutByLayout.contains(caption.widget)) {
            QEXPECT_FAIL("", qPrintable(caption.widget + " lies partly outside its page"), Continue);
            QVERIFY2(caption.fits(), qPrintable(describe(caption)));
        } else if (!caption.fits()) {
            cut << describe(caption);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable("\n" + cut.join("\n")));
}

QTEST_MAIN(tst_captions)
#include "tst_captions.moc"

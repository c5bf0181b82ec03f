// The transfer-switch panel's logs on disk and on screen: the exchange-log file with its switch and
// freeze, the copy of selected rows, and the logger against the simulated device.

#include "boxcatcher.h"
#include "zolt/link/log_files.h"
#include "zolt_panel_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using zolt_test::functionOf;
using zolt_test::Panel;
using zolt_test::registerOf;

namespace {

const QRegularExpression timePrefix("^\\d\\d:\\d\\d:\\d\\d => ");

// The tests expect the panel to put both log folders under the executable's directory, so helpers
// build every path from here, and init and cleanup delete there.
QString baseDir()
{
    return QCoreApplication::applicationDirPath();
}

QString exchangeFile()
{
    // The day's exchange-log path, e.g. for 14.03.2025 ending in
    // "/14.03.2025/14.03.2025-READ.txt", as dayFiles checks.
    return log_files::dayFilePath(baseDir(), log_files::exchangeFolder(), QDate::currentDate());
}

QString loggerFile()
{
    return log_files::dayFilePath(baseDir(), log_files::loggerFolder(), QDate::currentDate());
}

void removeLogFolders()
{
    // Either name may be a folder left by a run or a plain file left by
    // unwritableFolderIsToldOnce, so both kinds are removed.
    for (const QString &folder : {log_files::exchangeFolder(), log_files::loggerFolder()}) {
        const QString path = baseDir() + "/" + folder;
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

// The file's lines as they are on disk now, read beside the panel's own open file.
QStringList linesOnDisk(const QString &path)
{
    QFile file(path);
    // A file that was never created gives an empty list, which differs from any expected lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Text ending in a newline splits into one empty trailing element; dropping it makes
    // "first\nsecond\n" give exactly two lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The same lines without their time, which each of them must carry.
QStringList untimed(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        // One line without the time replaces the whole result with a single marker line, so the
        // comparison fails and prints that line.
        if (!timePrefix.match(line).hasMatch())
            return {"no time: " + line};
        // The prefix "hh:mm:ss => " is twelve characters, so "12:30:05 => 0100 = 7" becomes "0100
        // = 7".
        out << line.mid(12);
    }
    return out;
}

// Whether this process holds the file open, as the system sees it.
int openedInProcess(const QString &path)
{
    // The canonical path is empty for a file that does not exist; the isEmpty check then makes the
    // count zero.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // Each entry in /proc/self/fd is a link to what one descriptor has open, so the count is the
    // number of open handles; 1 means exactly one.
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        count += !wanted.isEmpty() && fd.symLinkTarget() == wanted;
    return count;
}

QStringList registerRows(const QStringList &rows)
{
    // Keeps rows starting with four uppercase hex digits and " - ", the register rows, and drops
    // other rows of the exchange list.
    return rows.filter(QRegularExpression("^[0-9A-F]{4} - "));
}

// The panel counts as connected once a CONNECT ran, even when the port then failed.
void connectWithoutDevice(Panel &panel)
{
    BoxCatcher boxes;
    panel.scanPorts();
    panel.button("btn_conn")->click();
    // The one box is the failed port; waiting for it makes sure the CONNECT has run before the
    // caller goes on.
    QTRY_COMPARE(boxes.boxes.size(), 1);
}

int tableRow(const QTableWidget *table, const QString &key)
{
    // Column 0 holds the register key; -1 means no row has it.
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == key)
            return row;
    return -1;
}

// Reads of function 03 from `from` on, as "first register:count".
QStringList readsFrom(const SimDevice &device, int from)
{
    QStringList reads;
    const QList<QByteArray> frames = device.requests();
    // Only function 03 frames count; bytes 4 and 5 form the big-endian register count, so a read
    // of two registers from 0x0012 gives "0012:2".
    for (int i = from; i < frames.size(); ++i)
        if (functionOf(frames.at(i)) == 0x03)
            reads << QString("%1:%2")
                         .arg(registerOf(frames.at(i)), 4, 16, QLatin1Char('0'))
                         .toUpper()
                         .arg((quint8(frames.at(i).at(4)) << 8) | quint8(frames.at(i).at(5)));
    return reads;
}

} // namespace

// Each slot starts and ends with no log folders; cleanup also deletes any panel window a test left
// open and clears the port lister, so nothing carries into the next test.
class tst_zolt_logs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dayFiles_data();
    void dayFiles();
    void exchangeFileLines_data();
    void exchangeFileLines();
    void fileClosesAtTheNextLineAfterUnchecking();
    void checkingAgainBeforeALineReplacesTheFile();
    void freezeStopsOnlyTheScreen();
    void copyOfSelectedRows_data();
    void copyOfSelectedRows();
    void unwritableFolderIsToldOnce_data();
    void unwritableFolderIsToldOnce();

    void loggerNeedsAConnection();
    void loggerTableTexts_data();
    void loggerTableTexts();
    void loggerPollsOnlyTheSelection_data();
    void loggerPollsOnlyTheSelection();
    void quittingKeepsEveryShownLine();
};

void tst_zolt_logs::init()
{
    removeLogFolders();
}

void tst_zolt_logs::cleanup()
{
    // Every top-level zolt panel is deleted before the folders are removed.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<zolt *>(w))
            delete panel;
    port_scan::setPortLister(nullptr);
    removeLogFolders();
}

void tst_zolt_logs::dayFiles_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("other");
    QTest::newRow("exchange log") << "ЛОГ ОБМЕНА" << "ЛОГГЕР";
    QTest::newRow("logger") << "ЛОГГЕР" << "ЛОГ ОБМЕНА";
}

void tst_zolt_logs::dayFiles()
{
    QFETCH(QString, folder);
    QFETCH(QString, other);
    const QDate day(2025, 3, 14);
    // The date is written day.month.year in both the folder and the file name, which ends in
    // "-READ.txt".
    QCOMPARE(log_files::dayFilePath("/opt/app", folder, day), "/opt/app/" + folder + "/14.03.2025/14.03.2025-READ.txt");

    // Both log folders appear, the day's folder only in its own; a second opening appends.
    QTemporaryDir base;
    // Two separate openings of the same day file, each handle going out of scope at the end of its
    // pass; the second line following the first shows the file is appended to.
    for (const char *line : {"first\n", "second\n"}) {
        auto file = log_files::openDayFile(base.path(), folder, day, {});
        QVERIFY(file);
        file->write(line);
    }
    // Opening one log's day file also creates the other log's folder, but not a date folder inside
    // it.
    QVERIFY(QFileInfo(base.path() + "/" + other).isDir());
    QVERIFY(!QFileInfo(base.path() + "/" + other + "/14.03.2025").exists());
    QCOMPARE(linesOnDisk(base.path() + "/" + folder + "/14.03.2025/14.03.2025-READ.txt"),
             QStringList({"first", "second"}));
}

void tst_zolt_logs::exchangeFileLines_data()
{
    QTest::addColumn<bool>("framesShown");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << false
                           << QStringList{"0100 = 7", "0101 = 7", "1100 = 7", "0012 = нет ответа",
                                          "0013 = нет ответа"};
    // The first line of each block request carries its frames; an unanswered one has no reply.
    QTest::newRow("with frames") << true
                                 << QStringList{"0100 = 7 --> REQ <-- REP", "0101 = 7", "1100 = 7 --> REQ <-- REP",
                                                "0012 = нет ответа --> REQ <-- ", "0013 = нет ответа"};
}

void tst_zolt_logs::exchangeFileLines()
{
    QFETCH(bool, framesShown);
    QFETCH(QStringList, expected);
    Panel panel("0202");
    // The frames switch is set first and the file switch clicked after, so every line written
    // follows the chosen format.
    panel.widget<QCheckBox>("vigruzka_v_file_2")->setChecked(framesShown);
    panel.widget<QCheckBox>("vigruzka_v_file")->click();
    // 0100 and 0101 make one two-register block, so only 0100's line shows frames; 1100 stands
    // alone and shows its own.
    panel.value("0100", "7", "REQ", "REP", 2);
    panel.value("0101", "7", "REQ", "REP", 2);
    panel.value("1100", "7", "REQ", "REP", 1);
    panel.noAnswer("0012", "REQ", 2);
    panel.noAnswer("0013", "REQ", 2);

    // On disk as each line is written, while the panel holds the file.
    QCOMPARE(openedInProcess(exchangeFile()), 1);
    QCOMPARE(untimed(linesOnDisk(exchangeFile())), expected);
    // Switching the exchange log on also creates the logger folder, as openDayFile does in
    // dayFiles.
    QVERIFY(QFileInfo(baseDir() + "/ЛОГГЕР").isDir());
}

void tst_zolt_logs::fileClosesAtTheNextLineAfterUnchecking()
{
    Panel panel("0202");
    auto *toFile = panel.widget<QCheckBox>("vigruzka_v_file");
    toFile->click();
    panel.value("0100", "1");
    // Unchecked after the first line; the file stays open until the next line arrives.
    toFile->click();
    // A line may still be on its way: the file waits for it.
    QCOMPARE(openedInProcess(exchangeFile()), 1);
    panel.value("0100", "2");
    // That line, "0100 = 2", is not written: the file closes on it, as the contents below show.
    QCOMPARE(openedInProcess(exchangeFile()), 0);

    // Checked again the same day: the same file, its lines kept.
    toFile->click();
    panel.value("0100", "3");
    // Checked again, the panel appends to the same day file, so 0100 = 3 follows 0100 = 1.
    QCOMPARE(untimed(linesOnDisk(exchangeFile())), QStringList({"0100 = 1", "0100 = 3"}));
}

void tst_zolt_logs::checkingAgainBeforeALineReplacesTheFile()
{
    Panel panel("0202");
    auto *toFile = panel.widget<QCheckBox>("vigruzka_v_file");
    toFile->click();
    panel.value("0100", "1");
    // Unchecked and checked again before any line arrived: the file is open again at once and goes
    // on after its first line.
    toFile->click();
    toFile->click();
    QCOMPARE(openedInProcess(exchangeFile()), 1);
    panel.value("0100", "2");
    QCOMPARE(untimed(linesOnDisk(exchangeFile())), QStringList({"0100 = 1", "0100 = 2"}));
}

void tst_zolt_logs::freezeStopsOnlyTheScreen()
{
    Panel panel("0202");
    panel.widget<QCheckBox>("vigruzka_v_file_2")->setChecked(true);
    panel.widget<QCheckBox>("vigruzka_v_file")->click();
    panel.value("0100", "1", "REQ", "REP", 2);

    // Freezing while the file is on: the screen keeps only 0100's row and label_4 stays at 1, but
    // the file still gets 0101 and 0200.
    panel.widget<QCheckBox>("stop_logs")->click();
    panel.value("0101", "1", "REQ", "REP", 2);
    panel.value("0200", "1", "REQ", "REP", 2);
    QCOMPARE(panel.rows("lst"), QStringList{"0100 - 1 --> REQ <-- REP"});
    QCOMPARE(panel.label("label_4")->text(), QString("1"));

    // The screen's block counter stood still: it goes on where it stopped.
    panel.widget<QCheckBox>("stop_logs")->click();
    // 0201 is the second register of the block begun by 0200, so neither screen nor file shows
    // frames for it, though the screen never showed 0200.
    panel.value("0201", "1", "REQ", "REP", 2);
    QCOMPARE(panel.rows("lst"), QStringList({"0100 - 1 --> REQ <-- REP", "0201 - 1"}));
    QCOMPARE(untimed(linesOnDisk(exchangeFile())),
             QStringList({"0100 = 1 --> REQ <-- REP", "0101 = 1", "0200 = 1 --> REQ <-- REP", "0201 = 1"}));
}

void tst_zolt_logs::copyOfSelectedRows_data()
{
    QTest::addColumn<QList<int>>("exchangeRows");
    QTest::addColumn<QList<int>>("eventRows");
    QTest::addColumn<QString>("clipboard");
    // Selected rows are joined with newlines in row order, not selection order; with both logs
    // selected the event log's rows win; a selected empty row gives empty text.
    QTest::newRow("exchange rows, in row order") << QList<int>{2, 0} << QList<int>{} << "x0\nx2";
    QTest::newRow("event rows") << QList<int>{} << QList<int>{1} << "e1";
    QTest::newRow("both: the event log's") << QList<int>{0, 1} << QList<int>{0, 2} << "e0\ne2";
    QTest::newRow("an empty row selected") << QList<int>{} << QList<int>{3} << "";
    // With nothing selected the clipboard keeps what it held.
    QTest::newRow("nothing selected") << QList<int>{} << QList<int>{} << "before";
}

void tst_zolt_logs::copyOfSelectedRows()
{
    QFETCH(QList<int>, exchangeRows);
    QFETCH(QList<int>, eventRows);
    QFETCH(QString, clipboard);
    Panel panel("0202");
    QListWidget *exchange = panel.list("lst");
    QListWidget *events = panel.list("lst_1");
    exchange->addItems({"x0", "x1", "x2"});
    events->addItems({"e0", "e1", "e2", ""});
    for (const int row : exchangeRows)
        exchange->item(row)->setSelected(true);
    for (const int row : eventRows)
        events->item(row)->setSelected(true);

    QGuiApplication::clipboard()->setText("before");
    // Ctrl+A alone leaves the clipboard as it was; only the Copy sequence writes it.
    QTest::keyClick(&panel.window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QTest::keySequence(&panel.window, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);

    // The same from the log the user has just selected in, which leaves the key to the panel.
    QGuiApplication::clipboard()->setText("before");
    exchange->setFocus();
    // Copy sent to the focused exchange list must give the same text as sent to the window,
    // including the event log's rows when both have a selection.
    QTest::keySequence(exchange, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void tst_zolt_logs::unwritableFolderIsToldOnce_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("switchName");
    QTest::newRow("exchange log") << "ЛОГ ОБМЕНА" << "vigruzka_v_file";
    QTest::newRow("logger") << "ЛОГГЕР" << "logers";
}

void tst_zolt_logs::unwritableFolderIsToldOnce()
{
    QFETCH(QString, blocked);
    QFETCH(QString, switchName);
    // A file where the folder belongs: it cannot be created even by root, whom permissions do not stop.
    QFile blocker(baseDir() + "/" + blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Native separators, as the box shows the path in that form.
    const QString path = QDir::toNativeSeparators(
        log_files::dayFilePath(baseDir(), blocked, QDate::currentDate()));

    // The adapter does not exist, so the connect fails, yet the panel counts as connected, which
    // the logger switch asks for.
    Panel panel("0202", "/dev/no-such-adapter");
    connectWithoutDevice(panel);
    auto *logSwitch = panel.widget<QCheckBox>(qPrintable(switchName));
    auto *pages = panel.widget<QTabWidget>("tabWidget");
    pages->setCurrentIndex(switchName == "logers" ? 4 : 3);
    BoxCatcher boxes;
    logSwitch->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
    QVERIFY2(boxes.boxes.first().text.contains(path), qPrintable(boxes.boxes.first().text));
    QVERIFY(!logSwitch->isChecked());

    // Polling and the screen go on, with no box per line; the logger has not started.
    for (int line = 0; line < 3; ++line) {
        panel.value("0100", "1");
        // The logger slot is called by name with empty frames, as the logger's values would
        // arrive, to show no box follows each one.
        QMetaObject::invokeMethod(&panel.window, "broadcast_qthread_logers", Q_ARG(QString, "0100"),
                                  Q_ARG(QString, "1"), Q_ARG(QString, ""), Q_ARG(QString, ""));
    }
    // Gives any queued box time to show before the count is checked.
    QTest::qWait(50);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(registerRows(panel.rows("lst")).size(), 3);
    // All pages stay enabled: the logger did not start, since a running logger disables pages 0 to
    // 3, as loggerPollsOnlyTheSelection shows.
    for (int page = 0; page < pages->count(); ++page)
        QVERIFY(pages->isTabEnabled(page));
    // The blocking file is still there; the panel did not replace it.
    QVERIFY(QFileInfo(baseDir() + "/" + blocked).isFile());

    // Each switching on tells again.
    logSwitch->click();
    QCOMPARE(boxes.boxes.size(), 2);
}

void tst_zolt_logs::loggerNeedsAConnection()
{
    Panel panel("0202");
    BoxCatcher boxes;
    panel.widget<QCheckBox>("logers")->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().title, QString("Предупреждение"));
    QCOMPARE(boxes.boxes.first().text, QString("Для работы ЛОГГЕРА нужно устнаовить соеденение с ZIZAro"));
    QVERIFY(!panel.widget<QCheckBox>("logers")->isChecked());
    QVERIFY(panel.widget<QTabWidget>("tabWidget")->isTabEnabled(0));
    QVERIFY(!QFileInfo::exists(baseDir() + "/ЛОГГЕР"));
}

void tst_zolt_logs::loggerTableTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("line");
    // Worked values: 150 shows as 1.50 and 5001 as 50.01 (hundredths); 2345 shows as 234.50
    // (tenths, two decimals).
    QTest::newRow("hundredths") << "0023" << "150" << "1.50" << "0023 = 150";
    QTest::newRow("supply frequency") << "098D" << "5001" << "50.01" << "098D = 5001";
    QTest::newRow("tenths, two decimals") << "078A" << "2345" << "234.50" << "078A = 2345";
    QTest::newRow("type code") << "FFF0" << "513" << "ЗОЛТ 4-11" << "FFF0 = 513";
    // Firmware splits into high and low byte: 259 = 1 * 256 + 3 gives "1.3", and 5 gives "0.5".
    QTest::newRow("firmware") << "FFF1" << "259" << "1.3" << "FFF1 = 259";
    QTest::newRow("firmware below 256") << "FFF1" << "5" << "0.5" << "FFF1 = 5";
    QTest::newRow("any other") << "0C00" << "12" << "12" << "0C00 = 12";
    QTest::newRow("no answer") << "0C00" << QString() << "Н/Д" << "0C00 = Нет ответа";
}

void tst_zolt_logs::loggerTableTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, line);
    Panel panel("0202", "/dev/no-such-adapter");
    connectWithoutDevice(panel);
    panel.widget<QCheckBox>("logers")->click();
    QVERIFY(panel.widget<QCheckBox>("logers")->isChecked());

    // A null value, not an empty one, picks the no-answer slot.
    if (value.isNull())
        QMetaObject::invokeMethod(&panel.window, "broadcast_qthread_logers_not_signals", Q_ARG(QString, key),
                                  Q_ARG(QString, "0"));
    else
        QMetaObject::invokeMethod(&panel.window, "broadcast_qthread_logers", Q_ARG(QString, key),
                                  Q_ARG(QString, value), Q_ARG(QString, "REQ"), Q_ARG(QString, "REP"));
    const auto *table = panel.widget<QTableWidget>("tbl_loger");
    // Column 2 holds the shown value.
    const QTableWidgetItem *cell = table->item(tableRow(table, key), 2);
    QCOMPARE(cell->text(), shown);
    QCOMPARE(cell->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(untimed(linesOnDisk(loggerFile())), QStringList{line});

    // Stopped, the table keeps its text; a value still on its way changes the table, not the file.
    panel.widget<QCheckBox>("logers")->click();
    // Unlike the exchange log, stopping the logger closes its file at once.
    QCOMPARE(openedInProcess(loggerFile()), 0);
    QMetaObject::invokeMethod(&panel.window, "broadcast_qthread_logers", Q_ARG(QString, key), Q_ARG(QString, "0"),
                              Q_ARG(QString, ""), Q_ARG(QString, ""));
    QCOMPARE(untimed(linesOnDisk(loggerFile())), QStringList{line});
}

void tst_zolt_logs::loggerPollsOnlyTheSelection_data()
{
    // Selected cells as key:column, then the reads of one pass in log mode and its file lines.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("pass");
    QTest::addColumn<QStringList>("lines");
    // Two cells in adjacent rows, whatever their columns, become one read of 0100 with count 2;
    // three cells of one row become three one-register reads, and each selected cell gives one
    // line.
    QTest::newRow("two rows, one cell each: one block")
        << QStringList{"0100:0", "0101:1"} << QStringList{"0100:2"} << QStringList{"0100 = 3", "0101 = 4"};
    QTest::newRow("one row in all three columns: read three times")
        << QStringList{"0200:0", "0200:1", "0200:2"} << QStringList{"0200:1", "0200:1", "0200:1"}
        << QStringList{"0200 = 5", "0200 = 5", "0200 = 5"};
}

void tst_zolt_logs::loggerPollsOnlyTheSelection()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, pass);
    QFETCH(QStringList, lines);
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // Distinct values make each register's line recognisable in the file.
    device.setRegister(0x0100, 3);
    device.setRegister(0x0101, 4);
    device.setRegister(0x0200, 5);
    Panel panel("0202", device.portName());
    panel.scanPorts();
    panel.button("btn_conn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel.connected(), 5000);
    // Twenty requests mean normal polling is under way before the selection is made.
    QVERIFY(zolt_test::waitForRequests(device, 20));

    auto *table = panel.widget<QTableWidget>("tbl_loger");
    for (const QString &cell : cells)
        table->item(tableRow(table, cell.section(':', 0, 0)), cell.section(':', 1).toInt())->setSelected(true);
    auto *pages = panel.widget<QTabWidget>("tabWidget");
    pages->setCurrentIndex(4);
    panel.widget<QCheckBox>("logers")->click();
    // While logging, pages 0 to 3 are disabled and only page 4 stays usable.
    for (int page = 0; page < 4; ++page)
        QVERIFY(!pages->isTabEnabled(page));
    QVERIFY(pages->isTabEnabled(4));

    // The first tick, a second later, hands the selection over; from then on only it is read.
    const int started = device.requestCount();
    QVERIFY(QTest::qWaitFor([&] { return readsFrom(device, started).contains(pass.first()); }, 10000));
    const int logging = started + readsFrom(device, started).indexOf(pass.first());
    // Waits for three passes' worth of requests after logging began.
    QVERIFY(zolt_test::waitForRequests(device, logging + 3 * pass.size()));
    const QStringList logged = readsFrom(device, logging);
    // Every read from then on cycles through the pass in order, e.g. with pass {"0100:2"} each
    // read is 0100:2.
    for (int i = 0; i < logged.size(); ++i)
        QCOMPARE(logged.at(i), pass.at(i % pass.size()));

    QTRY_VERIFY_WITH_TIMEOUT(untimed(linesOnDisk(loggerFile())).size() >= 2 * lines.size(), 10000);
    // The first two passes give the expected lines twice, one line per selected cell and pass.
    QCOMPARE(untimed(linesOnDisk(loggerFile())).mid(0, 2 * lines.size()), lines + lines);
    for (const QString &line : lines)
        QCOMPARE(table->item(tableRow(table, line.section(" = ", 0, 0)), 2)->text(), line.section(" = ", 1));
    // The live view and the exchange log stand still meanwhile.
    const QStringList screen = panel.rows("lst");
    // Two more passes are logged while the screen's rows stay the same.
    QTRY_VERIFY(untimed(linesOnDisk(loggerFile())).size() >= 4 * lines.size());
    QCOMPARE(panel.rows("lst"), screen);

    // Stopped: the pages come back and normal polling starts again at the first register.
    const int stopped = device.requestCount();
    panel.widget<QCheckBox>("logers")->click();
    for (int page = 0; page < 4; ++page)
        QVERIFY(pages->isTabEnabled(page));
    QVERIFY(QTest::qWaitFor([&] { return readsFrom(device, stopped).contains("0012:2"); }, 5000));
    const QStringList afterStop = readsFrom(device, stopped);
    int first = 0;
    // Reads of the pass still in flight when stopping are skipped; e.g. afterStop {"0100:2",
    // "0012:2", ...} gives first = 1.
    while (first < afterStop.size() && pass.contains(afterStop.at(first)))
        ++first;
    QCOMPARE(afterStop.value(first), QString("0012:2"));
    // The screen grows again once normal polling resumes.
    QTRY_VERIFY(panel.rows("lst").size() > screen.size());
}

void tst_zolt_logs::quittingKeepsEveryShownLine()
{
    // Each read of 0100 answers one more: the logger's last shown value tells which lines must be in.
    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    // A shared counter lets the responder keep it alive wherever the device stores it.
    auto reads = std::make_shared<std::atomic_int>(0);
    device.setResponder([reads](const QByteArray &request, const QByteArray &normal) {
        // Only a one-register read of 0100, as the logger makes for the single selected cell,
        // counts up; block reads get the device's usual answer.
        if (functionOf(request) == 0x03 && registerOf(request) == 0x0100 && request.at(5) == 1)
            return SimDevice::whole(SimDevice::readReply(1, {quint16(++*reads)}));
        return SimDevice::whole(normal);
    });
    Panel panel("0202", device.portName());
    panel.widget<QCheckBox>("vigruzka_v_file")->click();
    panel.scanPorts();
    panel.button("btn_conn")->click();
    // At least 150 register rows on screen give the exchange log a long history before the logger
    // starts.
    QTRY_VERIFY_WITH_TIMEOUT(registerRows(panel.rows("lst")).size() >= 150, 10000);

    auto *table = panel.widget<QTableWidget>("tbl_loger");
    const int row = tableRow(table, "0100");
    table->item(row, 0)->setSelected(true);
    panel.widget<QCheckBox>("logers")->click();
    // The logger has shown at least its fifth value.
    QTRY_VERIFY_WITH_TIMEOUT(table->item(row, 2)->text().toInt() >= 5, 5000);

    // Emits the application's aboutToQuit directly, without ending the event loop; both log files
    // must be closed afterwards.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QCOMPARE(openedInProcess(exchangeFile()), 0);
    QCOMPARE(openedInProcess(loggerFile()), 0);

    // Every register line on screen is in the file, in order, and nothing else came after them.
    QStringList shown = registerRows(panel.rows("lst"));
    // Screen rows use " - " and file lines " = ", e.g. "0100 - 7" becomes "0100 = 7".
    shown.replaceInStrings(QRegularExpression("^(....) - "), "\\1 = ");
    const QStringList exchangeLines = untimed(linesOnDisk(exchangeFile()));
    QVERIFY(exchangeLines.size() >= shown.size());
    // The file's tail must equal the screen's register rows, so no shown line is missing and none
    // was written after them.
    QCOMPARE(exchangeLines.mid(exchangeLines.size() - shown.size()), shown);

    const int lastShown = table->item(row, 2)->text().toInt();
    const QStringList loggerLines = untimed(linesOnDisk(loggerFile()));
    QVERIFY(!loggerLines.isEmpty());
    // The logger file must run from its first value up to the last shown one with no gaps, e.g.
    // first 1 and lastShown 6 give "0100 = 1" to "0100 = 6".
    const int first = loggerLines.first().section(" = ", 1).toInt();
    QStringList expected;
    for (int value = first; value <= lastShown; ++value)
        expected << "0100 = " + QString::number(value);
    QCOMPARE(loggerLines, expected);
}

QTEST_MAIN(tst_zolt_logs)
#include "tst_zolt_logs.moc"

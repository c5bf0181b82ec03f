// Quitting the program while it polls and writes its logs, watched from outside: the driver runs
// the real windows as a process in a folder of its own; the test plays the device, tells the
// driver when to quit, and then checks the process's end, the line and the files it left.

#include "simdevice.h"
#include "zolt_panel_support.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using zolt_test::functionOf;
using zolt_test::portFree;
using zolt_test::registerOf;

namespace {

// The registers the driver's logger reads; each read of them answers a new value, so that every
// value the table shows is one the file must hold.
constexpr quint16 loggerRegisters[] = {0x018A, 0x028A};

// A worker asked to stop finishes its exchange, at most about seven seconds with the panel's
// first wait of a second; far more means a hang.
constexpr int quitBoundMs = 20000;

// The day files below one log folder, oldest day first, their lines without the time of day.
QStringList logLines(const QString &folder)
{
    QMap<QDate, QString> files;
    QDirIterator found(folder, {"*-READ.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        files.insert(QDate::fromString(QFileInfo(path).baseName().left(10), "dd.MM.yyyy"), path);
    }
    static const QRegularExpression timed(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d => (.*)$"));
    QStringList lines;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = timed.match(line);
            lines << (match.hasMatch() ? match.captured(1) : "untimed: " + line);
        }
    }
    return lines;
}

// The driver's report lines that start with the tag, without it.
QStringList reported(const QStringList &output, const QString &tag)
{
    QStringList lines;
    for (const QString &line : output)
        if (line.startsWith(tag + ' '))
            lines << line.mid(tag.size() + 1);
    return lines;
}

} // namespace

class tst_quit_process : public QObject
{
    Q_OBJECT

private slots:
    void quitting_data();
    void quitting();
};

void tst_quit_process::quitting_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("replyDelayMs");

    QTest::newRow("polling, window closed") << "poll" << "close" << 0;
    // The quit comes while the worker waits for a reply.
    QTest::newRow("polling, slow replies, window closed") << "poll" << "close" << 300;
    QTest::newRow("exchange-log file, window closed") << "exchange" << "close" << 0;
    QTest::newRow("logger, window closed") << "logger" << "close" << 0;
    QTest::newRow("both logs, Выход") << "both" << "exit" << 0;
}

void tst_quit_process::quitting()
{
    QFETCH(QString, mode);
    QFETCH(QString, way);
    QFETCH(int, replyDelayMs);

    SimDevice device;
    zolt_test::fillDevice(device, 0x0202);
    device.setResponder([&device, replyDelayMs](const QByteArray &request, const QByteArray &normal) {
        if (functionOf(request) == 0x03) {
            const int first = registerOf(request);
            const int count = (quint8(request.at(4)) << 8) | quint8(request.at(5));
            for (const quint16 reg : loggerRegisters)
                if (reg >= first && reg < first + count)
                    device.setRegister(reg, quint16(device.registerValue(reg) + 1));
        }
        return SimDevice::whole(normal, replyDelayMs);
    });

    // The logs go beside the executable: a copy of the driver in a folder of this row's own.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString driver = folder.filePath("quit_driver");
    QVERIFY(QFile::copy(QStringLiteral(QUIT_DRIVER), driver));
    const QString exchangeFolder = folder.filePath("ЛОГ ОБМЕНА");
    const QString loggerFolder = folder.filePath("ЛОГГЕР");

    QProcess process;
    QStringList output;
    QByteArray pending;
    connect(&process, &QProcess::readyReadStandardOutput, this, [&] {
        pending += process.readAllStandardOutput();
        while (pending.contains('\n')) {
            const int end = pending.indexOf('\n');
            output << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(driver, {device.portName(), mode, way});
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));

    QTRY_VERIFY_WITH_TIMEOUT(output.contains("polling"), 20000);
    if (mode != "poll")
        QTRY_VERIFY_WITH_TIMEOUT(output.contains("logging"), 5000);
    // Well under way: more than a pass polled, the files growing.
    if (mode == "poll")
        QVERIFY(zolt_test::waitForRequests(device, device.requestCount() + (replyDelayMs ? 6 : 60), 20000));
    if (mode == "exchange")
        QTRY_VERIFY_WITH_TIMEOUT(logLines(exchangeFolder).size() >= 150, 20000);
    if (mode == "logger" || mode == "both")
        QTRY_VERIFY_WITH_TIMEOUT(logLines(loggerFolder).size() >= 20, 20000);
    if (replyDelayMs) {
        // Right after a request, its reply still to come.
        const int sent = device.requestCount();
        QVERIFY(zolt_test::waitForRequests(device, sent + 1, 5000));
    }

    QElapsedTimer quitting;
    quitting.start();
    process.write("quit\n");
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("ended") || process.state() == QProcess::NotRunning, quitBoundMs);
    const int requestsAtEnd = device.requestCount();
    const qint64 endedMs = quitting.elapsed();
    QVERIFY2(process.waitForFinished(quitBoundMs), "the driver did not end");
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QTRY_VERIFY(output.contains("done"));
    // A thread destroyed while running, or a sanitizer's finding in a sanitizer build.
    for (const char *fault : {"QThread: Destroyed", "runtime error", "Sanitizer"})
        QVERIFY2(!errors.contains(fault), qPrintable(errors));

    // Its worker had stopped and let the port go when the event loop ended, and nothing came after.
    QVERIFY(output.contains("port free"));
    QVERIFY(output.contains("worker threads 0"));
    QTest::qWait(300);
    QCOMPARE(device.requestCount(), requestsAtEnd);
    QVERIFY(portFree(device.portName()));

    // Every line shown while a file was on is in it, in the order shown.
    const QStringList exchangeShown = reported(output, "exchange");
    const QStringList loggerShown = reported(output, "logger");
    if (mode == "exchange" || mode == "both") {
        QVERIFY(!exchangeShown.isEmpty());
        QStringList expected;
        for (const QString &line : exchangeShown)
            expected << QString(line).replace(line.indexOf(" - "), 3, " = ");
        QCOMPARE(logLines(exchangeFolder), expected);
    }
    if (mode == "logger" || mode == "both") {
        QVERIFY(!loggerShown.isEmpty());
        QStringList expected;
        for (const QString &line : loggerShown)
            expected << QString(line).replace(" = Н/Д", " = Нет ответа");
        QCOMPARE(logLines(loggerFolder), expected);
    }
    qInfo("event loop ended within %lld ms of the quit; %d exchange-log and %d logger lines shown", endedMs,
          int(exchangeShown.size()), int(loggerShown.size()));
    if (mode == "poll") {
        QVERIFY(logLines(exchangeFolder).isEmpty());
        QVERIFY(logLines(loggerFolder).isEmpty());
    }
}

QTEST_MAIN(tst_quit_process)

#include "tst_quit_process.moc"

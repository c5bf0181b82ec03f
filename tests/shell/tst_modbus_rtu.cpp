/*
 * Tests the modbus_rtu helpers: CRC and frame text, reply checks and value extraction, the
 * inter-frame pause, opening a port, and collecting a reply. Reply collection runs over a serial
 * port opened on a SimDevice, or over a FakeLine that keeps its own clock so its times are exact.
 * The private exchange helper sends one request and collects a reply of a fixed length. The Line
 * tests cover three cases: the first wait has a floor, a late reply to one request never answers
 * the next, and only an unsound exchange makes the next one settle first. Timing checks compare
 * wall-clock time against the first wait plus a margin.
 */
#include "fake_line.h"
#include "shell/modbus_rtu.h"
#include "simdevice.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

#include <ctime>

using modbus_rtu::collectReply;
using modbus_rtu::lengthIs;

// Lets SimDevice::Reply serve as a QTest data column in onlyAnUnsoundExchangeSettles_data.
Q_DECLARE_METATYPE(SimDevice::Reply)

namespace {

// The request text most exchanges send; it is the text requestFrames expects for address 1, ending
// in the CRC digits low byte first.
const QString readFFF0 = "0103FFF00001b42d";

// A read reply, or the exception reply that the transfer-switch worker acts on.
modbus_rtu::ReplyShape readOrException02()
{
    // A ReplyShape is a predicate over the bytes held so far: here seven bytes, the length
    // lengthIs(7) asks of a read, or an exception reply with code 2.
    return [](const QByteArray &held) { return held.size() == 7 || modbus_rtu::isExceptionReply(held, 2); };
}

} // namespace

// The exchange as a worker runs it, over a pseudo-terminal to the simulated device.
class tst_modbus_rtu : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void requestFrames_data();
    void requestFrames();
    void validCrc();
    void valueOfAReply_data();
    void valueOfAReply();
    void pause_data();
    void pause();
    void openConfiguresKnownRates_data();
    void openConfiguresKnownRates();
    void openFailsForMissingPort();

    void replyAccepted_data();
    void replyAccepted();
    void wrongLengthEndsUnanswered();
    void silenceTakesTheFirstWait();
    void endlessStreamIsBounded();
    void staleInputIsDiscarded();
    void secondChanceTakesAFreshReply();
    void vanishedPortDoesNotSpin();
    void gapEndsAPass_data();
    void gapEndsAPass();

    void firstWaitHasAFloor_data();
    void firstWaitHasAFloor();
    void lateReplyIsDropped_data();
    void lateReplyIsDropped();
    void onlyAnUnsoundExchangeSettles_data();
    void onlyAnUnsoundExchangeSettles();
    void endlessStreamBoundsTheSettle();

private:
    // Sends request and collects one reply of exactly expected bytes; answered, when given, tells
    // whether one came, and an empty array is returned when none did.
    QByteArray exchange(QSerialPort &port, const QString &request, int expected, int firstWait = 300,
                        bool *answered = nullptr);
};

void tst_modbus_rtu::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    // The empty row pins the result for no input at all: nothing is processed, so the start value
    // comes back.
    QTest::newRow("check value") << QByteArray("123456789") << 0x4B37;
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    // 0x2DB4 appears in readFFF0 as "b42d": the frame carries the CRC low byte first.
    QTest::newRow("read FFF0") << QByteArray::fromHex("0103FFF00001") << 0x2DB4;
}

void tst_modbus_rtu::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    // The cast makes the quint16 result comparable with the int column.
    QCOMPARE(int(modbus_rtu::crc16(data)), crc);
}

void tst_modbus_rtu::requestFrames_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    // The address becomes two lower-case hex digits (10 gives "0a", 247 gives "f7"), the function
    // and register code are copied as given, and the word becomes four digits.
    QTest::newRow("FFF0 at 1") << 1 << "03" << "FFF0" << 1 << "0103FFF00001b42d";
    QTest::newRow("FFF0 at 10") << 10 << "03" << "FFF0" << 1 << "0a03FFF00001b556";
    QTest::newRow("FFF0 at 247") << 247 << "03" << "FFF0" << 1 << "f703FFF00001a0bb";
    QTest::newRow("mode 3") << 1 << "06" << "1000" << 3 << "010610000003cd0b";
    QTest::newRow("address 247") << 1 << "06" << "1010" << 247 << "0106101000f7cd49";
}

void tst_modbus_rtu::requestFrames()
{
    QFETCH(int, address);
    QFETCH(QString, function);
    QFETCH(QString, code);
    QFETCH(int, word);
    QFETCH(QString, text);
    // Computed digits are lower case, the register code stays as written.
    QCOMPARE(modbus_rtu::requestText(address, function, code, quint16(word)), text);
    // crcText of a whole frame gives its CRC high byte first; for "FFF0 at 1" the frame digits 12
    // to 15 are "b42d", so crcText must return "2db4".
    QCOMPARE(modbus_rtu::crcText(text), text.mid(14, 2) + text.mid(12, 2));
}

void tst_modbus_rtu::validCrc()
{
    // fromHex skips the space, so this is a seven-byte reply.
    const QByteArray reply = QByteArray::fromHex("0103020201 78E4");
    QVERIFY(modbus_rtu::hasValidCrc(reply));
    // Every single-byte corruption must fail the check; the failing index goes into the message.
    for (int i = 0; i < reply.size(); ++i)
        QVERIFY2(!modbus_rtu::hasValidCrc(SimDevice::corrupted(reply, i)), qPrintable(QString::number(i)));
    // A single byte never passes the CRC check.
    QVERIFY(!modbus_rtu::hasValidCrc(QByteArray::fromHex("01")));
    // An exception reply passes only with a sound CRC and the asked code: changing its last byte
    // fails it, and a SimDevice exception built with 4 as the last argument is not taken as code
    // 2.
    QVERIFY(modbus_rtu::isExceptionReply(QByteArray::fromHex("018302C0F1"), 2));
    QVERIFY(!modbus_rtu::isExceptionReply(QByteArray::fromHex("018302C0F2"), 2));
    QVERIFY(!modbus_rtu::isExceptionReply(SimDevice::exceptionReply(1, 3, 4), 2));
}

void tst_modbus_rtu::valueOfAReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    // Only a sound reply of read length yields a value, the register word in upper case; a changed
    // CRC, an extra byte, an exception or no bytes yield none.
    const QByteArray sound = QByteArray::fromHex("010302ab0106b4");
    QTest::newRow("sound") << sound << "010302AB0106B4" << "AB01";
    // replyText shows the corrupted last byte as EE while the value is refused.
    QTest::newRow("wrong CRC") << SimDevice::corrupted(sound, 6) << "010302AB0106EE" << QString();
    QTest::newRow("one byte too many") << sound + char(0) << "010302AB0106B400" << QString();
    QTest::newRow("exception") << QByteArray::fromHex("018302C0F1") << "018302C0F1" << QString();
    QTest::newRow("nothing") << QByteArray() << "" << QString();
}

void tst_modbus_rtu::valueOfAReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(modbus_rtu::replyText(reply), text);
    // value_or turns "no value" into a null QString, which the refusing rows expect.
    QCOMPARE(modbus_rtu::singleValue(reply).value_or(QString()), value);
}

void tst_modbus_rtu::pause_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("ms");
    // Expected pauses per rate: 16 ms at 2400, 4 ms at 9600, 1 ms from 28800 to 76800, and 0 only
    // at 115200.
    const QList<QPair<int, int>> table{{2400, 16}, {4800, 8},  {9600, 4},  {14400, 3},  {19200, 2},
                                       {28800, 1}, {38400, 1}, {57600, 1}, {76800, 1}, {115200, 0}};
    for (const auto &[baud, ms] : table)
        QTest::newRow(qPrintable(QString::number(baud))) << baud << ms;
}

void tst_modbus_rtu::pause()
{
    QFETCH(int, baud);
    QFETCH(int, ms);
    QCOMPARE(modbus_rtu::interFramePauseMs(baud), ms);
}

void tst_modbus_rtu::openConfiguresKnownRates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // Only a known rate text sets the rate; an empty text or "19200 " with a trailing space leaves
    // the port's previous rate, shown here as 0.
    QTest::newRow("2400") << "2400" << 2400;
    QTest::newRow("115200") << "115200" << 115200;
    QTest::newRow("empty keeps the rate") << "" << 0;
    QTest::newRow("near miss keeps the rate") << "19200 " << 0;
}

void tst_modbus_rtu::openConfiguresKnownRates()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    SimDevice device;
    QSerialPort port;
    // The rate a fresh port has, which an unknown text must leave in place.
    const qint32 before = port.baudRate();
    QVERIFY(modbus_rtu::openPort(port, device.portName(), text));
    QCOMPARE(port.baudRate(), expected ? expected : before);
    // Eight data bits and one stop bit are set whatever the rate text is.
    QCOMPARE(port.dataBits(), QSerialPort::Data8);
    QCOMPARE(port.stopBits(), QSerialPort::OneStop);
    // closePort must leave the port closed.
    modbus_rtu::closePort(port);
    QVERIFY(!port.isOpen());
}

void tst_modbus_rtu::openFailsForMissingPort()
{
    QSerialPort port;
    // A port that cannot be found makes openPort return false instead of opening anything.
    QVERIFY(!modbus_rtu::openPort(port, "/dev/no-such-port", "19200"));
}

QByteArray tst_modbus_rtu::exchange(QSerialPort &port, const QString &request, int expected,
                                    int firstWait, bool *answered)
{
    // The request goes out first, so any reply is collected after it.
    modbus_rtu::sendRequest(port, request);
    const auto reply = collectReply(port, firstWait, lengthIs(expected));
    if (answered)
        *answered = reply.has_value();
    return reply.value_or(QByteArray());
}

void tst_modbus_rtu::replyAccepted_data()
{
    // cuts and gapMs go to SimDevice::split to deliver the reply in pieces with silence between
    // them.
    QTest::addColumn<QVector<int>>("cuts");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("whole") << QVector<int>{} << 0;
    QTest::newRow("two pieces") << QVector<int>{3} << 2;
    QTest::newRow("three pieces") << QVector<int>{1, 4} << 2;
    // The first five bytes are short of seven, and the row expects the reply accepted even though
    // the tail follows more than 10 ms of silence.
    QTest::newRow("tail after a gap longer than 10 ms") << QVector<int>{5} << 60;
}

void tst_modbus_rtu::replyAccepted()
{
    QFETCH(QVector<int>, cuts);
    QFETCH(int, gapMs);
    SimDevice device;
    const QByteArray reply = SimDevice::frame("01030202 0178E4");
    device.queueReply(SimDevice::split(reply, cuts, gapMs));
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    bool answered = false;
    // Expects the seven bytes of a one-register read within a 300 ms first wait.
    const QByteArray got = exchange(port, "0103FFF00001b42d", 7, 300, &answered);
    QVERIFY(answered);
    QCOMPARE(got, reply);
    QVERIFY(modbus_rtu::hasValidCrc(got));
    // The register word sits at hex digits 6 to 9 of the reply: "0201".
    QCOMPARE(QString(got.toHex().toUpper()).mid(6, 4), QString("0201"));
    // The device must have received exactly the request bytes; value(0) gives an empty array if
    // nothing arrived.
    QCOMPARE(device.requests().value(0), SimDevice::frame("0103FFF00001B42D"));
}

void tst_modbus_rtu::wrongLengthEndsUnanswered()
{
    SimDevice device;
    // Eight bytes, one more than the seven expected.
    device.queueReply(SimDevice::whole(SimDevice::frame("0103020201 78E4 00")));
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    bool answered = true;
    QElapsedTimer clock;
    clock.start();
    exchange(port, "0103FFF00001b42d", 7, 200, &answered);
    QVERIFY(!answered);
    // It ends once a first wait passes without data, not at once.
    QVERIFY(clock.elapsed() >= 200);
}

void tst_modbus_rtu::silenceTakesTheFirstWait()
{
    SimDevice device;
    // The device answers no request.
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    bool answered = true;
    QElapsedTimer clock;
    clock.start();
    exchange(port, "0103FFF00001b42d", 7, 150, &answered);
    QVERIFY(!answered);
    // It ends after the 150 ms first wait, within a 100 ms margin.
    QVERIFY(clock.elapsed() >= 150);
    QVERIFY(clock.elapsed() < 250);
}

void tst_modbus_rtu::endlessStreamIsBounded()
{
    SimDevice device;
    // With streaming on, the device keeps sending bytes, so the line never falls silent.
    device.setStreaming(true);
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    bool answered = true;
    QElapsedTimer clock;
    clock.start();
    exchange(port, "0103FFF00001b42d", 7, 200, &answered);
    QVERIFY(!answered);
    // Data that never stops still ends collection: under two first waits plus 100 ms, here 500 ms.
    QVERIFY2(clock.elapsed() < 2 * 200 + 100, qPrintable(QString::number(clock.elapsed())));
}

void tst_modbus_rtu::staleInputIsDiscarded()
{
    SimDevice device;
    // The first reply comes after the master gave up; it must not answer the second request.
    device.queueReply(SimDevice::whole(SimDevice::readReply(1, {0x1111}), 150));
    device.queueReply(SimDevice::whole(SimDevice::readReply(1, {0x2222}), 20));
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    bool answered = true;
    exchange(port, "0103FFF00001b42d", 7, 50, &answered);
    QVERIFY(!answered);
    // By now the stale 0x1111 reply has arrived; since both replies have seven bytes, only
    // discarding it lets the second exchange return 0x2222.
    QTest::qWait(150);
    const QByteArray second = exchange(port, "0103FFF00001b42d", 7, 300, &answered);
    QVERIFY(answered);
    QCOMPARE(second, SimDevice::readReply(1, {0x2222}));
}

void tst_modbus_rtu::secondChanceTakesAFreshReply()
{
    SimDevice device;
    const QByteArray reply = SimDevice::readReply(1, {7});
    // Three stray bytes, silence longer than the first wait, then the reply.
    device.queueReply({{reply.left(3), 0}, {reply, 130}});
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    modbus_rtu::sendRequest(port, "0103FFF00001b42d");
    // With the fourth argument true, the reply arriving after more than one first wait of silence
    // is still collected.
    const auto got = collectReply(port, 100, lengthIs(7), true);
    QVERIFY(got.has_value());
    QCOMPARE(*got, reply);

    // The same stray bytes and late reply again, now without the second chance: nothing is
    // accepted.
    device.queueReply({{reply.left(3), 0}, {reply, 130}});
    modbus_rtu::sendRequest(port, "0103FFF00001b42d");
    QVERIFY(!collectReply(port, 100, lengthIs(7), false).has_value());
}

void tst_modbus_rtu::vanishedPortDoesNotSpin()
{
    SimDevice device;
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    // The device disappears while the port stays open.
    device.vanish();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        modbus_rtu::sendRequest(port, "0103FFF00001b42d");
        QVERIFY(!collectReply(port, 60, lengthIs(7)).has_value());
    }
    // Each collection still waits out its 60 ms first wait instead of returning at once, so three
    // take at least 180 ms.
    QVERIFY(clock.elapsed() >= 3 * 60);
}

void tst_modbus_rtu::gapEndsAPass_data()
{
    QTest::addColumn<int>("tailAfterMs");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("endsAtMs");
    // A sound reply at 5 ms and one more byte after it. Within 10 ms the byte belongs to the reply,
    // which is then too long and ends unanswered once a first wait brings nothing more; after 10 ms
    // of silence the reply is judged without it, at the end of that silence. The line's clock is
    // its own, so the times are exact.
    QTest::newRow("tail within the gap") << 9 << false << 5 + 9 + 10 + 1000;
    // 15 ms: the 10 ms of silence after the reply at 5 ends the pass before the byte at 16
    // arrives.
    QTest::newRow("tail after the gap") << 11 << true << 5 + 10;
}

void tst_modbus_rtu::gapEndsAPass()
{
    QFETCH(int, tailAfterMs);
    QFETCH(bool, accepted);
    QFETCH(int, endsAtMs);
    const QByteArray reply = SimDevice::readReply(1, {0x0201});
    // Each entry gives a time on the line's clock and the bytes delivered then.
    FakeLine line({{5, reply}, {5 + tailAfterMs, QByteArray(1, 0)}});
    // The line is passed both as the port and as the last argument, so the collection runs on its
    // clock and nowMs shows when it ended.
    const auto got = collectReply(line, 1000, lengthIs(7), false, line);
    QCOMPARE(got.has_value(), accepted);
    if (accepted)
        QCOMPARE(*got, reply);
    QCOMPARE(line.nowMs(), qint64(endsAtMs));
}

void tst_modbus_rtu::firstWaitHasAFloor_data()
{
    QTest::addColumn<int>("firstWait");
    // What an empty or non-numeric time-out text reads as, and values below the floor.
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -20;
    QTest::newRow("below the floor") << 30;
}

void tst_modbus_rtu::firstWaitHasAFloor()
{
    QFETCH(int, firstWait);
    // Every value below the floor, including zero and negatives, becomes minimumFirstWaitMs; 1000
    // passes unchanged.
    QCOMPARE(modbus_rtu::effectiveFirstWaitMs(firstWait), modbus_rtu::minimumFirstWaitMs);
    QCOMPARE(modbus_rtu::effectiveFirstWaitMs(1000), 1000);
    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    // Line runs whole exchanges over the open port.
    modbus_rtu::Line line(port);
    // A silent device, asked again and again as a polling loop does: a handful of requests, not a flood.
    const std::clock_t cpuBefore = std::clock();
    QElapsedTimer clock;
    clock.start();
    int exchanges = 0;
    // Polls the silent device for 600 ms of wall-clock time.
    while (clock.elapsed() < 600) {
        QVERIFY(!line.exchange(readFFF0, firstWait, lengthIs(7)).has_value());
        ++exchanges;
    }
    // CPU time from std::clock; under 150 ms in 600 ms shows the waits idle rather than spin.
    const double cpuMs = double(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC;
    // At most one exchange per floor period, plus one for the exchange running when 600 ms pass.
    QVERIFY2(exchanges <= 600 / modbus_rtu::minimumFirstWaitMs + 1, qPrintable(QString::number(exchanges)));
    // Each exchange sent exactly one request.
    QCOMPARE(device.requestCount(), exchanges);
    QVERIFY2(cpuMs < 150, qPrintable(QString::number(cpuMs)));
}

void tst_modbus_rtu::lateReplyIsDropped_data()
{
    QTest::addColumn<int>("percentLate");
    // How far past the first wait the first reply arrives.
    for (const int percent : {5, 25, 45})
        QTest::newRow(qPrintable(QString("%1 % of the first wait late").arg(percent))) << percent;
}

void tst_modbus_rtu::lateReplyIsDropped()
{
    QFETCH(int, percentLate);
    const int firstWait = 200;
    SimDevice device;
    // Two requests of the same shape: the late answer to the first fits the second as well.
    device.queueReply(SimDevice::whole(SimDevice::readReply(1, {0x1111}), firstWait * (100 + percentLate) / 100));
    device.queueReply(SimDevice::whole(SimDevice::readReply(1, {0x2222})));
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    modbus_rtu::Line line(port);
    QVERIFY(!line.exchange(readFFF0, firstWait, lengthIs(7)).has_value());
    // The second exchange must return 0x2222, not the late 0x1111 that has the same shape.
    const auto second = line.exchange(readFFF0, firstWait, lengthIs(7));
    QVERIFY(second.has_value());
    QCOMPARE(*second, SimDevice::readReply(1, {0x2222}));
    // Exactly two requests: no exchange retried on its own.
    QCOMPARE(device.requestCount(), 2);
}

void tst_modbus_rtu::onlyAnUnsoundExchangeSettles_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<SimDevice::Reply>("reply");
    QTest::addColumn<bool>("settles");
    const int firstWait = 600;
    const QByteArray early = SimDevice::readReply(1, {0x1111});
    // A frame that follows the end of the first exchange by 45 % of the first wait.
    const int after = firstWait * 45 / 100;
    // The reply comes at 600 + 270 = 870 ms, after the first exchange has ended unanswered.
    QTest::newRow("no answer") << readFFF0 << SimDevice::Reply{{early, firstWait + after}} << true;
    // A corrupted frame first, then a sound one 270 ms later that must not answer the next
    // request.
    QTest::newRow("wrong CRC") << readFFF0 << SimDevice::Reply{{SimDevice::corrupted(early, 6), 0}, {early, after}}
                               << true;
    // A frame one byte too long, then a sound one at 600 + 10 + 270 = 880 ms.
    QTest::newRow("too long") << readFFF0
                              << SimDevice::Reply{{early + char(0), 0}, {early, firstWait + 10 + after}} << true;
    QTest::newRow("exception 03")
        << readFFF0 << SimDevice::Reply{{SimDevice::exceptionReply(1, 3, 3), 0}, {early, firstWait + 10 + after}}
        << true;
    // The next three rows are sound exchanges, after which the next request must go out without a
    // settle.
    QTest::newRow("sound reply") << readFFF0 << SimDevice::whole(early) << false;
    // readOrException02 accepts an exception with code 2 as the answer, so the exchange counts as
    // sound.
    QTest::newRow("exception 02 taken as the answer")
        << readFFF0 << SimDevice::whole(SimDevice::exceptionReply(1, 3, 2)) << false;
    // A write request whose echo is collected with writeEchoLength.
    QTest::newRow("write echo") << "010610000003cd0b" << SimDevice::whole(SimDevice::frame("010610000003CD0B"))
                                << false;
}

void tst_modbus_rtu::onlyAnUnsoundExchangeSettles()
{
    QFETCH(QString, request);
    QFETCH(SimDevice::Reply, reply);
    QFETCH(bool, settles);
    const int firstWait = 600;
    // The settle time derived from the first wait.
    const int settle = modbus_rtu::settleMs(firstWait);
    SimDevice device;
    device.queueReply(reply);
    // The reply the following exchange must return after any settle.
    device.queueReply(SimDevice::whole(SimDevice::readReply(1, {0x2222})));
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    modbus_rtu::Line line(port);
    // Function "06" is a write, answered by an echo of writeEchoLength bytes.
    const int length = request.mid(2, 2) == "06" ? modbus_rtu::writeEchoLength : 7;
    // Reads also accept the code-2 exception, as the transfer-switch worker does.
    const auto shape = length == 7 ? readOrException02() : lengthIs(length);
    // The result is ignored: only its effect on the next exchange is checked.
    line.exchange(request, firstWait, shape);

    QElapsedTimer clock;
    clock.start();
    const auto next = line.exchange(readFFF0, firstWait, lengthIs(7));
    const qint64 took = clock.elapsed();
    QVERIFY(next.has_value());
    QCOMPARE(*next, SimDevice::readReply(1, {0x2222}));
    // A settled exchange takes at least the settle time, with 20 ms slack; a sound one takes under
    // half of it.
    if (settles)
        QVERIFY2(took >= settle - 20, qPrintable(QString::number(took)));
    else
        QVERIFY2(took < settle / 2, qPrintable(QString::number(took)));
}

void tst_modbus_rtu::endlessStreamBoundsTheSettle()
{
    SimDevice device;
    device.setResponder([](const QByteArray &, const QByteArray &) { return SimDevice::silence(); });
    QSerialPort port;
    QVERIFY(modbus_rtu::openPort(port, device.portName(), "19200"));
    modbus_rtu::Line line(port);
    const int firstWait = 200;
    // An unanswered exchange, so the next one settles first.
    QVERIFY(!line.exchange(readFFF0, firstWait, lengthIs(7)).has_value());
    device.setStreaming(true);
    // The line never falls quiet: the settle gives up after one first wait, the request still goes
    // out and its collection ends unanswered within its own bound.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!line.exchange(readFFF0, firstWait, lengthIs(7)).has_value());
    // Under three first waits plus 150 ms, here 750 ms.
    QVERIFY2(clock.elapsed() < 3 * firstWait + 150, qPrintable(QString::number(clock.elapsed())));
    // The request was still sent after the settle gave up.
    QVERIFY(device.waitForRequests(2, 1000));

    // Once the stream stops, the line serves again after one settle.
    device.setStreaming(false);
    // Clears the silent responder so the device answers from its registers again.
    device.setResponder(nullptr);
    device.setRegister(0xFFF0, 0x0401);
    const auto reply = line.exchange(readFFF0, firstWait, lengthIs(7));
    QVERIFY(reply.has_value());
    QCOMPARE(*reply, SimDevice::readReply(1, {0x0401}));
}

// Runs without a GUI; this test needs only the event loop and serial ports.
QTEST_GUILESS_MAIN(tst_modbus_rtu)
#include "tst_modbus_rtu.moc"

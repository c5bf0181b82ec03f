// The contact-monitor panel: given the device on the line, what the panel shows and what it asks.

#include "dvk/dvk.h"
#include "dvk_panel_support.h"
#include "shell/port_scan.h"
#include "shell/settings_file.h"
#include "simdevice.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QtTest>

#include <memory>

using dvk_test::functionOf;
using dvk_test::registerOf;
using dvk_test::shows;

namespace {

const QString title = QStringLiteral("ЛТ-6 контроль контакта");
const QString on = QStringLiteral(":/images/on.png");
const QString off = QStringLiteral(":/images/off2.png");
const QString error = QStringLiteral(":/images/errors.png");

// The panel as the main window opens it, with the port list pointing at the simulated device.
class Panel
{
public:
    dvk window;

    explicit Panel(const QString &portName)
    {
        port_scan::setPortLister([portName] { return QList<port_scan::PortEntry>{{portName, true}}; });
        window.setWindowTitle(title);
        window.show();
    }
    ~Panel() { port_scan::setPortLister(nullptr); }

    template <typename T = QWidget>
    T *widget(const char *name) const
    {
        T *found = window.findChild<T *>(name);
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QLabel *label(const char *name) const { return widget<QLabel>(name); }
    QPushButton *button(const char *name) const { return widget<QPushButton>(name); }

    void scanPorts() { QMetaObject::invokeMethod(&window, "find_com_ports"); }
    void deliver(const QString &key, const QString &value)
    {
        QMetaObject::invokeMethod(&window, "vivod_na_ui", Q_ARG(QString, key), Q_ARG(QString, value));
    }

    bool connected() const
    {
        return !button("btn_conn")->isEnabled() && button("btn_disconn")->isEnabled()
            && !widget("cmb_com")->isEnabled() && !widget("cmb_baud")->isEnabled()
            && !widget("spin_address_device")->isEnabled();
    }
    bool idle() const
    {
        return button("btn_conn")->isEnabled() && !button("btn_disconn")->isEnabled()
            && widget("cmb_com")->isEnabled() && widget("cmb_baud")->isEnabled()
            && widget("spin_address_device")->isEnabled();
    }
};

// Free once the panel's worker has closed it; a worker holds its port exclusively.
bool portFree(const QString &name)
{
    QSerialPort port(name);
    const bool opened = port.open(QIODevice::ReadWrite);
    port.close();
    return opened;
}

// The index of the first read of `reg` at or after request `from`, once it is on the line; -1 if
// none comes in time.
int waitForRead(SimDevice &device, int reg, int from, int timeoutMs = 3000)
{
    int found = -1;
    (void)QTest::qWaitFor(
        [&] {
            const QList<QByteArray> frames = device.requests();
            for (int i = from; i < frames.size(); ++i)
                if (functionOf(frames.at(i)) == 0x03 && registerOf(frames.at(i)) == reg) {
                    found = i;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

// Until the sweep that ends with the read at `lastRead` has been delivered: the request after it
// goes out only once its value has been sent.
bool waitForSweepEnd(SimDevice &device, int lastRead)
{
    if (lastRead < 0 || !QTest::qWaitFor([&] { return device.requestCount() > lastRead + 1; }, 3000))
        return false;
    QTest::qWait(10);
    return true;
}

// A whole sweep that starts after this moment has been answered and shown.
bool waitForFullSweep(SimDevice &device)
{
    const int current = waitForRead(device, 2, device.requestCount());
    return current >= 0 && waitForSweepEnd(device, waitForRead(device, 2, current + 1));
}

// Connects the panel and waits until its first sweep has been shown.
#define CONNECT_PANEL(panel, device)                                                               \
    do {                                                                                           \
        const int asked = (device).requestCount();                                                 \
        (panel).scanPorts();                                                                       \
        QVERIFY((panel).button("btn_conn")->isEnabled());                                          \
        (panel).button("btn_conn")->click();                                                       \
        QTRY_VERIFY((panel).connected());                                                          \
        QVERIFY(waitForSweepEnd((device), waitForRead((device), 2, asked)));                       \
    } while (false)

} // namespace

class tst_dvk_panel : public QObject
{
    Q_OBJECT

private slots:
    void opensWithItsOwnDefaults();
    void portScanOffersThePortButDoesNotConnect();

    void displayFollowsTheDevice();
    void valueDisplay_data();
    void valueDisplay();
    void totalRunTime_data();
    void totalRunTime();
    void totalRunTimeWithLostWords();
    void lowWordOfAnEarlierSweepIsNotUsed();

    void resetButtons_data();
    void resetButtons();
    void requestsWithoutWorkerDoNothing();
    void settingsWrite();
    void versionInTheTitle();
    void portThatCannotBeOpened();
    void disconnectKeepsTheLastValues();
    void deviceStopsAnsweringMidSweep();
    void quitWhileConnected();
};

void tst_dvk_panel::opensWithItsOwnDefaults()
{
    Panel panel("/dev/null-port");
    QCOMPARE(panel.window.size(), QSize(1070, 278));
    QCOMPARE(panel.window.minimumSize(), panel.window.maximumSize());
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), QString("19200"));
    QCOMPARE(panel.widget<QComboBox>("cmb_baud_2")->currentText(), QString("9600"));
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->count(), 8);
    QCOMPARE(panel.widget<QComboBox>("cmb_baud_2")->count(), 8);
    for (const char *spin : {"spin_address_device", "spin_address_device_2"}) {
        auto *box = panel.widget<QSpinBox>(spin);
        QCOMPARE(box->value(), 1);
        QCOMPARE(box->text(), QString("1"));
        box->setValue(0);
        QCOMPARE(box->value(), 1);
        box->setValue(248);
        QCOMPARE(box->value(), 247);
        box->setValue(1);
    }
    // No port before the first scan; the new-settings and reset buttons are always available.
    QCOMPARE(panel.widget<QComboBox>("cmb_com")->count(), 0);
    QVERIFY(!panel.button("btn_conn")->isEnabled());
    QVERIFY(!panel.button("btn_disconn")->isEnabled());
    for (QPushButton *button : panel.window.findChildren<QPushButton *>())
        if (button->objectName() != "btn_conn" && button->objectName() != "btn_disconn")
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    for (const char *lamp : {"label", "label_2", "label_3", "front_1", "front_2", "spad_1", "spad_2"})
        QVERIFY2(shows(panel.label(lamp), off), lamp);
    QVERIFY(panel.label("label_5")->text().contains('\n'));
}

void tst_dvk_panel::portScanOffersThePortButDoesNotConnect()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    Panel panel(device.portName());
    // The panel's own timer scans after a second.
    QTRY_COMPARE_WITH_TIMEOUT(panel.widget<QComboBox>("cmb_com")->currentText(), device.portName(), 2500);
    QVERIFY(panel.button("btn_conn")->isEnabled());
    // A panel that connected by itself would do so right at the scan that added the port.
    QTest::qWait(300);
    QCOMPARE(device.requestCount(), 0);
    QVERIFY(panel.idle());
}

void tst_dvk_panel::displayFollowsTheDevice()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setRegisters(100, {1, 0xFFFF, 1, 1, 1, 1, 0xFFFF, 90, 0x0E10, 0, 0x0000, 0x8000});
    device.setRegister(2, 1);
    Panel panel(device.portName());
    CONNECT_PANEL(panel, device);

    // Active inputs and raised flags.
    QTRY_VERIFY(shows(panel.label("label"), on));
    for (const char *lamp : {"label_2", "front_1", "front_2", "spad_1", "spad_2"})
        QVERIFY2(shows(panel.label(lamp), on), lamp);
    QVERIFY(shows(panel.label("label_3"), error));
    QCOMPARE(panel.label("tm1_2")->text(), QString("65535"));
    QCOMPARE(panel.label("tm2_2")->text(), QString("90"));
    QCOMPARE(panel.label("tm1")->text(), QString("01:00:00"));
    // 0x80000000 seconds: a time of day, not a value read as negative.
    QCOMPARE(panel.label("tm2")->text(), QString("03:14:08"));

    // Inactive inputs and cleared flags.
    device.setRegisters(100, QVector<quint16>(12, 0));
    device.setRegister(2, 0);
    QVERIFY(waitForFullSweep(device));
    for (const char *lamp : {"label", "label_2", "label_3", "front_1", "front_2", "spad_1", "spad_2"})
        QVERIFY2(shows(panel.label(lamp), off), lamp);
    for (const char *field : {"tm1_2", "tm2_2"})
        QCOMPARE(panel.label(field)->text(), QString("0"));
    for (const char *field : {"tm1", "tm2"})
        QCOMPARE(panel.label(field)->text(), QString("00:00:00"));
}

void tst_dvk_panel::valueDisplay_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");
    QTest::newRow("input 1 inactive") << "0100" << "0000" << "label" << off;
    QTest::newRow("input 1 active") << "0100" << "0001" << "label" << on;
    QTest::newRow("input 2 FFFF") << "0101" << "FFFF" << "label_2" << on;
    QTest::newRow("falling edge 2") << "0105" << "0100" << "spad_2" << on;
    QTest::newRow("configuration error") << "0002" << "0002" << "label_3" << error;
    QTest::newRow("no configuration error") << "0002" << "0000" << "label_3" << off;
    QTest::newRow("run time 0") << "0106" << "0000" << "tm1_2" << "0";
    QTest::newRow("run time FFFF") << "0106" << "FFFF" << "tm1_2" << "65535";
    QTest::newRow("run time 2") << "0107" << "0E10" << "tm2_2" << "3600";
}

void tst_dvk_panel::valueDisplay()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, widget);
    QFETCH(QString, shown);
    Panel panel("/dev/null-port");
    QLabel *label = panel.label(qPrintable(widget));
    // Start from the opposite of what is expected, so that the value has to change something.
    label->setPixmap(QPixmap(shown == off ? on : off));
    label->setText("-");
    panel.deliver(key, value);
    if (shown.startsWith(":/"))
        QVERIFY(shows(label, shown));
    else
        QCOMPARE(label->text(), shown);
}

void tst_dvk_panel::totalRunTime_data()
{
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("shown");
    QTest::newRow("an hour") << "0E10" << "0000" << "01:00:00";
    QTest::newRow("a whole day") << "5180" << "0001" << "00:00:00";
    QTest::newRow("a day and an hour") << "5F90" << "0001" << "01:00:00";
    QTest::newRow("2^31 seconds") << "0000" << "8000" << "03:14:08";
    QTest::newRow("largest") << "FFFF" << "FFFF" << "06:28:15";
}

void tst_dvk_panel::totalRunTime()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, shown);
    Panel panel("/dev/null-port");
    panel.deliver("0108", low);
    panel.deliver("0109", high);
    panel.deliver("0110", low);
    panel.deliver("0111", high);
    QCOMPARE(panel.label("tm1")->text(), shown);
    QCOMPARE(panel.label("tm2")->text(), shown);
}

void tst_dvk_panel::totalRunTimeWithLostWords()
{
    Panel panel("/dev/null-port");
    const auto sweep = [&](const QMap<QString, QString> &values) {
        for (const QString &key : {"0100", "0101", "0102", "0103", "0104", "0105", "0106", "0107", "0108",
                                   "0109", "0110", "0111", "0002"})
            if (values.contains(key))
                panel.deliver(key, values.value(key));
    };
    sweep({{"0108", "0E10"}, {"0109", "0000"}, {"0110", "1C20"}, {"0111", "0000"}});
    QCOMPARE(panel.label("tm1")->text(), QString("01:00:00"));
    QCOMPARE(panel.label("tm2")->text(), QString("02:00:00"));

    // A lost low word: the high word alone is not a time, the last one stays.
    sweep({{"0100", "0000"}, {"0109", "0001"}, {"0111", "0001"}});
    QCOMPARE(panel.label("tm1")->text(), QString("01:00:00"));
    QCOMPARE(panel.label("tm2")->text(), QString("02:00:00"));

    // A lost high word, then a sweep that answers both: its own words, nothing left over.
    sweep({{"0108", "FFFF"}, {"0110", "FFFF"}, {"0002", "0000"}});
    sweep({{"0108", "2A30"}, {"0109", "0000"}, {"0110", "3840"}, {"0111", "0000"}});
    QCOMPARE(panel.label("tm1")->text(), QString("03:00:00"));
    QCOMPARE(panel.label("tm2")->text(), QString("04:00:00"));

    // A lost high word and, in the next sweep, a lost low word: never the two sweeps' words together.
    sweep({{"0108", "0E10"}, {"0110", "0E10"}, {"0002", "0000"}});
    sweep({{"0107", "0000"}, {"0109", "0000"}, {"0111", "0000"}});
    QCOMPARE(panel.label("tm1")->text(), QString("03:00:00"));
    QCOMPARE(panel.label("tm2")->text(), QString("04:00:00"));
}

void tst_dvk_panel::lowWordOfAnEarlierSweepIsNotUsed()
{
    // The device went silent right after a low word and answers again at the next sweep's high
    // word: twelve unanswered registers of at least a second each lie between the two words.
    Panel panel("/dev/null-port");
    panel.deliver("0108", "0E10");
    panel.deliver("0109", "0000");
    panel.deliver("0108", "1C20");
    QTest::qWait(4100);
    panel.deliver("0109", "0000");
    QCOMPARE(panel.label("tm1")->text(), QString("01:00:00"));
}

void tst_dvk_panel::resetButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("widget");
    QTest::newRow("rising edge 1") << "pushButton_5" << 102 << "front_1";
    QTest::newRow("rising edge 2") << "pushButton_6" << 103 << "front_2";
    QTest::newRow("falling edge 1") << "pushButton_7" << 104 << "spad_1";
    QTest::newRow("falling edge 2") << "pushButton_8" << 105 << "spad_2";
    QTest::newRow("configuration error") << "sbros_errors" << 2 << "label_3";
    QTest::newRow("run time 1") << "pushButton" << 106 << "tm1_2";
    QTest::newRow("run time 2") << "pushButton_2" << 107 << "tm2_2";
    QTest::newRow("total run time 1") << "pushButton_3" << 108 << "tm1";
    QTest::newRow("total run time 2") << "pushButton_4" << 110 << "tm2";
}

void tst_dvk_panel::resetButtons()
{
    QFETCH(QString, button);
    QFETCH(int, reg);
    QFETCH(QString, widget);
    SimDevice device;
    dvk_test::fillDevice(device);
    // Every flag raised, every time counting; the total times' high words are left alone.
    device.setRegisters(100, {0, 0, 1, 1, 1, 1, 60, 60, 60, 0, 60, 0});
    device.setRegister(2, 1);
    Panel panel(device.portName());
    CONNECT_PANEL(panel, device);
    const QString before = panel.label(qPrintable(widget))->text();
    const QImage pictureBefore = panel.label(qPrintable(widget))->pixmap(Qt::ReturnByValue).toImage();

    device.clearRequests();
    panel.button(qPrintable(button))->click();
    QTRY_COMPARE(device.registerValue(quint16(reg)), quint16(0));
    QVERIFY(waitForFullSweep(device));

    // Its own register, written twice with 0, and no other.
    QList<QByteArray> writes;
    for (const QByteArray &frame : device.requests())
        if (functionOf(frame) == 0x06)
            writes << frame;
    QCOMPARE(writes.size(), 2);
    QCOMPARE(registerOf(writes.at(0)), reg);
    QCOMPARE(writes.at(1), writes.at(0));
    QCOMPARE(writes.at(0).mid(4, 2), QByteArray(2, '\0'));
    // The next sweep shows the result.
    QLabel *label = panel.label(qPrintable(widget));
    if (label->text().isEmpty())
        QVERIFY(shows(label, off) && label->pixmap(Qt::ReturnByValue).toImage() != pictureBefore);
    else
        QVERIFY(label->text() != before && (label->text() == "0" || label->text() == "00:00:00"));
}

void tst_dvk_panel::requestsWithoutWorkerDoNothing()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    Panel panel(device.portName());
    ModalBoxes boxes;
    panel.button("pushButton_3")->click();
    panel.button("btn_conn_2")->click();

    // And once its worker has ended, pressing them changes nothing on the line either.
    CONNECT_PANEL(panel, device);
    panel.button("btn_disconn")->click();
    QTRY_VERIFY(portFree(device.portName()));
    const int asked = device.requestCount();
    panel.button("sbros_errors")->click();
    panel.button("btn_conn_2")->click();
    QTest::qWait(200);
    QCOMPARE(device.requestCount(), asked);
    QVERIFY(boxes.seen.isEmpty());
}

void tst_dvk_panel::settingsWrite()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    Panel panel(device.portName());
    CONNECT_PANEL(panel, device);
    ModalBoxes boxes;
    bool connectedWhileBoxOpen = false;
    boxes.onBox = [&] { connectedWhileBoxOpen = panel.connected(); };

    panel.widget<QSpinBox>("spin_address_device_2")->setValue(17);
    panel.widget<QComboBox>("cmb_baud_2")->setCurrentIndex(2);
    panel.button("btn_conn_2")->click();
    QTRY_COMPARE(boxes.seen, QStringList{"Предупреждение|Настройки работы изделия были изменены. "
                                         "Выключите и питание и снова включите"});
    QVERIFY(connectedWhileBoxOpen);
    QTRY_VERIFY(panel.idle());

    const QList<QByteArray> frames = device.requests();
    QCOMPARE(frames.mid(frames.size() - 2), (QList<QByteArray>{SimDevice::frame("01060000001149C6"),
                                                               SimDevice::frame("01060001000259CB")}));
    // The connection controls keep the old rate and address.
    QCOMPARE(panel.widget<QComboBox>("cmb_baud")->currentText(), QString("19200"));
    QCOMPARE(panel.widget<QSpinBox>("spin_address_device")->value(), 1);
    QTRY_VERIFY(portFree(device.portName()));
    QCOMPARE(device.requestCount(), frames.size());
}

void tst_dvk_panel::versionInTheTitle()
{
    QFile::remove(settings_file::path());
    SimDevice device;
    dvk_test::fillDevice(device, 0x0102);
    Panel panel(device.portName());
    CONNECT_PANEL(panel, device);
    QCOMPARE(panel.window.windowTitle(), title + ", версия прошивки - 1.2");
    QCOMPARE(QSettings(settings_file::path(), QSettings::IniFormat).value("GUI/value").toString(), QString("23"));

    // A later connection replaces the earlier version.
    panel.button("btn_disconn")->click();
    QTRY_VERIFY(portFree(device.portName()));
    device.setRegister(0xFFF1, 0x0A0B);
    device.clearRequests();
    CONNECT_PANEL(panel, device);
    QCOMPARE(panel.window.windowTitle(), title + ", версия прошивки - 10.11");

    // A device that does not answer FFF1 leaves the title as it is.
    panel.button("btn_disconn")->click();
    QTRY_VERIFY(portFree(device.portName()));
    device.removeRegister(0xFFF1);
    device.clearRequests();
    CONNECT_PANEL(panel, device);
    QCOMPARE(panel.window.windowTitle(), title + ", версия прошивки - 10.11");
}

void tst_dvk_panel::portThatCannotBeOpened()
{
    Panel panel("/dev/no-such-port");
    ModalBoxes boxes;
    panel.scanPorts();
    panel.button("btn_conn")->click();
    QTRY_COMPARE(boxes.seen, QStringList{"Ошибка|Не удалось открыть порт"});
    QVERIFY(panel.idle());
}

void tst_dvk_panel::disconnectKeepsTheLastValues()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    Panel panel(device.portName());
    ModalBoxes boxes;
    CONNECT_PANEL(panel, device);
    device.setRegister(100, 1);
    QTRY_VERIFY(shows(panel.label("label"), on));

    panel.button("btn_disconn")->click();
    QVERIFY(panel.idle());
    QTRY_VERIFY(portFree(device.portName()));
    // "off" comes without a box; the display keeps its last values.
    QTest::qWait(50);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(panel.idle());
    QVERIFY(shows(panel.label("label"), on));
}

void tst_dvk_panel::deviceStopsAnsweringMidSweep()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    device.setRegisters(106, {10, 20});
    Panel panel(device.portName());
    ModalBoxes boxes;
    CONNECT_PANEL(panel, device);
    QCOMPARE(panel.label("tm2_2")->text(), QString("20"));

    // The device answers register 106 with a new value and falls silent at the 107 after it.
    const auto state = std::make_shared<std::atomic_int>(0);
    device.setResponder([state](const QByteArray &request, const QByteArray &normal) {
        const int reg = registerOf(request);
        if (reg == 106 && *state == 0)
            *state = 1;
        if (reg == 107 && *state == 1)
            *state = 2;
        if (*state == 2)
            return SimDevice::silence();
        return reg == 106 ? SimDevice::whole(SimDevice::readReply(1, {11})) : SimDevice::whole(normal);
    });
    QTRY_COMPARE(panel.label("tm1_2")->text(), QString("11"));
    QVERIFY(waitForRead(device, 108, device.requestCount()) >= 0);
    QCoreApplication::processEvents();
    QCOMPARE(panel.label("tm2_2")->text(), QString("20"));

    // No message; DISCONNECT ends the worker after the exchange under way.
    QElapsedTimer clock;
    clock.start();
    panel.button("btn_disconn")->click();
    QTRY_VERIFY(portFree(device.portName()));
    QVERIFY(clock.elapsed() < 2500);
    QTest::qWait(50);
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(panel.idle());
}

void tst_dvk_panel::quitWhileConnected()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    Panel panel(device.portName());
    CONNECT_PANEL(panel, device);
    QVERIFY(!portFree(device.portName()));

    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    // On return the worker has ended and its port is closed.
    QVERIFY(portFree(device.portName()));
    const int asked = device.requestCount();
    QTest::qWait(100);
    QCOMPARE(device.requestCount(), asked);
}

QTEST_MAIN(tst_dvk_panel)
#include "tst_dvk_panel.moc"

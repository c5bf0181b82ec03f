// Identifying a contact monitor in the main window opens its panel.

#include "dvk/dvk.h"
#include "dvk_panel_support.h"
#include "shell/port_scan.h"
#include "shell/prod_tervak.h"
#include "simdevice.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

class tst_dvk_opening : public QObject
{
    Q_OBJECT

private slots:
    void contactMonitorOpensItsPanel();
};

void tst_dvk_opening::contactMonitorOpensItsPanel()
{
    SimDevice device;
    dvk_test::fillDevice(device);
    // The lister offers two ports, and only the simulated device's entry carries the true flag.
    port_scan::setPortLister([name = device.portName()] {
        return QList<port_scan::PortEntry>{{"ttyS0", false}, {name, true}};
    });
    prod_tervak window;
    window.show();
    auto *connectButton = window.findChild<QPushButton *>("btn_conn");
    // Waits up to 2.5 s for the window to enable its connect button.
    QTRY_VERIFY_WITH_TIMEOUT(connectButton->isEnabled(), 2500);
    connectButton->click();

    // Returns the first visible top-level panel, or null until one exists, so QTRY_VERIFY can poll
    // it.
    const auto openPanel = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *panel = qobject_cast<dvk *>(widget); panel && panel->isVisible())
                return panel;
        return static_cast<dvk *>(nullptr);
    };
    QTRY_VERIFY(openPanel());
    // The test owns the panel from here and deletes it when the function ends.
    const std::unique_ptr<dvk> panel(openPanel());
    QCOMPARE(panel->windowTitle(), QString("ЛТ-6 контроль контакта"));
    QVERIFY(!window.isVisible());

    // The panel opens unconnected; only the identification went out.
    QVERIFY(!panel->findChild<QPushButton *>("btn_disconn")->isEnabled());
    QTest::qWait(100);
    // The wait gives any further request time to reach the device before the list is compared.
    QCOMPARE(device.requests(), QList<QByteArray>{SimDevice::frame("0103FFF00001B42D")});
    // Clears the lister so that later tests do not see this port list.
    port_scan::setPortLister(nullptr);
}

QTEST_MAIN(tst_dvk_opening)
#include "tst_dvk_opening.moc"

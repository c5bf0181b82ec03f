// What the transfer-switch panel shows for a register that got no answer: no data.

#include "shell/view_updates.h"
#include "ui_zolt.h"
#include "zolt/panel/register_widgets.h"
#include "zolt/panel/zolt.h"

using namespace zolt_widgets;

namespace {

// Error lamps of the inputs, operating supplies and phases that a missing register puts out. The
// operating supplies' summary registers put out the lamp of their first reason, each reason the
// lamp of the next one.
std::array<KeyLabel, 28> errorLampsWithoutData(const Ui_zolt *ui)
{
    return {{{"0100", ui->label_390}, {"0101", ui->label_391}, {"0102", ui->label_392},
             {"0103", ui->label_393}, {"0104", ui->label_394}, {"0200", ui->label_400},
             {"0201", ui->label_401}, {"0202", ui->label_402}, {"0203", ui->label_403},
             {"0204", ui->label_404}, {"0800", ui->label_411}, {"0801", ui->label_412},
             {"0802", ui->label_414}, {"0900", ui->label_413}, {"0901", ui->label_415},
             {"0902", ui->label_417}, {"01A0", ui->label_424}, {"01A1", ui->label_425},
             {"01B0", ui->label_426}, {"01B1", ui->label_429}, {"01C0", ui->label_432},
             {"01C1", ui->label_433}, {"02A0", ui->label_436}, {"02A1", ui->label_437},
             {"02B0", ui->label_440}, {"02B1", ui->label_441}, {"02C0", ui->label_444},
             {"02C1", ui->label_445}}};
}

} // namespace

void zolt::fillNoDataView()
{
    const auto onNoData = [this](const QString &key, NoDataHandler step) {
        addStep(no_data_handlers, key, std::move(step));
    };
    const auto showsNoData = [&onNoData](const QString &key, QLabel *lamp) {
        onNoData(key, [lamp] { view_updates::showPicture(lamp, picture::noData); });
    };
    const auto showsText = [&onNoData](const QString &key, QLabel *label) {
        onNoData(key, [label] { view_updates::showText(label, noDataText); });
    };

    for (const KeyLabel &dip : dipSwitches(ui))
        onNoData(dip.key, [label = dip.label] { view_updates::showPicture(label, picture::dipOff); });
    for (const Display &display : displays(ui))
        showsText(display.key, display.label);
    for (const KeyLabel &lamp : errorLampsWithoutData(ui))
        showsNoData(lamp.key, lamp.label);
    for (const KeyLabel &lamp : discreteLamps(ui))
        showsNoData(lamp.key, lamp.label);

    // A device without data is drawn open.
    for (const SwitchingDevice &device : switchingDevices(ui)) {
        showsNoData(device.key, device.diagramLamp);
        showsNoData(device.key, device.pageLamp);
        onNoData(device.key, [device] {
            view_updates::showPicture(device.device, device.openPicture);
            view_updates::showStyle(device.frame, openFrame);
        });
    }
    for (const DeviceSignal &signal : deviceSignals(ui)) {
        showsNoData(signal.key, signal.diagramLamp);
        showsNoData(signal.key, signal.pageLamp);
    }
    for (const KeyLabel &lamp : feedbackLamps(ui))
        showsNoData(lamp.key, lamp.label);
    for (const StateLabels &state : deviceStates(ui))
        showsText(state.key, state.words);
    for (const LoadLabels &load : loads(ui))
        showsText(load.key, load.words);
    showsText(supplyState(ui).key, supplyState(ui).words);

    // The section relay's widgets are reset on every model.
    for (const Relay &relay : relays(ui)) {
        showsNoData(relay.key, relay.lamp);
        onNoData(relay.key, [relay] { view_updates::showPicture(relay.line, relay.openPicture); });
    }
    // A lost alarm relay stops the blink where it stands.
    onNoData("0A8C", [this] {
        stopBlink(false);
        view_updates::showPicture(ui->label_93, picture::noData);
    });

    onNoData("1000", [this] { showModesUnknown(); });

    // Without an answer the next value of the device is taken again.
    onNoData("1010", [this] {
        ui->spin_address_device_6->setValue(0);
        reported_address_seen = false;
    });
    onNoData("1011", [this] {
        ui->cmb_baud_6->setCurrentIndex(0);
        reported_baud_seen = false;
    });
}

// The live view of the transfer-switch panel: what each register value shows on the mimic diagram,
// the additional-register page and the device-settings group.

#include "shell/view_updates.h"
#include "ui_zolt.h"
#include "zolt/link/real_zolt.h"
#include "zolt/panel/register_widgets.h"
#include "zolt/panel/text_tables.h"
#include "zolt/panel/zolt.h"

using namespace zolt_widgets;

namespace {

const QString generatorModel = QStringLiteral("0203");
const QString greenHeader = QStringLiteral("background-color:#6B8E23;");
const QString redHeader = QStringLiteral("background-color:#B22222;");
const QString greenDisplay = QStringLiteral("background-color:#6B8E23;color:#8B0000;");
const QString redDisplay = QStringLiteral("background-color:#B22222;color:#fff;");

const QString &errorLampPicture(const QString &znach)
{
    return isSet(znach) ? picture::error : picture::noError;
}

const QString &signalLampPicture(const QString &znach)
{
    return isSet(znach) ? picture::signalOn : picture::signalOff;
}

// Alarm lamps stay dark while all is well.
const QString &alarmLampPicture(const QString &znach)
{
    return isSet(znach) ? picture::error : picture::signalOff;
}

QString displayText(const QString &znach, Format format)
{
    switch (format) {
    case Format::Hundredths:
        return view_updates::scaled(znach, 0.01);
    case Format::Tenths:
        return view_updates::scaled(znach, 0.1);
    case Format::Frequency: {
        const QString hertz = view_updates::scaled(znach, 0.01);
        return hertz == QLatin1String("0.00") ? QStringLiteral("--.--") : hertz;
    }
    case Format::Plain:
        break;
    }
    return znach;
}

// Error lamps of the inputs and operating supplies: the summary lamps and one per reason.
std::array<KeyLabel, 18> errorLamps(const Ui_zolt *ui)
{
    return {{{"0100", ui->label_390},
             {"0101", ui->label_391},
             {"0102", ui->label_392},
             {"0103", ui->label_393},
             {"0104", ui->label_394},
             {"0105", ui->label_410},
             {"0200", ui->label_400},
             {"0201", ui->label_401},
             {"0202", ui->label_402},
             {"0203", ui->label_403},
             {"0204", ui->label_404},
             {"0205", ui->label_495},
             {"0801", ui->label_411},
             {"0802", ui->label_412},
             {"0803", ui->label_414},
             {"0901", ui->label_413},
             {"0902", ui->label_415},
             {"0903", ui->label_417}}};
}

// The summary register of each source colours the source's header.
std::array<KeyLabel, 4> sourceHeaders(const Ui_zolt *ui)
{
    return {{{"0100", ui->lbl_vvod1}, {"0200", ui->lbl_vvod2}, {"0800", ui->OP1}, {"0900", ui->OP2}}};
}

struct SupplyDisplay
{
    QString key;
    QLabel *display;
    QString normal;
    QString fault;
};

// The operating-supply voltage displays turn red with their supply's summary error.
std::array<SupplyDisplay, 2> supplyDisplays(const Ui_zolt *ui)
{
    return {{{"0800", ui->lcd_nm_13, "background-color:#6B8E23;color:#8B0000", "background:#B22222;color:#fff;"},
             {"0900", ui->lcd_nm_14, "background:#6B8E23;color:#8B0000;", "background:#B22222;color:#fff;"}}};
}

struct PhaseLamp
{
    QString key;
    QLabel *lamp;
    int group; // index in phase_error_flags
};

// Under-voltage, over-voltage and sticking of each input phase, polled in this order.
std::array<PhaseLamp, 18> phaseLamps(const Ui_zolt *ui)
{
    return {{{"01A0", ui->label_424, 0}, {"01A1", ui->label_425, 0}, {"01A2", ui->label_506, 0},
             {"01B0", ui->label_426, 1}, {"01B1", ui->label_429, 1}, {"01B2", ui->label_517, 1},
             {"01C0", ui->label_432, 2}, {"01C1", ui->label_433, 2}, {"01C2", ui->label_519, 2},
             {"02A0", ui->label_436, 3}, {"02A1", ui->label_437, 3}, {"02A2", ui->label_521, 3},
             {"02B0", ui->label_440, 4}, {"02B1", ui->label_441, 4}, {"02B2", ui->label_523, 4},
             {"02C0", ui->label_444, 5}, {"02C1", ui->label_445, 5}, {"02C2", ui->label_525, 5}}};
}

// The voltage display of each phase group, in the order of phase_error_flags.
std::array<QLabel *, 6> phaseDisplays(const Ui_zolt *ui)
{
    return {{ui->lcd_nm, ui->lcd_nm_2, ui->lcd_nm_3, ui->lcd_nm_4, ui->lcd_nm_5, ui->lcd_nm_6}};
}

// The single-shot counters of the loads.
std::array<KeyLabel, 2> singleShotCounters(const Ui_zolt *ui)
{
    return {{{"0C08", ui->label_471}, {"0C09", ui->label_483}}};
}

void showStateNumberAndWords(const StateLabels &state, const QString &znach, const QMap<int, QString> &texts)
{
    view_updates::showText(state.number, znach);
    view_updates::showText(state.words, QStringLiteral(" - ") + zolt_texts::textFor(texts, znach));
}

} // namespace

void zolt::fillLiveView()
{
    const auto onValue = [this](const QString &key, ValueHandler step) {
        addStep(live_handlers, key, std::move(step));
    };

    // Device settings.
    for (const KeyLabel &dip : dipSwitches(ui)) {
        onValue(dip.key, [label = dip.label](const QString &znach) {
            view_updates::showPicture(label, isSet(znach) ? picture::dipOn : picture::dipOff);
        });
    }
    onValue("0016", [this](const QString &znach) { double_mode = isSet(znach); });
    onValue("0017", [this](const QString &znach) {
        const bool on = isSet(znach);
        if (worker)
            worker->setservioce_rej(on);
        service_mode = on;
    });
    for (const Display &display : displays(ui)) {
        onValue(display.key, [display](const QString &znach) {
            view_updates::showText(display.label, displayText(znach, display.format));
        });
    }

    // Inputs and operating supplies.
    for (const KeyLabel &header : sourceHeaders(ui)) {
        onValue(header.key, [label = header.label](const QString &znach) {
            view_updates::showStyle(label, isSet(znach) ? redHeader : greenHeader);
        });
    }
    for (const SupplyDisplay &supply : supplyDisplays(ui)) {
        onValue(supply.key, [supply](const QString &znach) {
            view_updates::showStyle(supply.display, isSet(znach) ? supply.fault : supply.normal);
        });
    }
    for (const KeyLabel &lamp : errorLamps(ui)) {
        onValue(lamp.key, [label = lamp.label](const QString &znach) {
            view_updates::showPicture(label, errorLampPicture(znach));
        });
    }
    for (const PhaseLamp &phase : phaseLamps(ui)) {
        // The group's first register starts its flag afresh; any error among the three sets it.
        const bool firstOfGroup = phase.key.endsWith(QLatin1Char('0'));
        onValue(phase.key, [this, phase, firstOfGroup](const QString &znach) {
            int &flag = phase_error_flags[size_t(phase.group)];
            if (firstOfGroup)
                flag = 0;
            if (isSet(znach))
                flag = 1;
            view_updates::showPicture(phase.lamp, errorLampPicture(znach));
        });
    }

    for (const KeyLabel &lamp : discreteLamps(ui)) {
        onValue(lamp.key, [label = lamp.label](const QString &znach) {
            view_updates::showPicture(label, signalLampPicture(znach));
        });
    }

    // Switching devices. While the device's feedback circuits have no supply, the devices' diagram
    // lamps show no data and nothing else of them changes.
    const auto heldBySupplyWait = [this](QLabel *diagramLamp) {
        if (supply_wait)
            view_updates::showPicture(diagramLamp, picture::noData);
        return supply_wait;
    };
    for (const SwitchingDevice &device : switchingDevices(ui)) {
        onValue(device.key, [heldBySupplyWait, device](const QString &znach) {
            if (heldBySupplyWait(device.diagramLamp))
                return;
            const bool on = isSet(znach);
            view_updates::showPicture(device.diagramLamp, signalLampPicture(znach));
            view_updates::showPicture(device.pageLamp, signalLampPicture(znach));
            view_updates::showPicture(device.device, on ? device.closedPicture : device.openPicture);
            view_updates::showStyle(device.frame, on ? closedFrame : openFrame);
        });
    }
    for (const DeviceSignal &signal : deviceSignals(ui)) {
        onValue(signal.key, [heldBySupplyWait, signal](const QString &znach) {
            if (heldBySupplyWait(signal.diagramLamp))
                return;
            view_updates::showPicture(signal.diagramLamp, alarmLampPicture(znach));
            view_updates::showPicture(signal.pageLamp, alarmLampPicture(znach));
        });
    }
    for (const KeyLabel &lamp : feedbackLamps(ui)) {
        onValue(lamp.key, [label = lamp.label](const QString &znach) {
            view_updates::showPicture(label, alarmLampPicture(znach));
        });
    }
    for (const StateLabels &state : deviceStates(ui)) {
        onValue(state.key, [this, state](const QString &znach) {
            showStateNumberAndWords(state, znach, switch_state_texts);
        });
    }

    // Loads, operating supply and feedback.
    for (const LoadLabels &load : loads(ui)) {
        onValue(load.key, [this, load](const QString &znach) {
            view_updates::showPicture(load.fault, isSet(znach) ? QString() : picture::loadFault);
            view_updates::showText(load.number, znach);
            view_updates::showText(load.words, getStateLogs(znach.toInt(), false, type_code, load.key));
        });
    }
    for (const KeyLabel &counter : singleShotCounters(ui)) {
        onValue(counter.key, [this, label = counter.label](const QString &znach) {
            const int limit = double_mode ? 2 : 1;
            view_updates::showPicture(label, znach.toInt() >= limit ? picture::error : picture::signalOff);
        });
    }
    onValue("0C10", [this, state = supplyState(ui)](const QString &znach) {
        showStateNumberAndWords(state, znach, supply_state_texts);
    });
    onValue("0C20", [this](const QString &znach) {
        view_updates::showPicture(ui->label_91, isSet(znach) ? picture::noError : picture::signalOff);
    });

    // Relays.
    for (const Relay &relay : relays(ui)) {
        onValue(relay.key, [relay](const QString &znach) {
            view_updates::showPicture(relay.lamp, signalLampPicture(znach));
            view_updates::showPicture(relay.line, isSet(znach) ? relay.closedPicture : relay.openPicture);
        });
    }
    // The generator model drives its generator from the section relay; the diagram lamp of the
    // section shows it.
    live_handlers["0A84"] = [this, sectionRelay = live_handlers.value("0A84")](const QString &znach) {
        if (type_code == generatorModel)
            view_updates::showPicture(ui->img_11, signalLampPicture(znach));
        else
            sectionRelay(znach);
    };
    // The alarm relay is on while all is well.
    onValue("0A8C", [this](const QString &znach) {
        if (isSet(znach)) {
            view_updates::showPicture(ui->label_93, picture::noError);
            stopBlink(true);
        } else {
            view_updates::showPicture(ui->label_93, picture::error);
            startBlink();
        }
    });

    onValue("1000", [this](const QString &znach) {
        bool isNumber = false;
        const int mode = znach.toInt(&isNumber);
        if (isNumber)
            markMode(mode);
    });

    // The device's own address and rate are taken once per connection, so that the user can edit
    // them while the device goes on reporting the old ones.
    onValue("1010", [this](const QString &znach) {
        if (reported_address_seen)
            return;
        const int address = znach.toInt();
        // The spin box tells its value-changed slot at once, which compares with the address before.
        ui->spin_address_device_6->setValue(address);
        ui->spin_address_device_6->setEnabled(true);
        reported_address = address;
        reported_address_seen = true;
    });
    onValue("1011", [this](const QString &znach) {
        if (reported_baud_seen)
            return;
        const int code = znach.toInt();
        // A code the list lacks shows 19200.
        ui->cmb_baud_6->setCurrentIndex(code >= 0 && code < ui->cmb_baud_6->count() ? code : 3);
        ui->cmb_baud_6->setEnabled(true);
        reported_baud_code = code;
        reported_baud_seen = true;
    });
}

void zolt::recolourPhaseDisplays()
{
    const auto displays = phaseDisplays(ui);
    for (size_t group = 0; group < displays.size(); ++group)
        view_updates::showStyle(displays[group], phase_error_flags[group] == 1 ? redDisplay : greenDisplay);
}

#pragma once

#include "ui_zolt.h"

#include <QHash>
#include <QString>

#include <array>
#include <utility>
#include <vector>

// Which widgets of the transfer-switch panel show which register. The live view sets them from a
// register's value; when the register gets no answer the same widgets show that there is no data.
namespace zolt_widgets {

namespace picture {
inline const QString dipOff = QStringLiteral(":/images/dip_off.png");
inline const QString dipOn = QStringLiteral(":/images/dip_on.png");
inline const QString noError = QStringLiteral(":/images/on.png");
inline const QString error = QStringLiteral(":/images/errors.png");
inline const QString signalOff = QStringLiteral(":/images/off2.png");
inline const QString signalOn = QStringLiteral(":/images/on2_orange.png");
inline const QString noData = QStringLiteral(":/images/off.png");
inline const QString lineOpen = QStringLiteral(":/images/off_line.png");
inline const QString lineClosed = QStringLiteral(":/images/on_line.png");
inline const QString input1Open = QStringLiteral(":/images/left_not_zam.png");
inline const QString input1Closed = QStringLiteral(":/images/left_zam.png");
inline const QString input2Open = QStringLiteral(":/images/right_not_zam.png");
inline const QString input2Closed = QStringLiteral(":/images/right_zam.png");
inline const QString sectionOpen = QStringLiteral(":/images/horizontal_not_Zam.png");
inline const QString sectionClosed = QStringLiteral(":/images/horizontal_zam.png");
inline const QString loadFault = QStringLiteral(":/images/errors_nagruzka.png");
} // namespace picture

// The device reports flags as numbers; anything but "0" is set.
inline bool isSet(const QString &znach)
{
    return znach != QLatin1String("0");
}

inline const QString noDataText = QStringLiteral("Н/Д");
inline const QString openFrame = QStringLiteral("border:1px dotted #fff;");
inline const QString closedFrame = QStringLiteral("border:3px solid #6B8E23;");

struct KeyLabel
{
    QString key;
    QLabel *label;
};

// How a display writes a register's value.
enum class Format { Plain, Hundredths, Tenths, Frequency };

struct Display
{
    QString key;
    QLabel *label;
    Format format;
};

// A switching device as its switched-on register draws it.
struct SwitchingDevice
{
    QString key;
    QLabel *diagramLamp;
    QLabel *pageLamp;
    QLabel *device;
    QString openPicture;
    QString closedPicture;
    QLabel *frame;
};

// A removed or alarm signal of a switching device: a lamp in the diagram and one on page 1.
struct DeviceSignal
{
    QString key;
    QLabel *diagramLamp;
    QLabel *pageLamp;
};

// A state register shown as its number and as words from a text table.
struct StateLabels
{
    QString key;
    QLabel *number;
    QLabel *words;
};

// A relay's lamp and the line or device picture it switches.
struct Relay
{
    QString key;
    QLabel *lamp;
    QLabel *line;
    QString openPicture;
    QString closedPicture;
};

// 0010..0017, DIP switches 1 to 8.
inline std::array<KeyLabel, 8> dipSwitches(const Ui_zolt *ui)
{
    return {{{"0010", ui->label_43},
             {"0011", ui->label_44},
             {"0012", ui->label_45},
             {"0013", ui->label_46},
             {"0014", ui->label_47},
             {"0015", ui->label_48},
             {"0016", ui->label_49},
             {"0017", ui->label_50}}};
}

inline std::array<Display, 18> displays(const Ui_zolt *ui)
{
    return {{{"0020", ui->lcd_nm_7, Format::Plain},
             {"0021", ui->lcd_nm_8, Format::Plain},
             {"0022", ui->lcd_nm_11, Format::Hundredths},
             {"0023", ui->lcd_nm_9, Format::Hundredths},
             {"0024", ui->lcd_nm_10, Format::Hundredths},
             {"018A", ui->lcd_nm, Format::Plain},
             {"018B", ui->lcd_nm_2, Format::Plain},
             {"018C", ui->lcd_nm_3, Format::Plain},
             {"018D", ui->lcd_nm_12, Format::Frequency},
             {"028A", ui->lcd_nm_4, Format::Plain},
             {"028B", ui->lcd_nm_5, Format::Plain},
             {"028C", ui->lcd_nm_6, Format::Plain},
             {"028D", ui->lcd_nm_17, Format::Frequency},
             {"078A", ui->lcd_nm_18, Format::Tenths},
             {"088A", ui->lcd_nm_13, Format::Plain},
             {"088D", ui->lcd_nm_15, Format::Frequency},
             {"098A", ui->lcd_nm_14, Format::Plain},
             {"098D", ui->lcd_nm_16, Format::Frequency}}};
}

// 0A00..0A0A, the discrete input signals.
inline std::array<KeyLabel, 11> discreteLamps(const Ui_zolt *ui)
{
    return {{{"0A00", ui->label_448},
             {"0A01", ui->label_451},
             {"0A02", ui->label_453},
             {"0A03", ui->label_455},
             {"0A04", ui->label_457},
             {"0A05", ui->label_459},
             {"0A06", ui->label_461},
             {"0A07", ui->label_463},
             {"0A08", ui->label_465},
             {"0A09", ui->label_467},
             {"0A0A", ui->label_469}}};
}

// Input 1, input 2 and the section.
inline std::array<SwitchingDevice, 3> switchingDevices(const Ui_zolt *ui)
{
    return {{{"0B10", ui->img_7, ui->label_477, ui->label_10, picture::input1Open, picture::input1Closed,
              ui->line_vvod1_zam},
             {"0B20", ui->img_8, ui->label_489, ui->line_vvod1_zam_2, picture::input2Open, picture::input2Closed,
              ui->line_vvod1_zam_3},
             {"0B30", ui->img_11, ui->label_501, ui->label_36, picture::sectionOpen, picture::sectionClosed,
              ui->line_vvod1_zam_7}}};
}

inline std::array<DeviceSignal, 6> deviceSignals(const Ui_zolt *ui)
{
    return {{{"0B11", ui->label_23, ui->label_478},
             {"0B12", ui->label_22, ui->label_475},
             {"0B21", ui->label_28, ui->label_490},
             {"0B22", ui->label_26, ui->label_487},
             {"0B31", ui->label_37, ui->label_502},
             {"0B32", ui->label_39, ui->label_499}}};
}

// The feedback errors of the three devices.
inline std::array<KeyLabel, 3> feedbackLamps(const Ui_zolt *ui)
{
    return {{{"0B13", ui->label_472}, {"0B23", ui->label_484}, {"0B33", ui->label_496}}};
}

inline std::array<StateLabels, 3> deviceStates(const Ui_zolt *ui)
{
    return {{{"0B15", ui->label_480, ui->label_481},
             {"0B25", ui->label_492, ui->label_493},
             {"0B35", ui->label_504, ui->label_505}}};
}

// A load's state, and the load picture of the mimic, which marks a load that is switched off.
struct LoadLabels
{
    QString key;
    QLabel *fault;
    QLabel *number;
    QLabel *words;
};

inline std::array<LoadLabels, 2> loads(const Ui_zolt *ui)
{
    return {{{"0C00", ui->label_5, ui->label_509, ui->label_511},
             {"0C01", ui->label_21, ui->label_512, ui->label_513}}};
}

inline StateLabels supplyState(const Ui_zolt *ui)
{
    return {"0C10", ui->label_514, ui->label_515};
}

// The operating-supply relays switch the supply devices of the diagram, drawn like the inputs'.
inline std::array<Relay, 8> relays(const Ui_zolt *ui)
{
    return {{{"0A80", ui->label_72, ui->label_68, picture::lineOpen, picture::lineClosed},
             {"0A81", ui->label_73, ui->label_70, picture::lineOpen, picture::lineClosed},
             {"0A82", ui->label_75, ui->label_79, picture::lineOpen, picture::lineClosed},
             {"0A83", ui->label_77, ui->label_76, picture::lineOpen, picture::lineClosed},
             {"0A84", ui->label_85, ui->label_80, picture::lineOpen, picture::lineClosed},
             {"0A85", ui->label_83, ui->label_84, picture::lineOpen, picture::lineClosed},
             {"0A8A", ui->label_89, ui->label_34, picture::input1Open, picture::input1Closed},
             {"0A8B", ui->label_88, ui->line_vvod1_zam_4, picture::input2Open, picture::input2Closed}}};
}

// Adds a step to what a register key does; the steps of a key run in the order they were added, so
// a later concern (the event log) can add its own step to a key without touching the others.
template <typename Handler>
void addStep(QHash<QString, Handler> &handlers, const QString &key, Handler step)
{
    Handler &handler = handlers[key];
    if (!handler) {
        handler = std::move(step);
        return;
    }
    handler = [first = std::move(handler), next = std::move(step)](const auto &...args) {
        first(args...);
        next(args...);
    };
}

} // namespace zolt_widgets

#pragma once

#include <QMap>
#include <QString>

// The fixed texts of the transfer-switch panel: what the values of the state and mode registers
// mean, per model where the models differ, the model names, the per-model tool tips and the two
// looks of a mode button. The panel copies them once; none of them ever changes.
namespace zolt_texts {

// Registers 0C00 and 0C01: the states of the loads ("0202") or of the switch as a whole.
// Empty for a type code that is not a transfer-switch model.
const QMap<int, QString> &loadStates(const QString &typeCode);
// Register 1000: the operating modes the model has.
const QMap<int, QString> &modes(const QString &typeCode);
// Registers 0B15, 0B25 and 0B35: a switching device's state, the same on every model.
const QMap<int, QString> &switchStates();
// Register 0C10: the operating supply, the same on every model.
const QMap<int, QString> &supplyStates();

// Type code to model name, which is also the window title.
const QMap<QString, QString> &modelTitles();
// Type code to the tool tips of the return time and of DIP switches 5 and 6.
const QMap<QString, QString> &returnTimeTips();
const QMap<QString, QString> &dip5Tips();
const QMap<QString, QString> &dip6Tips();

// 0: the marked mode button; 1: every other one.
const QMap<int, QString> &modeButtonStyles();

// Register key to the logger-table description that replaces the register map's for this model.
const QMap<QString, QString> &loggerRowNames(const QString &typeCode);

// The text a table holds for a register's decimal value text. An empty or non-numeric text reads
// as 0; a value the table lacks has no words.
QString textFor(const QMap<int, QString> &table, const QString &valueText);

} // namespace zolt_texts

#pragma once

#include <QString>
#include <QVector>

// What the transfer-switch worker reports for the registers of an accepted read: pure functions
// from the reply's text, shared by the worker and its fuzz target.
namespace zolt_block {

struct RegisterValue
{
    QString code;  // four upper-case hex digits
    QString value; // the 16-bit value in decimal
};

// The registers of a data part (four hex digits per register, high byte first): the r-th has the
// code of the first plus r. No more than count, and none past the end of the data.
QVector<RegisterValue> registerValues(const QString &data, const QString &firstCode, int count);

// A register number as its code: four upper-case hex digits.
QString codeText(uint number);

} // namespace zolt_block

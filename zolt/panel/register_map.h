#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

// The holding registers of the transfer switch, in the one order in which the panel and the worker
// both poll them. Each model leaves some of them out; what remains, renumbered from 0, is its poll
// list.
namespace zolt_registers {

struct Register
{
    QString code;
    QString description;
};

// 111 entries, index 0..110, in polling order (not sorted by address).
const QVector<Register> &map();
// Index -> code and index -> description over the whole map.
QMap<int, QString> allCodes();
QMap<int, QString> allDescriptions();
// Map indices a model does not poll: filled for "0201" and "0203", empty for "0202" and any other code.
const QSet<int> &skipSet(const QString &typeCode);
// The codes (and descriptions at the same keys) the model polls, in map order, renumbered from 0.
QMap<int, QString> pollList(const QString &typeCode);
QMap<int, QString> pollDescriptions(const QString &typeCode);

} // namespace zolt_registers

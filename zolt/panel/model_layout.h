#pragma once

#include <QRect>
#include <QString>
#include <QVector>

class QWidget;

// How the transfer-switch panel differs between the models: one load ("0201", "0203") or two loads
// with a section device ("0202"), and a supply tower or a generator at input 2 ("0203").
// Widgets the tables do not name keep what the form gave them.
namespace zolt_layout {

enum class Show { Form, Shown, Hidden };

struct Visibility
{
    const char *widget;
    Show model0201;
    Show model0202;
    Show model0203;
};

// A null rectangle keeps the form's geometry for that model.
struct Placement
{
    const char *widget;
    QRect oneLoad;
    QRect twoLoads;
};

struct GroupTitle
{
    const char *widget;
    QString oneLoad;
    QString twoLoads;
};

const QVector<Visibility> &visibility();
const QVector<Placement> &placements();
const QVector<GroupTitle> &groupTitles();

// Shows, hides, moves and retitles the widgets of a panel for the model; another code changes nothing.
void apply(QWidget *panel, const QString &typeCode);

} // namespace zolt_layout

/*
 * Shows, hides, moves and retitles named panel widgets according to three static tables:
 * visibility per model, geometry for one-load or two-load panels, and group titles. apply picks
 * the model's column from the type code, then walks the tables in a fixed order: visibility, then
 * placement, then titles. Each widget is found by object name anywhere under the panel, and a name
 * that matches no child is skipped silently. Rows marked Form, or holding a null rectangle, leave
 * that widget as it currently stands, so apply only ever touches what the tables name for the
 * chosen model.
 */
#include "zolt/panel/model_layout.h"

#include <QGroupBox>
#include <QWidget>

namespace zolt_layout {

// Built once on first call as a function-local static and returned by reference. Each row is a
// widget's object name followed by its Show for "0201", "0202" and "0203", in the order of the
// Visibility fields.
const QVector<Visibility> &visibility()
{
    using S = Show;
    static const QVector<Visibility> table{
        // widget               "0201"     "0202"     "0203"
        {"label_7",          S::Hidden, S::Hidden, S::Shown}, // generator at input 2
        {"label_3",          S::Shown,  S::Shown,  S::Hidden}, // supply tower at input 2
        {"lbl_l_13",         S::Hidden, S::Hidden, S::Shown}, // "ГЕНЕРАТОР"
        {"WM_4",             S::Hidden, S::Shown,  S::Hidden}, // the section modes
        {"WM_5",             S::Hidden, S::Shown,  S::Hidden},
        {"WM_6",             S::Hidden, S::Shown,  S::Hidden},
        {"groupBox_8",       S::Hidden, S::Form,   S::Hidden}, // section relay
        {"line_vvod1_zam_7", S::Hidden, S::Shown,  S::Hidden}, // section device
        {"label_37",         S::Hidden, S::Shown,  S::Hidden},
        {"label_39",         S::Hidden, S::Shown,  S::Hidden},
        {"label_38",         S::Hidden, S::Shown,  S::Hidden},
        {"label_40",         S::Hidden, S::Shown,  S::Hidden},
        {"label_36",         S::Hidden, S::Shown,  S::Hidden},
        {"img_11",           S::Hidden, S::Form,   S::Form},
        {"lbl1",             S::Hidden, S::Shown,  S::Hidden}, // load numbers
        {"lbl2",             S::Hidden, S::Shown,  S::Hidden},
        {"label_15",         S::Hidden, S::Shown,  S::Hidden}, // lines to two loads
        {"label_16",         S::Hidden, S::Shown,  S::Hidden},
        {"label_18",         S::Hidden, S::Shown,  S::Hidden},
        {"label_20",         S::Hidden, S::Shown,  S::Hidden},
        {"label_110",        S::Shown,  S::Hidden, S::Shown}, // line to the one load
        {"label_111",        S::Shown,  S::Hidden, S::Shown},
        {"label_112",        S::Shown,  S::Hidden, S::Shown},
        {"groupBox_38",      S::Hidden, S::Shown,  S::Hidden}, // section device flags
        {"groupBox_41",      S::Hidden, S::Shown,  S::Hidden}, // load 2 state
    };
    return table;
}

// The first rectangle serves "0201" and "0203", the second "0202". An empty {} is a default QRect,
// which is null, so that model keeps the widget's current geometry.
const QVector<Placement> &placements()
{
    static const QVector<Placement> table{
        // widget               one load ("0201", "0203")   two loads ("0202")
        {"groupBox_11",      {7, 270, 150, 170},   {7, 270, 150, 311}}, // only the buttons 0 to 3 fit
        {"label_14",         {206, 334, 70, 280},  {206, 330, 70, 381}},
        {"label_17",         {584, 335, 90, 280},  {584, 331, 90, 381}},
        {"label_32",         {155, 500, 280, 70},  {155, 500, 280, 70}},
        {"label_35",         {392, 500, 300, 70},  {297, 495, 240, 80}},
        {"label_86",         {290, 500, 250, 70},  {432, 500, 250, 70}},
        {"img_11",           {487, 490, 21, 21},   {487, 540, 21, 21}},
        {"label_110",        {423, 516, 40, 130},  {}},
        {"label_111",        {412, 512, 40, 130},  {}},
        {"label_112",        {413, 511, 50, 120},  {}},
        {"line_vvod1_zam_7", {},                   {280, 499, 270, 80}},
        {"label_36",         {},                   {456, 492, 80, 70}},
        {"label_37",         {},                   {320, 525, 21, 20}},
        {"label_39",         {},                   {380, 525, 21, 20}},
        {"label_15",         {},                   {209, 520, 50, 130}},
        {"label_16",         {},                   {222, 523, 50, 130}},
        {"label_18",         {},                   {596, 520, 50, 130}},
        {"label_20",         {},                   {609, 524, 50, 130}},
        {"groupBox_35",      {4, 315, 301, 270},   {4, 315, 301, 380}},
        {"groupBox_40",      {314, 399, 400, 70},  {}}, // up into the place of the section flags
        {"groupBox_42",      {314, 475, 400, 51},  {}},
    };
    return table;
}

// Unlike the other two tables, every row here sets a title for every model, so there is no
// keep-as-is case.
const QVector<GroupTitle> &groupTitles()
{
    static const QVector<GroupTitle> table{
        {"groupBox_40", QStringLiteral("Состояние нагрузки"), QStringLiteral("Состояние нагрузки 1")},
    };
    return table;
}

void apply(QWidget *panel, const QString &typeCode)
{
    // Only "0202" has two loads. Both "0201" and "0203" take the one-load placements and titles,
    // and differ only in their visibility columns.
    const bool twoLoads = typeCode == QLatin1String("0202");
    // Any other code, for example "0204" or an empty string, returns before any widget is touched.
    if (!twoLoads && typeCode != QLatin1String("0201") && typeCode != QLatin1String("0203"))
        return;

    for (const Visibility &row : visibility()) {
        // For "0203", twoLoads is false and the code is not "0201", so the third column applies.
        // For example, label_7 is Shown there and Hidden on the other two models.
        const Show show = twoLoads ? row.model0202
                                   : typeCode == QLatin1String("0201") ? row.model0201 : row.model0203;
        // Form leaves visibility untouched. After an earlier apply for another model, the widget
        // keeps that call's result rather than the form's original state.
        if (show == Show::Form)
            continue;
        if (QWidget *w = panel->findChild<QWidget *>(QLatin1String(row.widget)))
            w->setVisible(show == Show::Shown);
    }
    for (const Placement &row : placements()) {
        const QRect rect = twoLoads ? row.twoLoads : row.oneLoad;
        // A row whose rectangle for this model is {} is skipped. For example, label_110 is only
        // placed on one-load models, and line_vvod1_zam_7 only on "0202".
        if (rect.isNull())
            continue;
        if (QWidget *w = panel->findChild<QWidget *>(QLatin1String(row.widget)))
            w->setGeometry(rect);
    }
    // groupBox_40 becomes "Состояние нагрузки 1" on "0202", where a second load exists. On the
    // one-load models it is "Состояние нагрузки".
    for (const GroupTitle &row : groupTitles()) {
        if (auto *group = panel->findChild<QGroupBox *>(QLatin1String(row.widget)))
            group->setTitle(twoLoads ? row.twoLoads : row.oneLoad);
    }
}

} // namespace zolt_layout

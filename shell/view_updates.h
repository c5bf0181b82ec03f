#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// A panel's live view sets its widgets on every poll pass, mostly to what they already show. These
// set a widget only when what it shows changes, so an unchanged value costs a comparison, not a
// repaint. Both device panels use them.
namespace view_updates {

// An empty path clears the picture. Pictures are loaded once and shared.
void showPicture(QLabel *label, const QString &path);
void showText(QLabel *label, const QString &text);
void showStyle(QWidget *widget, const QString &styleSheet);

// Fixed-point text of a register value scaled by factor, with two decimals ("150" x 0.01 -> "1.50").
QString scaled(const QString &znach, double factor);

} // namespace view_updates

#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QVector>

class QWidget;

// What a user can read of the captions of a built window: for each caption, where its text is drawn
// in the widget's own font, against the room its widget (and every widget around it) leaves visible.
namespace caption_room {

struct Caption
{
    QString widget; // object name; a tab title is the tab bar's parent name and the tab index
    QString text;
    QFont font;     // the widget's own, with the style sheet applied
    QRect needed;   // the letters, in window coordinates
    QRect room;     // where they are drawn uncut, in window coordinates
    bool fits() const;
};

// Label, button and check-box texts, group-box titles and tab titles of the widgets the window
// shows, on every page of its tab widgets. Labels without text (pictures) have no caption.
// The window must have been shown, so that style sheets and tab layout are in force.
QVector<Caption> captions(QWidget *window);

} // namespace caption_room

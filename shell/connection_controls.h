#pragma once

class QAbstractButton;
class QWidget;

// The connection controls that every window carries, in their idle or connected state.
struct ConnectionControls
{
    QAbstractButton *connect;
    QAbstractButton *disconnect;
    QWidget *address;
    QWidget *ports;
    QWidget *rates;

    void show(bool connected) const;
};

#pragma once
// One line on the home view while the board held sits on a slow USB link
// (full speed or lower): flashing then takes many times as long, and only a
// different port or cable helps.

#include "boardlink/usbbackend.h"

#include <QLabel>

class BoardLink;

class UsbSpeedWarning : public QLabel
{
    Q_OBJECT
public:
    // Follows `link` (may be null: then it stays hidden until told).
    explicit UsbSpeedWarning(BoardLink *link, QWidget *parent = nullptr);

    // Follows `to` instead, and shows its board's speed at once.
    void followLink(BoardLink *to);

public slots:
    void showSpeed(UsbSpeed speed);

private:
    BoardLink *link = nullptr;
};

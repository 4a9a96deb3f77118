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

public slots:
    void showSpeed(UsbSpeed speed);
};

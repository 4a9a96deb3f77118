#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The small self-painted button of the frameless main window's title band
// (close and minimise): a light-blue square with a picture in its middle,
// red with the pressed picture while it is held down or disabled.
class TitleButton : public QAbstractButton
{
    Q_OBJECT
public:
    TitleButton(QString normalImagePath, QString pressedImagePath, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap normalImage;
    QPixmap pressedImage;
};

#pragma once
// One tab of the main window's tab bar: a 100 x 70 button painted from a
// background picture, an icon and a caption. The selected look is shown
// while the button is held down or disabled (the selected tab is the
// disabled one).

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class TabButton : public QAbstractButton
{
    Q_OBJECT
public:
    TabButton(QString text, QPixmap iconNormal, QPixmap iconSelected, QWidget *parent,
              bool firstTab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap iconNormal;
    QPixmap iconSelected;
    QPixmap backgroundNormal;
    QPixmap backgroundSelected;
    QString caption;
    bool firstTab;
};

#pragma once
// One entry of the side menu: a flat, self-painted button with an optional
// small icon and a text. The selected entry is shown by its disabled state.

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class MenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    MenuButton(const QString &text, QWidget *parent);

    QString caption;
    QPixmap iconPixmap;
    int indent = 0;
    bool dimmed = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

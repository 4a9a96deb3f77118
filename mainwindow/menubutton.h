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

    // Changes the drawn text together with the name screen readers say, and
    // repaints; the caption is only ever changed through here.
    void setCaption(const QString &text);

    QString caption;
    QPixmap iconPixmap;
    int indent = 0;
    bool dimmed = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once
// Shows the About picture and the program's version.

#include <QPixmap>
#include <QWidget>

class TAboutView : public QWidget
{
    Q_OBJECT
public:
    explicit TAboutView(QWidget *parent);

    QString versionText() const;

    QPixmap background;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once
// A launcher button of the Utilities page: a picture above a caption,
// painted by hand with no frame, focus mark or hover look.

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class AppButton : public QAbstractButton
{
    Q_OBJECT
public:
    AppButton(QString text, QPixmap normal, QPixmap pressed, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap normalPixmap;
    QPixmap pressedPixmap;
    QString caption;
};

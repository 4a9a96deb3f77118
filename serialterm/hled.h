#pragma once
// A small round lamp with a shaded body, a highlight towards the upper left
// and a rim that is light at the lower right.

#include <QColor>
#include <QWidget>

class HLed : public QWidget
{
    Q_OBJECT
public:
    explicit HLed(QWidget *parent = nullptr);

    QColor color() const;
    bool isLit() const { return isOn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The lamp went on or off.
    void litChanged(bool lit);

public slots:
    void setColor(QColor color);
    void toggle();
    void turnOn(bool on);
    void turnOn();
    void turnOff(bool off);
    void turnOff();

protected:
    void paintEvent(QPaintEvent *event) override;
    int ledWidth() const;

private:
    QColor ledColor = Qt::green;
    bool isOn = true;
};

#pragma once
// The tab bar across the top left of the main window: "Download" and
// "Utilities" switch the page and stay selected; "Serial Port" only asks for
// the serial terminal window.

#include <QList>
#include <QString>
#include <QWidget>

class TabButton;

class TabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent);

signals:
    void switchTag(QString);
    void openSerialPortAss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void btnClicked();

private:
    TabButton *downloadTab;
    TabButton *serialPortTab;
    TabButton *utilitiesTab;
    QList<TabButton *> tabs;
};

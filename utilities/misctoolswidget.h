#pragma once
// The Utilities page: launchers for the external tools that ship beside the
// program (the SD-card bootloader writer and a terminal program).

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class AppButton;

// The file name of a tool on this platform: "<base>.exe" on Windows,
// "<base>" elsewhere.
QString toolFileName(const QString &baseName);

// Where a tool is looked for: `fileName` in `directory` (a separator is
// added unless `directory` is empty or already ends in one).
QString toolPathBeside(const QString &directory, const QString &fileName);

// The executable to start for a tool: the one beside the program when it
// exists; otherwise, if `searchPath` is set, one found on the PATH; otherwise
// an empty text.
QString locateTool(const QString &directory, const QString &fileName, bool searchPath);

class MiscToolsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MiscToolsWidget(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void openWindowApps();

private:
    QPixmap background;
    AppButton *cardScribeButton;
    AppButton *puttyButton;
    QList<QWidget *> appButtons;
};

#pragma once
// The receive side of terminal mode: the screen the board draws on, its
// view, and a line under it for what the terminal itself has to say (a
// port lost, a transfer's end), which must not be drawn into the board's
// screen.

#include <QWidget>

class QLabel;
class QTimer;
class ScreenView;
class TerminalScreen;

class ScreenPane : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenPane(QWidget *parent = nullptr);

    TerminalScreen *screen() const { return terminal; }
    ScreenView *view() const { return screenView; }

    // Shows a note of the terminal's own for a while, as plain text.
    void showNote(const QString &text, bool warning);
    QString note() const;

    // How long a note stays.
    static constexpr int noteMs = 15000;

private:
    TerminalScreen *terminal;
    ScreenView *screenView;
    QLabel *noteLabel;
    QTimer *noteTimer;
};

#pragma once
// What the serial terminal remembers from one run to the next: the port,
// speed, data bits, parity, stop bits, what Enter sends, the encoding,
// colours, timestamps, lines kept, reconnecting, the file protocol, the texts
// sent (for Up and Down in the send box) and the window's size and place.
// It reads and sets the terminal's controls by their object names, as a user
// would, so the terminal applies each choice the way it applies the user's;
// a control the terminal does not have is passed over. Kept in
// rememberedSettings; nothing is remembered where there is none.

#include <QObject>
#include <QString>

class QDialog;
class QWidget;

class TerminalMemory : public QObject
{
    Q_OBJECT
public:
    // Sets `dialog`'s controls from what was remembered (before it is first
    // shown) and follows their changes.
    explicit TerminalMemory(QDialog *dialog);

    static QString group() { return QStringLiteral("SerialTerminal/"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void follow();
    void store(const QString &key, const QVariant &value);
    void storeHistory();

    QDialog *dialog;
};

#include "serialterm/keybytes.h"

#include <QHash>

namespace {
const QHash<int, QByteArray> &keySequences()
{
    static const QHash<int, QByteArray> sequences = {
        {Qt::Key_Backspace, "\x7f"}, {Qt::Key_Tab, "\t"},           {Qt::Key_Backtab, "\x1b[Z"},
        {Qt::Key_Escape, "\x1b"},    {Qt::Key_Up, "\x1b[A"},        {Qt::Key_Down, "\x1b[B"},
        {Qt::Key_Right, "\x1b[C"},   {Qt::Key_Left, "\x1b[D"},      {Qt::Key_Home, "\x1b[H"},
        {Qt::Key_End, "\x1b[F"},     {Qt::Key_Insert, "\x1b[2~"},   {Qt::Key_Delete, "\x1b[3~"},
        {Qt::Key_PageUp, "\x1b[5~"}, {Qt::Key_PageDown, "\x1b[6~"}, {Qt::Key_F1, "\x1bOP"},
        {Qt::Key_F2, "\x1bOQ"},      {Qt::Key_F3, "\x1bOR"},        {Qt::Key_F4, "\x1bOS"},
        {Qt::Key_F5, "\x1b[15~"},    {Qt::Key_F6, "\x1b[17~"},      {Qt::Key_F7, "\x1b[18~"},
        {Qt::Key_F8, "\x1b[19~"},    {Qt::Key_F9, "\x1b[20~"},      {Qt::Key_F10, "\x1b[21~"},
        {Qt::Key_F11, "\x1b[23~"},   {Qt::Key_F12, "\x1b[24~"},
    };
    return sequences;
}

// Ctrl with a letter or one of the keys around it gives the C0 control code
// a terminal sends; -1 for a key that has none.
int controlCode(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_At: return 0x00;
    case Qt::Key_BracketLeft: return 0x1b;
    case Qt::Key_Backslash: return 0x1c;
    case Qt::Key_BracketRight: return 0x1d;
    case Qt::Key_AsciiCircum: return 0x1e;
    case Qt::Key_Underscore: return 0x1f;
    default: return -1;
    }
}
}

QByteArray lineEndingBytes(LineEnding ending)
{
    switch (ending) {
    case LineEnding::CrLf: return QByteArrayLiteral("\r\n");
    case LineEnding::Lf: return QByteArrayLiteral("\n");
    case LineEnding::Cr: break;
    }
    return QByteArrayLiteral("\r");
}

QByteArray keyBytes(int key, Qt::KeyboardModifiers modifiers, const QString &text, LineEnding ending)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return lineEndingBytes(ending);
    if (const auto found = keySequences().constFind(key); found != keySequences().cend())
        return *found;
    // Where Alt and Ctrl come together the platform may have typed a
    // character with them (AltGr), and the text is what counts.
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (modifiers.testFlag(Qt::ControlModifier) && !alt) {
        if (const int code = controlCode(key); code >= 0)
            return QByteArray(1, char(code));
    }
    if (text.isEmpty())
        return {};
    // Alt sends an escape before the key, which line editors read as Meta.
    const QByteArray typed = text.toUtf8();
    return alt && !modifiers.testFlag(Qt::ControlModifier) ? "\x1b" + typed : typed;
}

QByteArray pastedBytes(const QString &text, LineEnding ending)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.toUtf8().replace('\n', lineEndingBytes(ending));
}

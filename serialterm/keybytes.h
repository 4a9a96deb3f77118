#pragma once
// What a key typed in terminal mode sends to the port: the bytes a serial
// console (a boot loader's prompt, a Linux shell) expects from a terminal.

#include <QByteArray>
#include <QString>
#include <QtCore/qnamespace.h>

// What Enter sends. Boot loaders and Linux consoles take a carriage return.
enum class LineEnding { Cr, CrLf, Lf };

QByteArray lineEndingBytes(LineEnding ending);

// The bytes for one key press: a control code, an escape sequence or the
// typed text in UTF-8; empty for a key that sends nothing (a lone modifier).
// `key` is a Qt::Key, `text` what the key types.
QByteArray keyBytes(int key, Qt::KeyboardModifiers modifiers, const QString &text, LineEnding ending);

// Text pasted into the terminal in UTF-8, with each of its line breaks (LF,
// CR LF or CR) sent as `ending`, as if Enter had been typed there.
QByteArray pastedBytes(const QString &text, LineEnding ending);

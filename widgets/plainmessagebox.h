#pragma once
// Message boxes whose text may hold something from outside the program (a
// path, a value from a file, a name a board or port gave): a message box
// guesses rich text on its own, so such text is always set as plain text.

#include <QString>

class QWidget;

// The information box with an OK button, its text shown exactly as given.
void showPlainInformation(QWidget *parent, const QString &title, const QString &text);

#pragma once
// Text conversions of the serial terminal, free of any widget or port.

#include <QByteArray>
#include <QString>

// Two upper-case hex digits per character ("00" above 255), pairs joined by
// one space: "AB" gives "41 42".
QString textToHex(const QString &text);

// Parses pairs of hex digits separated by white space into the characters
// with those codes; any piece that is not one or two hex digits makes the
// whole result empty.
QString hexToText(const QString &text);

// The leading decimal digits of `text` as milliseconds; 1000 when there are
// none.
int autoSendInterval(const QString &text);

// Received bytes as display text: one Latin-1 character per byte, zero bytes
// left out.
QString receivedText(const QByteArray &bytes);

// Inserts line feeds into `text` so that no line (ended by a line feed, a
// carriage return or both) grows past `maxLine` characters, given that the
// line it continues already holds `lineLength` characters. A break falls on a blank within the last few characters when
// there is one (the blank gives way to it), so hex pairs stay whole.
QString breakLongLines(const QString &text, int lineLength, int maxLine);

// Where the last `count` lines of `text` begin: just after its count-th line
// end from the back; -1 when it has fewer line ends. Whatever lies before
// would be pushed out of a box that keeps `count` lines anyway.
qsizetype lastLinesStart(const QString &text, int count);

#pragma once
// Received bytes as the lines a line terminal shows, without a widget: the
// text log writes these, so it holds every line the board sent, also while
// the receive box is paused or shows hex.

#include "serialterm/terminalparser.h"

#include <QDateTime>
#include <QString>
#include <QStringDecoder>

#include <functional>

class ShownLines
{
public:
    using LineSink = std::function<void(const QString &text, const QDateTime &firstByteAt)>;

    explicit ShownLines(LineSink sink);

    // Takes effect for the bytes fed next; a character or sequence begun
    // before the change is given up.
    void setUtf8(bool utf8);
    // Colour codes and line editing controls acted on; off, a carriage
    // return ends a line as a line feed does.
    void setInterpreting(bool on);

    void feed(const QByteArray &bytes, const QDateTime &at = QDateTime::currentDateTime());

private:
    void apply(const TerminalPiece &piece, const QDateTime &at);
    void write(const QString &text, const QDateTime &at);
    void endLine();

    LineSink sink;
    QStringDecoder decoder;
    TerminalParser parser;
    bool decodesUtf8 = true;
    bool interprets = true;
    // A carriage return waiting to see whether a line feed follows, when
    // both end one line.
    bool heldCarriageReturn = false;
    QString line;
    qsizetype column = 0;
    QDateTime lineStart;
};

#pragma once
// Writes received data into the receive box the way a line terminal shows
// it: decoded in the chosen encoding, colour codes as formats, carriage
// return, backspace and erasing editing the last line in place, and an
// optional time stamp at the start of every line. It writes through a
// cursor of its own, so the user's selection and scroll position stay where
// they are while data comes in.

#include "serialterm/terminalparser.h"

#include <QDateTime>
#include <QObject>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>

class QPlainTextEdit;

class TerminalRenderer : public QObject
{
    Q_OBJECT
public:
    TerminalRenderer(QPlainTextEdit *edit, int maxLineLength, QObject *parent = nullptr);

    void setUtf8(bool utf8);
    bool utf8() const { return decodesUtf8; }
    // Colour codes and line editing controls acted on; off, a carriage
    // return ends a line as a line feed does and other controls show as
    // they come.
    void setInterpreting(bool on);
    bool interpreting() const { return interprets; }
    void setTimestamps(bool on) { stamps = on; }
    bool timestamps() const { return stamps; }

    // Received bytes, text or hex pairs; `at` is when they arrived.
    void receive(const QByteArray &bytes, const QDateTime &at = QDateTime::currentDateTime());
    void receiveHex(const QByteArray &bytes, const QDateTime &at = QDateTime::currentDateTime());

    // Received bytes as plain text in the chosen encoding, zero characters
    // left out; a character split across reads is completed by the next.
    QString plainText(const QByteArray &bytes);

    // The colour of one of the 256 palette entries; the first 16 are dark
    // enough to read on a white background.
    static QColor paletteColour(int index);
    // The same on a background `base`: on a dark one the first 16 are
    // light enough to read there.
    static QColor paletteColour(int index, const QColor &base);
    QTextCharFormat format(const TerminalStyle &style) const;

signals:
    // A line of the box is complete (a line feed, or broken for length):
    // its text as shown, without time stamp or control codes.
    void lineFinished(const QString &text, const QDateTime &firstByteAt);

private:
    void render(const QList<TerminalPiece> &pieces, const QDateTime &at);
    qsizetype keptPiecesStart(const QList<TerminalPiece> &pieces) const;
    QList<TerminalPiece> plainPieces(QStringView text);
    void followDocument();
    void openLine(const QDateTime &at);
    void endLine();
    void writeText(QStringView text, const QTextCharFormat &format);
    void appendText(QStringView text, const QTextCharFormat &format);
    void overwrite(QStringView text, const QTextCharFormat &format);
    void erase(int mode);
    void append(QStringView text, const QTextCharFormat &format);
    void flush();
    int linePosition(qsizetype column) const;

    QPlainTextEdit *edit;
    int maxLine;
    QTextCursor cursor;
    QStringDecoder decoder;
    TerminalParser parser;
    bool decodesUtf8 = true;
    bool interprets = true;
    bool stamps = false;
    bool heldCarriageReturn = false;

    // The last line as shown (after its time stamp), kept beside the
    // document so that editing it needs no reading back.
    QString line;
    qsizetype column = 0;
    int prefix = 0;
    bool lineOpen = false;
    QDateTime lineStart;

    // Text for the end of the document not yet inserted: a read's lines go
    // in with few insertions.
    QString pending;
    QTextCharFormat pendingFormat;

    mutable TerminalStyle lastStyle;
    mutable QTextCharFormat lastFormat;
    QTextCharFormat stampFormat;
};

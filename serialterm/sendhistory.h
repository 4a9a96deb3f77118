#pragma once
// The texts sent from the send box, recalled one by one as a shell recalls
// its commands: newest first, the text being typed kept aside meanwhile.

#include <QString>
#include <QStringList>

#include <optional>

class SendHistory
{
public:
    static constexpr int maxEntries = 100;

    // Remembers a sent text (not an empty one, nor the newest entry again)
    // and starts recalling from the newest entry anew.
    void add(const QString &text);

    // The entry one older than the one shown; `shown` is what the box holds
    // and is kept when it is the text being typed. Nothing at the oldest.
    std::optional<QString> older(const QString &shown);
    // The entry one newer, and after the newest the text that was being
    // typed; nothing when no entry is shown.
    std::optional<QString> newer();

    // Newest first.
    QStringList entries() const { return list; }

private:
    QStringList list;
    // The entry shown, or -1 while the box holds the text being typed.
    int position = -1;
    QString draft;
};

#include "serialterm/sendhistory.h"

void SendHistory::add(const QString &text)
{
    position = -1;
    draft.clear();
    if (text.isEmpty() || (!list.isEmpty() && list.first() == text))
        return;
    list.prepend(text);
    if (list.size() > maxEntries)
        list.removeLast();
}

std::optional<QString> SendHistory::older(const QString &shown)
{
    if (position + 1 >= list.size())
        return std::nullopt;
    if (position < 0)
        draft = shown;
    return list.at(++position);
}

std::optional<QString> SendHistory::newer()
{
    if (position < 0)
        return std::nullopt;
    --position;
    return position < 0 ? draft : list.at(position);
}

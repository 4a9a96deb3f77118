#pragma once

#include <QByteArray>

// Bytes that differ from packet to packet and along the file, so a dropped,
// repeated or misplaced packet shows; `seed` tells files apart.
inline QByteArray patternBytes(int size, int seed = 1)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 16);
    }
    return data;
}

#pragma once
// The texts that tell how fast a run goes: the rate and time left beside a
// view's progress bar, and the time each step and the whole run took, for the
// log. Plain functions over plain numbers, translated.

#include <QString>
#include <QtGlobal>

// A rate in decimal units: "300 B/s", "850 kB/s" below 1 MB/s, else "12.4 MB/s".
QString speedText(qint64 bytesPerSecond);
// Beside the progress bar: "12.4 MB/s · 0:37 left". A negative rate means
// the step sends nothing (empty text); 0 means not known yet ("…"). A
// negative time left is not known and left out.
QString rateText(qint64 bytesPerSecond, int secondsLeft);
// "12.3 s" under a minute, "1 min 03 s" under an hour, else "1 h 02 min".
QString durationText(qint64 ms);
// "Step 3 of 5 took 12.3 s (8.1 MB/s)"; without bytes sent, only the time.
QString stepTimeText(int number, int total, qint64 ms, qint64 bytes);
// "Flashing took 1 min 03 s in total".
QString totalTimeText(qint64 ms);

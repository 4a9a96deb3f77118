#include "flashing/progresstext.h"

#include <QCoreApplication>

namespace {
// Texts are marked with their context (QT_TRANSLATE_NOOP), where the
// catalogue's tools find them.
QString trSequence(const char *text) { return QCoreApplication::translate("FlashSequence", text); }

QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString clockText(int seconds)
{
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 % 60;
    const QString rest = twoDigits(seconds % 60);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(twoDigits(minutes), rest);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}
}

QString speedText(qint64 bytesPerSecond)
{
    if (bytesPerSecond < 1000)
        return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 B/s")).arg(bytesPerSecond);
    if (bytesPerSecond < 1000000)
        return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 kB/s")).arg(bytesPerSecond / 1000);
    return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 MB/s"))
        .arg(double(bytesPerSecond) / 1e6, 0, 'f', 1);
}

QString rateText(qint64 bytesPerSecond, int secondsLeft)
{
    if (bytesPerSecond < 0)
        return QString();
    if (bytesPerSecond == 0)
        return QStringLiteral("…");
    if (secondsLeft < 0)
        return speedText(bytesPerSecond);
    return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 · %2 left"))
        .arg(speedText(bytesPerSecond), clockText(secondsLeft));
}

QString durationText(qint64 ms)
{
    if (ms < 60000)
        return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 s")).arg(double(ms) / 1000, 0, 'f', 1);
    const qint64 seconds = ms / 1000;
    if (seconds < 3600)
        return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 min %2 s"))
            .arg(seconds / 60)
            .arg(twoDigits(seconds % 60));
    return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 h %2 min"))
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60));
}

QString stepTimeText(int number, int total, qint64 ms, qint64 bytes)
{
    const QString took = trSequence(QT_TRANSLATE_NOOP("FlashSequence", "Step %1 of %2 took %3"))
                             .arg(number)
                             .arg(total)
                             .arg(durationText(ms));
    // Under a millisecond there is no rate to tell.
    if (bytes <= 0 || ms <= 0)
        return took;
    return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "%1 (%2)")).arg(took, speedText(bytes * 1000 / ms));
}

QString totalTimeText(qint64 ms)
{
    return trSequence(QT_TRANSLATE_NOOP("FlashSequence", "Flashing took %1 in total")).arg(durationText(ms));
}

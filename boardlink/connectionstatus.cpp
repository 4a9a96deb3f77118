#include "boardlink/connectionstatus.h"

#include <QCoreApplication>
#include <QStringList>

QString notConnectedStatusText()
{
    return QCoreApplication::translate(
        "TMainWidget", "Board is not connected, or Hyperload is not in USB download mode");
}

QString connectedStatusText(const QString &hwInfo)
{
    QStringList values;
    const QStringList lines = hwInfo.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList parts = lines.at(i).split(QLatin1Char(':'));
        if (parts.size() < 2)
            continue;
        parts.removeFirst();
        const QString value = parts.join(QLatin1Char(':')).trimmed();
        if (!value.isEmpty())
            values << value;
    }
    if (values.isEmpty())
        return QCoreApplication::translate("TMainWidget", "Board connected.");
    return QCoreApplication::translate("TMainWidget", "Board connected ( %1 )")
        .arg(values.join(QLatin1String(" / ")));
}

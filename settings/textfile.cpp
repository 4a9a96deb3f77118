/*
 * Decodes the whole file into one string, so an empty file looks like an unopened one.
 */
#include "settings/textfile.h"

#include <QFile>
#include <QTextStream>

QString readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    return stream.readAll();
}

// Each folder of the program includes only the folders beneath it, so the
// arrows between folders run one way: settings/ at the bottom, app/ at the
// top, and nothing in the program reaches into tests/.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QString sourceDir = QStringLiteral(SOURCE_DIR);

// Folders outside the program: they may use any folder of it.
const QStringList outsideProgram = {"bench", "fuzz", "tests", "tools"};

// The folders of the program and what each may include besides itself.
const QMap<QString, QStringList> &allowedIncludes()
{
    static const QMap<QString, QStringList> allowed = {
        {"settings", {}},
        {"process", {}},
        {"boardlink", {"settings"}},
        {"sim", {"boardlink", "settings"}},
        {"widgets", {"settings"}},
        {"flashing", {"boardlink", "settings", "widgets"}},
        {"serialterm", {"settings", "widgets"}},
        {"about", {"settings", "widgets"}},
        {"utilities", {"settings", "widgets"}},
        {"mainwindow",
         {"about", "boardlink", "flashing", "process", "serialterm", "settings", "utilities", "widgets"}},
        {"app", {"about", "boardlink", "flashing", "mainwindow", "process", "serialterm", "settings", "sim",
                 "utilities", "widgets"}},
        // QtCore only: the port, the logs and the text helpers are all it
        // takes of serialterm/; nothing of the window.
        {"cli", {"boardlink", "flashing", "process", "serialterm", "settings", "sim"}},
    };
    return allowed;
}

// Top-level folders that hold C++ sources somewhere below them.
QStringList sourceFolders()
{
    QStringList folders;
    const QStringList entries = QDir(sourceDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1String("build")))
            continue;
        QDirIterator it(sourceDir + QLatin1Char('/') + entry, {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        if (it.hasNext())
            folders << entry;
    }
    return folders;
}

// "file: folder/" for every include of `folder`'s sources that names a
// top-level folder outside `allowed`; `filesRead` counts the sources read.
QStringList strayIncludes(const QString &folder, const QStringList &allowed, int &filesRead)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^"/]+)/)"),
                                            QRegularExpression::MultilineOption);
    QStringList stray;
    QDirIterator it(sourceDir + QLatin1Char('/') + folder, {"*.h", "*.cpp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++filesRead;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            const bool projectFolder = QFileInfo(sourceDir + QLatin1Char('/') + target).isDir();
            if (projectFolder && target != folder && !allowed.contains(target))
                stray << QDir(sourceDir).relativeFilePath(file.fileName()) + QStringLiteral(": ") + target + "/";
        }
    }
    return stray;
}

}

class TestLayering : public QObject
{
    Q_OBJECT
private slots:
    void includesOnlyFoldersBeneath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("allowed");
        const auto &allowed = allowedIncludes();
        for (auto it = allowed.begin(); it != allowed.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
    }
    void includesOnlyFoldersBeneath()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, allowed);
        int filesRead = 0;
        const QStringList stray = strayIncludes(folder, allowed, filesRead);
        QVERIFY2(filesRead > 0, qPrintable(folder + " holds no sources"));
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(", "))));
    }

    // A new folder gets its place in the order before it is used.
    void everyFolderHasAPlace()
    {
        for (const QString &folder : sourceFolders()) {
            const bool placed = allowedIncludes().contains(folder) || outsideProgram.contains(folder);
            QVERIFY2(placed, qPrintable(folder + " is in no layer"));
        }
    }
};

QTEST_APPLESS_MAIN(TestLayering)
#include "tst_layering.moc"

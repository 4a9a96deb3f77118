// The Chinese catalogue against the program's sources: every text the
// sources hand to the translation (as lupdate finds them, by context) has a
// Chinese translation in the catalogue the program loads, and the catalogue
// holds no message left untranslated.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {
struct Message {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

QList<Message> readCatalogue(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QLatin1String("message"))
                messages << message;
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = Message{context, {}, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return messages;
}

// The folders of the program itself (not its tests and tools, nor the
// command line, which speaks English only).
QStringList programFolders()
{
    static const QStringList outside = {"bench",     "cli",       "docs",  "examples", "fuzz",
                                        "packaging", "resources", "tests", "tools"};
    QStringList folders;
    const QDir source(QStringLiteral(SOURCE_DIR));
    for (const QString &entry : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (outside.contains(entry) || entry.startsWith(QLatin1String("build")) || entry.startsWith('.'))
            continue;
        QDirIterator it(source.filePath(entry), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            folders << source.filePath(entry);
    }
    return folders;
}

QString describe(const Message &m) { return QStringLiteral("%1: \"%2\"").arg(m.context, m.source); }
}

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void everySourceTextIsTranslated()
    {
        const QString lupdate = QStringLiteral(LUPDATE_PROGRAM);
        if (!QFile::exists(lupdate))
            QSKIP("lupdate is not installed");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString extracted = work.filePath(QStringLiteral("extracted.ts"));
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(lupdate, QStringList{"-silent", "-no-obsolete", "-locations", "none"} + programFolders()
                               + QStringList{"-ts", extracted});
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitCode(), 0);
        const QList<Message> found = readCatalogue(extracted);
        QVERIFY2(found.size() > 100, qPrintable(QString::number(found.size())));

        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral("language-cn"), qEnvironmentVariable("TESSALINK_BIN_DIR")));
        QStringList untranslated;
        for (const Message &m : found) {
            const QByteArray comment = m.comment.toUtf8();
            if (catalogue
                    .translate(qPrintable(m.context), m.source.toUtf8().constData(),
                               comment.isEmpty() ? nullptr : comment.constData())
                    .isEmpty())
                untranslated << describe(m);
        }
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
    }

    void catalogueHoldsNoUnfinishedMessage()
    {
        const QStringList files =
            QDir(QStringLiteral(SOURCE_DIR "/resources/translations")).entryList({"*.ts"}, QDir::Files);
        QVERIFY(!files.isEmpty());
        QStringList unfinished;
        for (const QString &name : files) {
            const QList<Message> messages =
                readCatalogue(QStringLiteral(SOURCE_DIR "/resources/translations/") + name);
            QVERIFY2(!messages.isEmpty(), qPrintable(name));
            for (const Message &m : messages) {
                if (m.translation.trimmed().isEmpty() || !m.type.isEmpty())
                    unfinished << name + QStringLiteral(" ") + describe(m);
            }
        }
        QVERIFY2(unfinished.isEmpty(), qPrintable(unfinished.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"

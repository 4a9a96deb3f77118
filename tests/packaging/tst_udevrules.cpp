// The udev rules grant access to exactly the boards the transport looks
// for, the safe way: to the user at the seat (uaccess) and, for users who are
// not (a CI runner, a service), to the group plugdev with mode 0660. The rules
// file is read the way udev reads it (keys, operators, glob patterns with "|"
// alternatives) and evaluated against made-up devices, for every vendor id.
// The package check runs this on the packaged file, named by UDEV_RULES_FILE.
#include "boardlink/usbtransport.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

struct Term {
    QString key;  // SUBSYSTEM, ENV, ATTR, TAG, ...
    QString attr; // the name in braces, if any
    QString op;
    QString value;
};
using Rule = QList<Term>;

// The device as udev sees it while it runs the rules.
struct Device {
    QString subsystem;
    QHash<QString, QString> env;
    QHash<QString, QString> attrs;
};

bool isMatch(const Term &t) { return t.op == QLatin1String("==") || t.op == QLatin1String("!="); }

// Splits the rules file into rules; `error` names the first line that is not
// made of well-formed terms, or a key or assignment the evaluation below
// does not know, so nothing passes unseen.
QList<Rule> readRules(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + path;
        return {};
    }
    // KEY{attribute} operator "value", then a comma or the end of the line.
    const QRegularExpression term(QStringLiteral(
            "\\G\\s*([A-Z_]+)(?:\\{([^}]*)\\})?\\s*(==|!=|\\+=|-=|:=|=)\\s*\"([^\"]*)\"\\s*(,|$)"));
    const QStringList matchKeys = {QStringLiteral("SUBSYSTEM"), QStringLiteral("ENV"), QStringLiteral("ATTR")};
    const QStringList assignmentKeys = {QStringLiteral("TAG+="), QStringLiteral("GROUP="), QStringLiteral("MODE=")};
    QList<Rule> rules;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Rule rule;
        int at = 0;
        while (at < line.size()) {
            const QRegularExpressionMatch match = term.match(line, at);
            if (!match.hasMatch()) {
                *error = QStringLiteral("not a well-formed rule: ") + line;
                return {};
            }
            const Term t{match.captured(1), match.captured(2), match.captured(3), match.captured(4)};
            const bool known = isMatch(t) ? matchKeys.contains(t.key)
                                          : assignmentKeys.contains(t.key + t.op);
            if (!known) {
                *error = QStringLiteral("unexpected term %1%2 in: %3").arg(t.key, t.op, line);
                return {};
            }
            rule.append(t);
            at = match.capturedEnd();
        }
        rules.append(rule);
    }
    return rules;
}

// udev's value matching: shell glob patterns, alternatives separated by "|".
bool globMatches(const QString &pattern, const QString &value)
{
    static QHash<QString, QRegularExpression> compiled;
    for (const QString &alternative : pattern.split(QLatin1Char('|'))) {
        const bool literal = std::none_of(alternative.begin(), alternative.end(), [](QChar c) {
            return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
        });
        if (literal) {
            if (alternative == value)
                return true;
            continue;
        }
        auto it = compiled.find(alternative);
        if (it == compiled.end()) {
            it = compiled.insert(alternative,
                                 QRegularExpression(QRegularExpression::wildcardToRegularExpression(alternative)));
        }
        if (it->match(value).hasMatch())
            return true;
    }
    return false;
}

QString valueOf(const Term &t, const Device &device)
{
    if (t.key == QLatin1String("SUBSYSTEM"))
        return device.subsystem;
    return t.key == QLatin1String("ENV") ? device.env.value(t.attr) : device.attrs.value(t.attr);
}

// What the rules make of the device node: its tags, and its group and mode
// (empty where no rule sets them: root's group, udev's default mode).
struct Node {
    QSet<QString> tags;
    QString group;
    QString mode;
};

Node nodeFor(const QList<Rule> &rules, const Device &device)
{
    Node node;
    for (const Rule &rule : rules) {
        bool matches = true;
        for (const Term &t : rule) {
            if (isMatch(t))
                matches = matches && globMatches(t.value, valueOf(t, device)) == (t.op == QLatin1String("=="));
            else if (!matches)
                continue;
            else if (t.key == QLatin1String("TAG"))
                node.tags.insert(t.value);
            else if (t.key == QLatin1String("GROUP"))
                node.group = t.value;
            else
                node.mode = t.value;
        }
    }
    return node;
}

QString rulesFile()
{
    const QString named = qEnvironmentVariable("UDEV_RULES_FILE");
    return named.isEmpty() ? QStringLiteral(UDEV_RULES) : named;
}

} // namespace

class TestUdevRules : public QObject
{
    Q_OBJECT
private slots:
    // For every vendor id, the seat's user and the group get the device
    // exactly when the transport would take it: a vendor of the list AND the
    // download interface on the USB device itself. Other devices keep what
    // udev gives them.
    void rulesGrantExactlyTheBoards_data()
    {
        QTest::addColumn<QString>("devtype");
        QTest::addColumn<QString>("interfaces");
        QTest::addColumn<bool>("board");

        const QString device = QStringLiteral("usb_device");
        QTest::newRow("download interface") << device << ":ff4203:" << true;
        QTest::newRow("download beside others") << device << ":020200:0a0000:ff4203:" << true;
        QTest::newRow("phone debug interface") << device << ":ff4201:" << false;
        QTest::newRow("other vendor interface") << device << ":ff4200:ff0000:" << false;
        QTest::newRow("hub") << device << ":090000:" << false;
        QTest::newRow("webcam") << device << ":0e0100:0e0200:" << false;
        QTest::newRow("no interfaces known") << device << "" << false;
        QTest::newRow("interface node") << QStringLiteral("usb_interface") << ":ff4203:" << false;
    }
    void rulesGrantExactlyTheBoards()
    {
        QFETCH(QString, devtype);
        QFETCH(QString, interfaces);
        QFETCH(bool, board);

        QString error;
        const QList<Rule> rules = readRules(rulesFile(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!rules.isEmpty());

        Device device;
        device.subsystem = QStringLiteral("usb");
        device.env.insert(QStringLiteral("DEVTYPE"), devtype);
        device.env.insert(QStringLiteral("ID_USB_INTERFACES"), interfaces);
        UsbInterfaceInfo info;
        info.interfaceClass = 0xFF;
        info.interfaceSubClass = 0x42;
        info.interfaceProtocol = 0x03;
        int knownVendors = 0;
        for (int vendor = 0; vendor <= 0xFFFF; ++vendor) {
            info.vendorId = uint16_t(vendor);
            const bool known = isBootloaderInterface(&info) == 0;
            knownVendors += known;
            device.attrs.insert(QStringLiteral("idVendor"), QStringLiteral("%1").arg(vendor, 4, 16, QLatin1Char('0')));
            const Node node = nodeFor(rules, device);
            const bool seat = node.tags.contains(QStringLiteral("uaccess"));
            const bool group = node.group == QLatin1String("plugdev") && node.mode == QLatin1String("0660");
            const bool untouched = node.group.isEmpty() && node.mode.isEmpty();
            const bool expected = known && board;
            if (seat != expected || group != expected || (!expected && !untouched))
                QFAIL(qPrintable(QStringLiteral("vendor %1: seat %2, group \"%3\", mode \"%4\"")
                                         .arg(vendor, 4, 16, QLatin1Char('0'))
                                         .arg(seat ? "granted" : "refused", node.group, node.mode)));
        }
        QCOMPARE(knownVendors, 12);
    }
};

QTEST_APPLESS_MAIN(TestUdevRules)
#include "tst_udevrules.moc"

#include "cli/udevcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const char kRulesName[] = "70-tessalink.rules";
const char kGroup[] = "plugdev";

// Where udev reads rules from; /lib is /usr/lib on most systems now, and
// the same file is named once.
const char *const kRulesDirectories[] = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                         "/usr/local/lib/udev/rules.d", "/lib/udev/rules.d"};

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString userName()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return qEnvironmentVariable("USER", QStringLiteral("USER"));
}

// Whether the group exists, the account is in it, and this process has it.
void readGroup(UdevState &state)
{
#ifdef Q_OS_UNIX
    const group *entry = getgrnam(kGroup);
    state.groupExists = entry != nullptr;
    if (!entry)
        return;
    const gid_t gid = entry->gr_gid;
    const passwd *account = getpwuid(geteuid());
    if (account) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        if (getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count);
        }
        groups.resize(size_t(std::max(count, 0)));
        state.inGroup = std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
    const int active = getgroups(0, nullptr);
    std::vector<gid_t> own(static_cast<size_t>(std::max(active, 0)));
    if (active > 0 && getgroups(active, own.data()) == active)
        state.groupActive = std::find(own.begin(), own.end(), gid) != own.end();
    state.groupActive = state.groupActive || getegid() == gid;
#else
    state.groupExists = false;
#endif
}

// Where the installed documentation is, beside this program, or the source's.
QString documentation()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/doc/tessalink/README.md.gz"));
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral("README.md");
}

// How to call this program: by name where that is this copy.
// The path as one word for a POSIX shell, so that the step runs as printed
// wherever the program lies (a folder named "My tools", say); quoted only
// where a shell would split or expand it.
QString shellWord(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:@%=,-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
           + QLatin1Char('\'');
}

QString selfName()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("tessalink-cli"));
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(self).canonicalFilePath())
        return QStringLiteral("tessalink-cli");
    return shellWord(self);
}

QString installedLine(const UdevState &state)
{
    if (state.installed.isEmpty())
        return QStringLiteral("Not installed: udev reads no %1 on this machine.")
            .arg(QLatin1String(kRulesName));
    QStringList lines;
    for (const QString &path : state.installed) {
        lines << (state.differing.contains(path)
                      ? QStringLiteral("Installed: %1, which differs from these rules: replace it (step 1).")
                            .arg(path)
                      : QStringLiteral("Installed: %1, the same rules.").arg(path));
    }
    return lines.join(QLatin1Char('\n'));
}

QString groupLine(const UdevState &state)
{
    if (!state.groupExists)
        return QStringLiteral("   This system has no group %1; create it first:\n"
                              "     sudo groupadd --system %1")
            .arg(QLatin1String(kGroup));
    if (state.inGroup && state.groupActive)
        return QStringLiteral("   %1 is in %2.").arg(state.user, QLatin1String(kGroup));
    if (state.inGroup)
        return QStringLiteral("   %1 is in %2 from the next login on.")
            .arg(state.user, QLatin1String(kGroup));
    return QStringLiteral("   %1 is not in %2.").arg(state.user, QLatin1String(kGroup));
}

} // namespace

QByteArray builtInUdevRules() { return fileContents(QStringLiteral(":/udev/") + QLatin1String(kRulesName)); }

QStringList udevRuleVendors(const QByteArray &rules)
{
    static const QRegularExpression vendor(QStringLiteral("ATTR\\{idVendor\\}==\"([0-9a-f]{4})\""));
    QStringList vendors;
    for (const QString &line : QString::fromUtf8(rules).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = vendor.match(line);
        if (match.hasMatch() && !vendors.contains(match.captured(1)))
            vendors << match.captured(1);
    }
    return vendors;
}

UdevState currentUdevState(const QByteArray &rules)
{
    UdevState state;
    QStringList seen;
    for (const char *directory : kRulesDirectories) {
        const QFileInfo file(QDir(QLatin1String(directory)).filePath(QLatin1String(kRulesName)));
        if (!file.exists() || seen.contains(file.canonicalFilePath()))
            continue;
        seen << file.canonicalFilePath();
        state.installed << file.filePath();
        if (fileContents(file.filePath()) != rules)
            state.differing << file.filePath();
    }
    state.user = userName();
    readGroup(state);
    return state;
}

QString udevSteps(const QByteArray &rules, const UdevState &state)
{
    const bool installed = !state.installed.isEmpty() && state.differing.isEmpty();
    const QString group = QLatin1String(kGroup);
    QStringList text;
    text << QStringLiteral("These rules give the boards in USB download mode to the user logged in at the\n"
                           "machine and to the group %1 (mode 0660).")
                .arg(group);
    text << installedLine(state);
    text << QStringLiteral("\n1. Install the rules%1:\n"
                           "     %2 udev | sudo tee /etc/udev/rules.d/%3 >/dev/null")
                .arg(installed ? QStringLiteral(" (done)")
                               : QStringLiteral(" (the Debian package does this)"),
                     selfName(), QLatin1String(kRulesName));
    text << QStringLiteral("2. Have udev apply them to the boards already attached, or plug the board in\n"
                           "   again:\n"
                           "     sudo udevadm control --reload-rules\n"
                           "     for vendor in %1; do\n"
                           "       sudo udevadm trigger --action=change --subsystem-match=usb "
                           "--attr-match=idVendor=$vendor\n"
                           "     done")
                .arg(udevRuleVendors(rules).join(QLatin1Char(' ')));
    text << QStringLiteral("3. A user who is not logged in at the machine (a CI runner, a service, a login\n"
                           "   over ssh) needs the group %1; add it, then log in again or restart the\n"
                           "   service (a systemd service may also name SupplementaryGroups=%1):\n"
                           "     sudo usermod -aG %1 %2\n"
                           "   (or the name of the runner's or the service's user)")
                .arg(group, state.user);
    text << groupLine(state);
    text << QStringLiteral("\nMore: %1, and the manual page tessalink-cli(1).").arg(documentation());
    return text.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

CliOutcome udevCommand()
{
    const QByteArray rules = builtInUdevRules();
    if (rules.isEmpty()) {
        const QString text = QStringLiteral("the udev rules are missing from this build.");
        std::fputs(QStringLiteral("tessalink-cli: %1\n").arg(text).toLocal8Bit().constData(), stderr);
        return CliOutcome::fileProblem(text);
    }
    std::fwrite(rules.constData(), 1, size_t(rules.size()), stdout);
    std::fflush(stdout);
    std::fputs(udevSteps(rules, currentUdevState(rules)).toLocal8Bit().constData(), stderr);
    return CliOutcome::success();
}

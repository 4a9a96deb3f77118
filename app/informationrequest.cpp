#include "app/informationrequest.h"

#include "settings/productinfo.h"

QString helpText()
{
    return QStringLiteral(
        "Usage: tessalink [--help | --version]\n"
        "Flashes Corvidstone development boards over USB and talks to their serial console.\n"
        "Without an option it opens the window; a second start brings the running window\n"
        "to the front. tessalink-cli does the same from a shell.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Print this help and exit.\n"
        "  -v, --version  Print the version and exit.\n"
        "\n"
        "Environment: TESSALINK_SIMULATED_BOARD, TESSALINK_SIMULATED_BOARD_STORE and\n"
        "TESSALINK_IMAGES_DIR; see tessalink(1).\n");
}

std::optional<int> answerInformationRequest(const QStringList &arguments, std::FILE *out)
{
    for (const QString &argument : arguments) {
        // What follows "--" is no option.
        if (argument == QLatin1String("--"))
            break;
        QString text;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            text = helpText();
        else if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            text = QStringLiteral("tessalink %1\n").arg(QLatin1String(tessalinkVersion));
        if (text.isEmpty())
            continue;
        std::fputs(text.toLocal8Bit().constData(), out);
        std::fflush(out);
        return 0;
    }
    return std::nullopt;
}

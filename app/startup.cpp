#include "app/startup.h"

#include <QApplication>
#include <QLabel>

// Placeholder start-up until the real one lands.
int runTessalink(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Tessalink"));
    window.resize(900, 723);
    window.show();
    return app.exec();
}

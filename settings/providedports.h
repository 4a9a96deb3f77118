#pragma once
// Serial ports the program itself provides, such as a simulated board's
// debug UART: the terminal lists them beside the system's ports. Set where
// such a port is made; safe to use from any thread.

#include <QString>
#include <QStringList>

void addProvidedPort(const QString &path);
void removeProvidedPort(const QString &path);
QStringList providedPorts();

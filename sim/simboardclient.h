#pragma once
// The boards a tessalink-simboard serves, behind the same backend interface
// as the real USB stack (TESSALINK_SIMULATED_BOARD=connect:PATH): listing
// and opening go over one control connection, each open interface has a
// connection of its own. A server that is not there yet is a bus with no
// board on it, tried again at each listing; one that goes away loses its
// boards, as a pulled cable does. Unix only.

#include "boardlink/usbbackend.h"
#include "sim/simboardwire.h"

#include <QList>
#include <QString>

#include <mutex>

class SimboardClient : public UsbBackend
{
public:
    explicit SimboardClient(const QString &socketPath);
    // The backend for TESSALINK_SIMULATED_BOARD=connect:PATH: says on
    // stderr where its boards keep what they receive, or why the server
    // cannot be reached (yet), and lists the served UARTs beside the
    // system's serial ports.
    static std::unique_ptr<SimboardClient> announced(const QString &socketPath);
    ~SimboardClient() override;
    SimboardClient(const SimboardClient &) = delete;
    SimboardClient &operator=(const SimboardClient &) = delete;

    QString socketPath() const { return path; }
    // Whether the server answered; with the reason when it did not.
    bool reachable(QString *why = nullptr);
    // What the server said of itself when it first answered.
    QString storeDirectory();
    QList<SimboardWire::Uart> uarts();

    // UsbBackend
    std::vector<std::string> enumerateInterfaces() override;
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override;
    std::vector<UsbListedInterface> listInterfaces() override;
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why = nullptr) override;

private:
    bool connectLocked();
    void dropLocked();
    bool requestLocked(quint8 code, const QByteArray &body, QByteArray &answer);

    QString path;
    std::mutex mutex;
    int control = -1;
    QString lastProblem;
    QString store;
    QList<SimboardWire::Uart> uartList;
};

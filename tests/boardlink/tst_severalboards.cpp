// Several boards on one bus: the list of boards present, and links pinned
// each to its own port, each on its own thread, working at the same time.

#include "boardlink/boardlink.h"
#include "boardlink/boardlist.h"
#include "boardlink/tusbdevcommand.h"
#include "sim/simulatedbus.h"
#include "tests/support/patternbytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QList<PresentBoard>)

namespace {

std::vector<SimulatedBoard::Config> boards(const QStringList &cpuCodes)
{
    std::vector<SimulatedBoard::Config> configs;
    for (const QString &code : cpuCodes) {
        SimulatedBoard::Config c;
        c.cpuCode = code;
        c.port.clear();
        c.resetMs = 0;
        c.busyPolls = 0;
        configs.push_back(c);
    }
    return configs;
}

QString describe(const QList<PresentBoard> &list)
{
    QStringList lines;
    for (const PresentBoard &b : list)
        lines << QStringLiteral("%1 %2 %3").arg(b.port, b.interfaceName,
                                               b.openable ? "open" : "denied");
    return lines.join(QLatin1String("; "));
}

// Something else on the bus beside the boards: a mouse, and a phone's debug
// interface of a bootloader vendor. Opening either is a fault.
class MixedBus : public UsbBackend
{
public:
    explicit MixedBus(UsbBackend &boards) : boards(boards) {}
    std::vector<std::string> enumerateInterfaces() override
    {
        std::vector<std::string> names = {"usb:2-1:0", "usb:2-2:1"};
        for (std::string &name : boards.enumerateInterfaces())
            names.push_back(name);
        return names;
    }
    bool describe(const std::string &name, UsbDeviceDescriptor &device,
                  UsbInterfaceDescriptor &interface) override
    {
        if (name == "usb:2-1:0") {
            device = {0x046D, 0xC077, 0, 0, 0};
            interface = {0, 1, 0x03, 0x01, 0x02};
            return true;
        }
        if (name == "usb:2-2:1") {
            device = {0x18D1, 0x4EE7, 0, 0, 0};
            interface = {1, 2, 0xFF, 0x42, 0x01};
            return true;
        }
        return boards.describe(name, device, interface);
    }
    std::unique_ptr<UsbInterface> open(const std::string &name, UsbResult *why) override
    {
        if (name.rfind("usb:2-", 0) == 0)
            opened.push_back(name);
        return boards.open(name, why);
    }
    std::vector<std::string> opened;

private:
    UsbBackend &boards;
};

struct Run {
    bool finished = false;
    bool ok = false;
};

} // namespace

class TestSeveralBoards : public QObject
{
    Q_OBJECT

private slots:
    void listing_data()
    {
        QTest::addColumn<QStringList>("cpuCodes");
        QTest::addColumn<QList<int>>("denied");
        QTest::addColumn<QList<int>>("unplugged");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no board") << QStringList{} << QList<int>{} << QList<int>{} << QString();
        QTest::newRow("all gone") << QStringList{"210"} << QList<int>{} << QList<int>{0} << QString();
        QTest::newRow("one") << QStringList{"210"} << QList<int>{} << QList<int>{}
                             << "usb:1-1 usb:1-1:0 open";
        QTest::newRow("one denied among three")
                << QStringList{"210", "4412", "2440"} << QList<int>{1} << QList<int>{}
                << "usb:1-1 usb:1-1:0 open; usb:1-2 usb:1-2:0 denied; usb:1-3 usb:1-3:0 open";
        QTest::newRow("a gap") << QStringList{"210", "4412", "2440"} << QList<int>{} << QList<int>{1}
                               << "usb:1-1 usb:1-1:0 open; usb:1-3 usb:1-3:0 open";
    }
    // Every board present, in bus order, each opened only to learn whether
    // it can be and released at once; nothing else on the bus is opened.
    void listing()
    {
        QFETCH(QStringList, cpuCodes);
        QFETCH(QList<int>, denied);
        QFETCH(QList<int>, unplugged);
        QFETCH(QString, expected);
        SimulatedBus bus(boards(cpuCodes));
        for (int i : denied)
            bus.board(i).setAccessDenied(true);
        for (int i : unplugged)
            bus.board(i).unplug();
        MixedBus mixed(bus);
        QCOMPARE(describe(BoardList::present(&mixed)), expected);
        QCOMPARE(mixed.opened, std::vector<std::string>());
        for (int i = 0; i < bus.count(); ++i) {
            QCOMPARE(bus.board(i).openInterfaces(), 0);
            QVERIFY(bus.board(i).commandLog().isEmpty());
        }
    }

    void listingWithoutBackendIsEmpty()
    {
        QVERIFY(BoardList::present(nullptr).isEmpty());
        QVERIFY(BoardList::accessDeniedHint().contains("tessalink-cli udev"));
    }

    // Two links, each pinned to its board and on its own thread, send at the
    // same time: the quick board is done while the slow one is still
    // receiving, and each store holds exactly its own file.
    void pinnedLinksFlashAtOnce()
    {
        QTemporaryDir files;
        std::vector<SimulatedBoard::Config> configs = boards({"210", "210"});
        configs[0].delayUs = 1000;   // some seconds for the file below
        SimulatedBus bus(configs);
        const QList<QByteArray> images = {patternBytes(1500 * 510, 1), patternBytes(1500 * 510, 2)};

        std::vector<std::unique_ptr<BoardLink>> links;
        QList<Run> runs(2);
        bool slowUnderWay = false;   // when the quick board was done
        bool slowDone = false;
        for (int i = 0; i < 2; ++i) {
            auto command = std::make_unique<TUsbDevCommand>(&bus);
            command->pinToPort(SimulatedBus::portOf(i));
            links.push_back(std::make_unique<BoardLink>(std::move(command)));
            BoardLink *link = links.back().get();
            QCOMPARE(link->pinnedPort(), SimulatedBus::portOf(i));
            connect(link, &BoardLink::SendFinished, this, [&, i](bool ok) {
                runs[i] = {true, ok};
                if (i == 1) {
                    slowDone = runs[0].finished;
                    slowUnderWay = bus.board(0).commandLog().join('\n').contains("CRVS kern ");
                }
            });
        }
        QTRY_VERIFY_WITH_TIMEOUT(links[0]->IsConnected() && links[1]->IsConnected(), 5000);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(links[size_t(i)]->port(), SimulatedBus::portOf(i));
            const QString path = files.filePath(QStringLiteral("image%1").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(images[i]);
            file.close();
            links[size_t(i)]->SendKernel(path);
        }
        QTRY_VERIFY_WITH_TIMEOUT(runs[0].finished && runs[1].finished, 60000);
        QVERIFY(runs[0].ok && runs[1].ok);
        QVERIFY2(!slowDone, "the quick board waited for the slow one");
        QVERIFY2(slowUnderWay, "the slow board had not started when the quick one was done");
        for (int i = 0; i < 2; ++i)
            QVERIFY(bus.board(i).storedFile("kern") == images[i]);
        links.clear();
        QCOMPARE(bus.board(0).openInterfaces() + bus.board(1).openInterfaces(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSeveralBoards)
#include "tst_severalboards.moc"

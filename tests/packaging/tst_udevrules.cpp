// The udev rules grant access to exactly the boards the transport looks
// for, the safe way.
#include "boardlink/usbtransport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestUdevRules : public QObject
{
    Q_OBJECT
private slots:
    void rulesCoverTheBoardFilter()
    {
        QFile file(UDEV_RULES);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QRegularExpression rule(
                R"re(^SUBSYSTEM=="usb", ENV\{DEVTYPE\}=="usb_device", ATTR\{idVendor\}=="([0-9a-f]{4})", TAG\+="uaccess"$)re");
        QSet<int> ruled;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QRegularExpressionMatch match = rule.match(line);
            QVERIFY2(match.hasMatch(), qPrintable("not a plain uaccess rule: " + line));
            ruled << match.captured(1).toInt(nullptr, 16);
        }

        QSet<int> accepted;
        UsbInterfaceInfo info;
        info.interfaceClass = 0xFF;
        info.interfaceSubClass = 0x42;
        info.interfaceProtocol = 0x03;
        for (int vendor = 0; vendor <= 0xFFFF; ++vendor) {
            info.vendorId = uint16_t(vendor);
            if (isBootloaderInterface(&info) == 0)
                accepted << vendor;
        }
        QCOMPARE(accepted.size(), 12);
        QCOMPARE(ruled, accepted);
    }
};

QTEST_APPLESS_MAIN(TestUdevRules)
#include "tst_udevrules.moc"

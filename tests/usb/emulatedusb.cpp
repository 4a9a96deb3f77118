#include "emulatedusb.h"

// <sys/ioctl.h> first: the usbfs header needs its _IO macros.
#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

bool umockdevPreloaded()
{
    // The preload library answers only once a test bed exists.
    UMockdevTestbed *probe = umockdev_testbed_new();
    // Read while the probe still exists, because the answer depends on it.
    const bool emulated = umockdev_in_mock_environment();
    g_object_unref(probe);
    return emulated;
}

EmulatedDeviceShape bootloaderDevice()
{
    EmulatedDeviceShape shape;
    // Attribute 2 makes both endpoints bulk; vendor, product and the missing serial string are the
    // struct's defaults.
    shape.interfaces = {{0, 0xFF, 0x42, 0x03, {{0x81, 2}, {0x02, 2}}}};
    return shape;
}

namespace {

// Low byte first, as descriptors store 16-bit fields: 0x18D1 becomes D1 18.
void append16(QByteArray &out, unsigned value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

QByteArray bytes(std::initializer_list<unsigned> values)
{
    QByteArray out;
    for (unsigned v : values)
        out.append(char(v));
    return out;
}

}  // namespace

// The part behind the configuration header is built first, because that header holds the total
// length. One interface with two endpoints gives 9 + 9 + 2 * 7 = 32 bytes, after the 18 of the
// device descriptor.
QByteArray rawDescriptors(const EmulatedDeviceShape &shape)
{
    QByteArray device = bytes({18, 1, 0x00, 0x02, shape.deviceClass, shape.deviceSubClass,
                               shape.deviceProtocol, 64});
    append16(device, shape.vendor);
    append16(device, shape.product);
    // Release 1.00, no manufacturer or product string, the serial string's index, one
    // configuration. With this the device descriptor reaches its declared 18 bytes.
    device += bytes({0x00, 0x01, 0, 0, shape.serialIndex, 1});

    QByteArray rest;
    for (const EmulatedInterfaceShape &i : shape.interfaces) {
        // The endpoint count comes from the list itself, so it agrees with the endpoint
        // descriptors that follow.
        rest += bytes({9, 4, i.number, 0, unsigned(i.endpoints.size()), i.interfaceClass,
                       i.subClass, i.protocol, 0});
        for (const EmulatedEndpoint &e : i.endpoints) {
            rest += bytes({7, 5, e.address, e.attributes});
            // High speed requires 512-byte bulk packets, and plug() declares speed=480.
            append16(rest, e.attributes == 2 ? 512 : 64);
            rest.append(char(e.attributes == 3 ? 1 : 0));
        }
    }
    QByteArray config = bytes({9, 2});
    // The total includes the header's own 9 bytes.
    append16(config, unsigned(9 + rest.size()));
    // Configuration value 1 has to match bConfigurationValue in plug's record. 0x80 means bus
    // powered, and 50 counts units of 2 mA.
    config += bytes({unsigned(shape.interfaces.size()), 1, 0, 0x80, 50});
    return device + config + rest;
}

// ---------------------------------------------------------------------------

EmulatedDevice::EmulatedDevice(const EmulatedDeviceShape &shape)
    : shape(shape), ioctlHandler(umockdev_ioctl_base_new())
{
    // The pointer passed here is what onIoctl casts back and what the destructor disconnects by.
    g_signal_connect_after(ioctlHandler, "handle-ioctl", G_CALLBACK(onIoctl), this);
}

EmulatedDevice::~EmulatedDevice()
{
    // Disconnected first, so that no new ioctl enters while the queues are emptied.
    g_signal_handlers_disconnect_by_data(ioctlHandler, this);
    // A URB sits in one queue at a time and owns one reference, so those never reaped are released
    // once here.
    for (auto *list : {&waitingIn, &waitingOut, &done, &discarded})
        for (Urb &urb : *list)
            g_object_unref(urb.data);
    g_object_unref(ioctlHandler);
}

// Works before or after the read is submitted. An empty chunk ends a read successfully with 0
// bytes.
void EmulatedDevice::queueIn(const QByteArray &chunk)
{
    std::lock_guard<std::mutex> lock(mutex);
    inQueue.push_back(chunk);
}

void EmulatedDevice::answerEachWrite(const QByteArray &reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    answer = reply;
}

QByteArray EmulatedDevice::received()
{
    std::lock_guard<std::mutex> lock(mutex);
    return outData;
}

// One entry per URB in order of submission, repeats included, even when the device took none of
// its bytes.
std::vector<uint8_t> EmulatedDevice::outEndpoints()
{
    std::lock_guard<std::mutex> lock(mutex);
    return outSeen;
}

// Noted at submission, so reads that fail or time out later are listed too.
std::vector<uint8_t> EmulatedDevice::inEndpoints()
{
    std::lock_guard<std::mutex> lock(mutex);
    return inSeen;
}

std::vector<unsigned> EmulatedDevice::claimedInterfaces()
{
    std::lock_guard<std::mutex> lock(mutex);
    return claimed;
}

std::vector<unsigned> EmulatedDevice::claimsSeen()
{
    std::lock_guard<std::mutex> lock(mutex);
    return claimRequests;
}

// Lets a test wait until another thread's read is really pending: submit raises the count, reap
// and discard lower it.
size_t EmulatedDevice::waitingReads()
{
    std::lock_guard<std::mutex> lock(mutex);
    return waitingIn.size();
}

// Applies to URBs submitted afterwards. One already in waitingOut is not resumed; it ends by a
// discard or by the device going.
void EmulatedDevice::setOutCapacity(long bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    outCapacity = bytes;
}

// Takes effect once, when the next read is submitted; reads already waiting are untouched.
void EmulatedDevice::failNextRead(int status, bool thenGone)
{
    std::lock_guard<std::mutex> lock(mutex);
    nextReadStatus = status;
    goneAfterFailedRead = thenGone;
}

void EmulatedDevice::setSerialStalls(bool stalls)
{
    std::lock_guard<std::mutex> lock(mutex);
    serialStalls = stalls;
}

// Only sets the flag; the waiting URBs are ended one at a time by later reaps.
void EmulatedDevice::setGone()
{
    std::lock_guard<std::mutex> lock(mutex);
    gone = true;
}

// Runs in umockdev's own thread.
gboolean EmulatedDevice::onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    return static_cast<EmulatedDevice *>(self)->handleIoctl(client);
}

// TRUE means the ioctl was completed, with success or an error. The lock is held throughout, so
// the helpers called from here must not take it again: std::mutex is not recursive.
gboolean EmulatedDevice::handleIoctl(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(mutex);
    const gulong request = umockdev_ioctl_client_get_request(client);
    // Tested before the gone flag, as the reap-after-disconnect capability below promises. The
    // blocking form is treated like the other and gets EAGAIN at once when nothing is ready.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        reap(client);  // also hands back what was waiting when the device went
        return TRUE;
    }
    if (gone) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        // The first flag lets libusb send a large transfer as one URB, so one queued chunk still
        // answers one read.
        UMockdevIoctlData *arg = umockdev_ioctl_data_resolve(
            umockdev_ioctl_client_get_arg(client), 0, sizeof(guint32), nullptr);
        *reinterpret_cast<guint32 *>(arg->data) = USBDEVFS_CAP_NO_PACKET_SIZE_LIM
                                                  | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        g_object_unref(arg);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:  // both begin with the interface number
        claim(client, true);
        return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
        claim(client, false);
        return TRUE;
    // An injected failure leaves no endpoint halted, so there is no state to clear.
    case USBDEVFS_CLEAR_HALT:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_SUBMITURB:
        submit(client);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        discard(client);
        return TRUE;
    default:
        return FALSE;  // umockdev answers ENOTTY
    }
}

// Succeeds for whatever number is asked, also for a release without a claim. Erasing before adding
// keeps a repeated claim down to one entry in claimed, while claimRequests keeps the full history.
void EmulatedDevice::claim(UMockdevIoctlClient *client, bool claiming)
{
    UMockdevIoctlData *arg = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                         0, sizeof(unsigned), nullptr);
    const unsigned number = *reinterpret_cast<unsigned *>(arg->data);
    g_object_unref(arg);
    claimed.erase(std::remove(claimed.begin(), claimed.end(), number), claimed.end());
    if (claiming) {
        claimed.push_back(number);
        claimRequests.push_back(number);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Writes to the local copy; the client sees the result when the URB is reaped.
void EmulatedDevice::finish(Urb &urb, int status, int actualLength)
{
    auto *u = reinterpret_cast<usbdevfs_urb *>(urb.data->data);
    u->status = status;
    u->actual_length = actualLength;
}

void EmulatedDevice::submit(UMockdevIoctlClient *client)
{
    Urb urb{umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                        sizeof(usbdevfs_urb), nullptr)};
    auto *u = reinterpret_cast<usbdevfs_urb *>(urb.data->data);
    // Replaces u->buffer with a local copy that goes back to the client
    // when the URB is reaped.
    UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(
        urb.data, offsetof(usbdevfs_urb, buffer), size_t(u->buffer_length), nullptr);
    if (buffer)
        g_object_unref(buffer);  // the URB's data keeps it
    const bool in = u->endpoint & 0x80;
    if (u->type == USBDEVFS_URB_TYPE_CONTROL) {
        answerControl(urb);
        done.push_back(urb);
    } else if (in) {
        inSeen.push_back(u->endpoint);
        if (nextReadStatus != 0) {
            finish(urb, nextReadStatus, 0);
            nextReadStatus = 0;
            gone = goneAfterFailedRead;
            done.push_back(urb);
        } else {
            waitingIn.push_back(urb);
        }
    } else {
        outSeen.push_back(u->endpoint);
        const long length = u->buffer_length;
        const long taken = outCapacity < 0 ? length : std::min(length, outCapacity);
        outData.append(static_cast<const char *>(u->buffer), int(taken));
        if (outCapacity >= 0)
            outCapacity -= taken;
        if (taken == length) {
            finish(urb, 0, int(taken));
            done.push_back(urb);
            if (!answer.isEmpty())
                inQueue.push_back(answer);
        } else {
            urb.partial = int(taken);
            waitingOut.push_back(urb);
        }
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// The buffer starts with the 8-byte setup packet and the reply goes behind it. Requests not
// handled here leave the reply empty and end as a stall, -EPIPE.
void EmulatedDevice::answerControl(Urb &urb)
{
    auto *u = reinterpret_cast<usbdevfs_urb *>(urb.data->data);
    auto *setup = static_cast<uint8_t *>(u->buffer);
    const unsigned request = setup[1];
    const unsigned type = setup[3];
    const unsigned index = setup[2];
    const unsigned length = setup[6] | (setup[7] << 8);
    QByteArray reply;
    if (setup[0] == 0x80 && request == 0x00) {  // GET_STATUS
        reply = QByteArray(2, '\0');
    } else if (setup[0] == 0x80 && request == 0x06 && type == 3) {  // string descriptor
        if (index == 0) {
            reply = QByteArray("\x04\x03\x09\x04", 4);  // US English only
        } else if (index == shape.serialIndex && !serialStalls) {
            // Two header bytes, then two per character: "HL0042" gives 14. The length is a single
            // byte, so at most 126 characters fit, and they must be ASCII.
            reply.append(char(2 + 2 * shape.serial.size()));
            reply.append(char(3));
            for (char c : shape.serial) {
                reply.append(c);
                reply.append('\0');
            }
        }
    }
    if (reply.isEmpty()) {
        finish(urb, -EPIPE, 0);
        return;
    }
    // The host's length limits the reply: of those 14 bytes, a request for 255 gets 14 and one for
    // 2 gets the header. The setup bytes are not counted.
    const int n = int(std::min<unsigned>(unsigned(reply.size()), length));
    std::memcpy(setup + 8, reply.constData(), size_t(n));
    finish(urb, 0, n);
}

// The URB must already be out of its queue, whose reference is dropped here once the pointer is
// set.
void EmulatedDevice::handOver(UMockdevIoctlClient *client, Urb urb)
{
    UMockdevIoctlData *pointer = umockdev_ioctl_data_resolve(
        umockdev_ioctl_client_get_arg(client), 0, sizeof(gpointer), nullptr);
    umockdev_ioctl_data_set_ptr(pointer, 0, urb.data);
    g_object_unref(pointer);
    g_object_unref(urb.data);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Ends one URB per call: finished ones first, then discarded, then those cut off by an unplug,
// then a read that has data queued. ENODEV therefore comes only after everything pending has been
// handed back.
void EmulatedDevice::reap(UMockdevIoctlClient *client)
{
    auto take = [](std::deque<Urb> &from) {
        Urb urb = from.front();
        from.pop_front();
        return urb;
    };
    if (!done.empty()) {
        handOver(client, take(done));
    } else if (!discarded.empty()) {
        Urb urb = take(discarded);
        finish(urb, -ENOENT, urb.partial);
        handOver(client, urb);
    } else if (gone && (!waitingIn.empty() || !waitingOut.empty())) {
        Urb urb = take(!waitingIn.empty() ? waitingIn : waitingOut);
        finish(urb, -ESHUTDOWN, urb.partial);
        handOver(client, urb);
    } else if (!gone && !waitingIn.empty() && !inQueue.empty()) {
        Urb urb = take(waitingIn);
        auto *u = reinterpret_cast<usbdevfs_urb *>(urb.data->data);
        // One chunk answers one read. What does not fit the buffer is dropped, not kept for the
        // next read.
        const QByteArray chunk = inQueue.front();
        inQueue.pop_front();
        const int n = std::min(chunk.size(), qsizetype(u->buffer_length));
        std::memcpy(u->buffer, chunk.constData(), size_t(n));
        finish(urb, 0, n);
        handOver(client, urb);
    } else {
        umockdev_ioctl_client_complete(client, -1, gone ? ENODEV : EAGAIN);
    }
}

// A URB that has already finished is not found and gives EINVAL; it stays in done and is reaped
// with its own status.
void EmulatedDevice::discard(UMockdevIoctlClient *client)
{
    // The argument is the URB's address in the client, used as a key and not followed.
    const gulong address = *reinterpret_cast<gulong *>(umockdev_ioctl_client_get_arg(client)->data);
    for (auto *list : {&waitingIn, &waitingOut}) {
        auto it = std::find_if(list->begin(), list->end(),
                               [&](const Urb &u) { return u.data->client_addr == address; });
        if (it != list->end()) {
            discarded.push_back(*it);
            list->erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

// ---------------------------------------------------------------------------

EmulatedBus::EmulatedBus() : testbed(umockdev_testbed_new()) {}

EmulatedBus::~EmulatedBus()
{
    g_object_unref(testbed);  // stops the ioctl thread before the devices go
    plugged.clear();
}

EmulatedDevice &EmulatedBus::plug(const QString &portPath, const EmulatedDeviceShape &shape)
{
    // Hubs nest in sysfs: /devices/usb1/1-2/1-2.4
    QString sysPath = QStringLiteral("/devices/usb1");
    const QStringList ports = portPath.split(QLatin1Char('.'));
    for (int i = 1; i <= ports.size(); ++i)
        sysPath += QStringLiteral("/1-") + ports.mid(0, i).join(QLatin1Char('.'));
    const int devnum = nextDevnum++;
    const QString node = QStringLiteral("bus/usb/001/%1").arg(devnum, 3, 10, QLatin1Char('0'));

    auto device = std::make_unique<EmulatedDevice>(shape);
    // The handler must be in place before the device appears.
    const QByteArray devName = ("/dev/" + node).toUtf8();
    if (!umockdev_testbed_attach_ioctl(testbed, devName.constData(), device->handler(), nullptr))
        throw std::runtime_error("cannot attach the ioctl handler");

    const QString record = QStringLiteral(
        "P: %1\nN: %2\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/%2\n"
        "E: BUSNUM=001\nE: DEVNUM=%3\nA: busnum=1\\n\nA: devnum=%4\\n\n"
        "A: bConfigurationValue=1\\n\nA: speed=%5\\n\nH: descriptors=%6\n")
        .arg(sysPath, node, QStringLiteral("%1").arg(devnum, 3, 10, QLatin1Char('0')))
        .arg(devnum)
        .arg(QString::fromStdString(shape.speed), QString::fromLatin1(rawDescriptors(shape).toHex()));
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, record.toUtf8().constData(), &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot add the device: " + why);
    }
    plugged.push_back({portPath, sysPath, devnum, std::move(device)});
    return *plugged.back().device;
}

// Unplugged entries stay in the list with an empty port path, so a port's name no longer finds
// them.
const EmulatedBus::Plugged *EmulatedBus::find(const QString &portPath) const
{
    for (const Plugged &p : plugged)
        if (p.portPath == portPath)
            return &p;
    return nullptr;
}

void EmulatedBus::unplug(const QString &portPath)
{
    auto it = std::find_if(plugged.begin(), plugged.end(),
                           [&](const Plugged &p) { return p.portPath == portPath; });
    if (it == plugged.end())
        return;
    // Before the event goes out, so whoever reacts to it already finds the ioctls failing.
    it->device->setGone();
    const QByteArray sysPath = ("/sys" + it->sysPath).toUtf8();
    umockdev_testbed_uevent(testbed, sysPath.constData(), "remove");
    umockdev_testbed_remove_device(testbed, sysPath.constData());
    // The emulated device stays alive: the test bed's thread may still be
    // answering ioctls of a handle that is not closed yet.
    it->portPath.clear();
}

// Empty when nothing is plugged in at that port.
QString EmulatedBus::nodeFile(const QString &portPath) const
{
    const Plugged *p = find(portPath);
    if (!p)
        return QString();
    gchar *root = umockdev_testbed_get_root_dir(testbed);
    const QString file = QString::fromUtf8(root)
                         + QStringLiteral("/dev/bus/usb/001/%1").arg(p->devnum, 3, 10, QLatin1Char('0'));
    g_free(root);
    return file;
}

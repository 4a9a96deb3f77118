#include "settings/imagesource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {
// Openings share it, so images of several boards open side by side; an
// addition or removal waits for the openings under way.
std::shared_mutex &providersMutex()
{
    static std::shared_mutex mutex;
    return mutex;
}

std::vector<const ImageSourceProvider *> &providers()
{
    static std::vector<const ImageSourceProvider *> list;
    return list;
}
} // namespace

void addImageSourceProvider(const ImageSourceProvider *provider)
{
    std::unique_lock<std::shared_mutex> lock(providersMutex());
    providers().push_back(provider);
}

void removeImageSourceProvider(const ImageSourceProvider *provider)
{
    std::unique_lock<std::shared_mutex> lock(providersMutex());
    auto &list = providers();
    list.erase(std::remove(list.begin(), list.end(), provider), list.end());
}

std::unique_ptr<QIODevice> openImageSource(const QString &path, RegularFileOpen *why)
{
    if (!path.startsWith(QLatin1Char(':'))) {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        std::shared_lock<std::shared_mutex> lock(providersMutex());
        for (const ImageSourceProvider *provider : providers()) {
            if (!provider->serves(absolute))
                continue;
            std::unique_ptr<QIODevice> device = provider->open(absolute);
            if (why)
                *why = device->isOpen() ? RegularFileOpen::Opened : RegularFileOpen::Unreadable;
            return device;
        }
    }
    auto file = std::make_unique<QFile>();
    const RegularFileOpen opened = openRegularFile(*file, path);
    if (why)
        *why = opened;
    return file;
}

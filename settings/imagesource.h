#pragma once
// Where the bytes of an image come from: its regular file, unless a
// provider serves its path. An images archive serves the entries it streams
// that way: the file at such a path is only a stand-in of the right size
// (so that every check of a path, its kind and its size holds), and the
// bytes are read from the archive. Whoever sends or hashes an image opens
// it here. Safe from any thread.

#include "settings/regularfile.h"

#include <QString>

#include <memory>

class QIODevice;

class ImageSourceProvider
{
public:
    virtual ~ImageSourceProvider() = default;
    // True when `path` (absolute and clean) is one of the provider's.
    virtual bool serves(const QString &path) const = 0;
    // The bytes of `path`, opened for reading, of the size its stand-in has;
    // a device that is not open when they cannot be had.
    virtual std::unique_ptr<QIODevice> open(const QString &path) const = 0;
};

// A provider is consulted from its addition until its removal, which waits
// for the openings under way but for no open device: each device keeps what
// it needs.
void addImageSourceProvider(const ImageSourceProvider *provider);
void removeImageSourceProvider(const ImageSourceProvider *provider);

// The bytes of the image at `path`, opened for reading: a provider's, or
// the regular file's (see openRegularFile(), whose outcome `why` gets).
// Never null; not open when the bytes cannot be had.
std::unique_ptr<QIODevice> openImageSource(const QString &path, RegularFileOpen *why = nullptr);

#pragma once
// Opening a file the program only reads (an image, a sum file, the
// configuration file) when it is a regular file: a pipe, a device or a
// directory named in its place is refused before anything waits on it, so
// a pipe no one writes cannot hold a run, and a device that never ends
// (/dev/zero, /dev/urandom) cannot fill the memory.

class QFile;
class QString;

enum class RegularFileOpen { Opened, Missing, NotRegular, Denied, Unreadable };

// Opens `path` read-only into `file` when it is a regular file, following
// links. Resources (":/...") open as they are.
RegularFileOpen openRegularFile(QFile &file, const QString &path);

#include "boardlink/linkresources.h"

#include <QCoreApplication>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A thread's stack (8 MiB on most systems) and three times as much for what
// it and the link allocate: less than this, and the thread could be made
// only to fail in an allocation of the toolkit's, where nothing can be said
// any more.
constexpr size_t kLinkHeadroomBytes = 32u << 20;

// Kept where the compiler cannot see that nothing reads it, so that the
// probe is really made.
void *volatile probe = nullptr;

bool addressSpaceLeft()
{
    probe = std::malloc(kLinkHeadroomBytes);
    const bool room = probe != nullptr;
    std::free(probe);
    probe = nullptr;
    return room;
}

// An event loop takes one descriptor to be woken with.
bool descriptorsLeft()
{
#ifdef Q_OS_UNIX
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != EMFILE && errno != ENFILE;
    ::close(fd);
#endif
    return true;
}

} // namespace

QString linkResourcesMissing()
{
    if (!descriptorsLeft())
        return QCoreApplication::translate(
            "BoardLink", "No board link could be started: too many open files (see ulimit -n)");
    if (!addressSpaceLeft())
        return QCoreApplication::translate(
            "BoardLink", "No board link could be started: too little memory (see ulimit -v)");
    return QString();
}

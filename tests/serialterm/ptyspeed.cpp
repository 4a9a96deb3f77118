// Apart from the other test sources: the kernel's termios2 structure clashes
// with the C library's termios.
#include "ptyspeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int ptyLineSpeed(int descriptor)
{
    struct termios2 settings {};
    if (ioctl(descriptor, TCGETS2, &settings) != 0)
        return -1;
    return int(settings.c_ospeed);
}

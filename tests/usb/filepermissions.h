#pragma once
// Lets a test running as root see a device node's mode bits apply.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Drops the capabilities that let root open any file, for this thread
// only, until destroyed; then a file's mode bits apply as for anyone else.
class FilePermissionsApply {
public:
    FilePermissionsApply()
    {
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~FilePermissionsApply()
    {
        if (active)
            syscall(SYS_capset, &header, saved);
    }
    bool active = false;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};

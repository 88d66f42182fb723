#include "OS/OsDevice.h"

#include <sys/utsname.h>

#include <cstdio>
#include <mutex>

// INTERIM: device facts; the host's machine identification until the device-facts table is built.
const char* OsGetMachineName()
{
    static char name[sizeof(utsname::machine)] = "unknown";
    static std::once_flag once;
    std::call_once(once, [] {
        utsname u;
        if (uname(&u) == 0)
            snprintf(name, sizeof name, "%s", u.machine);
    });
    return name;
}

// The shell's settings file ("shell.cfg" in the user folder): the account service's address applied, then a
// service URL built on it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OS/ServiceAddress.h"
#include "fuzz/FuzzSupport.h"
#include "online/QxHttp.h"
#include "online/QxUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteUserFile("shell.cfg", data, size);
    ApplyServiceAddressSettings();
    char url[512];
    if (utilBuildServiceUrl(url, sizeof url, "auth.asmx", "CreateTicketQx", true)) {
        // The host taken from the settings is a host name: nothing in it starts a path, a query or a user part.
        const char* host = url + std::strlen("https://");
        const char* path = std::strchr(host, '/');
        for (const char* c = host; c < path; ++c)
            if (*c == '?' || *c == '#' || *c == '@' || *c == ' ')
                std::abort();
    }
    return 0;
}

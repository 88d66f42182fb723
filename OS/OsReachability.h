#pragma once
#include <cstdint>
#include <vector>

class IOSReachability;

// One interface as the host reports it.
struct OsNetInterface {
    uint32_t flags;    // IFF_* bits
    int32_t family;    // AF_INET, AF_INET6, or 0 when the entry carries no address
};

// Reads the host's interfaces into `out`; false when they cannot be read. Tests replace it.
using OsNetInterfaceSource = bool (*)(std::vector<OsNetInterface>& out);
void OsReachabilitySetInterfaceSource(OsNetInterfaceSource source);   // null: getifaddrs
bool OsReachabilityReadInterfaces(std::vector<OsNetInterface>& out);

using OsReachabilityObserver = void (*)(const char* notification, IOSReachability* object, void* userData);
void OsReachabilityAddObserver(OsReachabilityObserver fn, void* userData);
void OsReachabilityRemoveObserver(OsReachabilityObserver fn, void* userData);

// Looks at the interfaces again and posts the change notice for every started object whose flags changed.
// The application loop calls it on the UI thread a few times a second; the notices are posted on the calling
// thread.
void OsReachabilityService();

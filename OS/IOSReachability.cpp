/*
 * Works out whether a network target can be reached from the state of the machine's interfaces
 * alone, without sending anything. A factory method turns a host name or address into a target
 * kind, and the flags for that kind are derived from the interfaces that are up, then mapped to a
 * network status. Started notifiers sit in a global list. OsReachabilityService must be called
 * regularly to compare their flags with the last ones seen and pass changes to the registered
 * observers. The lists have no locking, so calls must not overlap between threads.
 */
#include "OS/IOSReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

const char* const kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

// What a reference watches: the wider internet (any address or a host name), the local link, or this machine.
enum OsReachabilityKind : int32_t {
    OS_REACH_INTERNET = 0,
    OS_REACH_LINK_LOCAL = 1,
    OS_REACH_LOOPBACK = 2,
};

// Owned by one IOSReachability, whose destructor deletes it. The host name is kept but not
// resolved; the kind alone decides the flags.
struct OsReachabilityTarget {
    OsReachabilityKind kind;
    std::string hostName;   // empty for address targets
};

namespace {

// One started notifier. The object is not owned, and haveFlags is false until a first reading
// gives a baseline to compare with.
struct Watched {
    IOSReachability* object;
    uint32_t flags;
    bool haveFlags;
};

struct ObserverEntry {
    OsReachabilityObserver fn;
    void* userData;
};

OsNetInterfaceSource g_source = nullptr;
std::vector<Watched> g_watched;
std::vector<ObserverEntry> g_observers;

// Stops the program where assertions are enabled. With NDEBUG it only prints, so callers go on to
// handle the bad case themselves.
void ReportAssertion(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    assert(!"reachability programming error");
}

// The system lists an entry for each address, so one interface can appear several times. An entry
// may have no address at all; it gets family 0 and is later passed over.
bool ReadHostInterfaces(std::vector<OsNetInterface>& out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        OsNetInterface entry;
        entry.flags = it->ifa_flags;
        entry.family = it->ifa_addr ? it->ifa_addr->sa_family : 0;
        out.push_back(entry);
    }
    freeifaddrs(list);
    return true;
}

// Needs both the administrative up flag and the running flag, on an entry carrying an IPv4 or IPv6
// address.
bool IsUp(const OsNetInterface& i)
{
    return (i.flags & IFF_UP) && (i.flags & IFF_RUNNING) && (i.family == AF_INET || i.family == AF_INET6);
}

// Any usable interface other than loopback makes both the internet and the local link count as
// reachable; the latter is also marked direct. A machine with only loopback up therefore gives 0
// for both, and a nonzero result for a loopback target.
uint32_t FlagsForTarget(const OsReachabilityTarget& target, const std::vector<OsNetInterface>& interfaces)
{
    bool external = false;
    bool loopback = false;
    for (const OsNetInterface& i : interfaces) {
        if (!IsUp(i))
            continue;
        if (i.flags & IFF_LOOPBACK)
            loopback = true;
        else
            external = true;
    }
    switch (target.kind) {
    case OS_REACH_INTERNET:
        return external ? kReachabilityFlagReachable : 0u;
    case OS_REACH_LINK_LOCAL:
        return external ? kReachabilityFlagReachable | kReachabilityFlagIsDirect : 0u;
    case OS_REACH_LOOPBACK:
        return loopback ? kReachabilityFlagReachable | kReachabilityFlagIsDirect : 0u;
    }
    return 0;
}

// Compares pointers without following them, so a pointer to an object no longer in the list simply
// gives null.
IOSReachability* FindWatched(void* info)
{
    for (const Watched& w : g_watched)
        if (w.object == info)
            return w.object;
    return nullptr;
}

} // namespace

// Null returns to reading the host's own interfaces.
void OsReachabilitySetInterfaceSource(OsNetInterfaceSource source)
{
    g_source = source;
}

bool OsReachabilityReadInterfaces(std::vector<OsNetInterface>& out)
{
    out.clear();
    return g_source ? g_source(out) : ReadHostInterfaces(out);
}

// Duplicates are not filtered: a pair added twice is called twice for a change, and removing it
// takes out both.
void OsReachabilityAddObserver(OsReachabilityObserver fn, void* userData)
{
    if (fn)
        g_observers.push_back({fn, userData});
}

void OsReachabilityRemoveObserver(OsReachabilityObserver fn, void* userData)
{
    g_observers.erase(std::remove_if(g_observers.begin(), g_observers.end(),
                                     [&](const ObserverEntry& e) { return e.fn == fn && e.userData == userData; }),
                      g_observers.end());
}

// One polling pass. A notifier is reported only when its flags differ from the stored ones, so a
// steady state causes no calls.
void OsReachabilityService()
{
    std::vector<OsNetInterface> interfaces;
    const bool read = OsReachabilityReadInterfaces(interfaces);
    // Callbacks may stop notifiers; walk a copy of the objects and look each up again.
    std::vector<IOSReachability*> objects;
    for (const Watched& w : g_watched)
        objects.push_back(w.object);
    for (IOSReachability* object : objects) {
        auto it = std::find_if(g_watched.begin(), g_watched.end(), [&](const Watched& w) { return w.object == object; });
        if (it == g_watched.end())
            continue;
        // Flags stay 0 when the interfaces cannot be read, so a failed read looks like a lost
        // connection.
        uint32_t flags = 0;
        if (read)
            object->GetFlags(&flags);
        if (it->haveFlags && it->flags == flags)
            continue;
        // A first reading only sets the baseline. Afterwards, going from reachable to 0 is
        // reported once, and the next pass finds 0 stored and stays quiet.
        const bool report = it->haveFlags;
        // Stored before the callback, which may change the list and make the iterator invalid.
        it->flags = flags;
        it->haveFlags = true;
        if (report)
            IOSReachability::ReachabilityCallback(flags, object);
    }
}

// ---- IOSReachability ---------------------------------------------------------------------------------

IOSReachability::~IOSReachability()
{
    // Leaves the global list first, so that no later service pass finds a pointer to a destroyed
    // object.
    stopNotifier();
    delete _reachabilityRef;
}

// Null for a missing or empty name. Only the exact text "localhost" is treated as this machine;
// another name, even a numeric loopback address, is watched as internet. The caller owns the
// result.
IOSReachability* IOSReachability::reachabilityWithHostName(const char* hostName)
{
    if (!hostName || !*hostName)
        return nullptr;
    IOSReachability* r = new IOSReachability();
    const bool local = std::strcmp(hostName, "localhost") == 0;
    r->_reachabilityRef = new OsReachabilityTarget{local ? OS_REACH_LOOPBACK : OS_REACH_INTERNET, hostName};
    return r;
}

// Picks the kind from the address range; families other than IPv4 and IPv6 give null. The pointer
// must lead to a full structure of its family, since that many bytes are copied.
IOSReachability* IOSReachability::reachabilityWithAddress(const sockaddr* address)
{
    if (!address)
        return nullptr;
    OsReachabilityKind kind = OS_REACH_INTERNET;
    if (address->sa_family == AF_INET) {
        sockaddr_in in;
        std::memcpy(&in, address, sizeof in);
        const uint32_t a = ntohl(in.sin_addr.s_addr);
        if ((a >> 24) == 127)
            kind = OS_REACH_LOOPBACK;
        else if ((a >> 16) == 0xA9FE)   // 169.254.0.0/16
            kind = OS_REACH_LINK_LOCAL;
    } else if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6;
        std::memcpy(&in6, address, sizeof in6);
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr))
            kind = OS_REACH_LOOPBACK;
        else if (IN6_IS_ADDR_LINKLOCAL(&in6.sin6_addr))
            kind = OS_REACH_LINK_LOCAL;
    } else {
        return nullptr;
    }
    IOSReachability* r = new IOSReachability();
    r->_reachabilityRef = new OsReachabilityTarget{kind, std::string()};
    return r;
}

IOSReachability* IOSReachability::reachabilityForInternetConnection()
{
    sockaddr_in zero;
    std::memset(&zero, 0, sizeof zero);
    zero.sin_family = AF_INET;
    return reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&zero));
}

IOSReachability* IOSReachability::reachabilityForLocalWiFi()
{
    sockaddr_in linkLocal;
    std::memset(&linkLocal, 0, sizeof linkLocal);
    linkLocal.sin_family = AF_INET;
    linkLocal.sin_addr.s_addr = htonl(0xA9FE0000u);   // 169.254.0.0
    IOSReachability* r = reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&linkLocal));
    // Makes the status depend on the direct flag as well, which the link-local kind sets together
    // with the reachable one.
    if (r)
        r->_alwaysReturnLocalWiFiStatus = true;
    return r;
}

// Starting twice keeps a single entry. The present flags become the baseline without a notice; if
// they cannot be read, the first service pass sets the baseline instead.
bool IOSReachability::startNotifier()
{
    if (!_reachabilityRef)
        return false;
    if (!FindWatched(this)) {
        Watched w{this, 0, false};
        w.haveFlags = GetFlags(&w.flags);
        g_watched.push_back(w);
    }
    return true;
}

void IOSReachability::stopNotifier()
{
    g_watched.erase(std::remove_if(g_watched.begin(), g_watched.end(), [&](const Watched& w) { return w.object == this; }),
                    g_watched.end());
}

// On failure the output is left untouched, so callers set it to 0 beforehand.
bool IOSReachability::GetFlags(uint32_t* outFlags) const
{
    std::vector<OsNetInterface> interfaces;
    if (!_reachabilityRef || !OsReachabilityReadInterfaces(interfaces))
        return false;
    *outFlags = FlagsForTarget(*_reachabilityRef, interfaces);
    return true;
}

NetworkStatus IOSReachability::localWiFiStatusForFlags(uint32_t flags) const
{
    return (flags & kReachabilityFlagReachable) && (flags & kReachabilityFlagIsDirect) ? ReachableViaWiFi : NotReachable;
}

// The order matters: unreachable rules out everything else, and cellular wins over the Wi-Fi
// cases. A connection still to be made counts as Wi-Fi only if it comes up on demand or on traffic
// without the user stepping in.
NetworkStatus IOSReachability::networkStatusForFlags(uint32_t flags) const
{
    if (!(flags & kReachabilityFlagReachable))
        return NotReachable;
    if (flags & kReachabilityFlagIsCellular)
        return ReachableViaWWAN;
    if ((flags & (kReachabilityFlagConnectionOnDemand | kReachabilityFlagConnectionOnTraffic)) &&
        !(flags & kReachabilityFlagInterventionRequired))
        return ReachableViaWiFi;
    if (!(flags & kReachabilityFlagConnectionRequired))
        return ReachableViaWiFi;
    return NotReachable;
}

NetworkStatus IOSReachability::currentReachabilityStatus() const
{
    if (!_reachabilityRef)
        ReportAssertion("currentNetworkStatus called with NULL SCNetworkReachabilityRef");
    uint32_t flags = 0;
    if (!GetFlags(&flags))
        return NotReachable;
    return _alwaysReturnLocalWiFiStatus ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

bool IOSReachability::connectionRequired() const
{
    if (!_reachabilityRef)
        ReportAssertion("connectionRequired called with NULL reachabilityRef");
    uint32_t flags = 0;
    if (!GetFlags(&flags))
        return false;
    return (flags & kReachabilityFlagConnectionRequired) != 0;
}

void IOSReachability::ReachabilityCallback(uint32_t /*flags*/, void* info)
{
    if (!info) {
        ReportAssertion("info was NULL in ReachabilityCallback");
        return;
    }
    // The lookup confirms that the pointer is a started notifier before it is used as one.
    IOSReachability* object = FindWatched(info);
    if (!object) {
        ReportAssertion("info was wrong class in ReachabilityCallback");
        return;
    }
    // Iterating over a copy lets an observer add or remove registrations during its call.
    const std::vector<ObserverEntry> observers = g_observers;
    for (const ObserverEntry& e : observers)
        e.fn(kNetworkReachabilityChangedNotification, object, e.userData);
}

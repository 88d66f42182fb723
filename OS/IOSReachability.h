#pragma once
#include <cstdint>
#include <vector>

#include "OS/OsReachability.h"

struct sockaddr;

// Whether the network can be reached, and how, for an address or a host name; posts
// "kNetworkReachabilityChangedNotification" to its observers whenever the answer changes.
// On this host the answer comes from the machine's interfaces: one that is up and not loopback.

enum NetworkStatus : int32_t {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

// Flag bits of the reachability service.
enum : uint32_t {
    kReachabilityFlagReachable = 2,
    kReachabilityFlagConnectionRequired = 4,
    kReachabilityFlagConnectionOnTraffic = 8,
    kReachabilityFlagInterventionRequired = 16,
    kReachabilityFlagConnectionOnDemand = 32,
    kReachabilityFlagIsDirect = 131072,
    kReachabilityFlagIsCellular = 262144,
};

extern const char* const kNetworkReachabilityChangedNotification;

struct OsReachabilityTarget;

class IOSReachability {
public:
    ~IOSReachability();
    IOSReachability(const IOSReachability&) = delete;
    IOSReachability& operator=(const IOSReachability&) = delete;

    // Each returns a new object, or null when no reference can be made for the target.
    static IOSReachability* reachabilityWithHostName(const char* hostName);
    static IOSReachability* reachabilityWithAddress(const sockaddr* address);
    static IOSReachability* reachabilityForInternetConnection();
    static IOSReachability* reachabilityForLocalWiFi();

    bool startNotifier();
    void stopNotifier();
    NetworkStatus currentReachabilityStatus() const;
    bool connectionRequired() const;

    NetworkStatus localWiFiStatusForFlags(uint32_t flags) const;
    NetworkStatus networkStatusForFlags(uint32_t flags) const;

    // The service's flags for this object's target; false when they cannot be read.
    bool GetFlags(uint32_t* outFlags) const;

    // The service's change callback: `info` must be the reachability object it was registered with.
    static void ReachabilityCallback(uint32_t flags, void* info);

private:
    IOSReachability() = default;

    bool _alwaysReturnLocalWiFiStatus = false;
    OsReachabilityTarget* _reachabilityRef = nullptr;
};

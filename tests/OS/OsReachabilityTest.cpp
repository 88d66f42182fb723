/*
 * Checks how network status is derived, first from flag combinations, then from a list of network
 * interfaces. The fixture replaces the host's interface list with a fake one kept in globals, so a
 * test changes the network by assigning g_interfaces between calls. Change notices come from
 * OsReachabilityService, which the test calls itself, so nothing depends on timing. The last test
 * reads the real interfaces of the host.
 */
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "OS/IOSReachability.h"

namespace {

std::vector<OsNetInterface> g_interfaces;
bool g_readable = true;

// Fills the list even when it reports failure, so a caller that ignored the result would see a
// working network and fail the unreadable case below.
bool FakeInterfaces(std::vector<OsNetInterface>& out)
{
    out = g_interfaces;
    return g_readable;
}

const OsNetInterface kLoopback{IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET};
const OsNetInterface kEthernet{IFF_UP | IFF_RUNNING, AF_INET};
const OsNetInterface kEthernetDown{IFF_UP, AF_INET};   // cable out: up but not running
const OsNetInterface kPacketOnly{IFF_UP | IFF_RUNNING, AF_PACKET};

class OsReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_interfaces = {kLoopback};
        g_readable = true;
        OsReachabilitySetInterfaceSource(FakeInterfaces);
    }
    // Null takes the fake out of use, so that the test outside this fixture works with the host's
    // real interfaces.
    void TearDown() override { OsReachabilitySetInterfaceSource(nullptr); }
};

TEST_F(OsReachabilityTest, StatusRulesFollowTheFlagTable)
{
    std::unique_ptr<IOSReachability> net(IOSReachability::reachabilityForInternetConnection());
    std::unique_ptr<IOSReachability> wifi(IOSReachability::reachabilityForLocalWiFi());
    ASSERT_TRUE(net && wifi);

    const uint32_t R = kReachabilityFlagReachable, C = kReachabilityFlagIsCellular,
                   Req = kReachabilityFlagConnectionRequired, Dem = kReachabilityFlagConnectionOnDemand,
                   Tra = kReachabilityFlagConnectionOnTraffic, Int = kReachabilityFlagInterventionRequired,
                   D = kReachabilityFlagIsDirect;
    struct Case {
        uint32_t flags;
        NetworkStatus network, localWiFi;
    };
    // Without the reachable flag nothing else counts. Cellular is decided next, even if a
    // connection is required. Otherwise a required connection must be able to start by itself, on
    // demand or on traffic, and without intervention: R | Req | Dem gives WiFi, and adding Int
    // turns it into NotReachable. Local WiFi needs both reachable and direct.
    const Case cases[] = {
        {0, NotReachable, NotReachable},
        {C | Req, NotReachable, NotReachable},         // cellular but not reachable
        {R | C, ReachableViaWWAN, NotReachable},
        {R | C | Req, ReachableViaWWAN, NotReachable},
        {R | Req | Dem, ReachableViaWiFi, NotReachable},
        {R | Req | Tra, ReachableViaWiFi, NotReachable},
        {R | Req | Dem | Int, NotReachable, NotReachable},
        {R | Req, NotReachable, NotReachable},
        {R, ReachableViaWiFi, NotReachable},
        {R | D, ReachableViaWiFi, ReachableViaWiFi},
        {D, NotReachable, NotReachable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net->networkStatusForFlags(c.flags), c.network) << c.flags;
        EXPECT_EQ(wifi->localWiFiStatusForFlags(c.flags), c.localWiFi) << c.flags;
    }
}

TEST_F(OsReachabilityTest, HostInterfacesGiveTheStatus)
{
    std::unique_ptr<IOSReachability> net(IOSReachability::reachabilityForInternetConnection());
    std::unique_ptr<IOSReachability> wifi(IOSReachability::reachabilityForLocalWiFi());
    std::unique_ptr<IOSReachability> host(IOSReachability::reachabilityWithHostName("example.invalid"));
    ASSERT_TRUE(net && wifi && host);

    struct Case {
        std::vector<OsNetInterface> interfaces;
        bool readable;
        NetworkStatus status;   // the same for all three objects
    };
    const Case cases[] = {
        {{kLoopback}, true, NotReachable},                     // loopback alone is no network
        {{kLoopback, kEthernetDown}, true, NotReachable},
        {{kLoopback, kPacketOnly}, true, NotReachable},        // a link with no address
        {{kLoopback, kEthernet}, true, ReachableViaWiFi},
        {{kEthernet}, false, NotReachable},                    // flags unreadable
    };
    // The same three objects serve all cases, so the status has to be worked out anew on each call
    // and not kept from the first one.
    for (const Case& c : cases) {
        g_interfaces = c.interfaces;
        g_readable = c.readable;
        EXPECT_EQ(net->currentReachabilityStatus(), c.status);
        EXPECT_EQ(wifi->currentReachabilityStatus(), c.status);
        EXPECT_EQ(host->currentReachabilityStatus(), c.status);
        EXPECT_FALSE(net->connectionRequired());
    }
    // An empty host name or a null address gives no object at all, so callers must check the
    // result before use.
    EXPECT_EQ(IOSReachability::reachabilityWithHostName(""), nullptr);
    EXPECT_EQ(IOSReachability::reachabilityWithAddress(nullptr), nullptr);
}

struct Notices {
    std::vector<IOSReachability*> objects;
};

// Keeps the object pointer and not just a count, so the test can tell which of its two objects the
// notice was for.
void CountNotice(const char* name, IOSReachability* object, void* userData)
{
    EXPECT_STREQ(name, kNetworkReachabilityChangedNotification);
    static_cast<Notices*>(userData)->objects.push_back(object);
}

TEST_F(OsReachabilityTest, ChangeNoticesArePostedOnlyWhenTheStatusChanges)
{
    Notices notices;
    OsReachabilityAddObserver(CountNotice, &notices);
    std::unique_ptr<IOSReachability> net(IOSReachability::reachabilityForInternetConnection());
    std::unique_ptr<IOSReachability> idle(IOSReachability::reachabilityForInternetConnection());   // never started
    ASSERT_TRUE(net->startNotifier());

    // The comparison is with the status at startNotifier, when only the loopback interface was
    // there.
    OsReachabilityService();
    EXPECT_TRUE(notices.objects.empty());   // nothing changed since the start

    g_interfaces = {kLoopback, kEthernet};
    // The first call sees the change and posts it; the second finds the status already known and
    // stays silent. The idle object faces the same change but was never started, so the total is 1
    // and not 2.
    OsReachabilityService();
    OsReachabilityService();
    ASSERT_EQ(notices.objects.size(), 1u);
    EXPECT_EQ(notices.objects[0], net.get());
    EXPECT_EQ(net->currentReachabilityStatus(), ReachableViaWiFi);

    // Losing the network is a change as well and brings the second notice.
    g_interfaces = {kLoopback};
    OsReachabilityService();
    EXPECT_EQ(notices.objects.size(), 2u);
    EXPECT_EQ(net->currentReachabilityStatus(), NotReachable);

    net->stopNotifier();
    // The status would change again here, but a stopped object posts nothing, so the count stays
    // at 2.
    g_interfaces = {kLoopback, kEthernet};
    OsReachabilityService();
    EXPECT_EQ(notices.objects.size(), 2u);
    // The observer holds a pointer to the local notices, so it is removed, with the same function
    // and pointer, before they go out of scope.
    OsReachabilityRemoveObserver(CountNotice, &notices);
}

TEST(OsReachabilityHostTest, RealInterfacesCanBeRead)
{
    std::vector<OsNetInterface> interfaces;
    ASSERT_TRUE(OsReachabilityReadInterfaces(interfaces));
    // The loopback interface alone leaves other hosts unreachable, as the table above shows for
    // example.invalid, but it is enough to reach localhost.
    std::unique_ptr<IOSReachability> local(IOSReachability::reachabilityWithHostName("localhost"));
    // Every host running these tests has a working loopback interface.
    EXPECT_EQ(local->currentReachabilityStatus(), ReachableViaWiFi);
}

} // namespace

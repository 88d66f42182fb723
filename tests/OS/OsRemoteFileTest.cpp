#include <gtest/gtest.h>

#include <enet/enet.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "OS/OsFile.h"
#include "OS/OsNet.h"
#include "OS/OsRemoteFile.h"
#include "OS/OsThread.h"
#include "testkit/ByteWriter.h"
#include "testkit/TempFolders.h"

namespace {

// What the server does with one request.
struct Step {
    std::vector<std::vector<uint8_t>> packets;
    bool disconnect = false;   // after the packets
};

struct Request {
    std::string path;
    uint32_t hash;
};

std::vector<uint8_t> Code(int32_t v)
{
    return testkit::ByteWriter().I32(v).Take();
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Loopback connections and replies come at once; the long waits only bound a lost one on a loaded machine.
constexpr uint32_t kConnectWaitMs = 30000;
constexpr uint32_t kReplyWaitMs = 30000;

// A scripted file server on the loopback address, serviced by its own thread, which ends by itself.
class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<Step> script) : m_script(std::move(script))
    {
        EXPECT_TRUE(NetInitialize());
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_host = enet_host_create(&address, 2, 2, 0, 0);
        EXPECT_NE(m_host, nullptr);
        ENetAddress bound{};
        enet_socket_get_address(m_host->socket, &bound);
        m_port = bound.port;
        m_thread = OsThreadCreate(&LoopbackServer::Run, this, 0, "TestFileServer", 0, 1);
    }
    ~LoopbackServer()
    {
        m_stop.store(true);
        OsThreadJoin(m_thread);
        OsThreadDestroy(m_thread);
        enet_host_destroy(m_host);
    }
    uint16_t Port() const { return m_port; }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    static void Run(void* self) { static_cast<LoopbackServer*>(self)->Loop(); }

    void Loop()
    {
        ENetPeer* peer = nullptr;
        // At most about a minute, whatever the test does.
        for (int i = 0; i < 60000 && !m_stop.load(); ++i) {
            ENetEvent e;
            if (enet_host_service(m_host, &e, 1) <= 0)
                continue;
            if (e.type == ENET_EVENT_TYPE_CONNECT)
                peer = e.peer;
            if (e.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            if (e.packet->dataLength == static_cast<size_t>(kRemoteFileRequestSize)) {
                Request r;
                r.path.assign(reinterpret_cast<const char*>(e.packet->data),
                              strnlen(reinterpret_cast<const char*>(e.packet->data), kRemoteFilePathField));
                std::memcpy(&r.hash, e.packet->data + kRemoteFilePathField, 4);
                size_t index;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(r);
                    index = m_requests.size() - 1;
                }
                if (index < m_script.size()) {
                    for (const auto& p : m_script[index].packets)
                        enet_peer_send(peer, 0, enet_packet_create(p.data(), p.size(), ENET_PACKET_FLAG_RELIABLE));
                    enet_host_flush(m_host);
                    if (m_script[index].disconnect)
                        enet_peer_disconnect_now(peer, 0);
                }
            }
            enet_packet_destroy(e.packet);
        }
    }

    std::vector<Step> m_script;
    ENetHost* m_host = nullptr;
    uint16_t m_port = 0;
    OsThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

class OsRemoteFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsRemoteFileSetReplyTimeout(kReplyWaitMs);
    }
    void TearDown() override
    {
        OsRemoteFileStop();
        OsRemoteFileSetReplyTimeout(kRemoteFileDefaultReplyTimeoutMs);
    }
    std::string Cached(const std::string& name) const
    {
        const std::string path = m_folders.UserFolder() + "/" + name;
        if (!testkit::FileExists(path))
            return "<none>";
        const std::vector<uint8_t> b = testkit::ReadFile(path);
        return std::string(b.begin(), b.end());
    }

    testkit::TempFolders m_folders;
};

TEST(OsRemoteFileNamesTest, CacheNamesAndHashes)
{
    struct Case {
        std::string path, name;
    };
    const Case cases[] = {
        {"DATA\\WEAPON.DAT", "fs_DATA_WEAPON.DAT"},
        {"models/a\\b.txd", "fs_models_a_b.txd"},
        {"..\\..\\etc", "fs_.._.._etc"},
        {std::string(600, 'x'), "fs_" + std::string(511, 'x')},
    };
    for (const Case& c : cases) {
        char out[kRemoteFileNameSize];
        OsRemoteFileCacheName(out, sizeof out, c.path.c_str());
        EXPECT_EQ(std::string(out), c.name);
    }
    EXPECT_EQ(OsRemoteFileHash(reinterpret_cast<const uint8_t*>("abc"), 3), 29798u);
    const std::vector<uint8_t> big(100, 0xff);
    EXPECT_EQ(OsRemoteFileHash(big.data(), 50, OsRemoteFileHash(big.data(), 50)), OsRemoteFileHash(big.data(), 100));
}

TEST_F(OsRemoteFileTest, DisabledUntilStartedWithAServerAddress)
{
    m_folders.WriteUser("fs_DATA_A.DAT", "cached");
    char out[kRemoteFileNameSize] = "unchanged";
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\A.DAT", 0), 0);   // a normal start never enables the client
    EXPECT_STREQ(out, "unchanged");
    OsRemoteFileService();

    for (const char* bad : {"", "files.example", "127.0.0.1:99"})
        EXPECT_EQ(OsRemoteFileStart(bad, 4000, 10), 0) << bad;
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\A.DAT", 0), 0);

    // No server answers: enabled but disconnected, so cached copies serve and nothing else does.
    EXPECT_EQ(OsRemoteFileStart("127.0.0.1", 9, 30), 0);
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\A.DAT", 0), 1);
    EXPECT_STREQ(out, "fs_DATA_A.DAT");
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\B.DAT", 0), 0);
}

TEST_F(OsRemoteFileTest, FetchesStoresAndRevalidatesCopies)
{
    testkit::ByteWriter listing;
    listing.I32(-2).U32(2).I32(7).CString("DATA\\A.DAT").I32(-3).CString("B");
    testkit::ByteWriter badListing;
    badListing.I32(-2).U32(1000).I32(1).CString("X");
    LoopbackServer server({
        {{Code(5), Bytes("hel"), Bytes("lo")}},   // first fetch: the whole file
        {{Code(0)}},                              // the cached copy stands
        {{Code(0)}},                              // the same through the file layer
        {{Code(-1)}},                             // no such file
        {{listing.Take()}},
        {{badListing.Take()}},
    });
    ASSERT_EQ(OsRemoteFileStart("127.0.0.1", server.Port(), kConnectWaitMs), 1);

    char out[kRemoteFileNameSize];
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\WEAPON.DAT", 0), 1);
    EXPECT_STREQ(out, "fs_DATA_WEAPON.DAT");
    EXPECT_EQ(Cached("fs_DATA_WEAPON.DAT"), "hello");

    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\WEAPON.DAT", 0), 1);
    const uint32_t helloHash = OsRemoteFileHash(reinterpret_cast<const uint8_t*>("hello"), 5);

    // The data folder has no such file: the engine reads the cached copy.
    OsFile* f = nullptr;
    ASSERT_EQ(OsFileOpen(OS_FILE_DATA, &f, "DATA\\WEAPON.DAT", OS_FILE_READ), OS_FILE_OK);
    char text[6] = {};
    EXPECT_EQ(OsFileRead(f, text, 5), OS_FILE_OK);
    EXPECT_STREQ(text, "hello");
    OsFileClose(f);

    // An expected hash that matches needs no request.
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\WEAPON.DAT", helloHash), 1);

    m_folders.WriteUser("fs_DATA_GONE.DAT", "stale");
    EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\GONE.DAT", 0), 0);
    EXPECT_STREQ(out, "");

    OsRemoteFileFetch(nullptr, "LIST", 0);
    ASSERT_EQ(OsRemoteFileListingCount(), 2u);
    int32_t value = 0;
    EXPECT_STREQ(OsRemoteFileListingName(0, &value), "DATA\\A.DAT");
    EXPECT_EQ(value, 7);
    EXPECT_STREQ(OsRemoteFileListingName(1, &value), "B");
    EXPECT_EQ(value, -3);
    EXPECT_EQ(OsRemoteFileListingName(2, &value), nullptr);
    OsRemoteFileFetch(nullptr, "LIST", 0);   // a count beyond the packet: the listing stands
    EXPECT_EQ(OsRemoteFileListingCount(), 2u);

    // A path the request cannot carry is not asked for.
    const std::string longPath(200, 'p');
    EXPECT_EQ(OsRemoteFileFetch(out, longPath.c_str(), 0), 0);

    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].path, "DATA\\WEAPON.DAT");
    EXPECT_EQ(requests[0].hash, 0u);
    EXPECT_EQ(requests[1].hash, helloHash);
    EXPECT_EQ(requests[2].path, "DATA\\WEAPON.DAT");
    EXPECT_EQ(requests[3].path, "DATA\\GONE.DAT");
    EXPECT_EQ(requests[3].hash, OsRemoteFileHash(reinterpret_cast<const uint8_t*>("stale"), 5));
    EXPECT_TRUE(OsRemoteFileIsConnected());
}

TEST_F(OsRemoteFileTest, BrokenRepliesFailWithoutLeavingAFile)
{
    LoopbackServer server({
        {{Code(4), Bytes("0123456789")}},   // more than announced
        {{Code(kRemoteFileMaxLength + 1)}},  // beyond the limit
        {{Bytes("ab")}},                     // too short for a code
        {{Code(-7)}},                        // unknown code
        {{Code(3), Bytes("o"), Bytes("k!")}},
    });
    ASSERT_EQ(OsRemoteFileStart("127.0.0.1", server.Port(), kConnectWaitMs), 1);
    char out[kRemoteFileNameSize];
    for (const char* path : {"A", "B", "C", "D"}) {
        EXPECT_EQ(OsRemoteFileFetch(out, path, 0), 0) << path;
        EXPECT_EQ(Cached(std::string("fs_") + path), "<none>") << path;
    }
    EXPECT_EQ(OsRemoteFileFetch(out, "E", 0), 1);   // the connection still serves
    EXPECT_EQ(Cached("fs_E"), "ok!");
}

// Packets handed over after a reply has ended (the service step drains all that arrived) are not a new reply: the
// copy it made stays whole and is the answer.
TEST_F(OsRemoteFileTest, PacketsAfterTheReplyLeaveTheCopyWhole)
{
    const std::vector<std::vector<std::vector<uint8_t>>> replies = {
        {Code(3), Bytes("abc"), Code(5), Bytes("xy")},   // another download announced
        {Code(3), Bytes("abc"), Bytes("def")},            // more data
        {Code(3), Bytes("abc"), Code(-1)},                // "no such file"
    };
    for (const auto& packets : replies) {
        OsRemoteFileExpectReply("DATA\\X.DAT");
        for (const std::vector<uint8_t>& p : packets) {
            const NetEventRecord record{nullptr, p.data(), static_cast<uint32_t>(p.size()), 0, 1};
            OsRemoteFileOnEvent(NET_EVENT_RECEIVE, &record);
        }
        char out[kRemoteFileNameSize];
        EXPECT_EQ(OsRemoteFileEndReply(out), 1);
        EXPECT_STREQ(out, "fs_DATA_X.DAT");
        EXPECT_EQ(Cached("fs_DATA_X.DAT"), "abc");
    }
    // A reply cut short is dropped with what it wrote.
    OsRemoteFileExpectReply("DATA\\Y.DAT");
    for (const std::vector<uint8_t>& p : {Code(6), Bytes("abc")}) {
        const NetEventRecord record{nullptr, p.data(), static_cast<uint32_t>(p.size()), 0, 1};
        OsRemoteFileOnEvent(NET_EVENT_RECEIVE, &record);
    }
    char out[kRemoteFileNameSize];
    EXPECT_EQ(OsRemoteFileEndReply(out), 0);
    EXPECT_EQ(Cached("fs_DATA_Y.DAT"), "<none>");
}

TEST_F(OsRemoteFileTest, DisconnectAndSilenceEndTheWait)
{
    {
        LoopbackServer server({{{Code(10), Bytes("abc")}, true}});
        ASSERT_EQ(OsRemoteFileStart("127.0.0.1", server.Port(), kConnectWaitMs), 1);
        char out[kRemoteFileNameSize];
        EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\X.DAT", 0), 0);
        EXPECT_FALSE(OsRemoteFileIsConnected());
        EXPECT_EQ(Cached("fs_DATA_X.DAT"), "<none>");   // the partial download is gone
        m_folders.WriteUser("fs_DATA_X.DAT", "old");
        EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\X.DAT", 0), 1);   // disconnected: the cached copy serves
        OsRemoteFileService();
    }
    {
        LoopbackServer server({{{Code(0)}}, {}});   // the second request gets no reply
        ASSERT_EQ(OsRemoteFileStart("127.0.0.1", server.Port(), kConnectWaitMs), 1);
        char out[kRemoteFileNameSize];
        EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\X.DAT", 0), 1);
        OsRemoteFileSetReplyTimeout(40);
        EXPECT_EQ(OsRemoteFileFetch(out, "DATA\\Y.DAT", 0), 0);
        EXPECT_FALSE(OsRemoteFileIsConnected());
        OsRemoteFileService();   // nothing to service; returns at once
    }
}

} // namespace

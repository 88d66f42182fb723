/*
 * Asks a file server for data files over ENet and answers with the name of a local copy in the
 * user folder. A fetch hashes its cached copy, sends path and hash, then polls the connection
 * under the client lock until the event handler marks the reply complete. The handler reads the
 * first packet as a code or a length and later ones as file bytes. Requests, replies and the
 * listing share one record, so one reply is awaited at a time. A fetch answers 0 until a start has
 * enabled the client; once enabled but disconnected, cached copies serve.
 */
#include "OS/OsRemoteFile.h"

#include <enet/enet.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OS/OsFile.h"
#include "OS/OsThread.h"

namespace {

struct ListingEntry {
    char name[kRemoteFileListingNameSize];
    int32_t value;
};

struct RemoteFileClient {
    // These two flags and fetchInFlight are atomic because the fetch and the refresh read them
    // before they take the lock.
    std::atomic<uint8_t> connected{0};
    std::atomic<uint8_t> enabled{0};
    uint8_t replyComplete = 0;
    // Holds the reply's leading code or length first, then counts down the file bytes still to
    // come.
    int32_t bytesLeft = 0;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    // Non-null while a reply's file bytes are arriving; the event handler goes by this to tell
    // data from the first packet.
    OsFile* downloadFile = nullptr;
    uint32_t listingCapacity = 0;
    uint32_t listingCount = 0;
    std::vector<ListingEntry> listing;
    // Cache file of the current request. It doubles as the answer: an empty name means there is no
    // copy to use.
    char nameBuffer[kRemoteFileNameSize] = {};
    // A fetch holds the lock while it waits; the refresh then leaves the connection to it.
    std::atomic<bool> fetchInFlight{false};
    uint32_t replyTimeoutMs = kRemoteFileDefaultReplyTimeoutMs;
};

RemoteFileClient g_client;

// Created on first use, which C++ makes thread-safe for a function-local static.
OsMutex* ClientLock()
{
    static OsMutex* lock = OsMutexCreate("RemoteFileClient");
    return lock;
}

int32_t ReadI32(const uint8_t* p)
{
    // Copied rather than read through a cast pointer, since listing values follow names of any
    // length and may be unaligned.
    int32_t v;
    std::memcpy(&v, p, 4);   // host byte order, as the server writes it
    return v;
}

// Drops a download in progress, with what was written of it, so no partial file passes for a cached copy.
void AbandonDownload()
{
    if (!g_client.downloadFile)
        return;
    OsFileClose(g_client.downloadFile);
    g_client.downloadFile = nullptr;
    const std::string path = OsResolvePath(OS_FILE_USER, g_client.nameBuffer, OS_FILE_WRITE);
    if (!path.empty())
        std::remove(path.c_str());
}

void FailReply()
{
    // Must come before the name is cleared, because the partial file is found and removed by that
    // name.
    AbandonDownload();
    g_client.nameBuffer[0] = '\0';
    g_client.bytesLeft = 0;
    g_client.replyComplete = 1;
}

// Layout: the 4-byte code, a 4-byte count, then for each entry a 4-byte value and a NUL-terminated
// name. Entries are gathered in a local vector, so a malformed listing leaves the previous one in
// place.
void ReadListing(const uint8_t* data, uint32_t length)
{
    if (length < 8)
        return;
    uint32_t count;
    std::memcpy(&count, data + 4, 4);
    // Every entry takes at least its value and a terminating NUL.
    if (count > static_cast<uint32_t>(kRemoteFileMaxListing) || count > (length - 8) / 5)
        return;
    std::vector<ListingEntry> entries;
    entries.reserve(count);
    uint32_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // The subtraction cannot wrap: each step ends just past a NUL found inside the packet, so
        // the position stays within the length.
        if (length - at < 5)
            return;
        ListingEntry e{};
        e.value = ReadI32(data + at);
        at += 4;
        const void* end = std::memchr(data + at, 0, length - at);
        if (!end)
            return;
        const uint32_t nameLength = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (data + at));
        if (nameLength >= static_cast<uint32_t>(kRemoteFileListingNameSize))
            return;
        // The entry was zeroed and the name is shorter than its field, so the terminating NUL is
        // already there.
        std::memcpy(e.name, data + at, nameLength);
        at += nameLength + 1;
        entries.push_back(e);
    }
    // Grows by a third plus 3, so 100 entries give a capacity of 136. A smaller listing later
    // keeps the larger capacity until the client stops.
    if (count > g_client.listingCapacity)
        g_client.listingCapacity = count * 4 / 3 + 3;
    g_client.listing = std::move(entries);
    g_client.listing.reserve(g_client.listingCapacity);
    g_client.listingCount = count;
}

// Decides what the whole reply is from its first four bytes: -2 a listing, -1 no copy, 0 a reply
// without data, a positive number the length of the file that follows in further packets.
void StartReply(const uint8_t* data, uint32_t length)
{
    if (length < 4) {
        FailReply();
        return;
    }
    const int32_t v = ReadI32(data);
    g_client.bytesLeft = v;
    if (v == -2) {
        ReadListing(data, length);
        g_client.replyComplete = 1;
    } else if (v == -1) {
        // The fetch then answers 0. A cached file stays on disk, as no download was opened.
        g_client.nameBuffer[0] = '\0';
        g_client.replyComplete = 1;
    } else if (v == 0) {
        // The name stays set and no file is opened, so the fetch answers 1 with the cache file
        // untouched.
        g_client.replyComplete = 1;
    } else if (v > 0 && v <= kRemoteFileMaxLength && g_client.nameBuffer[0]) {
        if (OsFileOpen(OS_FILE_USER, &g_client.downloadFile, g_client.nameBuffer, OS_FILE_WRITE) != OS_FILE_OK) {
            g_client.downloadFile = nullptr;
            FailReply();
        }
    } else {
        FailReply();   // an unknown code or a length beyond the limit
    }
}

// Runs only while the download file is open, when the bytes left are above zero, so the cast to
// unsigned is exact. With 10000 bytes announced, packets of 6000 and 4000 take the count to 4000
// and then 0, which closes the file and ends the reply.
void ReceiveData(const uint8_t* data, uint32_t length)
{
    // The server must send exactly the announced length; more is a broken reply.
    if (length > static_cast<uint32_t>(g_client.bytesLeft) ||
        (length > 0 && OsFileWrite(g_client.downloadFile, data, static_cast<int32_t>(length)) != OS_FILE_OK)) {
        FailReply();
        return;
    }
    g_client.bytesLeft -= static_cast<int32_t>(length);
    if (g_client.bytesLeft == 0) {
        const bool ok = OsFileClose(g_client.downloadFile) == OS_FILE_OK;
        g_client.downloadFile = nullptr;
        if (!ok)
            FailReply();
        g_client.replyComplete = 1;
    }
}

// Between fetches only a lost connection matters; packets are dropped.
void OnServiceEvent(int32_t kind, const NetEventRecord* /*record*/)
{
    if (kind == NET_EVENT_DISCONNECT)
        g_client.connected.store(0);
}

// The reset does not notify the server. The host object stays until the client is stopped.
void DropConnection()
{
    if (g_client.peer)
        enet_peer_reset(g_client.peer);
    g_client.peer = nullptr;
    g_client.connected.store(0);
}

// The client waits for the reply to a request whose copy goes to the cache file of that name.
void AwaitReply(const char* cacheName)
{
    std::memcpy(g_client.nameBuffer, cacheName, kRemoteFileNameSize);
    g_client.replyComplete = 0;
    g_client.bytesLeft = 0;
}

// What a fetch answers once its reply is in: 1 and the cache file's name when there is a copy to use.
int32_t ReplyAnswer(char* outName)
{
    if (outName)
        std::memcpy(outName, g_client.nameBuffer, std::strlen(g_client.nameBuffer) + 1);
    return g_client.nameBuffer[0] ? 1 : 0;
}

// Feeds each piece's hash into the next, so the result equals one hash over the whole file: 20000
// bytes are read as 8192, 8192 and 3616. An empty file gives 0, the same as no cached copy.
bool HashCachedFile(OsFile* f, uint32_t* outHash)
{
    const int32_t size = OsFileSize(f);
    if (size < 0)
        return false;
    uint8_t buffer[8192];
    uint32_t h = 0;
    for (int32_t done = 0; done < size;) {
        const int32_t piece = size - done < 8192 ? size - done : 8192;
        if (OsFileRead(f, buffer, piece) != OS_FILE_OK)
            return false;
        h = OsRemoteFileHash(buffer, static_cast<uint32_t>(piece), h);
        done += piece;
    }
    *outHash = h;
    return true;
}

} // namespace

uint32_t OsRemoteFileHash(const uint8_t* bytes, uint32_t length, uint32_t start)
{
    // For the bytes 1 and 2 from 0, h becomes 1 and then 1 * 17 + 2 = 19; hashing the 2 alone with
    // a start of 1 also gives 19.
    uint32_t h = start;
    for (uint32_t i = 0; i < length; ++i)
        h = h * 17u + bytes[i];
    return h;
}

void OsRemoteFileCacheName(char* out, int32_t outSize, const char* path)
{
    if (!out || outSize <= 0)
        return;
    std::snprintf(out, static_cast<size_t>(outSize), "fs_%.511s", path ? path : "");
    for (char* c = out; *c; ++c)
        if (*c == '\\' || *c == '/')
            *c = '_';
}

int32_t OsRemoteFileFetch(char* outName, const char* path, uint32_t expectedHash)
{
    if (!g_client.enabled.load() || !path)
        return 0;

    uint8_t request[kRemoteFileRequestSize] = {};
    const size_t pathLength = std::strlen(path);
    // At most 127 bytes are copied, which leaves a NUL in the zeroed field. A path cut here is not
    // sent: the length check below returns first, but only after the cached copy has had its
    // chance to serve.
    std::memcpy(request, path, pathLength < kRemoteFilePathField ? pathLength : kRemoteFilePathField - 1);
    char cacheName[kRemoteFileNameSize];
    OsRemoteFileCacheName(cacheName, sizeof cacheName, path);

    OsFile* cached = nullptr;
    const bool haveCache = OsFileOpen(OS_FILE_USER, &cached, cacheName, OS_FILE_READ) == OS_FILE_OK;
    if (!g_client.connected.load()) {
        if (!haveCache)
            return 0;
        OsFileClose(cached);
        if (outName)
            std::memcpy(outName, cacheName, std::strlen(cacheName) + 1);
        return 1;
    }
    uint32_t hash = 0;
    if (haveCache) {
        if (!HashCachedFile(cached, &hash))
            hash = 0;
        OsFileClose(cached);
    }
    std::memcpy(request + kRemoteFilePathField, &hash, 4);
    // The caller's hash matches the cached copy, so the server is not asked. An expected hash of 0
    // means unknown and matches nothing.
    if (expectedHash != 0 && expectedHash == hash) {
        if (outName)
            std::memcpy(outName, cacheName, std::strlen(cacheName) + 1);
        return 1;
    }
    // The request field cannot carry a longer path.
    if (pathLength >= static_cast<size_t>(kRemoteFilePathField))
        return 0;

    OsMutexLockGuard guard(ClientLock());
    // Checked again because the connection may have been lost while this thread waited for the
    // lock.
    if (!g_client.connected.load() || !g_client.peer)
        return 0;
    g_client.fetchInFlight.store(true);
    AwaitReply(cacheName);
    if (!NetSendPacket(g_client.peer, request, kRemoteFileRequestSize, 0, true, true)) {
        g_client.fetchInFlight.store(false);
        return 0;
    }
    // Set once per request and not extended by arriving packets, so a whole download has to finish
    // within it; the default of 10000 ms gives 10 seconds.
    const double deadline = OsTimeSeconds() + g_client.replyTimeoutMs / 1000.0;
    while (!g_client.replyComplete) {
        while (NetServiceHost(g_client.host, OsRemoteFileOnEvent) > 0 && !g_client.replyComplete) {
        }
        if (g_client.replyComplete)
            break;
        if (OsTimeSeconds() > deadline) {
            // A reply that comes later could be taken for the next request's: the connection goes with it.
            std::printf("OsRemoteFileFetch: no reply for %s; disconnecting from the file server\n", path);
            FailReply();
            DropConnection();
            break;
        }
        OsSleepMicroseconds(0);
    }
    const int32_t answer = ReplyAnswer(outName);
    g_client.fetchInFlight.store(false);
    return answer;
}

void OsRemoteFileExpectReply(const char* path)
{
    char cacheName[kRemoteFileNameSize];
    OsRemoteFileCacheName(cacheName, sizeof cacheName, path);
    OsMutexLockGuard guard(ClientLock());
    // Has to precede AwaitReply, which overwrites the name needed to remove the old partial file.
    AbandonDownload();
    AwaitReply(cacheName);
}

int32_t OsRemoteFileEndReply(char* outName)
{
    OsMutexLockGuard guard(ClientLock());
    if (!g_client.replyComplete)
        FailReply();
    return ReplyAnswer(outName);
}

// Takes no lock itself: a fetch already holds it while NetServiceHost calls in here.
void OsRemoteFileOnEvent(int32_t kind, const NetEventRecord* record)
{
    switch (kind) {
    case NET_EVENT_RECEIVE:
        if (!record || (!record->data && record->length))
            return;
        // Packets after the reply's end, handed over in the same service step, are not part of it: they are
        // dropped as between fetches, and the copy the reply made stays whole.
        if (g_client.replyComplete)
            return;
        if (g_client.downloadFile)
            ReceiveData(record->data, record->length);
        else
            StartReply(record->data, record->length);
        break;
    case NET_EVENT_DISCONNECT:
        g_client.connected.store(0);
        g_client.peer = nullptr;
        // Marks the reply complete as well, so a waiting fetch ends at once instead of running to
        // its deadline.
        FailReply();
        break;
    default:
        break;
    }
}

void OsRemoteFileService()
{
    // The in-flight flag is tested before locking because a fetch can hold the lock for the whole
    // reply timeout, which would stall the calling thread.
    if (!g_client.connected.load() || g_client.fetchInFlight.load())
        return;
    OsMutexLockGuard guard(ClientLock());
    NetServiceHost(g_client.host, OnServiceEvent);
    if (!g_client.connected.load())
        g_client.peer = nullptr;
}

int32_t OsRemoteFileStart(const char* serverAddress, uint16_t port, uint32_t connectTimeoutMs)
{
    // Stopping first clears the enabled flag, so an unusable address leaves the client disabled.
    OsRemoteFileStop();
    ENetAddress address{};
    if (!serverAddress || !*serverAddress || port == 0 || enet_address_set_host_ip(&address, serverAddress) != 0 ||
        !NetInitialize())
        return 0;
    address.port = port;

    OsMutexLockGuard guard(ClientLock());
    g_client.enabled.store(1);
    // A null address makes this a client-only host, with one peer, two channels and no bandwidth
    // limits.
    g_client.host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!g_client.host)
        return 0;
    // This only begins the handshake; the connection counts as made when the connect event arrives
    // in the loop below.
    g_client.peer = enet_host_connect(g_client.host, &address, 2, 0);
    if (!g_client.peer)
        return 0;
    const double deadline = OsTimeSeconds() + connectTimeoutMs / 1000.0;
    ENetEvent event;
    while (OsTimeSeconds() < deadline) {
        const int r = enet_host_service(g_client.host, &event, 2);
        if (r < 0)
            break;
        if (r > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
            g_client.connected.store(1);
            return 1;
        }
        // ENet hands ownership of a received packet to the caller, so it has to be destroyed here.
        if (r > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        if (r > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
            break;
    }
    DropConnection();
    return 0;
}

void OsRemoteFileStop()
{
    OsMutexLockGuard guard(ClientLock());
    // The peer lives inside the host, so it is told of the disconnect before the host is
    // destroyed.
    if (g_client.peer) {
        enet_peer_disconnect_now(g_client.peer, 0);
        g_client.peer = nullptr;
    }
    if (g_client.host) {
        enet_host_destroy(g_client.host);
        g_client.host = nullptr;
    }
    AbandonDownload();
    g_client.connected.store(0);
    g_client.enabled.store(0);
    g_client.listing.clear();
    g_client.listing.shrink_to_fit();
    g_client.listingCapacity = 0;
    g_client.listingCount = 0;
}

void OsRemoteFileSetReplyTimeout(uint32_t milliseconds)
{
    // A fetch already waiting keeps the deadline it worked out; the new value counts from the next
    // one.
    g_client.replyTimeoutMs = milliseconds;
}

int32_t OsRemoteFileIsConnected()
{
    return g_client.connected.load();
}

uint32_t OsRemoteFileListingCount()
{
    return g_client.listingCount;
}

// The name points into the stored listing, so it is valid until a new listing replaces it or the
// client stops. An index past the end gives null and leaves the value unwritten.
const char* OsRemoteFileListingName(uint32_t index, int32_t* outValue)
{
    if (index >= g_client.listingCount)
        return nullptr;
    if (outValue)
        *outValue = g_client.listing[index].value;
    return g_client.listing[index].name;
}

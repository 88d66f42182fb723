// The development file server's replies: the input is the packets of one reply (up to eight, each but the last
// behind its 16-bit length), received while a fetch of a data file waits, and after them, when the reply did not
// end, a lost connection. A copy the fetch answers with holds exactly the announced bytes; a listing's names are
// terminated.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OS/OsRemoteFile.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/TempFolders.h"

namespace {

constexpr const char* kPath = "DATA\\FUZZ.DAT";

int32_t AnnouncedLength(const std::vector<uint8_t>& packet)
{
    int32_t v = 0;
    if (packet.size() >= 4)
        std::memcpy(&v, packet.data(), 4);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string cacheFile = [] {
        char name[kRemoteFileNameSize];
        OsRemoteFileCacheName(name, sizeof name, kPath);
        return fuzz::UserFolder() + "/" + name;
    }();
    const std::vector<std::vector<uint8_t>> packets = fuzz::SplitInput(data, size, 8);
    OsRemoteFileExpectReply(kPath);
    size_t fed = 0;
    for (const std::vector<uint8_t>& packet : packets) {
        if (fed > 0 && packet.empty())
            break;
        const NetEventRecord record{nullptr, packet.data(), static_cast<uint32_t>(packet.size()), 0, 1};
        OsRemoteFileOnEvent(NET_EVENT_RECEIVE, &record);
        ++fed;
    }
    char name[kRemoteFileNameSize];
    if (OsRemoteFileEndReply(name) == 1) {
        const int32_t announced = AnnouncedLength(packets[0]);
        if (announced > 0 && testkit::ReadFile(cacheFile).size() != static_cast<size_t>(announced))
            __builtin_trap();
    } else if (testkit::FileExists(cacheFile)) {
        __builtin_trap();
    }
    for (uint32_t i = 0; i < OsRemoteFileListingCount(); ++i) {
        int32_t value = 0;
        const char* listed = OsRemoteFileListingName(i, &value);
        if (!listed || !std::memchr(listed, 0, kRemoteFileListingNameSize))
            __builtin_trap();
    }
    std::remove(cacheFile.c_str());
    return 0;
}

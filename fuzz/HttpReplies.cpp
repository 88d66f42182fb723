// The account-service client's reply handling, fed as bytes with no connection: the input's first byte picks the
// request (a GET, a POST, a HEAD, the long poll or an encrypted POST) and how the transfer ends, the next two the
// status; then the header block and up to five pieces of the body, each but the last behind its 16-bit length. The
// reply is read as the modules read it: body, status, headers and the long poll's messages. The long poll's stream
// is also cut into messages whole and piece by piece, with the usual limit and a small one: both must give the same
// messages.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "fuzz/FuzzSupport.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"

namespace {

constexpr const char* kUrl = "https://prod.gs.test/fuzz.asmx/Fuzz";

std::vector<std::string> Messages(const std::vector<std::string>& pieces, size_t limit)
{
    HttpMessageSplitter splitter(limit);
    std::vector<std::string> out;
    for (const std::string& piece : pieces)
        splitter.Feed(piece.data(), piece.size(), [&](const std::string& m) { out.push_back(m); });
    return out;
}

void CheckSplitter(const std::vector<std::string>& pieces)
{
    std::string whole;
    for (const std::string& piece : pieces)
        whole += piece;
    for (const size_t limit : {kHttpMaxMessageBytes, size_t{24}}) {
        const std::vector<std::string> cut = Messages(pieces, limit);
        if (cut != Messages({whole}, limit))
            __builtin_trap();
        for (const std::string& m : cut)
            if (m.size() > limit || m.front() != '{' || m.back() != '}')
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        OsLogSetSink([](const char*, void*) {}, nullptr);
        fuzz::UseServiceSalt();
        return true;
    }();
    (void)ready;
    if (size < 3)
        return 0;
    const int32_t kind = data[0] % 5;
    const int32_t result = (data[0] >> 4) % 3;
    const int32_t status = (data[1] | data[2] << 8) % 600;
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data + 3, size - 3, 6);
    const std::string headers(parts[0].begin(), parts[0].end());
    HttpFedReply reply = fuzz::ServiceReplyOf(status, headers + "\n\n", false);
    reply.bodyPieces.clear();
    for (size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty())
            reply.bodyPieces.emplace_back(parts[i].begin(), parts[i].end());
    reply.result = result;
    const bool encrypted = kind == 4;
    if (encrypted) {
        // Sealed whole, then cut where the plain pieces were cut.
        std::string plain;
        for (const std::string& piece : reply.bodyPieces)
            plain += piece;
        const std::vector<uint8_t> sealed = fuzz::SealServiceReply(plain);
        std::vector<std::string> pieces;
        size_t at = 0;
        for (size_t i = 0; i < reply.bodyPieces.size(); ++i) {
            const size_t n = i + 1 == reply.bodyPieces.size() ? sealed.size() - at
                                                               : std::min(reply.bodyPieces[i].size(), sealed.size() - at);
            pieces.emplace_back(sealed.begin() + static_cast<std::ptrdiff_t>(at),
                                sealed.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
        reply.bodyPieces = pieces;
    }
    if (kind == 3)
        CheckSplitter(reply.bodyPieces);

    httpInit();
    const int32_t slot = kind == 3 ? 2 : 0;
    int32_t started = 0;
    switch (kind) {
    case 0: started = httpStartGet(kUrl, "Accept:text/xml+X-Fuzz:1", slot); break;
    case 1: started = httpStartPost(kUrl, "ticket=T&n=1", "X-Fuzz:1", 0, slot, false); break;
    case 2: started = httpStartHead(kUrl, slot); break;
    case 3: started = httpStartLongPoll(kUrl, "ticket=T", nullptr, slot); break;
    default: started = httpStartPost(kUrl, "ticket=T&n=1", nullptr, 0, slot, true); break;
    }
    if (started != 1 || !httpFeedReply(slot, reply) || httpGetSlot(slot)->Busy)
        __builtin_trap();
    int32_t length = -1;
    int32_t got = 0;
    const char* body = httpGetResponse(&length, &got, slot);
    if (!body || length < 0 || std::strlen(httpGetLocation(slot)) > 255 || std::strlen(httpGetLastModified(slot)) > 255)
        __builtin_trap();
    if (!encrypted && kind != 3 && result == 0 && status >= 200) {
        std::string whole;
        for (const std::string& piece : reply.bodyPieces)
            whole += piece;
        if (got != status || std::string(body, static_cast<size_t>(length)) != whole)
            __builtin_trap();
    }
    while (char* message = httpPopMessage(slot))
        qxmemFree(message);
    httpRelease(slot);
    httpShutdown();
    return 0;
}

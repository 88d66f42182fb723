// The online service's reply readers: the input is a reply as the servers send it, read as XML elements and
// attributes, the service error table, a presence message, base64 and an encrypted reply body.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "online/QxCrypt.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

// A salt of this target's own: 65 bytes, base64.
const char* Salt()
{
    static std::string text = [] {
        uint8_t bytes[65];
        for (int32_t k = 0; k < 65; ++k)
            bytes[k] = uint8_t(k * 37 + 11);
        char out[96];
        int32_t n = 0;
        utilBase64Encode(bytes, 65, sizeof out, out, &n);
        return std::string(out);
    }();
    return text.c_str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsLogSetSink([](const char*, void*) {}, nullptr);
    std::string reply(reinterpret_cast<const char*>(data), size);
    const char* text = reply.c_str();
    char out[300];
    xmlGetInt(text, "Status");
    xmlGetU64(text, "ServerTime");
    xmlGetText(text, "Ticket", out);
    xmlGetElement(text, out, "Code", 63);
    int32_t number = 0;
    xmlGetAttrInt(text, "Num", &number);
    if (char* dup = utilGetAttrDup(text, "Code"))
        utilStrFree(dup);
    utilGetErrorCode(text);
    xmlCopyAfter(text, out, "<", ">", 255);

    std::string editable = reply;
    xmlTrim(editable.data());
    char key[128];
    char value[128];
    utilJsonGetPair(key, value, editable.c_str());
    utilJsonGetInt(editable.c_str(), "n");
    xmlGetBetween(editable.data(), "<", ">");

    std::vector<uint8_t> decoded(size + 4);
    int32_t decodedLength = 0;
    utilBase64Decode(text, int32_t(decoded.size()), decoded.data(), &decodedLength);

    const QxKeySaltRecord salt{Salt()};
    if (CryptResult* r = cryptDecryptBody(&salt, data, int32_t(size)))
        cryptFreeResult(r);
    OsLogSetSink(nullptr, nullptr);
    return 0;
}

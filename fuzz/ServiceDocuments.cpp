// The online service's document readers: a legal document cut into pages and a crew reply.
#include <cstdint>
#include <string>

#include "OS/OsLog.h"
#include "online/QxDoc.h"
#include "online/QxMem.h"
#include "online/QxPlayerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsLogSetSink([](const char*, void*) {}, nullptr);
    std::string document(reinterpret_cast<const char*>(data), size);
    int32_t version = 0;
    if (char* text = docParse(document.data(), &version))
        qxmemFree(text);

    crewsInit();
    const std::string reply(reinterpret_cast<const char*>(data), size);
    crewsReadReply(reply.c_str());
    crewsShutdown();
    OsLogSetSink(nullptr, nullptr);
    return 0;
}

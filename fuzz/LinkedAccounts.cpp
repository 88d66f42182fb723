// The linked-accounts reply reader and the cloud-file-changed message reader: the input is a reply or a presence
// message value as the servers send them.
#include <cstdint>
#include <string>

#include "OS/OsLog.h"
#include "online/QxCloud.h"
#include "online/QxCloudConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsLogSetSink([](const char*, void*) {}, nullptr);
    linkedInit();
    cloudInit();
    std::string reply(reinterpret_cast<const char*>(data), size);
    linkedParseReply(reply.data());
    for (const char* service : {"np", "xbl", "fb"})
        for (int32_t field = 0; field < 8; ++field)
            linkedFind(service, field);
    linkedClear();
    std::string text(reinterpret_cast<const char*>(data), size);
    cloudMarkMemberFileChanged(text.c_str());
    cloudShutdown();
    linkedShutdown();
    OsLogSetSink(nullptr, nullptr);
    return 0;
}

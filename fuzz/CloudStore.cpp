// The cloud container of the user folder: the key-value store ("iCloud/KeyValueStore.json") and the three slot
// documents ("iCloud/Documents/QZCloudSave<n>.mps"), each one part of the input. The store is synchronised as the
// shell starts it, read, changed and synchronised again; the documents are gathered as the query finds them. A
// document loaded holds its file's bytes, and a value set reads back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "OS/OsCloud.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The container's own messages go to standard output; fuzzing does not read them.
const bool g_quietOutput = std::freopen("/dev/null", "w", stdout) != nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)g_quietOutput;
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 1 + kCloudSaveSlotCount);
    fuzz::WriteUserFile("iCloud/KeyValueStore.json", parts[0].data(), parts[0].size());
    for (int32_t slot = 0; slot < kCloudSaveSlotCount; ++slot) {
        const std::vector<uint8_t>& document = parts[static_cast<size_t>(1 + slot)];
        fuzz::WriteUserFile("iCloud/Documents/QZCloudSave" + std::to_string(slot) + ".mps", document.data(),
                            document.size());
    }
    OsCloudReset();
    OsCloudSetKeyValueMode(true);
    OsCloudKeyValueStart();
    iCloudKeyValueStore* store = OsCloudAccess() ? OsCloudAccess()->store : nullptr;
    if (store) {
        store->stringForKey("QZCloudSave0");
        store->setString("fuzz", "value");
        store->removeObjectForKey("QZCloudSave1");
        store->synchronize();
        if (store->stringForKey("fuzz") != "value")
            __builtin_trap();
    }
    OsCloudKeyValueStop();
    OsCloudSetKeyValueMode(false);
    OsCloudSetContainerName("QZCloudSave");
    OsCloudStartQuery();
    for (int32_t slot = 0; slot < kCloudSaveSlotCount; ++slot)
        if (const iCloudSaveData* document = OsCloudSaveSlot(slot))
            if (document->m_pData != parts[static_cast<size_t>(1 + slot)])
                __builtin_trap();
    OsCloudReset();
    return 0;
}

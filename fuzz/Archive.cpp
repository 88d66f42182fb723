// Archives (".IMG"): the directory read three ways the game reads it (the plain walk, a searchable directory and
// the streamer's registration of every entry as a resource), then the first registered resources streamed in
// through the archive reader and the game's converter.
#include <cstdint>

#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/ResourceStreamer.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The first `count` resources from the dictionaries on that the archive gave an entry, read off the records: the
// search over thousands of ids is the harness's, not what fuzzing measures.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
int32_t EntriesFrom(int32_t first, int32_t end, int32_t* ids, int32_t count)
{
    int32_t found = 0;
    for (int32_t id = first; id < end && found < count; ++id)
        if (CResourceStreamer::GetRecord(id).sectors != 0)
            ids[found++] = id;
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::WorldStarted())
        return 0;
    fuzz::WriteDataFile("models/FUZZ.IMG", data, size);
    uint32_t sectors = 0;
    int32_t entries = 0;
    ReadArchiveDirectoryFile(
        "MODELS\\FUZZ.IMG", [](const CArchiveDirectoryEntry&, void* user) { ++*static_cast<int32_t*>(user); }, &entries,
        &sectors);
    {
        CArchiveDirectory directory(64);
        if (directory.ReadFile("MODELS\\FUZZ.IMG"))
            directory.FindByName("smp_ground.dff", nullptr, nullptr);
    }
    if (CResourceStreamer::AddArchive("MODELS\\FUZZ.IMG", 1) >= 0) {
        CResourceStreamer::Init();
        // No model is defined, so no entry binds to a model id: the search starts at the dictionaries.
        int32_t ids[8];
        const int32_t found = EntriesFrom(kFirstTexDictId, kFirstScriptId, ids, 8);
        for (int32_t i = 0; i < found; ++i)
            CResourceStreamer::RequestResource(ids[i], 0);
        CResourceStreamer::LoadRequestedNow(false);
    }
    fuzz::ResetWorld();
    return 0;
}

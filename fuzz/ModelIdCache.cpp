// The model-id cache ("MODELS\\MINFO.BIN" in the user folder): a non-empty input, repeated to the file's size, is
// the recorded id list; an empty one leaves no file. Each lookup must answer the model of that name, whatever the
// list recorded, and closing writes the corrected list back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Code/scene/ModelDefStore.h"
#include "OS/OsFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr const char* kFile = "MODELS\\MINFO.BIN";

struct Known {
    const char* name;
    int32_t id;
};
constexpr Known kModels[] = {{"m0", 0}, {"m1", 1}, {"crate", 2}, {"door", 300}, {"last", CModelDefStore::kCount - 1}};
constexpr const char* kLookups[] = {"m0", "crate", "nothing", "door", "m1", "last", "CRATE", "m0", "other", "door"};

void WriteUserFile(const std::vector<uint8_t>& bytes)
{
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_USER, &file, kFile, OS_FILE_WRITE) == OS_FILE_OK && file) {
        OsFileWrite(file, bytes.data(), static_cast<int32_t>(bytes.size()));
        OsFileClose(file);
    }
}

// What the search of the store answers, which the cache must agree with.
int32_t SearchedId(const char* name)
{
    int32_t id = -1;
    return CModelDefStore::FindByName(name, &id) ? id : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    static const bool made = [] {
        for (const Known& k : kModels)
            CModelDefStore::AddAtomic(k.id)->SetName(k.name);
        std::filesystem::create_directories(
            std::filesystem::path(OsResolvePath(OS_FILE_USER, kFile, OS_FILE_WRITE)).parent_path());
        return true;
    }();
    (void)made;
    OsFileRemove(kFile);
    if (size > 0) {
        // Copied in blocks: a loop per byte costs more than the reader.
        std::vector<uint8_t> bytes(CModelIdCache::kFileSize);
        const size_t total = bytes.size();
        size_t done = std::min(size, total);
        std::memcpy(bytes.data(), data, done);
        while (done < total) {
            const size_t n = std::min(done, total - done);
            std::memcpy(bytes.data() + done, bytes.data(), n);
            done += n;
        }
        WriteUserFile(bytes);
    }
    CModelIdCache::ResetForLoad();
    CModelIdCache::Open(kFile);
    for (const char* name : kLookups) {
        int32_t id = -2;
        const CModelDef* def = CModelIdCache::Lookup(name, &id);
        const int32_t want = SearchedId(name);
        if ((def == nullptr) != (want < 0) || id != want || (def && def != CModelDefStore::Get(want)))
            __builtin_trap();
    }
    if (CModelIdCache::Cursor() < 0 || CModelIdCache::Cursor() > CModelIdCache::kIdCapacity)
        __builtin_trap();
    CModelIdCache::Close();
    CModelIdCache::ResetForLoad();
    return 0;
}

#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Packs: one file holding many named entries stored uncompressed, with a directory that is either an index
// file beside the pack ("%s.idx") or the local headers of a zip archive with stored entries. Mounted packs
// serve data opens that the data folder cannot.

struct OsFile;

struct OsPackEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string name;
};

class OsPack {
public:
    virtual ~OsPack() = default;
    // Index of the entry with this name, or -1.
    virtual int32_t FindEntry(const char* name) const;

    uint32_t EntryCount() const { return static_cast<uint32_t>(entries.size()); }

    std::vector<OsPackEntry> entries;   // in ascending case-insensitive name order
    std::string fileName;               // engine name of the pack file, used to re-open it
};

// A pack whose name contains ".apk": names are looked up under "assets/".
class OsAssetPack : public OsPack {
public:
    int32_t FindEntry(const char* name) const override;
};

constexpr size_t kOsPackMaxFileName = 263;
constexpr size_t kOsPackMaxLookupName = 127;
constexpr size_t kOsPackMaxAssetName = 252;
constexpr size_t kOsPackMaxZipName = 511;
constexpr int kOsPackOpenAttempts = 20;

// A new pack with its directory loaded; null when the pack file cannot be opened. Freed with OsPackDestroy
// unless it was mounted.
OsPack* OsPackCreate(const char* packFileName);
// 1 when the pack file opened (with or without a usable directory), 0 otherwise.
int32_t OsPackLoadIndex(OsPack* pack, const char* packFileName);
int32_t OsPackFindEntry(const OsPack* pack, const char* name);
int32_t OsPackFindAssetEntry(const OsPack* pack, const char* name);
// A fresh handle on the pack file windowed onto the entry (position 0 = the entry's first byte); null on failure.
OsFile* OsPackOpenEntry(const OsPack* pack, int32_t index, int32_t mode, uint32_t* outSize);
// Reads the whole entry through a handle on the pack file; the buffer holds the entry's size.
int32_t OsPackReadEntry(const OsPack* pack, OsFile* handle, int32_t index, void* buffer);
// Mounts the pack (the registry then owns it): 1 when added, 0 when a pack of the same file name (ignoring
// case) is already mounted (the caller keeps it).
int32_t OsPackRegister(OsPack* pack);
// The first mounted pack holding the name opens it; null when none does.
OsFile* OsPackOpenFile(const char* name, int32_t mode);
// Frees the pack's directory.
void OsPackRelease(OsPack* pack);
void OsPackDestroy(OsPack* pack);
// Unmounts and frees every mounted pack (process end, tests).
void OsPackUnmountAll();

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct OsFile;
struct SgTexture;
struct SgRaster;

// Texture databases: named sets of textures under "texdb/<name>/", described by a text file, with a thumbnail file
// loaded whole and a pack of full images streamed one at a time under a texel budget. Everything runs on the game
// thread.

enum : int32_t {
    TEXDB_FORMAT_UNC = 0,
    TEXDB_FORMAT_DXT = 1,
    TEXDB_FORMAT_360 = 2,
    TEXDB_FORMAT_PS3 = 3,
    TEXDB_FORMAT_PVR = 4,
    TEXDB_FORMAT_ETC = 5,
    TEXDB_FORMAT_COUNT = 6,
    TEXDB_FORMAT_AUTO = 6,
};

// Entry flags.
enum : uint16_t {
    TEXDB_MIPMAPS = 0x001,
    TEXDB_HAS_SIBLING = 0x002,
    TEXDB_AFFILIATE = 0x004,
    TEXDB_BIAS = 0x008,
    TEXDB_IS_DETAIL = 0x010,
    TEXDB_HAS_DETAIL = 0x020,
    TEXDB_CAMERA_NORMALS = 0x040,
    TEXDB_NO_DEPTH_WRITE = 0x080,
    TEXDB_DECAL_BIAS = 0x100,
    TEXDB_NO_ALPHA_TEST = 0x200,
};

// Residency states (bits 12-15 of the format word).
enum : uint32_t {
    TEXDB_STATE_NONE = 0,
    TEXDB_STATE_QUEUED = 1,
    TEXDB_STATE_PRIORITY = 2,
    TEXDB_STATE_LOADED = 3,
    TEXDB_STATE_RELEASED_QUEUED = 4,
    TEXDB_STATE_RELEASED_LOADED = 5,
};

constexpr uint32_t kTexDbNoOffset = 0xFFFFFFFFu;
constexpr size_t kTexDbLineSize = 512;      // 511 characters and the terminator
constexpr size_t kTexDbPathSize = 256;
// Largest decoded image accepted from a file (a 2048 x 2048 RGBA chain is about 22 MB).
constexpr uint32_t kTexDbMaxImageBytes = 0x4000000;

struct TextureDatabaseCategory {
    char* name;
    int32_t onfoot;
    int32_t slow;
    int32_t fast;
    int32_t defaultFormat;
    int32_t defaultStream;
};

struct TextureDatabaseEntry {
    char* name;
    uint32_t hash;
    uint16_t formatWord;   // format code 0-3, alpha mode 4-7, stream mode 8-11, residency state 12-15
    uint16_t flags;
    uint8_t category;
    uint8_t detailIndex;
    uint8_t detailTile;
    uint16_t width;
    uint16_t height;
    char* affiliate;       // with TEXDB_AFFILIATE: the name lookups continue with
    SgTexture* texture;    // otherwise: the entry's texture once looked up

    uint32_t FormatCode() const { return formatWord & 0xF; }
    uint32_t AlphaMode() const { return (formatWord >> 4) & 0xF; }
    uint32_t StreamMode() const { return (formatWord >> 8) & 0xF; }
    uint32_t State() const { return (formatWord >> 12) & 0xF; }
    void SetFormatCode(uint32_t v) { formatWord = static_cast<uint16_t>((formatWord & ~0xFu) | (v & 0xF)); }
    void SetAlphaMode(uint32_t v) { formatWord = static_cast<uint16_t>((formatWord & ~0xF0u) | ((v & 0xF) << 4)); }
    void SetStreamMode(uint32_t v) { formatWord = static_cast<uint16_t>((formatWord & ~0xF00u) | ((v & 0xF) << 8)); }
    void SetState(uint32_t v) { formatWord = static_cast<uint16_t>((formatWord & ~0xF000u) | ((v & 0xF) << 12)); }
};

// The 8-byte head of every image record.
struct TextureDatabaseDescriptor {
    uint16_t unused;
    uint16_t code;          // GL format or type of the texels
    uint16_t width;
    uint16_t heightAndMip;  // height in bits 0-14, bit 15: a full mip chain follows

    uint32_t Height() const { return heightAndMip & 0x7FFF; }
    bool HasMips() const { return (heightAndMip & 0x8000) != 0; }
};

struct TextureDatabaseImage {
    TextureDatabaseDescriptor descriptor;
    uint32_t totalSize;
    const uint8_t* data;   // raw payload in the thumbnail buffer, or a decoded buffer
    uint8_t* owned;        // the decoded buffer when the image owns one
};

// Image arithmetic of the record format.
uint32_t TexDbLevelCount(const TextureDatabaseDescriptor& d);
uint32_t TexDbLevelBytes(uint32_t code, uint32_t width, uint32_t height);
uint32_t TexDbBlockSize(uint32_t code);
// Sum of the level bytes; 64 bits so that no descriptor can wrap it.
uint64_t TexDbTotalSize(const TextureDatabaseDescriptor& d);
// Decodes RLE data of `inputLength` bytes into `output` of `outputSize` bytes. Runs that pass the end of the output are
// cut there; false when a unit is cut short by the end of the input or the input ends before the output is full.
bool TexDbDecodeRle(const uint8_t* input, size_t inputLength, uint32_t escape, uint32_t blockSize, uint8_t* output,
                    size_t outputSize);

struct EntryIndex {
    uint32_t entry;
    uint32_t bucket;
    // Orders pairs by bucket (the difference of the buckets).
    static int sort(const void* a, const void* b);
};

class TextureDatabaseData {
public:
    virtual ~TextureDatabaseData();

    char* name = nullptr;
    std::vector<TextureDatabaseCategory> categories;
    std::vector<TextureDatabaseEntry> entries;
    std::vector<TextureDatabaseImage> images[TEXDB_FORMAT_COUNT];
    std::vector<uint8_t*> thumbnailBuffers;
    int32_t format = 0;
    OsFile* pack = nullptr;
    uint32_t packSize = 0;
    std::vector<uint32_t> packOffsets;
    uint32_t bucketCount = 0;
    std::vector<uint32_t> bucketStarts;
    std::vector<uint32_t> priorityList;
    std::vector<uint32_t> drawnList;
    std::vector<uint32_t> normalQueue;
    std::vector<uint32_t> evictableList;
    int32_t unreadImages = 0;   // pack images that did not read, counted to report only the first few
};

class TextureDatabase : public TextureDatabaseData {
public:
    explicit TextureDatabase(const char* databaseName);
    ~TextureDatabase() override;

    // Files.
    // Reads and parses "texdb/<name>/<name>.txt"; 0 when it cannot be opened or read.
    int32_t ReadDescription();
    // Parses text as a whole description (lines, "Default" category, long-name aliases).
    int32_t ParseDescription(const char* text, size_t length);
    void ParseLine(const char* line);
    void AddDefaultCategoryIfNone();
    void AddLongNameAliases();
    int32_t ReadThumbnails(int32_t fmt);
    // Parses a thumbnail file held in `buffer` (the database keeps and later frees it); 1 on success.
    int32_t ParseThumbnails(int32_t fmt, uint8_t* buffer, uint32_t size);
    int32_t OpenPack(int32_t fmt);
    // Fills the pack offsets by scanning the open pack; false (offsets cleared) when it ends early.
    bool ScanPack(int32_t fmt);
    // Formats "texdb/<db>/src/<entry>.png"; false (empty path) when a name could leave its folder or it does not fit.
    bool SourcePath(char* out, size_t outSize, const char* entryName) const;
    void FreeImages();

    // Run time.
    static TextureDatabase* Load(const char* databaseName, int32_t fmt);
    static TextureDatabase* GetByName(const char* databaseName);
    static void Activate(TextureDatabase* db);
    static void Deactivate(TextureDatabase* db);
    static SgTexture* LookupTexture(const char* textureName);
    static void NoteDrawn(const TextureDatabaseEntry* entry);
    static void ReleaseEntryTexture(TextureDatabaseEntry* entry);
    static void UpdateResidency(bool force, float seconds);
    static void SetSiblingSuffix(const char* suffix);
    static const char* GetSiblingSuffix();

    void BuildIndex();
    // Index of the entry whose name matches in this database (following aliases), or -1; sets *sibling when an entry
    // met on the way has the has-sibling flag.
    int32_t FindEntry(const char* textureName, bool* sibling) const;
    SgTexture* GetEntryTexture(int32_t index);
    uint32_t LoadEntry(int32_t index);
    // Reads the entry's full image from the pack into a new zero-filled buffer that the caller frees with GameFree;
    // false (empty image, no buffer) when the record cannot be read whole.
    bool ReadPackImage(int32_t index, TextureDatabaseImage& image, uint8_t*& buffer);
    void QueueEntry(int32_t index);
    uint32_t ProcessQueue(int32_t limit, int32_t list);
    void RequeueDrawn();
    void ReleaseTextures();
    // A read lock's texels for a database raster that keeps none: the entry's full image (its pack record or source
    // image, else a thumbnail of the raster's size) in the raster's layout, as the raster's level-0 pixels until the
    // unlock. 1 when the raster got them.
    static int32_t FetchTexels(SgRaster* raster);
    // Takes the entry's texture out of the database (its resident texels and its link) and answers it.
    SgTexture* DetachEntryTexture(TextureDatabaseEntry& entry);
    SgTexture* SetEntryTexture(TextureDatabaseEntry& entry, const TextureDatabaseImage& image);
    SgRaster* CreateRasterFromImage(const TextureDatabaseImage& image, TextureDatabaseEntry& entry);
    void LoadSourcePng(TextureDatabaseEntry& entry, const char* path);
    // Evicts from the evictable list until `target` texels were freed; returns the texels freed.
    uint32_t EvictUntil(uint32_t target);
    int32_t IndexOf(const TextureDatabaseEntry* entry) const;
    const TextureDatabaseCategory* CategoryOf(const TextureDatabaseEntry& entry) const;

    // Global state.
    static std::vector<TextureDatabase*> loaded;
    static std::vector<TextureDatabase*> active;
    static std::vector<SgTexture*> detailTextures;
    static int32_t residentTexels;
    static int32_t carriedAllowance;
    static int32_t budget;
    static int32_t streamRate;
    static bool loadingFrame;
};

// The texel budget and streaming rate for a device.
int32_t TexDbBudgetFor(int32_t performanceTier, int32_t modelId);
int32_t TexDbStreamRateFor(bool lowEnd, bool hasCompression);
// Settles budget and rate from the device facts and the GL capabilities (after the first queue flush).
void TextureDatabaseInitLimits();
// Destroys every loaded database and resets the global state (tests and shut-down).
void TextureDatabaseShutdown();
// Answers 0: the high-detail player set is not used.
int32_t UseHighDetailPlayerTextures();

// Keeps the loading screen alive during long loads: acts at most every 34 ms.
void TextureDatabasePumpLoading();
// Replaces the clock the pump reads (tests); null restores OsTimeMilliseconds.
void TextureDatabaseSetPumpClock(uint32_t (*clock)());

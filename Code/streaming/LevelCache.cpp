/*
 * Saves what a level load works out (collision shapes, collision and placement slot ranges, lod
 * links) to a user file and gives it back on a later load with the same fingerprint. Begin reads
 * and checks that file, then picks replaying or recording; the Record and Replay methods test the
 * mode themselves, so calls made in the other mode do nothing. They share one set of tables that
 * lives until End, which writes a finished recording or blanks a file that no longer fits.
 * Collision slots and lod groups are matched purely by call order, so a replaying load must make
 * those calls in the recorded order.
 */
#include "Code/streaming/LevelCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/StreamingSettings.h"
#include "OS/OsByteReader.h"
#include "OS/OsFile.h"

// Decides which half of the class is active; while it is not MODE_OFF, g_tables is set, and the
// Record and Replay methods rely on that instead of testing the pointer.
int32_t CLevelCache::ms_mode = CLevelCache::MODE_OFF;
// Set during replay when a record does not fit the running load. The load carries on, and End then
// blanks the file so that the next start records afresh.
bool CLevelCache::ms_stale = false;

namespace {

// RecordLodLink tests this bit of m_flags on an instance; StepLodLinks sets it on that instance's
// lod.
constexpr uint64_t kEntityFlagLodCopy = 0x100000;

// One model's collision box and sphere. In the file it takes 48 bytes: 40 of floats, 4 of model
// id, slot, flag and two zeros.
struct ShapeRecord {
    CBoundingBox box;
    CBoundingSphere sphere;
    int32_t modelId;
    uint8_t slot;
    uint8_t flag;
};

// Ranges and bounds of one placement slot. The slot's index is the position in the table, so the
// record holds a name to detect that another file now sits there.
struct PlacementRecord {
    float bounds[4];
    int16_t firstBuilding, lastBuilding, firstDummy, lastDummy;
    char name[18];
    uint8_t hasFarEntities;
    // Nonzero once RecordPlacementSlot has filled this entry; replay ignores entries where it is
    // 0.
    uint8_t recorded;
};

// One collision slot, with no name or index of its own: its position in the list is what ties it
// to a slot.
struct CollisionRecord {
    float area[4]; // min x, max y, max x, min y
    int16_t firstModel, lastModel;
    uint8_t procedural, interior;
};

// The changes one instance causes to its model and its lod. The lod is stored as an index with its
// model id beside it, so replay can tell when the index now leads to a different model.
struct LodRecord {
    int32_t instance;
    int32_t lodIndex;
    int32_t modelId;
    int32_t lodModelId;
    uint32_t flags;
};

// Everything held in the file, plus the cursors and state flags of the current load, which are not
// written.
struct CacheTables {
    uint32_t fingerprint = 0;
    std::vector<ShapeRecord> shapes;
    // Upper limit for shapes, both when recording and when parsing, taken from the collision shape
    // pool because each replayed record allocates one shape.
    size_t shapeCapacity = 0;
    // Entry n is the index in lods just past group n, and a group starts where the one before it
    // ended. Ends of 3, 3, 7 mean records 0-2, an empty group, then records 3-6.
    std::vector<uint32_t> groupEnds;
    PlacementRecord placements[CLevelCache::kPlacementSlots];
    std::vector<CollisionRecord> collisionSlots;
    std::vector<LodRecord> lods;
    // Next group and next collision slot to replay; both only move forward.
    size_t groupCursor = 0;
    size_t collisionCursor = 0;
    bool shapesReplayed = false;
    bool overflow = false; // a table ran full while recording: the file would be incomplete
};

// Owned here: created by Begin, deleted by End, null outside that span.
CacheTables* g_tables;

// FNV-1a step: xor the byte in, then multiply. The key passed in is the running hash, so calls can
// be chained and their order changes the result.
uint32_t Fnv(uint32_t key, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        key = (key ^ p[i]) * 0x01000193u;
    return key;
}

// ---- file bytes

void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The cast to unsigned before the shift keeps the sign out of it: -2 is 0xFFFE and gives the bytes
// FE, FF.
void PutLE16(uint8_t* p, int16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// Copies the bit pattern through memcpy, so the value survives exactly and no float is accessed
// through an integer pointer.
void PutLEFloat(uint8_t* p, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutLE32(p, u);
}

// Little-endian fields written into a buffer that grows to fit; Take gives the bytes written.
class ByteOut {
public:
    // Makes the bytes exist at once, unlike a vector's reserve; `used`, not the vector's size,
    // marks the end of the written data.
    void Reserve(size_t n) { bytes.resize(n); }
    void U32(uint32_t v) { PutLE32(Room(4), v); }
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void S16(int16_t v) { PutLE16(Room(2), v); }
    void U8(uint8_t v) { *Room(1) = v; }
    void F32(float v) { PutLEFloat(Room(4), v); }
    void Vec(const CVec3& v) { F32(v.x); F32(v.y); F32(v.z); }
    void Raw(const void* p, size_t n) { std::memcpy(Room(n), p, n); }
    void Zeros(size_t n) { std::memset(Room(n), 0, n); }
    // Cuts off the spare room and hands the buffer over. Call it once, as the last step, since
    // `used` is not reset.
    std::vector<uint8_t> Take()
    {
        bytes.resize(used);
        return std::move(bytes);
    }

private:
    // Returns n writable bytes and counts them as used. Growth at least doubles the buffer: with
    // size 8, 6 used and 4 wanted it becomes 16. The pointer holds only until the next call, which
    // may move the buffer.
    uint8_t* Room(size_t n)
    {
        if (bytes.size() - used < n)
            bytes.resize(std::max(used + n, 2 * bytes.size()));
        uint8_t* p = bytes.data() + used;
        used += n;
        return p;
    }

    std::vector<uint8_t> bytes;
    size_t used = 0;
};

// The field order and the two closing zeros must match the offsets in ReadShape; change both
// together, and raise kVersion so that older files are refused.
void WriteShape(ByteOut& out, const ShapeRecord& r)
{
    out.Vec(r.box.min);
    out.Vec(r.box.max);
    out.Vec(r.sphere.centre);
    out.F32(r.sphere.radius);
    out.S32(r.modelId);
    out.U8(r.slot);
    out.U8(r.flag);
    out.Zeros(2);
}

// Read whole: bytes 0-35 the box corners and the sphere's centre, 36 its radius, 40 the model id, 44 and 45 the slot
// and flag.
ShapeRecord ReadShape(OsByteReader& in)
{
    uint8_t raw[CLevelCache::kShapeRecordSize];
    in.Bytes(raw, sizeof(raw));   // zeros past the end of the file
    auto vec = [&raw](size_t at) {
        return CVec3(OsReadLEFloat(raw + at), OsReadLEFloat(raw + at + 4), OsReadLEFloat(raw + at + 8));
    };
    ShapeRecord r;
    r.box.min = vec(0);
    r.box.max = vec(12);
    r.sphere.centre = vec(24);
    r.sphere.radius = OsReadLEFloat(raw + 36);
    r.modelId = static_cast<int32_t>(OsReadLE32(raw + 40));
    r.slot = raw[44];
    r.flag = raw[45];
    return r;
}

// A placement record is laid out in one block and written or read whole: the table holds 256 of them.
// Bytes 0-15 the bounds, 16-23 the building and dummy ranges, 24-41 the name, 42 and 43 the flags, then zeros.
constexpr size_t kPlacementNameAt = 24;
// The last 2 are the flag bytes after the name. A longer name would stop the build here instead of
// running past the block.
static_assert(kPlacementNameAt + sizeof(PlacementRecord::name) + 2 <= CLevelCache::kPlacementRecordSize);

void WritePlacement(ByteOut& out, const PlacementRecord& r)
{
    // Zeroed first, so the unused tail of the block is written as zeros.
    uint8_t raw[CLevelCache::kPlacementRecordSize] = {};
    for (size_t i = 0; i < 4; ++i)
        PutLEFloat(raw + 4 * i, r.bounds[i]);
    PutLE16(raw + 16, r.firstBuilding);
    PutLE16(raw + 18, r.lastBuilding);
    PutLE16(raw + 20, r.firstDummy);
    PutLE16(raw + 22, r.lastDummy);
    std::memcpy(raw + kPlacementNameAt, r.name, sizeof(r.name));
    raw[kPlacementNameAt + sizeof(r.name)] = r.hasFarEntities;
    raw[kPlacementNameAt + sizeof(r.name) + 1] = r.recorded;
    out.Raw(raw, sizeof(raw));
}

PlacementRecord ReadPlacement(OsByteReader& in)
{
    uint8_t raw[CLevelCache::kPlacementRecordSize];
    in.Bytes(raw, sizeof(raw));   // zeros past the end of the file
    PlacementRecord r;
    for (size_t i = 0; i < 4; ++i)
        r.bounds[i] = OsReadLEFloat(raw + 4 * i);
    r.firstBuilding = static_cast<int16_t>(OsReadLE16(raw + 16));
    r.lastBuilding = static_cast<int16_t>(OsReadLE16(raw + 18));
    r.firstDummy = static_cast<int16_t>(OsReadLE16(raw + 20));
    r.lastDummy = static_cast<int16_t>(OsReadLE16(raw + 22));
    std::memcpy(r.name, raw + kPlacementNameAt, sizeof(r.name));
    // A damaged file may lack the terminator, so one is forced into the last byte.
    r.name[sizeof(r.name) - 1] = '\0';
    r.hasFarEntities = raw[kPlacementNameAt + sizeof(r.name)];
    r.recorded = raw[kPlacementNameAt + sizeof(r.name) + 1];
    return r;
}

// The whole file into the tables; false when it does not read whole or holds more than the tables do.
bool ParseFile(const std::vector<uint8_t>& bytes, uint32_t fingerprint, CacheTables& t)
{
    // Each count is checked against its table limit and the bytes left before anything is resized,
    // so a corrupt count cannot cause a huge allocation. On failure the tables may be half filled,
    // and Begin throws them away.
    OsByteReader in(bytes.data(), bytes.size());
    // The fingerprint comes third: a well-formed file made from other level data is turned down
    // here as well.
    if (in.U32() != CLevelCache::kMagic || in.U32() != CLevelCache::kVersion || in.U32() != fingerprint)
        return false;
    const uint32_t shapes = in.U32();
    if (shapes > t.shapeCapacity || !in.Has(static_cast<size_t>(shapes) * CLevelCache::kShapeRecordSize))
        return false;
    t.shapes.resize(shapes);
    for (ShapeRecord& r : t.shapes)
        r = ReadShape(in);
    const uint32_t groups = in.U32();
    if (groups > static_cast<uint32_t>(CLevelCache::kMaxGroups) || !in.Has(4 * static_cast<size_t>(groups)))
        return false;
    t.groupEnds.resize(groups);
    for (uint32_t& end : t.groupEnds)
        end = in.U32();
    if (!in.Has(static_cast<size_t>(CLevelCache::kPlacementSlots) * CLevelCache::kPlacementRecordSize))
        return false;
    // No count precedes this section: every slot is written, recorded or not.
    for (PlacementRecord& r : t.placements)
        r = ReadPlacement(in);
    const uint32_t slots = in.U32();
    if (slots > static_cast<uint32_t>(CLevelCache::kCollisionSlots) ||
        !in.Has(static_cast<size_t>(slots) * CLevelCache::kCollisionRecordSize))
        return false;
    t.collisionSlots.resize(slots);
    for (CollisionRecord& r : t.collisionSlots) {
        for (float& a : r.area)
            a = in.F32();
        r.firstModel = in.S16();
        r.lastModel = in.S16();
        // Masked to one bit, as when recording, so that other values in the file cannot get
        // through.
        r.procedural = in.U8() & 1;
        r.interior = in.U8() & 1;
        in.Skip(2);
    }
    const uint32_t lods = in.U32();
    if (lods > static_cast<uint32_t>(CLevelCache::kMaxLodRecords) ||
        !in.Has(static_cast<size_t>(lods) * CLevelCache::kLodRecordSize))
        return false;
    t.lods.resize(lods);
    for (LodRecord& r : t.lods) {
        r.instance = in.S32();
        r.lodIndex = in.S32();
        r.modelId = in.S32();
        r.lodModelId = in.S32();
        r.flags = in.U32();
    }
    // Group ends rise and stay within the records.
    uint32_t previous = 0;
    // StepLodLinks indexes lods straight from these values, so this check keeps it inside the
    // table. With 7 records, ends of 3, 3, 7 pass, while 3, 2 or a final 8 fail.
    for (uint32_t end : t.groupEnds) {
        if (end < previous || end > lods)
            return false;
        previous = end;
    }
    // Bytes left over after the last section also make the file invalid.
    return in.Ok() && in.AtEnd();
}

// Writes the sections in the order ParseFile reads them; the two must change together.
std::vector<uint8_t> BuildFile(const CacheTables& t)
{
    ByteOut out;
    // Only a size estimate, where 16 covers the four section counts. ByteOut grows if it is short,
    // and Take trims any excess.
    out.Reserve(CLevelCache::kHeaderSize + 16 + t.shapes.size() * CLevelCache::kShapeRecordSize +
                      t.groupEnds.size() * 4 + CLevelCache::kPlacementSlots * CLevelCache::kPlacementRecordSize +
                      t.collisionSlots.size() * CLevelCache::kCollisionRecordSize +
                      t.lods.size() * CLevelCache::kLodRecordSize);
    out.U32(CLevelCache::kMagic);
    out.U32(CLevelCache::kVersion);
    out.U32(t.fingerprint);
    out.U32(static_cast<uint32_t>(t.shapes.size()));
    for (const ShapeRecord& r : t.shapes)
        WriteShape(out, r);
    out.U32(static_cast<uint32_t>(t.groupEnds.size()));
    for (uint32_t end : t.groupEnds)
        out.U32(end);
    for (const PlacementRecord& r : t.placements)
        WritePlacement(out, r);
    out.U32(static_cast<uint32_t>(t.collisionSlots.size()));
    for (const CollisionRecord& r : t.collisionSlots) {
        for (float a : r.area)
            out.F32(a);
        out.S16(r.firstModel);
        out.S16(r.lastModel);
        out.U8(r.procedural);
        out.U8(r.interior);
        out.Zeros(2);
    }
    out.U32(static_cast<uint32_t>(t.lods.size()));
    for (const LodRecord& r : t.lods) {
        out.S32(r.instance);
        out.S32(r.lodIndex);
        out.S32(r.modelId);
        out.S32(r.lodModelId);
        out.U32(r.flags);
    }
    return out.Take();
}

void WriteUserFile(const std::vector<uint8_t>& bytes)
{
    OsFileReplace(CLevelCache::kFileName, bytes.data(), bytes.size());
}

// False when the file cannot be opened, is empty, exceeds 64 MiB or does not read fully. Refusing
// size 0 is what makes the empty file written by End count as no cache.
bool ReadUserFile(std::vector<uint8_t>& bytes)
{
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_USER, &file, CLevelCache::kFileName, OS_FILE_READ) != OS_FILE_OK)
        return false;
    const int32_t size = OsFileSize(file);
    bool ok = size > 0 && size <= (64 << 20);
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = OsFileRead(file, bytes.data(), size) == OS_FILE_OK;
    }
    OsFileClose(file);
    return ok;
}

// Name, size and modification time of one data file, and its bytes unless it is an archive (too big to read
// whole at every start; an archive is only rewritten whole, which changes its time).
uint32_t AddFileKey(uint32_t key, const char* name, bool contents)
{
    constexpr int32_t kMaxHashedSize = 16 << 20;
    // The terminating zero is hashed too, so the end of the name stays distinct from whatever is
    // hashed next.
    key = Fnv(key, name, std::strlen(name) + 1);
    // Stays -1 for a file that cannot be opened, so a file that appears or vanishes later changes
    // the key.
    int32_t size = -1;
    if (OsFile* file = CFileAccess::Open(name, "rb")) {
        size = CFileAccess::GetSize(file);
        // Above 16 MiB the contents are skipped, and only name, size and time tell versions apart.
        if (contents && size > 0 && size <= kMaxHashedSize) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            if (CFileAccess::ReadBytes(file, bytes.data(), size) == size)
                key = Fnv(key, bytes.data(), bytes.size());
        }
        CFileAccess::Close(file);
    }
    // A name containing a colon is taken as a full path; others are placed under the current
    // directory.
    const std::string path = std::strchr(name, ':') ? std::string(name) : CFileAccess::CurrentDirectory() + name;
    const int64_t time = OsFileModificationTime(CFileAccess::Location(), path.c_str());
    key = Fnv(key, &size, sizeof(size));
    return Fnv(key, &time, sizeof(time));
}

// The level list's text, and every file its lines name.
uint32_t AddLevelListKey(uint32_t key, const char* levelFile)
{
    key = AddFileKey(key, levelFile, true);
    OsFile* file = CDataFileLoader::IsDataFolderName(levelFile) ? CFileAccess::Open(levelFile, "r") : nullptr;
    if (!file)
        return key;
    struct Command {
        const char* word;
        size_t at;
    };
    // `at` is where the file name starts in the line. For most words that is just past the word
    // and one space: "IDE " takes 4. COLFILE has 7 letters but uses 10, leaving room for a
    // one-character field and its space.
    static constexpr Command kCommands[] = {{"TEXDICTION", 11}, {"IMG", 4},  {"COLFILE", 10}, {"MODELFILE", 10},
                                            {"HIERFILE", 9},    {"IDE", 4},  {"IPL", 4}};
    char line[CDataFileLoader::kLineBufferSize];
    while (const char* clean = CDataFileLoader::NextCleanLine(file)) {
        // Copied because the trailing spaces are cut off below and the returned text is const;
        // left in place, they would become part of the file name.
        std::snprintf(line, sizeof(line), "%s", clean);
        for (size_t n = std::strlen(line); n > 0 && line[n - 1] == ' '; --n)
            line[n - 1] = '\0';
        key = Fnv(key, line, std::strlen(line) + 1);
        if (line[0] == '#')
            continue;
        // Lines after this one name no files for the key, though their text was already hashed
        // with the whole list.
        if (std::strncmp(line, "EXIT", 4) == 0)
            break;
        const size_t length = std::strlen(line);
        for (const Command& c : kCommands) {
            if (std::strncmp(line, c.word, std::strlen(c.word)) != 0)
                continue;
            // A line too short to hold a name yields its terminating zero, an empty string,
            // instead of a pointer past the text.
            const char* name = c.at <= length ? line + c.at : line + length;
            char mapped[128];
            // IMG is the only word in the table with M as its second letter.
            const bool archive = c.word[1] == 'M';
            if (archive)   // the archive actually opened
                name = CDataFileLoader::MapArchiveName(name, mapped, sizeof(mapped));
            if (name && CDataFileLoader::IsDataFolderName(name))
                key = AddFileKey(key, name, !archive);
            break;
        }
    }
    CFileAccess::Close(file);
    return key;
}

// Position of `e` among the first `count` instances; -1 when absent.
int32_t IndexOf(CWorldEntity* const* instances, int32_t count, const CWorldEntity* e)
{
    for (int32_t i = 0; i < count; ++i)
        if (instances[i] == e)
            return i;
    return -1;
}

} // namespace

// Seeds the hash with the format version, then adds the draw-distance scale and each list in
// order. Null entries are skipped, and so is a null array.
uint32_t CLevelCache::Fingerprint(const char* const* levelFiles, int32_t count)
{
    uint32_t key = Fnv(0x811C9DC5u, &kVersion, sizeof(kVersion));
    // The far-model decision depends on the camera's draw-distance scale.
    key = Fnv(key, &CGameCamera::lodDistanceScale, sizeof(float));
    for (int32_t i = 0; i < count; ++i)
        if (levelFiles && levelFiles[i])
            key = AddLevelListKey(key, levelFiles[i]);
    return key;
}

// Starts a load. Replaying needs dontBuildPaths set and a file that parses with the current
// fingerprint; every other case records. Tables left by an earlier Begin are dropped first.
void CLevelCache::Begin(const char* const* levelFiles, int32_t count)
{
    delete g_tables;
    g_tables = new CacheTables{};
    ms_stale = false;
    // Without a pool the limit falls back to 65535.
    const size_t shapeCapacity = CEntityPools::ms_collisionShapePool
                                     ? static_cast<size_t>(CEntityPools::ms_collisionShapePool->m_count)
                                     : 65535;
    const uint32_t fingerprint = Fingerprint(levelFiles, count);
    g_tables->shapeCapacity = shapeCapacity;

    std::vector<uint8_t> bytes;
    if (CStreamingSettings::dontBuildPaths && ReadUserFile(bytes)) {
        if (ParseFile(bytes, fingerprint, *g_tables)) {
            g_tables->fingerprint = fingerprint;
            ms_mode = MODE_REPLAYING;
            return;
        }
        *g_tables = CacheTables{};   // what was parsed of a bad file is dropped
        // The reset set this to 0, and with that the first RecordShape would report an overflow.
        g_tables->shapeCapacity = shapeCapacity;
    }
    g_tables->fingerprint = fingerprint;
    // Entries that no RecordPlacementSlot call fills are still written, with these bounds and
    // `recorded` at 0.
    for (PlacementRecord& r : g_tables->placements) {
        r = PlacementRecord{};
        r.bounds[0] = r.bounds[3] = -1000000.0f;
        r.bounds[1] = r.bounds[2] = 1000000.0f;
    }
    ms_mode = MODE_RECORDING;
}

// A complete recording is written out; an overflowed recording or a stale replay leaves an empty
// file; a clean replay leaves the file as it is. Without a Begin, only the mode is set.
void CLevelCache::End()
{
    if (g_tables) {
        if (ms_mode == MODE_RECORDING && !g_tables->overflow)
            WriteUserFile(BuildFile(*g_tables));
        else if (ms_stale || g_tables->overflow)
            WriteUserFile({});   // an empty file never replays
    }
    delete g_tables;
    g_tables = nullptr;
    ms_mode = MODE_OFF;
}

// Takes a copy of the shape's box, sphere, slot and lowest flag bit. Once the table is full,
// further shapes are dropped and the overflow mark keeps the recording from being saved.
void CLevelCache::RecordShape(int32_t modelId, const CCollisionShape& shape)
{
    if (ms_mode != MODE_RECORDING)
        return;
    CacheTables& t = *g_tables;
    if (t.shapes.size() >= t.shapeCapacity) {
        t.overflow = true;
        return;
    }
    t.shapes.push_back({shape.box, shape.sphere, modelId, shape.slot, static_cast<uint8_t>(shape.flags & 1)});
}

// Works in two passes: the first only checks that every record still has a model owning its
// collision and a live slot, the second installs the shapes. A refusal therefore leaves all models
// untouched. True means the shapes came from the cache, also on repeated calls, which install
// nothing again.
bool CLevelCache::ReplayShapes()
{
    if (ms_mode != MODE_REPLAYING)
        return false;
    CacheTables& t = *g_tables;
    if (t.shapesReplayed)
        return true;
    for (const ShapeRecord& r : t.shapes) {
        const CModelDef* def = CModelDefStore::Get(r.modelId);
        if (!def || !(def->flags & CModelDef::FLAG_OWNS_COLLISION) || !CCollisionFiles::GetSlot(r.slot)) {
            // Made from other models: nothing has been replayed yet, so the load can still record.
            ms_stale = false;
            // The switch happens in mid-load, so the lists are emptied and the placements
            // unmarked; otherwise new records would be added behind those read from the file. The
            // fingerprint stays, as it already describes this load.
            ms_mode = MODE_RECORDING;
            t.shapes.clear();
            t.groupEnds.clear();
            t.collisionSlots.clear();
            t.lods.clear();
            for (PlacementRecord& p : t.placements)
                p.recorded = 0;
            return false;
        }
    }
    t.shapesReplayed = true;
    for (const ShapeRecord& r : t.shapes) {
        CModelDef* def = CModelDefStore::Get(r.modelId);
        CCollisionShape* shape = new CCollisionShape;
        if (!shape) {
            ms_stale = true;   // the shape pool is smaller than the cache needs
            break;
        }
        shape->box = r.box;
        shape->sphere = r.sphere;
        shape->slot = r.slot;
        shape->flags = r.flag;
        // The model's old shape goes first. SetCollision gets true for a shape made for this
        // model, whereas StepLodLinks passes false for one borrowed from another model.
        def->ReleaseCollision();
        def->SetCollision(shape, true);
        CCollisionFiles::ExtendModelRange(r.slot, r.modelId);
    }
    return true;
}

// Appends in call order, which is the only key ReplayCollisionSlot has.
void CLevelCache::RecordCollisionSlot(const CCollisionFileSlot& slot)
{
    if (ms_mode != MODE_RECORDING)
        return;
    CacheTables& t = *g_tables;
    if (t.collisionSlots.size() >= static_cast<size_t>(kCollisionSlots)) {
        t.overflow = true;
        return;
    }
    t.collisionSlots.push_back({{slot.minX, slot.maxY, slot.maxX, slot.minY}, slot.firstModel, slot.lastModel,
                                static_cast<uint8_t>(slot.procedural & 1), static_cast<uint8_t>(slot.interior & 1)});
}

// Hands out the next record on each call. Asking for more than were recorded marks the cache
// stale, and the slot is left unchanged.
bool CLevelCache::ReplayCollisionSlot(CCollisionFileSlot& slot)
{
    if (ms_mode != MODE_REPLAYING)
        return false;
    CacheTables& t = *g_tables;
    if (t.collisionCursor >= t.collisionSlots.size()) {
        ms_stale = true;
        return false;
    }
    const CollisionRecord& r = t.collisionSlots[t.collisionCursor++];
    slot.minX = r.area[0];
    slot.maxY = r.area[1];
    slot.maxX = r.area[2];
    slot.minY = r.area[3];
    slot.firstModel = r.firstModel;
    slot.lastModel = r.lastModel;
    slot.procedural = r.procedural;
    slot.interior = r.interior;
    return true;
}

// Stored by index, so calls may come in any order, and a second call for the same slot replaces
// the first.
void CLevelCache::RecordPlacementSlot(int32_t index, const CPlacementSlot& slot)
{
    if (ms_mode != MODE_RECORDING || index < 0 || index >= kPlacementSlots)
        return;
    PlacementRecord& r = g_tables->placements[index];
    std::memcpy(r.bounds, slot.bounds, sizeof(r.bounds));
    r.firstBuilding = slot.firstBuilding;
    r.lastBuilding = slot.lastBuilding;
    r.firstDummy = slot.firstDummy;
    r.lastDummy = slot.lastDummy;
    // Clears the bytes behind the name, so nothing from an earlier record reaches the file.
    std::memset(r.name, 0, sizeof(r.name));
    std::snprintf(r.name, sizeof(r.name), "%s", slot.name);
    r.hasFarEntities = slot.hasFarEntities;
    r.recorded = 1;
}

// Fills the slot only if its record carries the same name; on false the slot is unchanged.
bool CLevelCache::ReplayPlacementSlot(int32_t index, CPlacementSlot& slot)
{
    if (ms_mode != MODE_REPLAYING || index < 0 || index >= kPlacementSlots)
        return false;
    const PlacementRecord& r = g_tables->placements[index];
    // A slot with no record had no file to read (the caller reads it now if it has one); a record made for
    // another file means the slots moved.
    if (!r.recorded)
        return false;
    if (std::strncmp(r.name, slot.name, sizeof(r.name)) != 0) {
        ms_stale = true;
        return false;
    }
    // Bounds may be unknown: the file placed nothing when it was recorded.
    std::memcpy(slot.bounds, r.bounds, sizeof(slot.bounds));
    slot.firstBuilding = r.firstBuilding;
    slot.lastBuilding = r.lastBuilding;
    slot.firstDummy = r.firstDummy;
    slot.lastDummy = r.lastDummy;
    slot.hasFarEntities = r.hasFarEntities;
    return true;
}

// Works out what linking this instance will change and stores it, altering nothing itself.
// `instances[index]` must be a valid entity: only a null array and a negative index are tested.
// The record joins the group that the next StepLodLinks call closes.
void CLevelCache::RecordLodLink(CWorldEntity* const* instances, int32_t textCount, int32_t index)
{
    if (ms_mode != MODE_RECORDING || !instances || index < 0)
        return;
    CacheTables& t = *g_tables;
    const CWorldEntity* e = instances[index];
    const CModelDef* model = e->GetModel();
    uint32_t flags = 0;
    // An instance that serves as a lod for others, or whose model is drawn beyond 300 after
    // scaling. A draw distance of 200 qualifies at scale 2 (400) but not at scale 1.
    if (e->m_lodUsers > 0 || (model && model->drawDistance * CGameCamera::lodDistanceScale > 300.0f))
        flags |= LOD_NON_COLLIDING;
    const CWorldEntity* lod = e->m_lod;
    if (lod) {
        // With exactly one user the lod can take over that instance's flag and collision; with
        // several it is left alone, and only the instance's own model may change.
        if (lod->m_lodUsers == 1) {
            if (e->m_flags & kEntityFlagLodCopy)
                flags |= LOD_COPY_FLAG;
            const CModelDef* lodModel = lod->GetModel();
            if (model && model->colShape && lodModel && lodModel->colShape != model->colShape)
                flags |= LOD_SHARE_COLLISION;
        } else if (model && ((model->flags & CModelDef::FLAG_NON_COLLIDING) || (flags & LOD_NON_COLLIDING))) {
            // The non-colliding mark of this same instance comes first when it is processed.
            flags |= LOD_FAR_DISTANCE;
        }
    }
    // Instances that change nothing get no record, so replay visits only those that matter.
    if (!flags)
        return;
    if (t.lods.size() >= static_cast<size_t>(kMaxLodRecords)) {
        t.overflow = true;
        return;
    }
    // A lod outside the first textCount instances is stored as -1, which replay treats as no lod.
    t.lods.push_back({index, lod ? IndexOf(instances, textCount, lod) : -1, e->m_modelIndex,
                      lod ? lod->m_modelIndex : -1, flags});
}

// Ends one group of lod links. When recording, it notes where the group stops; when replaying, it
// applies the group's records. It has to be called once per group in both modes, even for a group
// without records, or all later groups shift.
void CLevelCache::StepLodLinks(CWorldEntity* const* instances, int32_t textCount)
{
    if (ms_mode == MODE_RECORDING) {
        CacheTables& t = *g_tables;
        if (t.groupEnds.size() >= static_cast<size_t>(kMaxGroups))
            t.overflow = true;
        else
            t.groupEnds.push_back(static_cast<uint32_t>(t.lods.size()));
        return;
    }
    if (ms_mode != MODE_REPLAYING)
        return;
    CacheTables& t = *g_tables;
    if (t.groupCursor >= t.groupEnds.size()) {
        ms_stale = true;
        return;
    }
    const uint32_t first = t.groupCursor == 0 ? 0 : t.groupEnds[t.groupCursor - 1];
    const uint32_t last = t.groupEnds[t.groupCursor++];
    for (uint32_t i = first; i < last; ++i) {
        const LodRecord& r = t.lods[i];
        CModelDef* model = CModelDefStore::Get(r.modelId);
        // The index comes from the file, so it is checked against this load's instances before
        // use.
        CWorldEntity* lod = r.lodIndex >= 0 && r.lodIndex < textCount && instances ? instances[r.lodIndex] : nullptr;
        if (lod && lod->m_modelIndex != r.lodModelId)
            lod = nullptr;
        // A missing lod matters only to the two flags that change it; the others touch the
        // instance's own model and still apply. A record that fails is skipped, and the rest of
        // the group goes on.
        if (!model || (!lod && (r.flags & (LOD_COPY_FLAG | LOD_SHARE_COLLISION)))) {
            ms_stale = true;   // the record no longer fits this file's instances
            continue;
        }
        if (r.flags & LOD_COPY_FLAG)
            lod->m_flags |= kEntityFlagLodCopy;
        if (r.flags & LOD_NON_COLLIDING)
            model->flags |= CModelDef::FLAG_NON_COLLIDING;
        if (r.flags & LOD_FAR_DISTANCE)
            model->drawDistance = 400.0f;
        if (r.flags & LOD_SHARE_COLLISION) {
            CModelDef* lodModel = lod->GetModel();
            // Compared again at replay because several records can name the same pair of models;
            // after the first they already share the shape, and releasing it again would be wrong.
            if (lodModel && model->colShape && lodModel->colShape != model->colShape) {
                lodModel->ReleaseCollision();
                lodModel->SetCollision(model->colShape, false);
            }
        }
    }
}

// Both counts are 0 outside Begin and End. During a replay they give what was read from the file,
// during a recording what has been gathered so far.
int32_t CLevelCache::ShapeRecordCount() { return g_tables ? static_cast<int32_t>(g_tables->shapes.size()) : 0; }
int32_t CLevelCache::LodRecordCount() { return g_tables ? static_cast<int32_t>(g_tables->lods.size()) : 0; }

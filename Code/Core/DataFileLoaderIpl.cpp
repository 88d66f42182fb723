// Reader of the placement text files: instances and the level-of-detail links of a file's instances, and the zones,
// culling boxes, occluders, garages, entry-exits, pickups, parked cars, stunt jumps, colour boxes and sound zones
// that the file declares.
#include <cstdio>
#include <cstring>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Occlusion.h"

namespace {

// The whole list is fixed at this size. One call shares it between the instances read from the
// text and those RegisterLevelFile appends, so a larger text share leaves less room for the
// appended ones.
enum { kMaxInstances = 4096 };

// Refilled from index 0 by each LoadPlacementText call, so two loads must not overlap. Entries 0
// to n-1 are the file's own instances in reading order, and the appended ones follow from n.
CWorldEntity* g_instances[kMaxInstances];
// Runs parallel to g_instances for the file's own entries only. Nothing is written here for
// appended instances, so it must not be read at n or beyond.
int32_t g_lodIndex[kMaxInstances];
// The occluder reader tells interior files by their name.
const char* g_fileName = "";

enum EIplSection {
    IPL_NONE, IPL_INST, IPL_MULT, IPL_ZONE, IPL_CULL, IPL_OCCL, IPL_GRGE, IPL_ENEX, IPL_PICK, IPL_CARS, IPL_JUMP,
    IPL_TCYC, IPL_AUZO, IPL_PATH
};

// Compares just the first four characters and respects case, so "inst" followed by other text
// still opens the section while "INST" gives IPL_NONE.
EIplSection IplSectionOf(const char* line)
{
    static const struct {
        const char* name;
        EIplSection section;
    } kSections[] = {{"inst", IPL_INST}, {"mult", IPL_MULT}, {"zone", IPL_ZONE}, {"cull", IPL_CULL},
                     {"occl", IPL_OCCL}, {"grge", IPL_GRGE}, {"enex", IPL_ENEX}, {"pick", IPL_PICK},
                     {"cars", IPL_CARS}, {"jump", IPL_JUMP}, {"tcyc", IPL_TCYC}, {"auzo", IPL_AUZO},
                     {"path", IPL_PATH}};
    for (const auto& s : kSections)
        if (std::strncmp(line, s.name, 4) == 0)
            return s.section;
    return IPL_NONE;
}

// Pickup model of each weapon type 0..55 (types below 4 have none).
constexpr int16_t kPickupModels[56] = {
    -1,  -1,  -1,  -1,  331, 334, 335, 371, 371, 333, 336, 337, 338, 339, 341, 344, 342, 363, 346,
    347, 348, 349, 351, 372, 352, 353, 355, 356, 357, 358, 371, 361, 362, 321, 322, 323, 324, 325,
    326, 327, 328, 330, 371, 343, 362, 351, 359, 360, 364, 365, 366, 367, 368, 369, 370, 371};

// All ten fields must convert. The coordinates start out unset, so they may only be used after
// that check, and a short line returns false for the caller to report.
bool ReadZone(const char* line)
{
    char name[24] = {};
    char textKey[24] = {};
    int32_t kind = 0, region = 0;
    float x1, y1, z1, x2, y2, z2;
    // The width 23 leaves room for the terminator in the 24-byte buffers; change both together.
    if (std::sscanf(line, "%23s %d %f %f %f %f %f %f %d %23s", name, &kind, &x1, &y1, &z1, &x2, &y2, &z2, &region,
                    textKey) != 10)
        return false;
    CZoneMap::AddZone(name, kind, region, textKey, x1, y1, z1, x2, y2, z2);
    return true;
}

void ReadParkedCar(const char* line)
{
    CPlacementParkedCar car{};
    // The last five numbers are scanned as signed and then cast, so a -1 in the file arrives as
    // 0xFFFFFFFF.
    int32_t v[5] = {};
    if (std::sscanf(line, "%f %f %f %f %d %d %d %d %d %d %d %d", &car.x, &car.y, &car.z, &car.heading, &car.modelId,
                    &car.colour1, &car.colour2, &v[0], &v[1], &v[2], &v[3], &v[4]) != 12)
        return;
    car.flags = static_cast<uint32_t>(v[0]);
    car.chance1 = static_cast<uint32_t>(v[1]);
    car.chance2 = static_cast<uint32_t>(v[2]);
    car.timer1 = static_cast<uint32_t>(v[3]);
    car.timer2 = static_cast<uint32_t>(v[4]);
    CPlacementFiles::AddParkedCar(car, 0); // no binary file owns it: the generic slot, never unloaded
}

// Settles one instance once its links and the user counts of the lods are complete, because the
// branches below depend on m_lodUsers. It may change the instance, its lod and the shared models,
// so grid insertion has to come after it.
void ProcessInstance(CWorldEntity* e)
{
    CModelDef* model = e->GetModel();
    // An instance that serves as a lod, or whose scaled draw distance exceeds 300, stops
    // colliding. The test is strict: at scale 1.5 a distance of 200 gives 300 and does not count,
    // while 201 gives 301.5 and does.
    if (e->m_lodUsers > 0 || (model && model->drawDistance * CGameCamera::lodDistanceScale > 300.0f))
        e->SetNonColliding();
    CWorldEntity* lod = e->m_lod;
    if (!lod)
        return;
    // A lod with a single user takes over that user's 0x100000 flag bit and its collision shape.
    // The shape comparison keeps a shape both models already share from being released and set
    // again.
    if (lod->m_lodUsers == 1) {
        lod->m_flags |= e->m_flags & 0x100000u;
        CModelDef* lodModel = lod->GetModel();
        if (model && lodModel && model->colShape && model->colShape != lodModel->colShape) {
            lodModel->ReleaseCollision();
            lodModel->SetCollision(model->colShape, false);
        }
    } else if (model && (model->flags & MODEL_FLAG_NON_COLLIDING)) {
        // This writes to the model, so it affects every instance that uses the same model.
        model->drawDistance = 400.0f;
    } else {
        // Clearing the link and lowering the count go together, so the count keeps matching the
        // links. The count is read afresh for each user: with three ordinary users, the first two
        // are unlinked (3 to 2, 2 to 1) and the third finds 1 and keeps the lod.
        --lod->m_lodUsers;
        e->m_lod = nullptr;
    }
}

} // namespace

// The number of converted values picks the kind of zone. Fourteen make a mirror zone; a line of
// eleven stops the first scan at 11 and is scanned again in the plain layout. Flags are cut to 16
// bits in both cases.
void CDataFileLoader::ReadCullZone(const char* line)
{
    float f[9] = {};
    float nx = 0.0f, ny = 0.0f, nz = 0.0f, offset = 0.0f;
    int32_t flags = 0, value = 0;
    if (std::sscanf(line, "%f %f %f %f %f %f %f %f %f %d %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                    &f[6], &f[7], &f[8], &flags, &nx, &ny, &nz, &offset) == 14) {
        CAttributeZones::AddMirrorZone(CVec3(f[0], f[1], f[2]), static_cast<uint16_t>(flags), f[3], f[4], f[5], f[6],
                                       f[7], f[8], offset, nx, ny, nz);
        return;
    }
    std::sscanf(line, "%f %f %f %f %f %f %f %f %f %d %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7],
                &f[8], &flags, &value);
    CAttributeZones::AddZone(CVec3(f[0], f[1], f[2]), static_cast<uint16_t>(flags), f[3], f[4], f[5], f[6], f[7],
                             f[8]);
}

void CDataFileLoader::ReadOccluder(const char* line)
{
    float v[9] = {};
    int32_t flags = 0;
    std::sscanf(line, "%f %f %f %f %f %f %f %f %f %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                &flags);
    // Lower case only: "...int.ipl" is an interior file, "...INT.IPL" is not.
    const size_t length = std::strlen(g_fileName);
    const bool interior = length >= 7 && std::strncmp(g_fileName + length - 7, "int", 3) == 0;
    // The third value is raised by half of the sixth before it is passed on: 10 with a size of 20
    // becomes 20. The size itself goes through unchanged.
    COcclusion::AddOccluder(flags, interior, v[0], v[1], v[2] + v[5] * 0.5f, v[3], v[4], v[5], v[6], v[7], v[8]);
}

// Nine converted fields make a box, anything less is taken as a sphere. A line with a name, two
// integers and four floats converts 7 fields, so it takes the second path.
void CDataFileLoader::ReadAudioZone(const char* line)
{
    char name[64] = {};
    int32_t id = 0, active = 0;
    float v[6] = {};
    if (std::sscanf(line, "%63s %d %d %f %f %f %f %f %f", name, &id, &active, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5]) == 9) {
        CSoundZones::AddBox(name, id, active != 0, v[0], v[1], v[2], v[3], v[4], v[5]);
        return;
    }
    std::sscanf(line, "%63s %d %d %f %f %f %f", name, &id, &active, &v[0], &v[1], &v[2], &v[3]);
    CSoundZones::AddSphere(name, id, active != 0, v[0], v[1], v[2], v[3]);
}

void CDataFileLoader::ReadEntryExit(const char* line)
{
    float v[11] = {};
    // These defaults stand when the line ends early, since sscanf leaves the variables after the
    // first failed conversion untouched.
    int32_t area = 0, flags = 0, extraColours = 0, populationKind = 2, openHour = 0, closeHour = 24;
    char word[64] = {};
    // The name is read with %63s and therefore must not contain white space: a blank inside the
    // quotes would end the word there and leave the numbers after it unread.
    std::sscanf(line, "%f %f %f %f %f %f %f %f %f %f %f %d %d %63s %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &area, &flags, word, &extraColours, &populationKind,
                &openHour, &closeHour);
    // The name runs from after its opening quote to its last quote.
    char name[64] = {};
    // For the word "BAR1" in its quotes, the last quote is at offset 5, so 5 - 1 = 4 characters
    // are copied from offset 1. With no quote, or only the opening one, the name stays empty.
    if (const char* quote = std::strrchr(word, '"'); quote && word[0] != '\0' && quote > word)
        std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(quote - word - 1), word + 1);
    // Position, rotation, width and depth, then the exit point and heading; the seventh value (a height) is not
    // used.
    const int32_t index = CInteriorLinkMarkers::AddMarker(area, static_cast<uint32_t>(flags), extraColours, openHour,
                                                          closeHour, populationKind, name, v[0], v[1], v[2], v[3],
                                                          v[4], v[5], v[7], v[8], v[9], v[10]);
    CInteriorLinkMarkers::SetFlagsByIndex(index, static_cast<uint16_t>(flags & 0xFF), true);
}

void CDataFileLoader::ReadGarage(const char* line)
{
    float c[8];
    int32_t flags = 0, type = 0;
    char name[64] = {};
    // The floats in c are unset until scanned, so the garage is added only when all eleven fields
    // convert; other lines are dropped without a report. The file gives flags before type, while
    // AddGarage takes type first.
    if (std::sscanf(line, "%f %f %f %f %f %f %f %f %d %d %63s", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                    &c[7], &flags, &type, name) == 11)
        CGarageManager::AddGarage(type, name, static_cast<uint32_t>(flags), c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                  c[7]);
}

void CDataFileLoader::ReadPickup(const char* line)
{
    int32_t type = 0;
    float x, y, z;
    if (std::sscanf(line, "%d %f %f %f", &type, &x, &y, &z) != 4)
        return;
    // Must stay ahead of the table lookup, as it keeps the index within 4 to 55 and so away from
    // the -1 entries. Types 7, 8, 30 and 42 are refused although the table has a number for them.
    // Type 24, for example, passes and yields model 352.
    if (type < 4 || type > 55 || type == 7 || type == 8 || type == 30 || type == 42)
        return;
    CPickupManager::CreatePickup(kPickupModels[type], 2, 0, 0, 0, nullptr, x, y, z);
}

void CDataFileLoader::ReadStuntJump(const char* line)
{
    float v[15];
    int32_t reward = 0;
    // Fifteen floats, grouped in threes into five vectors, and the reward: all 16 must convert or
    // the line is ignored.
    if (std::sscanf(line, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &reward) != 16)
        return;
    CStuntJumps::AddJump(CVec3(v[0], v[1], v[2]), CVec3(v[3], v[4], v[5]), CVec3(v[6], v[7], v[8]),
                         CVec3(v[9], v[10], v[11]), CVec3(v[12], v[13], v[14]), reward);
}

void CDataFileLoader::ReadTimeCycleBox(const char* line)
{
    float c[6] = {};
    int32_t farClip = 0, extraColourSet = 0;
    float strength = 0.0f, falloff = 100.0f, eleventh = 1.0f, lodValue = 1.0f;
    const int n = std::sscanf(line, "%f %f %f %f %f %f %d %d %f %f %f %f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                              &farClip, &extraColourSet, &strength, &falloff, &eleventh, &lodValue);
    // The last value may stand eleventh or twelfth. With 12 numbers the twelfth is used and the
    // eleventh ignored; with 11 the eleventh is used; with 10 or fewer it stays 1.0.
    if (n < 12)
        lodValue = eleventh;
    CEnvironmentCycle::AddColourBox(CVec3(c[0], c[1], c[2]), CVec3(c[3], c[4], c[5]), farClip, extraColourSet,
                                    strength, falloff, lodValue);
}

// Works in stages whose order matters: read the lines and create instances, register the file and
// collect appended instances, link lods, settle each instance, then file them in the grid. The
// result counts only the file's own instances, not the appended ones.
int32_t CDataFileLoader::LoadPlacementText(const char* fileName)
{
    int32_t n = 0;
    // Only the pointer is kept, for ReadOccluder, which takes its length; hence the empty string
    // in place of null. It is reset before returning so that it never outlives the caller's
    // string.
    g_fileName = fileName ? fileName : "";
    OsFile* file = CFileAccess::Open(fileName, "rb");
    CDataFileReport report(fileName);
    if (!file)
        report.Say("cannot be opened; nothing of it is placed");
    if (file) {
        EIplSection section = IPL_NONE;
        bool stop = false;
        int32_t lineNumber = 0;
        int32_t pastTheList = 0;
        while (!stop) {
            const char* line = NextCleanLine(file);
            if (!line)
                break;
            // Blank and comment lines are counted too, before they are skipped, so the reported
            // numbers include them.
            ++lineNumber;
            if (line[0] == '\0' || line[0] == '#')
                continue;
            // Outside a section a line can only be a section name; inside one it is data until a
            // line starting with "end".
            if (section == IPL_NONE) {
                section = IplSectionOf(line);
                if (section == IPL_NONE)
                    report.Line(lineNumber, "not a section name, skipped", line);
                continue;
            }
            if (std::strncmp(line, "end", 3) == 0) {
                section = IPL_NONE;
                continue;
            }
            switch (section) {
            case IPL_INST: {
                CPlacementInstance record;
                if (n >= kMaxInstances) {
                    ++pastTheList;   // lines beyond the list are skipped
                    break;
                }
                if (!CPlacementFiles::ParseInstanceRecord(line, record)) {
                    report.Line(lineNumber, "instance does not read", line);
                    break;
                }
                if (CWorldEntity* e = CPlacementFiles::CreateInstance(record)) {
                    g_instances[n] = e;
                    g_lodIndex[n] = record.lodIndex;
                    // Advances only for a created instance, so both arrays stay dense and in step,
                    // and lod indices are resolved against this numbering.
                    ++n;
                } else {
                    report.Line(lineNumber, CModelDefStore::Get(record.modelId) ? "instance not placed"
                                                                                 : "instance of an undefined model",
                                line);
                }
                break;
            }
            case IPL_ZONE:
                if (!ReadZone(line))
                    report.Line(lineNumber, "zone does not read", line);
                break;
            case IPL_CULL: ReadCullZone(line); break;
            case IPL_OCCL: ReadOccluder(line); break;
            case IPL_GRGE: ReadGarage(line); break;
            case IPL_ENEX: ReadEntryExit(line); break;
            case IPL_PICK: ReadPickup(line); break;
            case IPL_CARS: ReadParkedCar(line); break;
            case IPL_JUMP: ReadStuntJump(line); break;
            case IPL_TCYC: ReadTimeCycleBox(line); break;
            case IPL_AUZO: ReadAudioZone(line); break;
            // The first data line of a "path" section ends the reading of the whole file, so
            // sections after it are not seen. An empty one, closed at once by "end", does not.
            case IPL_PATH: stop = true; break;
            default: break; // "mult": ignored
            }
        }
        CFileAccess::Close(file);
        if (pastTheList > 0) {
            char what[96];
            std::snprintf(what, sizeof(what), "%d instances past the first %d are skipped", pastTheList,
                          kMaxInstances);
            report.Say(what);
        }
    }

    int32_t lodTable = -1;
    if (n > 0) {
        lodTable = CPlacementFiles::AllocLodTable(n);
        // The table receives the pointers before any link is made. That is fine because links are
        // stored in the entities themselves, which the table and g_instances both point to.
        if (CWorldEntity** table = CPlacementFiles::GetLodTable(lodTable))
            std::memcpy(table, g_instances, sizeof(CWorldEntity*) * static_cast<size_t>(n));
    }
    // Also runs when the file could not be opened or held no instances; lodTable is then -1. The
    // return value m is how many entries were appended from index n, and the room passed is what
    // remains of the list.
    const int32_t m = CPlacementFiles::RegisterLevelFile(fileName, lodTable, g_instances + n, kMaxInstances - n);

    // An index outside the file's own instances (or one naming the instance itself) links nothing, and neither
    // does one that would close a loop of links: whoever walks up from an instance to its top lod would never end.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t lod = g_lodIndex[i];
        if (lod < 0 || lod >= n || lod == i)
            continue;
        bool loop = false;
        // The walk ends because the links made so far contain no loop. With 0 linked to 1 and 1 to
        // 2, an attempt to link 2 to 0 walks 0, 1, 2, meets the instance itself and is dropped.
        for (const CWorldEntity* up = g_instances[lod]; up && !loop; up = up->m_lod)
            loop = up == g_instances[i];
        if (loop)
            continue;
        g_instances[i]->m_lod = g_instances[lod];
        ++g_instances[lod]->m_lodUsers;
    }
    // While the cache replays, the streamed files are not read here and their decisions come from the cache; an
    // appended instance then only exists for a slot the cache had no record of.
    for (int32_t i = 0; i < n + m; ++i) {
        if (i < n) {
            ProcessInstance(g_instances[i]);
            continue;
        }
        // Comes before ProcessInstance, which may clear the instance's m_lod and lower the count.
        CLevelCache::RecordLodLink(g_instances, n, i);
        // Appended instances are already in the grid, filed by their flags; a far one becomes big here.
        CWorldGrid::RemoveEntity(g_instances[i]);
        ProcessInstance(g_instances[i]);
        CWorldGrid::AddEntity(g_instances[i]);
    }
    CLevelCache::StepLodLinks(g_instances, n);
    // The file's own instances enter the grid only now, because a later user can still change the
    // flags of a lod that was processed before it.
    for (int32_t i = 0; i < n; ++i)
        CWorldGrid::AddEntity(g_instances[i]);
    g_fileName = "";
    return n;
}

/*
 * Turns the bytes of one placement file, binary or text, into entities in the world grid and
 * parked-car spawners. LoadFile picks the format and hands each record to PlaceInstance, which
 * resolves the LOD, lets CreateInstance build the entity and widens the slot's pool ranges. The
 * first load of a slot also measures its bounds, which are then widened, recorded in the level
 * cache and entered in the tree; later loads place the entities again and add the binary file's
 * cars. Slots, LOD tables and the collection array live in the shared placement store.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/DummyEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/Quaternion.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/DummyObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/PlacementStoreState.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "OS/OsByteReader.h"
#include "OS/OsLog.h"

namespace {

// Bits for m_flags. CreateInstance sets them from the model definition, from bits 8 and 10 to 12
// of the record's area field, and from the collision box.
constexpr uint64_t kEntityFlagLowModel = 0x10000;
constexpr uint64_t kEntityFlagBelowGround = 0x100000;
constexpr uint64_t kEntityFlagBit8 = 0x20000000;
constexpr uint64_t kEntityFlagBit11 = 0x40000000;
constexpr uint64_t kEntityFlagBit12 = 0x80000000ull;
constexpr float kFarDrawDistance = 150.0f;
constexpr int32_t kLineBufferSize = 256;

// One shared buffer: the pointer ReadNextLine returns points into it and is valid only until the
// next call.
char g_line[kLineBufferSize];

void ReadInstance(OsByteReader& r, CPlacementInstance& out)
{
    out.x = r.F32();
    out.y = r.F32();
    out.z = r.F32();
    out.qx = r.F32();
    out.qy = r.F32();
    out.qz = r.F32();
    out.qw = r.F32();
    out.modelId = r.S32();
    out.areaAndFlags = r.S32();
    out.lodIndex = r.S32();
}

void ReadParkedCar(OsByteReader& r, CPlacementParkedCar& out)
{
    out.x = r.F32();
    out.y = r.F32();
    out.z = r.F32();
    out.heading = r.F32();
    out.modelId = r.S32();
    out.colour1 = r.S32();
    out.colour2 = r.S32();
    out.flags = r.U32();
    out.chance1 = r.U32();
    out.chance2 = r.U32();
    out.timer1 = r.U32();
    out.timer2 = r.U32();
}

// A count is used when its low 16 bits, read as signed, are positive.
int32_t UsableCount(int32_t count)
{
    // Only the low half counts: 65537 (0x10001) gives 1, while 0x8000 reads as -32768 and gives 0.
    const int16_t low = static_cast<int16_t>(count & 0xFFFF);
    return low > 0 ? low : 0;
}

struct BinaryLayout {
    int32_t instances, cars;
    uint32_t instanceOffset, carOffset;
};

// The header's arrays must lie inside the file.
bool ReadBinaryHeader(const uint8_t* data, uint32_t size, BinaryLayout& out)
{
    if (size < kPlacementBinaryHeaderSize)
        return false;
    OsByteReader r(data, size);
    r.U32(); // magic
    out.instances = UsableCount(r.S32());
    // Fixed header positions: instance count at 4, car count at 20, instance offset and byte size
    // at 28 and 32, car offset and byte size at 60 and 64.
    r.Seek(20);
    out.cars = UsableCount(r.S32());
    r.Seek(28);
    out.instanceOffset = r.U32();
    const uint32_t instanceBytes = r.U32();
    r.Seek(60);
    out.carOffset = r.U32();
    const uint32_t carBytes = r.U32();
    if (!r.Ok())
        return false;
    // Widened to 64 bits before adding, so a huge offset cannot wrap round to a small end and pass
    // the check against the file size.
    const uint64_t instanceEnd = uint64_t(out.instanceOffset) + uint64_t(out.instances) * kPlacementInstanceSize;
    const uint64_t carEnd = uint64_t(out.carOffset) + uint64_t(out.cars) * kPlacementParkedCarSize;
    // An array must fit both the file and the byte size the header gives for it. With a count of 0
    // its offset and size are not checked.
    if (out.instances > 0 && (instanceEnd > size || uint64_t(out.instances) * kPlacementInstanceSize > instanceBytes))
        return false;
    if (out.cars > 0 && (carEnd > size || uint64_t(out.cars) * kPlacementParkedCarSize > carBytes))
        return false;
    return true;
}

float ModelDrawDistance(int32_t modelId)
{
    const CModelDef* def = CModelDefStore::Get(modelId);
    return def ? def->drawDistance : 0.0f;
}

// Order of b: left (smallest x), top (largest y), right (largest x), bottom (smallest y). A new
// slot starts with these inverted, so the first rectangle replaces all four.
void GrowBounds(float* b, const CRectF& r)
{
    if (r.left < b[0]) b[0] = r.left;
    if (r.top > b[1]) b[1] = r.top;
    if (r.right > b[2]) b[2] = r.right;
    if (r.bottom < b[3]) b[3] = r.bottom;
}

// Stretches a first-to-last range of pool indices to take in one more. Indices 10 and 50 give 10
// to 50, so entities of other slots may lie between; UnloadFile therefore checks the slot of each
// entity.
void Widen(int16_t& first, int16_t& last, int32_t index)
{
    if (index < 0)
        return;
    if (index < first) first = static_cast<int16_t>(index);
    if (index > last) last = static_cast<int16_t>(index);
}

// Creates and places one instance of the slot (steps a-d); false when it was skipped.
bool PlaceInstance(int32_t slot, const CPlacementInstance& record, bool firstLoad)
{
    PlacementStore& store = PlacementStoreState();
    CPlacementSlot* s = CPlacementFiles::GetSlot(slot);
    CWorldEntity* lod = nullptr;
    // -1 means the instance has no LOD. Any other index must lead to a filled table entry; the
    // instance is skipped before it is created otherwise, so nothing needs to be undone.
    if (record.lodIndex != -1) {
        CWorldEntity** table = CPlacementFiles::GetLodTable(s->lodTable);
        const int32_t size = CPlacementFiles::GetLodTableSize(s->lodTable);
        lod = table && record.lodIndex >= 0 && record.lodIndex < size ? table[record.lodIndex] : nullptr;
        if (!lod) {
            ++store.skipped;
            return false;
        }
    }
    CWorldEntity* e = CPlacementFiles::CreateInstance(record);
    if (!e) {
        ++store.skipped;
        return false;
    }
    // The stamp by which UnloadFile recognises the entities and dummies it has to delete.
    e->m_placementSlot = static_cast<uint8_t>(slot);
    if (lod) {
        e->m_lod = lod;
        // Counts the instances that point at this LOD entity.
        ++lod->m_lodUsers;
    }
    CWorldGrid::AddEntity(e);
    if (e->IsDummy())
        Widen(s->firstDummy, s->lastDummy, CEntityPools::ms_dummyPool->IndexOf(e));
    else
        Widen(s->firstBuilding, s->lastBuilding, CEntityPools::ms_buildingPool->IndexOf(e));

    // Bounds are measured once only. On later loads they already hold the margin and are in the
    // tree, so they must stay as they are.
    if (firstLoad) {
        GrowBounds(s->bounds, e->GetFootprintRect());
        // The array is attached only while RegisterLevelFile runs. It takes the instances that
        // have a LOD, and those beyond its capacity are placed but not collected.
        if (lod && store.collection && store.collected < store.collectionCapacity)
            store.collection[store.collected++] = e;
        if (ModelDrawDistance(e->m_modelIndex) > kFarDrawDistance)
            s->hasFarEntities = 1;
    }
    return true;
}

// Shifts an instance of the given model whose x lies within 0.01 of the given one. Model 17886 at
// x 2264.04 moves to 2266.04, while its copies elsewhere stay put.
struct PositionFix {
    int32_t model;
    float x;
    float dx, dz;
};
constexpr PositionFix kPositionFixes[] = {
    {17886, 2264.0390625f, 2.0f, 0.0f},
    {10442, -2573.1796875f, 0.0f, -0.2f},
    {791, -607.875f, 0.0f, -2.0f},
};

} // namespace

// Returns the next line without its leading spaces, or null at the end of the data or when a zero
// byte comes next. A blank line gives an empty string, not null, so callers can skip it and read
// on.
const char* CPlacementFiles::ReadNextLine(const uint8_t*& cursor, uint32_t& remaining)
{
    if (!cursor || remaining == 0 || *cursor == '\0')
        return nullptr;
    int32_t n = 0;
    while (remaining > 0) {
        const uint8_t c = *cursor;
        if (c == '\0')
            break;
        ++cursor;
        --remaining;
        if (c == '\n')
            break;
        // Longer lines are cut to the buffer; the rest of the line is passed over.
        if (n < kLineBufferSize - 1)
            g_line[n++] = c < ' ' || c == ',' ? ' ' : static_cast<char>(c);
    }
    g_line[n] = '\0';
    const char* line = g_line;
    while (*line == ' ')
        ++line;
    return line;
}

bool CPlacementFiles::ParseInstanceRecord(const char* line, CPlacementInstance& out)
{
    char name[64];
    // All 11 fields must convert. The name is read only to step over it, and the width of 63
    // leaves room for the terminator in name.
    return line && std::sscanf(line, "%d %63s %d %f %f %f %f %f %f %f %d", &out.modelId, name, &out.areaAndFlags,
                               &out.x, &out.y, &out.z, &out.qx, &out.qy, &out.qz, &out.qw, &out.lodIndex) == 11;
}

CWorldEntity* CPlacementFiles::ParseInstanceLine(const char* line)
{
    CPlacementInstance record;
    return ParseInstanceRecord(line, record) ? CreateInstance(record) : nullptr;
}

// Builds the entity but does not add it to the world grid; the caller does that and owns the
// result. Null when the model has no definition.
CWorldEntity* CPlacementFiles::CreateInstance(const CPlacementInstance& in)
{
    // Works on a copy, because the position fixes change it and the caller's record is const.
    CPlacementInstance r = in;
    for (const PositionFix& fix : kPositionFixes) {
        if (r.modelId == fix.model && std::fabs(r.x - fix.x) <= 0.01f) {
            r.x += fix.dx;
            r.z += fix.dz;
        }
    }
    CModelDef* def = CModelDefStore::Get(r.modelId);
    if (!def)
        return nullptr;

    CWorldEntity* e;
    // A model without object tuning becomes a fixed building; one with it becomes a dummy, from
    // which a dynamic object can later be made.
    if (def->objectTuning < 0) {
        const bool animated = def->GetModelType() == MODEL_TYPE_CLUMP && (def->flags & 0x100);
        e = animated ? new CAnimatedBuildingEntity : new CBuildingEntity;
        if (!e)
            return nullptr;
        e->SetModelIndexOnly(r.modelId);
        if (def->flags & 0x10)
            e->m_flags |= kEntityFlagLowModel;
        if (def->drawDistance < 2.0f)
            e->m_flags &= ~uint64_t(ENTITY_FLAG_VISIBLE);
    } else {
        e = new CDummyObjectEntity;
        if (!e)
            return nullptr;
        e->SetModelIndexOnly(r.modelId);
    }

    const bool bit9 = (r.areaAndFlags & 0x200) != 0;
    // A full matrix is used only for a real tilt, or for a slight one about both axes when bit 9
    // asks for it. Otherwise qx and qy are dropped and a heading is enough.
    if (std::fabs(r.qx) > 0.05f || std::fabs(r.qy) > 0.05f || (r.qx != 0.0f && r.qy != 0.0f && bit9)) {
        e->EnsureMatrix();
        // The file's rotation runs the opposite way, so the vector part is negated, which inverts
        // a unit quaternion. The heading branch flips its sign to match.
        e->m_matrix->SetRotationFromQuaternion(CQuaternion(-r.qx, -r.qy, -r.qz, r.qw));
    } else {
        // Clamped because acos gives NaN outside -1 to 1, which rounding in the file can cause.
        // With qw and qz both 0.7071, the angle is 2 x 0.7854 = 1.5708 and the heading becomes
        // -1.5708.
        const float w = r.qw > 1.0f ? 1.0f : (r.qw < -1.0f ? -1.0f : r.qw);
        float heading = 2.0f * std::acos(w);
        if (r.qz >= 0.0f)
            heading = -heading;
        if (e->m_matrix)
            e->m_matrix->SetHeadingRotation(heading);
        else
            e->m_placement.heading = heading;
    }
    e->SetPosition(CVec3(r.x, r.y, r.z));

    if (r.areaAndFlags & 0x400)
        e->m_flags |= kEntityFlagBelowGround;
    if (r.areaAndFlags & 0x800)
        e->m_flags |= kEntityFlagBit11;
    if (r.areaAndFlags & 0x1000)
        e->m_flags |= kEntityFlagBit12;
    if (r.areaAndFlags & 0x100)
        e->m_flags |= kEntityFlagBit8;
    e->m_area = static_cast<uint8_t>(r.areaAndFlags & 0xFF);

    // Crossing arms start raised.
    if (r.modelId == ms_trainCrossingModel)
        e->GetFullMatrix().SetPitch(1.3508849f);

    // Done after rotation and position are set, since the footprint and the height test depend on
    // them. The footprint widens the area of the collision file that holds the model's shape.
    if (CCollisionShape* shape = def->colShape) {
        if (!shape->IsNotEmpty())
            e->m_flags &= ~uint64_t(ENTITY_FLAG_USES_COLLISION);
        else if (CCollisionFileSlot* file = CCollisionFiles::GetSlot(shape->slot)) {
            const CRectF rect = e->GetFootprintRect();
            if (rect.left < file->minX) file->minX = rect.left;
            if (rect.top > file->maxY) file->maxY = rect.top;
            if (rect.right > file->maxX) file->maxX = rect.right;
            if (rect.bottom < file->minY) file->minY = rect.bottom;
        }
        // The lowest point of the box decides: at z 3 with a box minimum of -5 it lies at -2,
        // below zero. The box is not rotated for this.
        if (e->GetPosition().z + shape->box.min.z < 0.0f)
            e->m_flags |= kEntityFlagBelowGround;
    }
    return e;
}

// Chances are cut to 8 bits and timers to 16, so a chance of 300 would become 44. Bits 0 and 1 of
// flags are passed on as booleans, and the heading goes from radians to degrees (1.5708 to 90).
void CPlacementFiles::AddParkedCar(const CPlacementParkedCar& r, int32_t slot)
{
    const int32_t index = CParkedCarSpawners::Add(
        r.modelId, r.colour1, r.colour2, (r.flags & 1) != 0, static_cast<uint8_t>(r.chance1 & 0xFF),
        static_cast<uint8_t>(r.chance2 & 0xFF), static_cast<uint16_t>(r.timer1 & 0xFFFF),
        static_cast<uint16_t>(r.timer2 & 0xFFFF), static_cast<uint8_t>(slot), ((r.flags >> 1) & 1) != 0, r.x, r.y,
        r.z, r.heading * 180.0f / 3.1415927f);
    // A negative index means no spawner was added, so there is nothing to enable.
    if (index >= 0)
        CParkedCarSpawners::Enable(index);
}

// Returns false for an unknown slot, null data with a size, or a header that does not fit; loaded
// is then left unchanged. Empty data counts as a text file without lines and succeeds.
bool CPlacementFiles::LoadFile(int32_t slot, const uint8_t* data, uint32_t size)
{
    CPlacementSlot* s = GetSlot(slot);
    if (!s || (!data && size))
        return false;
    const bool firstLoad = !s->BoundsKnown();
    const bool binary = size >= 4 && std::memcmp(data, "bnry", 4) == 0;

    if (binary) {
        BinaryLayout layout;
        if (!ReadBinaryHeader(data, size, layout)) {
            OsLogFormat("Placement file %s: header does not fit the file", s->name);
            return false;
        }
        OsByteReader r(data, size);
        r.Seek(layout.instanceOffset);
        for (int32_t i = 0; i < layout.instances; ++i) {
            CPlacementInstance record;
            ReadInstance(r, record);
            PlaceInstance(slot, record, firstLoad);
        }
        // The first load serves to measure the instances, so cars wait for a later one and do not
        // affect the bounds.
        if (!firstLoad) {
            r.Seek(layout.carOffset);
            for (int32_t i = 0; i < layout.cars; ++i) {
                CPlacementParkedCar car;
                ReadParkedCar(r, car);
                AddParkedCar(car, slot);
            }
        }
    } else {
        const uint8_t* cursor = data;
        uint32_t remaining = size;
        bool inSection = false;
        while (const char* line = ReadNextLine(cursor, remaining)) {
            if (*line == '\0' || *line == '#')
                continue;
            // Only lines between "inst" and "end" are records; other sections are passed over.
            // Both words are matched as prefixes.
            if (!inSection) {
                inSection = std::strncmp(line, "inst", 4) == 0;
                continue;
            }
            if (std::strncmp(line, "end", 3) == 0) {
                inSection = false;
                continue;
            }
            CPlacementInstance record;
            // A line that does not parse is dropped and not added to the skipped count.
            if (ParseInstanceRecord(line, record))
                PlaceInstance(slot, record, firstLoad);
        }
    }

    if (firstLoad) {
        // A file that placed nothing keeps unknown bounds and stays out of the tree (recorded so).
        if (!s->BoundsKnown()) {
            CLevelCache::RecordPlacementSlot(slot, *s);
        } else {
            // The margin makes the file load before the position reaches it: a left edge at -100
            // becomes -300, or -450 when a model is drawn beyond 150 units. It is added before
            // recording, so a replayed slot gets the widened bounds.
            const float margin = s->hasFarEntities ? 350.0f : 200.0f;
            s->bounds[0] -= margin;
            s->bounds[1] += margin;
            s->bounds[2] += margin;
            s->bounds[3] -= margin;
            CLevelCache::RecordPlacementSlot(slot, *s);
            PlacementStoreEnterTree(slot);
        }
    }
    s->loaded = 1;
    return true;
}

int32_t CPlacementFiles::SkippedInstances() { return PlacementStoreState().skipped; }

/*
 * Turns contacts, bullet hits, object damage, breaking glass and splashes into sounds, all of
 * which go through Add into the shared sound list. A contact enters at ReportCollision, which
 * reduces each side to a sound class, looks the pair up in records, then plays an impact or starts
 * or refreshes a scrape loop. A record ties a sound to its pair until the sound ends (UpdateSound)
 * or the contact stops (ExpireScrapes), so ExpireScrapes has to be called regularly. LoadBanks
 * asks for two of the banks, and a report that arrives before its bank is ready makes no sound.
 */
#include "Code/audio/CollisionSoundEmitter.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int16_t kCsCollisionSlot = 2;
constexpr int32_t kCsCollisionBank = 39;
constexpr int16_t kCsBulletSlot = 3;
constexpr int32_t kCsBulletBank = 27;
constexpr int16_t kCsSpecialSlot = 29;

// PlayImpact passes its start as a percentage of the sound, hence SOUND_START_PERCENT.
// SOUND_EMITTER_UPDATES has to stay, because UpdateSound is the one place that frees an impact's
// record.
constexpr uint16_t kCsImpactFlags = SOUND_START_PERCENT | SOUND_SHRINKING_SHARE | SOUND_EMITTER_UPDATES;   // 0x0424
constexpr uint16_t kCsSplashFlags = SOUND_FOLLOWS_ENTITY | SOUND_EMITTER_UPDATES;                          // 0x0084

// A scrape outlives its last report by this long, so a contact that misses a frame or two does not
// cut the loop.
constexpr uint32_t kCsScrapeHoldMs = 100;

// Special classes given from the entity.
enum : uint8_t {
    COLLISION_CLASS_BOXING_BAG = 43,
    COLLISION_CLASS_MODEL_344 = 45,
    // Not handed out by ClassOf: this number comes in as the surface of a contact or a bullet hit.
    COLLISION_CLASS_PED_BODY = 62,
    COLLISION_CLASS_VEHICLE = 63,
    COLLISION_CLASS_VEHICLE_LANDING = 67,
    COLLISION_CLASS_GRASS_HOUSE = 175,
    COLLISION_CLASS_VEHICLE_KIND_10 = 188,
    COLLISION_CLASS_MODEL_363 = 190,
    COLLISION_CLASS_MODELS_342 = 191,
    COLLISION_CLASS_LOOSE_BODY = 192,
    COLLISION_CLASS_BASKETBALL = 193,
    COLLISION_CLASS_PUNCH_BAG = 194,
};

// Both ends are inclusive.
struct CsClassRange {
    int32_t from, to;
};
// Ranges that a group does not name are filled with {0, 0} by aggregate initialisation.
struct CsClassGroup {
    CCollisionSoundClass row;
    CsClassRange ranges[32];
};

// The rows by group; classes in no group (179..187 and those listed with -1) play nothing.
constexpr CsClassGroup kCsGroups[] = {
    {{31, 31, 0, 20},
     {{9, 17}, {19, 20}, {22, 25}, {28, 33}, {40, 41}, {71, 71}, {74, 84}, {87, 87}, {110, 122}, {124, 126},
      {128, 130}, {132, 133}, {143, 143}, {145, 153}, {157, 157}, {160, 160}, {163, 163}}},
    {{34, 34, 70, 100},
     {{0, 8}, {18, 18}, {21, 21}, {26, 27}, {34, 37}, {69, 69}, {85, 86}, {88, 89}, {101, 101}, {103, 103},
      {106, 109}, {123, 123}, {127, 127}, {131, 131}, {134, 136}, {138, 142}, {144, 144}, {161, 161}, {165, 165}}},
    {{33, 33, 0, 50}, {{43, 43}, {72, 73}, {90, 95}, {102, 102}, {104, 105}, {137, 137}}},
    {{-1, -1, 0, 20}, {{38, 39}, {62, 62}, {96, 100}, {154, 156}}},
    {{-1, -1, 0, 0}, {{48, 49}, {179, 187}}},
    {{-1, -1, 0, 30}, {{45, 47}}},
    {{-1, -1, 1, 20}, {{66, 66}}},
    {{65, 65, 60, 100}, {{51, 51}, {56, 56}, {162, 162}, {164, 164}, {178, 178}}},
    {{20, 28, 90, 100}, {{63, 65}}},
    {{4, 4, 60, 30}, {{68, 68}, {159, 159}, {170, 170}}},
    {{69, 71, 80, 40}, {{54, 55}}},
    {{60, 60, 0, 30}, {{60, 60}, {67, 67}}},
    {{40, 40, 70, 50}, {{173, 174}}},
    {{35, 37, 90, 50}, {{42, 42}}},
    {{40, 40, 60, 40}, {{44, 44}}},
    {{46, 46, 90, 80}, {{50, 50}}},
    {{62, 62, 80, 100}, {{52, 52}}},
    {{32, 32, 40, 100}, {{53, 53}}},
    {{54, 54, 50, 100}, {{57, 57}}},
    {{30, 30, 60, 100}, {{58, 58}}},
    {{38, 38, 70, 60}, {{59, 59}}},
    {{12, 14, 0, 40}, {{61, 61}}},
    {{19, 19, 80, 50}, {{70, 70}}},
    {{33, 33, 0, 70}, {{158, 158}}},
    {{10, 10, 40, 10}, {{166, 166}}},
    {{63, 64, 50, 80}, {{167, 167}}},
    {{55, 55, 60, 80}, {{168, 168}}},
    {{59, 59, 30, 20}, {{169, 169}}},
    {{39, 39, 50, 80}, {{171, 171}}},
    {{45, 45, 70, 40}, {{172, 172}}},
    {{51, 51, 30, 50}, {{175, 175}}},
    {{52, 52, 50, 20}, {{176, 176}}},
    {{47, 49, 30, 20}, {{177, 177}}},
    {{5, 9, 90, 60}, {{188, 188}}},
    {{11, 11, 0, 30}, {{189, 189}}},
    {{61, 61, 0, 40}, {{190, 190}}},
    {{50, 50, 0, 30}, {{191, 191}}},
    {{0, 2, 0, 70}, {{192, 192}}},
    {{0, 2, 0, 30}, {{193, 193}}},
    {{4, 6, 0, 40}, {{194, 194}}},
};

// Holds a row for each class 0..194 and one more at index 195 that no group fills. Class returns
// that last row for numbers out of range, so callers get a silent row of hardness 0 instead of a
// null.
struct CsClassTable {
    CCollisionSoundClass rows[CCollisionSoundEmitter::kClasses + 1];
    CsClassTable()
    {
        for (CCollisionSoundClass& r : rows)
            r = {-1, -1, 0, 0};
        // The test on range.to skips the unused {0, 0} ranges; without it each group would write
        // its row over class 0. Class 0 can therefore only be named as part of a longer range,
        // such as {0, 8}. Where ranges overlap the later group wins, and no range may pass 194, as
        // the index is not checked.
        for (const CsClassGroup& g : kCsGroups)
            for (const CsClassRange& range : g.ranges)
                for (int32_t c = range.from; c <= range.to && range.to > 0; ++c)
                    rows[c] = g.row;
    }
};

const CsClassTable& CsTable()
{
    // Built on the first call, so it is ready even for a caller that runs while static objects are
    // still being set up.
    static const CsClassTable table;
    return table;
}

uint32_t CsNow() { return CFrameClock::gameTimeMs; }

float CsEventVolume(int32_t event) { return CEventVolumeTable::Get(event); }

// 20 log10 of a level, no lower than -100 dB.
float CsDecibels(float level) { return level > 1e-5f ? 20.0f * std::log10(level) : -100.0f; }

bool CsHasAudioColumn(int32_t soundClass, int32_t column)
{
    return CSurfaceTable::ms_table.GetAudioColumn(soundClass, column) != 0;
}

// Null both for no entity and for one without physics, so the two speed helpers below treat either
// as standing still.
const CPhysicalEntity* CsPhysical(const CWorldEntity* e)
{
    return e && e->IsPhysical() ? static_cast<const CPhysicalEntity*>(e) : nullptr;
}

CVec3 CsVelocity(const CWorldEntity* e)
{
    const CPhysicalEntity* p = CsPhysical(e);
    return p ? p->moveSpeed : CVec3(0.0f, 0.0f, 0.0f);
}

CVec3 CsTurnVelocity(const CWorldEntity* e)
{
    const CPhysicalEntity* p = CsPhysical(e);
    return p ? p->turnSpeed : CVec3(0.0f, 0.0f, 0.0f);
}

// An id that is not set matches nothing, whatever the model index is.
bool CsIsNamedModel(int32_t model, CModelIdTable::Name name)
{
    const int16_t id = CModelIdTable::ids[name];
    return CModelIdTable::IsSet(id) && model == id;
}

// The bank guard of the splashes: false, and the bank asked for unless the front end borrows the slots.
bool CsSplashBankReady()
{
    if (CAudioDevice::IsBankLoaded(kCsCollisionBank, kCsCollisionSlot))
        return true;
    // The request does not hold this splash back for later: the caller drops it, and only splashes
    // reported once the bank is loaded are heard.
    if (!CAudioSystem::IsFrontEndBankBorrowed())
        CAudioDevice::RequestBank(kCsCollisionBank, kCsCollisionSlot);
    return false;
}

// A sound of a class's range, never the one played last when the range has several.
int16_t CsDrawSound(int32_t first, int32_t last, int16_t previous)
{
    // A range of one has to leave here, since the loop below would never end if that sound was
    // also the previous one.
    if (first == last)
        return static_cast<int16_t>(first);
    int32_t s = AudioRandomInt(first, last);
    while (s == previous)
        s = AudioRandomInt(first, last);
    return static_cast<int16_t>(s);
}

// The surface of an object's first sphere, else first box, else first triangle; -1 without one.
int32_t CsFirstShapeSurface(const CWorldEntity* object)
{
    const CCollisionShape* shape = object->GetCollisionShape();
    const CCollisionShapeData* d = shape ? shape->data : nullptr;
    if (!d)
        return -1;
    if (d->numSpheres > 0 && d->spheres)
        return d->spheres[0].surface;
    if (d->numBoxes > 0 && d->boxes)
        return d->boxes[0].surface;
    if (d->numTriangles > 0 && d->triangles)
        return d->triangles[0].surface;
    // This matches no case in ReportObjectDamaged, so an object without shapes breaks silently.
    return -1;
}

} // namespace

const CCollisionSoundClass& CCollisionSoundEmitter::Class(int32_t soundClass)
{
    const CsClassTable& t = CsTable();
    // ClassOf can return a raw surface number up to 255, so the upper bound is needed for contacts
    // too.
    return soundClass >= 0 && soundClass < kClasses ? t.rows[soundClass] : t.rows[kClasses];
}

CCollisionSoundEmitter::CCollisionSoundEmitter()
{
    CSoundList::Get();
    // 0 is a real sound number (classes 192 and 193 start at it), so a class that has not played
    // yet is marked with -1. Left at 0, those classes could not draw sound 0 the first time.
    for (int16_t& s : lastSound)
        s = -1;
}

// Add gives each sound a pointer to this emitter, so they are stopped before it goes away.
CCollisionSoundEmitter::~CCollisionSoundEmitter() { CSoundList::Get().StopEmitter(this, true); }

// Covers slots 2 and 3 only. The banks of slot 29 are merely checked for in PlayImpact, not
// requested.
void CCollisionSoundEmitter::LoadBanks()
{
    CAudioDevice::RequestBank(kCsCollisionBank, kCsCollisionSlot);
    CAudioDevice::RequestBank(kCsBulletBank, kCsBulletSlot);
}

// Fills the one scratch sound and hands it to the list. The result can be null, which callers test
// before using it, and they keep working on the returned instance because the next Add overwrites
// scratch. The eventId decides which branch UpdateSound takes for the sound.
CSoundInstance* CCollisionSoundEmitter::Add(int16_t bankSlot, int16_t sound, uint16_t flags, int16_t playPosition,
                                            const CVec3& point, float volume, float distanceScale, float speed,
                                            float dopplerScale, float variance, int32_t eventId, CWorldEntity* entity)
{
    scratch.Init(bankSlot, sound, this, 0, flags, playPosition, point.x, point.y, point.z, volume, distanceScale,
                 speed, dopplerScale, variance);
    scratch.eventId = eventId;
    scratch.AttachEntity(entity);
    return CSoundList::Get().AddSound(scratch);
}

// Kind 0 marks a free record. Nothing is reserved by this call: the caller must store a nonzero
// kind and raise recordCount, which Release lowers again.
CCollisionRecord* CCollisionSoundEmitter::FreeRecord()
{
    for (CCollisionRecord& r : records)
        if (r.kind == 0)
            return &r;
    return nullptr;
}

// Call it only on a record in use: a second call would lower recordCount twice, and
// ReportCollision relies on that count to know when the records are full.
void CCollisionSoundEmitter::Release(CCollisionRecord& record)
{
    record = CCollisionRecord{};
    --recordCount;
}

// The tests run from special to general: vehicles, fixed model numbers, named models, the physics
// flag, and last the plain surface. A basketball with PHYS_NO_VERTICAL_IMPULSE therefore stays
// class 193. A surface of 195 or more passes through unchanged and plays no impact.
uint8_t CCollisionSoundEmitter::ClassOf(const CWorldEntity* entity, const CWorldEntity* other, uint8_t surface,
                                        uint8_t otherSurface, const CVec3* normal)
{
    if (!entity)
        return surface;
    if (entity->GetType() == ENTITY_TYPE_VEHICLE) {
        const auto* vehicle = static_cast<const CVehicleEntity*>(entity);
        // A vehicle whose up axis points along the normal of a building's surface counts as
        // landing on it. For unit vectors, 0.6 means a tilt of less than about 53 degrees. Kind 10
        // vehicles and contacts without a normal do not get this class.
        if (other && other->IsBuilding() && normal && vehicle->vehicleKind != 10) {
            const CVec3 up = vehicle->m_matrix ? vehicle->m_matrix->up : CVec3(0.0f, 0.0f, 1.0f);
            if (CVec3::Dot(*normal, up) > 0.6f && CSurfaceTable::ms_table.GetFrictionEffect(otherSurface) != 1)
                return COLLISION_CLASS_VEHICLE_LANDING;
        }
        return vehicle->vehicleKind == 10 ? COLLISION_CLASS_VEHICLE_KIND_10 : COLLISION_CLASS_VEHICLE;
    }
    const int32_t model = entity->m_modelIndex;
    if (model == 342 || model == 343 || model == 364)
        return COLLISION_CLASS_MODELS_342;
    if (model == 344)
        return COLLISION_CLASS_MODEL_344;
    if (model == 363)
        return COLLISION_CLASS_MODEL_363;
    if (CsIsNamedModel(model, CModelIdTable::BballCol))
        return COLLISION_CLASS_BASKETBALL;
    if (CsIsNamedModel(model, CModelIdTable::Punchbagnu))
        return COLLISION_CLASS_PUNCH_BAG;
    if (CsIsNamedModel(model, CModelIdTable::GrassHouse))
        return COLLISION_CLASS_GRASS_HOUSE;
    if (CsIsNamedModel(model, CModelIdTable::ImyBbox))
        return COLLISION_CLASS_BOXING_BAG;
    const uint8_t type = entity->GetType();
    if ((type == ENTITY_TYPE_PED || type == ENTITY_TYPE_OBJECT) &&
        static_cast<const CPhysicalEntity*>(entity)->HasPhys(PHYS_NO_VERTICAL_IMPULSE))
        return COLLISION_CLASS_LOOSE_BODY;
    return surface;
}

// The first hard contact of a pair plays an impact. Another contact while that impact still has a
// record starts a scrape, as a gentle contact does at once, and later contacts only refresh the
// scrape. With impactOnly the records are not consulted, so each report goes straight to
// PlayImpact.
void CCollisionSoundEmitter::ReportCollision(const CWorldEntity* a, const CWorldEntity* b, uint8_t surfaceA,
                                             uint8_t surfaceB, const CVec3& point, const CVec3* normal,
                                             bool impactOnly, float impulse, float weight, bool gentle)
{
    // The negated test also turns away a weight that is NaN. With 300 records in use, contacts are
    // ignored until one is released.
    if (!CAudioDevice::IsBankLoaded(kCsCollisionBank, kCsCollisionSlot) || !(weight > 0.0f) || recordCount >= kRecords)
        return;
    const uint8_t classA = ClassOf(a, b, surfaceA, surfaceB, normal);
    const uint8_t classB = ClassOf(b, a, surfaceB, surfaceA, normal);
    if (impactOnly) {
        PlayImpact(a, b, classA, classB, point, impulse);
        return;
    }
    CCollisionRecord* scrape = nullptr;
    uint8_t lastKind = 0;
    // The pair matches in either order, because the same two entities may be reported the other
    // way round. A scrape ends the search, as it outranks the impact records of the pair, of which
    // there can be one per side.
    for (CCollisionRecord& r : records) {
        if (r.kind == 0 || !((r.entityA == a && r.entityB == b) || (r.entityA == b && r.entityB == a)))
            continue;
        if (r.kind == 2) {
            scrape = &r;
            break;
        }
        lastKind = r.kind;
    }
    if (scrape) {
        // Each report moves the end forward: one at 5000 ms keeps the loop until 5100, and a
        // further one at 5050 until 5150.
        scrape->endTime = CsNow() + kCsScrapeHoldMs;
        // The loop follows the pair as it started, whichever order and surfaces this contact reports.
        if (scrape->sound)
            UpdateScrape(scrape->sound, scrape->entityA, scrape->entityB, scrape->classA, scrape->classB, point,
                         gentle);
    } else if (gentle || lastKind == 1) {
        StartScrape(a, b, classA, classB, point, gentle);
    } else {
        PlayImpact(a, b, classA, classB, point, impulse);
    }
}

// Each side sounds in its own pass. The sound, its latest start and its last played number come
// from self, while the strength comes from the hardness of other. A softer hit starts further into
// the sound, and only past the row's limit is the volume lowered as well.
void CCollisionSoundEmitter::PlayImpact(const CWorldEntity* a, const CWorldEntity* b, uint8_t classA,
                                        uint8_t classB, const CVec3& point, float impulse)
{
    for (int32_t pass = 0; pass < 2; ++pass) {
        const uint8_t self = pass == 0 ? classA : classB;
        const uint8_t other = pass == 0 ? classB : classA;
        if (self >= kClasses)
            continue;
        int16_t slot = kCsCollisionSlot;
        float passImpulse = impulse;
        // Two loose bodies use bank 296 at five times the impulse, and a loose body against
        // anything else is silent on both sides. A return gives up the whole impact from here on,
        // whereas continue drops just the one side.
        if (self == COLLISION_CLASS_LOOSE_BODY && other == COLLISION_CLASS_LOOSE_BODY) {
            if (!CAudioDevice::IsBankLoaded(296, kCsSpecialSlot))
                return;
            passImpulse *= 5.0f;
            slot = kCsSpecialSlot;
        } else if (self == COLLISION_CLASS_LOOSE_BODY || other == COLLISION_CLASS_LOOSE_BODY) {
            return;
        } else if (self == COLLISION_CLASS_PUNCH_BAG || self == COLLISION_CLASS_BASKETBALL) {
            // Slot 29 is shared by three banks, so the sound numbers of classes 192 to 194 only
            // fit while the right one is in it.
            if (!CAudioDevice::IsBankLoaded(self == COLLISION_CLASS_PUNCH_BAG ? 226 : 160, kCsSpecialSlot))
                return;
            slot = kCsSpecialSlot;
        }
        const CCollisionSoundClass& row = Class(self);
        if (row.firstSound < 0)
            continue;
        const int16_t sound = CsDrawSound(row.firstSound, row.lastSound, lastSound[self]);
        // An impulse of 0.03125 against hardness 100 gives s = 0.03125, then n = 15 (15.625
        // rounded down) and a start at 85 percent.
        float s = static_cast<float>(Class(other).hardness) * passImpulse / 100.0f;
        if (other == COLLISION_CLASS_PED_BODY && self == COLLISION_CLASS_VEHICLE_KIND_10)
            s *= 10.0f;
        const int32_t n = static_cast<int32_t>(std::min(std::floor(s * 500.0f), 100.0f));
        int32_t offset = 100 - n;
        // Skips hits so weak that n is 0 or less. It also keeps the logarithm below from being
        // taken of zero.
        if (offset > 99)
            continue;
        float volume = CsEventVolume(116) - 3.0f;
        // A start of 85 with a row limit of 70 becomes 70, and the volume drops by 20 log10(15 /
        // 30), about 6 dB; with a limit of 90 it stays at 85 without loss. A row's limit must stay
        // under 100 or this divides by zero.
        if (offset > row.maxStartOffset) {
            volume += 20.0f * std::log10(static_cast<float>(100 - offset) /
                                         static_cast<float>(100 - row.maxStartOffset));
            offset = row.maxStartOffset;
        }
        if (volume <= -100.0f)
            continue;
        CSoundInstance* stored = Add(slot, sound, kCsImpactFlags, static_cast<int16_t>(offset), point, volume, 2.0f,
                                     1.0f, 1.0f, 0.02f, -1, nullptr);
        lastSound[self] = sound;
        if (!stored)
            continue;
        // An impact that finds no free record still plays; ReportCollision just does not know of
        // it when the next contact comes.
        if (CCollisionRecord* r = FreeRecord()) {
            *r = {pass == 0 ? a : b, pass == 0 ? b : a, stored, 0, 1, classA, classB};
            ++recordCount;
        }
    }
}

// Gives 0 unless one side has class 63 and the other is not a ped body, which leaves the scrape
// about 100 dB down. Classes 67 and 188 do not count as vehicles here. Two vehicles are compared
// by relative movement, so a pair moving and turning alike also gives 0.
float CCollisionSoundEmitter::ContactSpeed(const CWorldEntity* a, const CWorldEntity* b, uint8_t classA,
                                           uint8_t classB)
{
    if (classA == COLLISION_CLASS_VEHICLE && classB == COLLISION_CLASS_VEHICLE)
        return std::max((CsVelocity(a) - CsVelocity(b)).Length(), (CsTurnVelocity(a) - CsTurnVelocity(b)).Length());
    if ((classA == COLLISION_CLASS_VEHICLE && classB != COLLISION_CLASS_PED_BODY) ||
        (classB == COLLISION_CLASS_VEHICLE && classA != COLLISION_CLASS_PED_BODY))
        return std::max(CsVelocity(a).Length(), CsTurnVelocity(a).Length());
    return 0.0f;
}

void CCollisionSoundEmitter::StartScrape(const CWorldEntity* a, const CWorldEntity* b, uint8_t classA,
                                         uint8_t classB, const CVec3& point, bool gentle)
{
    const float v = ContactSpeed(a, b, classA, classB);
    float level = 0.0f;
    float volume = -100.0f;
    // A contact without speed still starts its loop, at -100 dB, so that there is a record and
    // UpdateScrape can raise the volume once the pair moves.
    if (v != 0.0f) {
        const float h = static_cast<float>(Class(classA).hardness * Class(classB).hardness);
        // With v = 0.01 and hardness 100 on both sides, h is 10000 and level is 3 * sqrt(0.01) =
        // 0.3. That is 20 log10(0.3 / 0.75), about -8 dB, and the cap lets no loop begin louder
        // than this relative to the event volume.
        level = std::min(3.0f * std::sqrt(v * h / 10000.0f), 0.3f);
        if (gentle)
            level /= 6.0f;
        volume = CsEventVolume(116) + CsDecibels(std::min(level / 0.75f, 1.0f));
    }
    int16_t sound = 1;
    const auto either = [&](int32_t column) {
        return CsHasAudioColumn(classA, column) || CsHasAudioColumn(classB, column);
    };
    // One side with the column is enough, and the first match wins in the order 2, 6, 7; sound 1
    // covers the rest.
    if (either(2))
        sound = 0;
    else if (either(6))
        sound = 3;
    else if (either(7))
        sound = 2;
    // As level never passes 0.3, the speed here is always 0.75 * 0.8 = 0.6.
    CSoundInstance* stored = Add(kCsCollisionSlot, sound, SOUND_EMITTER_UPDATES, 0, point, volume, 2.0f,
                                 std::max(level, 0.75f) * 0.8f, 1.0f, 0.0f, -1, nullptr);
    if (!stored)
        return;
    // The record is what lets ExpireScrapes and ClearScrapes find the loop and stop it.
    // ReportCollision calls this only with fewer than 300 records in use.
    if (CCollisionRecord* r = FreeRecord()) {
        *r = {a, b, stored, CsNow() + kCsScrapeHoldMs, 2, classA, classB};
        ++recordCount;
    }
}

// Moves the loop towards its targets in small steps, so that a sudden change of contact speed does
// not make it jump. The steps are per report, not per second: a loop begun at -100 dB climbs by at
// most 1 dB with each contact.
void CCollisionSoundEmitter::UpdateScrape(CSoundInstance* sound, const CWorldEntity* a, const CWorldEntity* b,
                                          uint8_t classA, uint8_t classB, const CVec3& point, bool gentle)
{
    const float v = ContactSpeed(a, b, classA, classB);
    const float h = static_cast<float>(Class(classA).hardness * Class(classB).hardness);
    // Linear in v, where StartScrape takes a square root. With v = 0.2 and h = 10000, d is 0.6, so
    // the target is 20 log10(0.8), about -2 dB, at speed 0.6. At d = 1 the target speed is 0.8.
    float d = std::min(3.0f * v * h / 10000.0f, 1.0f);
    if (gentle)
        d /= 6.0f;
    const float targetVolume = CsEventVolume(116) + CsDecibels(std::min(d / 0.75f, 1.0f));
    const float targetSpeed = std::max(d, 0.75f) * 0.8f;
    sound->volume += std::clamp(targetVolume - sound->volume, -1.0f, 1.0f);
    sound->speed += std::clamp(targetSpeed - sound->speed, -0.1f, 0.1f);
    sound->SetPosition(point.x, point.y, point.z);
}

void CCollisionSoundEmitter::ExpireScrapes()
{
    const uint32_t now = CsNow();
    for (CCollisionRecord& r : records)
        if (r.kind == 2 && now >= r.endTime) {
            // The loop is stopped first because Release clears the pointer to it.
            if (r.sound)
                r.sound->StopAndDetach();
            Release(r);
        }
}

// Does not wait for endTime. Impact records are left alone and go when their sounds end.
void CCollisionSoundEmitter::ClearScrapes()
{
    for (CCollisionRecord& r : records)
        if (r.kind == 2) {
            if (r.sound)
                r.sound->StopAndDetach();
            Release(r);
        }
}

// Each kind of surface has three sounds, numbered from first. The tests are ordered, so a class
// with several audio columns takes the first branch that fits, and one that fits none uses 1 to 3.
void CCollisionSoundEmitter::ReportBulletHit(const CWorldEntity* entity, int32_t surface, const CVec3& point,
                                             float angle)
{
    if (!CAudioDevice::IsBankLoaded(kCsBulletBank, kCsBulletSlot))
        return;
    int32_t soundClass = surface;
    if (entity && entity->GetType() == ENTITY_TYPE_VEHICLE)
        soundClass = static_cast<const CVehicleEntity*>(entity)->vehicleKind == 10 ? COLLISION_CLASS_VEHICLE_KIND_10
                                                                                    : COLLISION_CLASS_VEHICLE;
    if (soundClass < 0 || soundClass >= kClasses)
        return;
    float volume = CsEventVolume(117);
    float distanceScale = 1.5f;
    int32_t first = 1;
    if (soundClass == COLLISION_CLASS_PED_BODY) {
        first = 7;
    } else if (CsHasAudioColumn(soundClass, 6)) {
        first = 16;
        volume += 6.0f;
        distanceScale = 2.0f;
    } else if (CsHasAudioColumn(soundClass, 5)) {
        first = 19;
    } else if (CsHasAudioColumn(soundClass, 7)) {
        // The chance passed is 0 at 90 degrees, a third at 30 and a half at 0, so sounds 10 to 12
        // belong to the flatter shots.
        first = AudioRandomChance((90.0f - angle) / 180.0f) ? 10 : 4;
    } else if (CsHasAudioColumn(soundClass, 1) || CsHasAudioColumn(soundClass, 4) || CsHasAudioColumn(soundClass, 9)) {
        first = 13;
    }
    // One memory serves all the groups. A number from another group never matches, so a repeat is
    // barred only between consecutive hits of the same group.
    const int16_t sound = CsDrawSound(first, first + 2, lastBulletSound);
    Add(kCsBulletSlot, sound, 0, 0, point, volume, distanceScale, 1.0f, 1.0f, 0.02f, -1, nullptr);
    lastBulletSound = sound;
}

// Model 344 and the GrassHouse model are picked by model number, other objects by the surface of
// their first shape. Surfaces not listed in the switch stay silent.
void CCollisionSoundEmitter::ReportObjectDamaged(const CWorldEntity* object)
{
    if (!object || !CAudioDevice::IsBankLoaded(kCsCollisionBank, kCsCollisionSlot))
        return;
    const CVec3 p = object->GetPosition();
    const int32_t model = object->m_modelIndex;
    int32_t sound = -1;
    if (model == 344) {
        sound = 11;
    } else if (CsIsNamedModel(model, CModelIdTable::GrassHouse)) {
        Add(kCsCollisionSlot, 56, 0, 0, p, CsEventVolume(125), 1.5f, 0.75f, 1.0f, 0.0f, -1, nullptr);
        // This second sound waits at speed 0 under event 128 until UpdateSound sets it going, 600
        // ms after the first.
        CSoundInstance* s = Add(kCsCollisionSlot, static_cast<int16_t>(AudioRandomInt(15, 18)), SOUND_EMITTER_UPDATES,
                                0, p, CsEventVolume(128), 1.5f, 0.0f, 1.0f, 0.0f, 128, nullptr);
        if (s)
            s->userValue = static_cast<float>(CsNow() + 600);
        return;
    } else {
        switch (CsFirstShapeSurface(object)) {
        case 42:
        case 70:
        case 172:
        case 173:
        case 174:
            sound = AudioRandomInt(41, 44);
            break;
        case 45:
            sound = 11;
            break;
        default:
            return;
        }
    }
    Add(kCsCollisionSlot, static_cast<int16_t>(sound), 0, 0, p, CsEventVolume(116), 2.0f, 1.0f, 1.0f, 0.0588f, -1,
        nullptr);
}

// The event picks the sound, speed and volume but is not stored with the sound, which gets eventId
// -1. Event 128 therefore plays at 0.56 at once here, while the GrassHouse sound stored under that
// id is held back first.
void CCollisionSoundEmitter::PlayGlassSound(int32_t event, const CVec3& point)
{
    if (!CAudioDevice::IsBankLoaded(kCsCollisionBank, kCsCollisionSlot))
        return;
    int32_t sound = 0;
    float speed = 1.0f;
    switch (event) {
    case 123:
        sound = 51;
        break;
    case 124:
        sound = 68;
        break;
    case 125:
        sound = 56;
        speed = 0.75f;
        break;
    case 126:
        sound = 56;
        break;
    case 127:
        sound = AudioRandomInt(15, 18);
        break;
    case 128:
        sound = AudioRandomInt(15, 18);
        speed = 0.56f;
        break;
    default:
        return;
    }
    Add(kCsCollisionSlot, static_cast<int16_t>(sound), 0, 0, point, CsEventVolume(event), 1.5f, speed, 1.0f, 0.0f, -1,
        nullptr);
}

// Plays sound 67 at once and sound 66 after a delay, held at speed 0 until then. The two filters
// for unforced calls keep an entity that is reported again and again from splashing each time.
void CCollisionSoundEmitter::ReportSplash(CWorldEntity* entity, bool forced, float db)
{
    if (!entity)
        return;
    const CVec3 velocity = CsVelocity(entity);
    if (!forced) {
        // With no level given, the entity has to be moving down at 0.1 or faster.
        if (db <= -100.0f && velocity.z > -0.1f)
            return;
        CSoundList& list = CSoundList::Get();
        for (int32_t event = 1; event <= 3; ++event)
            if (list.IsEventPlayingOn(event, this, entity))
                return;
    }
    if (!CsSplashBankReady())
        return;
    uint32_t delay = 166;
    // Event and speed belong together: UpdateSound starts event 2 at 1.26 and event 3 at 0.94, so
    // both places must change together for the two sounds to match.
    int32_t secondEvent = 2;
    float speed = 1.26f;
    float offset = -12.0f;
    switch (entity->GetType()) {
    case ENTITY_TYPE_VEHICLE:
        delay = 248;
        secondEvent = 3;
        speed = 0.94f;
        offset = 0.0f;
        break;
    case ENTITY_TYPE_PED: {
        const auto* ped = static_cast<const CPedEntity*>(entity);
        // Peds splash only on forced reports, and not while they have a swim task.
        if (!forced || (ped->mind && ped->mind->SwimTask()))
            return;
        offset = -6.0f;
        break;
    }
    default:
        break;
    }
    // Without a given level, a speed of 0.3 gives 20 log10(0.5), about -6 dB, and 0.6 or more
    // gives 0. A slow 0.06 would give -20 dB and is raised to -18.
    const float level = db > -100.0f ? db : std::max(CsDecibels(std::min(velocity.Length() / 0.6f, 1.0f)), -18.0f);
    const float volume = CsEventVolume(118) + offset + level;
    const CVec3 p = entity->GetPosition();
    Add(kCsCollisionSlot, 67, kCsSplashFlags, 0, p, volume, 2.5f, speed, 1.0f, 0.0f, 1, entity);
    if (CSoundInstance* s = Add(kCsCollisionSlot, 66, kCsSplashFlags, 0, p, volume, 2.5f, 0.0f, 1.0f, 0.0f, secondEvent,
                                entity))
        s->userValue = static_cast<float>(CsNow() + delay);
}

// There is no entity to look up, so nothing stops splashes from overlapping. The db is added as it
// is; -100 has no special meaning here.
void CCollisionSoundEmitter::ReportSplashAt(float x, float y, float z, float db)
{
    if (!CsSplashBankReady())
        return;
    const float volume = CsEventVolume(118) + db;
    const CVec3 p(x, y, z);
    Add(kCsCollisionSlot, 67, SOUND_EMITTER_UPDATES, 0, p, volume, 2.5f, 1.26f, 1.0f, 0.0f, 1, nullptr);
    if (CSoundInstance* s = Add(kCsCollisionSlot, 66, SOUND_EMITTER_UPDATES, 0, p, volume, 2.5f, 0.0f, 1.0f, 0.0f, 2,
                                nullptr))
        s->userValue = static_cast<float>(CsNow() + 166);
}

// Does two jobs, told apart by eventId: it starts the held sounds when their time comes, and it
// frees the record of an impact or scrape once its sound reports position -1.
void CCollisionSoundEmitter::UpdateSound(CSoundInstance* sound, int16_t playPosition)
{
    const int32_t event = sound->eventId;
    if (event == 1)
        return;
    if (event == 2 || event == 3 || event == 128) {
        // userValue is the game time in ms at which the held sound may start. Later calls set the
        // same speed again, which changes nothing.
        if (playPosition != -1 && static_cast<float>(CsNow()) >= sound->userValue)
            sound->speed = event == 2 ? 1.26f : event == 3 ? 0.94f : 0.56f;
        return;
    }
    if (playPosition != -1)
        return;
    // A sound without a record, such as an impact that found none free, simply matches nothing.
    for (CCollisionRecord& r : records)
        if (r.kind != 0 && r.sound == sound) {
            Release(r);
            break;
        }
}

/*
 * Keeps the furnished rooms around the viewer in a fixed pool of room and group slots. Update
 * looks for buildings with interior effects, trims the result to what the pool can hold, clears
 * the active groups that no longer match and furnishes the new ones. Groups travel between
 * ms_freeGroups and ms_activeList, and rooms come from ms_freeRooms and return through
 * ReleaseInterior, so Init has to fill the lists before Update can furnish anything. Beside this
 * runs the furnishing memory, which records rooms and objects by room id and lasts until
 * SetEntryMarker sees a marker with another entrance rectangle.
 */
#include "Code/objects/InteriorManager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/Task.h"

// One pool of eight rooms shared by the groups, not eight rooms for each group; Update passes the
// same 8 to LimitCandidates, so the two have to change together.
CInterior CInteriorManager::ms_rooms[kMaxActiveGroups];
CInteriorGroup CInteriorManager::ms_groups[kMaxActiveGroups];

namespace {

// The room description sits in an interior effect's record from byte 16 on, in its field order.
static_assert(std::is_standard_layout_v<CInteriorInfo>);
// Guards the byte copy in DescriptionOf: a field change that moves seedOffset or angle, or alters
// the 36 bytes, stops the build instead of silently shifting what is read.
static_assert(offsetof(CInteriorInfo, seedOffset) == 30 && offsetof(CInteriorInfo, angle) == 32 &&
              sizeof(CInteriorInfo) == 36);

CInteriorInfo DescriptionOf(const C2dEffect& effect)
{
    CInteriorInfo info;
    // Copied as bytes rather than read through a cast pointer, so effect.data needs no particular
    // alignment and no aliasing rule is broken.
    std::memcpy(&info, effect.data, sizeof(info));
    return info;
}

// The product of the position's coordinates, truncated and held to the 32-bit range (NaN 0).
int32_t PositionProduct(const CVec3& p)
{
    const float product = p.x * p.y * p.z;
    // The negated comparison is also true for NaN, which then fails the test below zero and gives
    // 0. The range has to be settled before the cast, because converting an out-of-range float to
    // an integer is undefined.
    if (!(product > -2147483648.0f))
        return product < 0.0f ? INT32_MIN : 0;
    return product >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(product);
}

// The interior effects of the model: kind 5.
constexpr uint8_t kInteriorEffect = 5;

} // namespace

bool CInteriorManager::ActivateGroup(CInteriorGroup* group)
{
    // The list is intrusive, so linking a group that is already in it would overwrite its links
    // and break the chain; hence the search first.
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next)
        if (n == group)
            return false;
    ms_activeList.AddToHead(group);
    return true;
}

// Unlinks the group and no more: it is neither cleared nor put on the free list here. A group that
// is not active is left alone.
void CInteriorManager::DeactivateGroup(CInteriorGroup* group)
{
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next)
        if (n == group) {
            ms_activeList.Remove(group);
            return;
        }
}

CInteriorGroup* CInteriorManager::FindGroupOfPed(const CPedEntity* ped)
{
    // The test of ped matters: without it a null ped would match the first empty slot and answer
    // that group.
    for (CIntrusiveListNode* n = ms_activeList.head; n && ped; n = n->next) {
        auto* group = static_cast<CInteriorGroup*>(n);
        // A removed ped leaves a gap: every slot is looked at.
        for (const CPedEntity* member : group->peds)
            if (member == ped)
                return group;
    }
    return nullptr;
}

CInterior* CInteriorManager::FindInteriorOfPed(const CPedEntity* ped)
{
    // A null ped finds no group, so the loop below never runs and ped is not dereferenced. A ped
    // that belongs to a group but stands outside its rooms also gives null.
    CInteriorGroup* group = FindGroupOfPed(ped);
    for (int32_t i = 0; group && i < CInteriorGroup::kMaxInteriors; ++i)
        if (group->interiors[i] && group->interiors[i]->IsPointInside(ped->GetPosition(), 0.0f, 0.0f, 0.0f))
            return group->interiors[i];
    return nullptr;
}

CInterior* CInteriorManager::FindInteriorAt(const CVec3& point)
{
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next) {
        auto* group = static_cast<CInteriorGroup*>(n);
        for (CInterior* room : group->interiors)
            if (room && room->IsPointInside(point, 0.0f, 0.0f, 0.0f))
                return room;
    }
    return nullptr;
}

bool CInteriorManager::IsFurniture(const CWorldEntity* entity)
{
    // CInterior::PlaceFurniture sets this flag on its building entities. Pieces from
    // CInterior::PlaceObject are objects without it, so they answer false.
    return entity && entity->IsBuilding() && entity->HasFlag(kInteriorFurnitureFlag);
}

// Finds the room through its placed-furniture records, then leaves the shape to the room. The
// corners stay unwritten when no active room has a record of the entity or the room's kind has no
// blocks.
bool CInteriorManager::GetFurnitureBlockCorners(const CWorldEntity* entity, CVec3 corners[4])
{
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next)
        for (CInterior* room : static_cast<CInteriorGroup*>(n)->interiors)
            if (room)
                if (const CPlacedFurniture* record = room->FindPlacedFurniture(entity))
                    return room->GetFurnitureBlockCorners(record, corners);
    return false;
}

bool CInteriorManager::WasFurnished(int32_t roomId)
{
    for (int32_t i = 0; i < ms_furnishedCount; ++i)
        if (ms_furnishedRooms[i] == roomId)
            return true;
    return false;
}

void CInteriorManager::AddFurnishedRoom(int32_t roomId)
{
    if (!WasFurnished(roomId) && ms_furnishedCount < kMaxFurnishedRooms)
        ms_furnishedRooms[ms_furnishedCount++] = roomId;
}

int32_t CInteriorManager::FindRememberedObject(int32_t roomId, int32_t modelId, float x, float y, float z)
{
    for (int32_t i = 0; i < ms_rememberedCount; ++i) {
        const CRememberedObject& r = ms_remembered[i];
        // Exact float comparison works because PlaceObject computes the local position with the
        // same arithmetic on each visit; a piece laid out even slightly differently counts as
        // another object.
        if (r.roomId == roomId && r.modelId == modelId && r.position.x == x && r.position.y == y && r.position.z == z)
            return i;
    }
    return -1;
}

int32_t CInteriorManager::FindRememberedObjectOf(const CWorldEntity* object)
{
    // A null object answers -1 rather than matching a record whose pointer is null.
    for (int32_t i = 0; object && i < ms_rememberedCount; ++i)
        if (static_cast<const CWorldEntity*>(ms_remembered[i].object) == object)
            return i;
    return -1;
}

void CInteriorManager::SetFurnitureTaken(const CWorldEntity* object, bool taken)
{
    const int32_t i = FindRememberedObjectOf(object);
    if (i >= 0)
        ms_remembered[i].taken = taken ? 1 : 0;
}

void CInteriorManager::RememberObject(CObjectEntity* object, int32_t modelId, int32_t roomId, const CVec3& position)
{
    if (ms_rememberedCount >= kMaxRemembered)
        return;
    ms_remembered[ms_rememberedCount++] = CRememberedObject{object, modelId, roomId, position, 0};
}

bool CInteriorManager::IsAnimBlockLoaded(int32_t index)
{
    static const char* const kBlocks[3] = {"int_house", "int_shop", "int_office"};
    if (index < 0 || index > 2)
        return false;
    const CAnimBlock* block = CAnimLibrary::FindBlock(kBlocks[index]);
    return block && block->loaded;
}

int32_t CInteriorManager::Init()
{
    pedsEnabled = 1;
    // The lists are emptied before the slots are linked again, since at a restart a slot may still
    // be linked from the earlier run.
    ms_freeRooms.Clear();
    ms_activeList.Clear();
    ms_freeGroups.Clear();
    for (CInterior& room : ms_rooms)
        ms_freeRooms.AddToHead(&room);
    for (int32_t i = 0; i < kMaxActiveGroups; ++i) {
        ms_groups[i].slot = static_cast<uint8_t>(i);
        ms_freeGroups.AddToHead(&ms_groups[i]);
    }
    const int32_t loaded = CFurnitureManager::Init();
    currentMarker = nullptr;
    ms_furnishedCount = 0;
    ms_rememberedCount = 0;
    for (uint8_t& alive : ms_occupantAlive)
        alive = 1;
    // Minus the delay, wrapped to unsigned: at game time 0 an unsigned subtraction gives 0 -
    // (-180000) = 180000, so the full delay counts as already past.
    ms_lastFurnishTime = static_cast<uint32_t>(-static_cast<int32_t>(kHousePickupDelayMs));
    return loaded;
}

void CInteriorManager::Shutdown()
{
    // The groups are cleared while the active list still links them. The lists are emptied
    // afterwards, so nothing that was put back on them during clearing remains.
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next)
        static_cast<CInteriorGroup*>(n)->Clear();
    ms_activeList.Clear();
    ms_freeRooms.Clear();
    ms_freeGroups.Clear();
    CFurnitureManager::Shutdown();
}

// The room keeps its old contents on the free list; Update resets the slot when it takes it out
// again.
void CInteriorManager::ReleaseInterior(CInterior* room)
{
    if (room)
        ms_freeRooms.AddToHead(room);
}

bool CInteriorManager::IsKindActive(int32_t kind)
{
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next)
        if (static_cast<CInteriorGroup*>(n)->kind == kind)
            return true;
    return false;
}

void CInteriorManager::SetEntryMarker(CInteriorLinkMarker* marker)
{
    // A marker leading to area 0 changes nothing, so walking out and back in through the same
    // entrance keeps the memory.
    if (!marker || marker->Destination()->area == 0)
        return;
    const float rect[4] = {marker->left, marker->top, marker->right, marker->bottom};
    // Entrances are compared by rectangle, not by pointer, so another marker object with equal
    // edges still counts as the same entrance.
    if (rect[0] != ms_markerRect[0] || rect[1] != ms_markerRect[1] || rect[2] != ms_markerRect[2] ||
        rect[3] != ms_markerRect[3]) {
        ms_furnishedCount = 0;
        ms_rememberedCount = 0;
        for (uint8_t& alive : ms_occupantAlive)
            alive = 1;
    }
    currentMarker = marker;
    std::memcpy(ms_markerRect, rect, sizeof(rect));
}

bool CInteriorManager::IsViewerInBuilding(CWorldEntity* building)
{
    const CModelDef* def = building ? CModelDefStore::Get(building->m_modelIndex) : nullptr;
    if (!def || !def->colShape)
        return false;
    // The collision box is in model space. Its eight corners are taken into the world and enclosed
    // in an axis-aligned box, so a building turned by 45 degrees is tested with a box larger than
    // itself.
    const CVec3& mn = def->colShape->box.min;
    const CVec3& mx = def->colShape->box.max;
    const CPlacementMatrix& m = building->GetFullMatrix();
    CVec3 low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes max x, min y and max z.
        const CVec3 corner = MultiplyPoint(m, CVec3(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z));
        // The first corner replaces the zero start values; otherwise the box would stretch to the
        // world origin.
        low = i == 0 ? corner : CVec3(std::min(low.x, corner.x), std::min(low.y, corner.y), std::min(low.z, corner.z));
        high = i == 0 ? corner : CVec3(std::max(high.x, corner.x), std::max(high.y, corner.y), std::max(high.z, corner.z));
    }
    auto inside = [&low, &high](const CVec3& p) {
        return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z;
    };
    if (inside(CGameCamera::cameraMatrix.position))
        return true;
    for (int32_t i = 0; i < 2; ++i)
        if (const CPedEntity* ped = CPlayerRecord::ms_players[i].ped)
            if (inside(ped->GetPosition()))
                return true;
    return false;
}

int32_t CInteriorManager::FindNearbyInteriors(Candidate* candidates, int32_t maximum)
{
    // Static, which keeps 2048 pointers off the stack; the contents are valid only during the
    // call.
    static CWorldEntity* found[2048];
    int16_t foundCount = 0;
    CWorldGrid::GatherInRadius(CGameCamera::cameraMatrix.position, 100.0f, true, &foundCount, 2048, found, true,
                               false, false, false, false);
    int32_t count = 0;
    for (int32_t b = 0; b < foundCount; ++b) {
        CWorldEntity* building = found[b];
        // Only buildings with a render object count, and of those only the ones in area 13 or in
        // the current area.
        if (!building->m_renderObject || (building->m_area != 13 && building->m_area != currentArea))
            continue;
        CModelDef* def = CModelDefStore::Get(building->m_modelIndex);
        if (!def)
            continue;
        // First pass: opens one candidate for each pair of building and group byte, data[1]. With
        // interior effects at indices 0, 2 and 3 whose group bytes are 1, 1 and 2, it opens two
        // candidates, led by effects 0 and 3; the second pass then adds effect 2 to the first.
        for (int32_t k = 0; const C2dEffect* effect = def->GetEffect(k); ++k) {
            if (effect->type != kInteriorEffect || !IsViewerInBuilding(building))
                continue;
            bool known = false;
            for (int32_t c = 0; c < count && !known; ++c)
                known = candidates[c].building == building && candidates[c].effects[0]->data[1] == effect->data[1];
            if (known || count >= maximum)
                continue;
            Candidate& candidate = candidates[count++];
            // The array is static in Update, so a skip flag or distance from an earlier call has
            // to be wiped here.
            candidate = Candidate{};
            candidate.building = building;
            candidate.effects[0] = effect;
            candidate.effectIndices[0] = k;
            candidate.roomCount = 1;
        }
    }
    for (int32_t c = 0; c < count; ++c) {
        Candidate& candidate = candidates[c];
        CModelDef* def = CModelDefStore::Get(candidate.building->m_modelIndex);
        for (int32_t k = 0; const C2dEffect* effect = def->GetEffect(k); ++k) {
            // The effect arrays hold eight entries; further effects of the group are left out.
            if (candidate.roomCount >= 8)
                break;
            if (k == candidate.effectIndices[0] || effect->type != kInteriorEffect ||
                effect->data[1] != candidate.effects[0]->data[1])
                continue;
            candidate.effects[candidate.roomCount] = effect;
            candidate.effectIndices[candidate.roomCount++] = k;
        }
    }
    return count;
}

void CInteriorManager::LimitCandidates(Candidate* candidates, int32_t count, int32_t maxRooms, float radius)
{
    int32_t total = 0;
    for (int32_t c = 0; c < count; ++c)
        total += candidates[c].roomCount;
    // When the rooms fit, the function ends here and the radius is not applied either; distances
    // are then left at 0.
    if (total <= maxRooms)
        return;
    const CVec3& camera = CGameCamera::cameraMatrix.position;
    for (int32_t c = 0; c < count; ++c) {
        Candidate& candidate = candidates[c];
        const CPlacementMatrix& m = candidate.building->GetFullMatrix();
        candidate.distanceSq = 0.0f;
        for (int32_t r = 0; r < candidate.roomCount; ++r) {
            const CVec3 at = MultiplyPoint(m, candidate.effects[r]->position);
            // Distance is measured flat, without height, and a candidate counts by its nearest
            // room.
            const float dx = at.x - camera.x, dy = at.y - camera.y;
            const float d2 = dx * dx + dy * dy;
            if (r == 0 || d2 < candidate.distanceSq)
                candidate.distanceSq = d2;
        }
    }
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (candidates[j].distanceSq < candidates[i].distanceSq)
                std::swap(candidates[i], candidates[j]);
    int32_t rooms = 0;
    for (int32_t c = 0; c < count; ++c) {
        Candidate& candidate = candidates[c];
        // Skips rather than stops, so a smaller group farther out can still fill the rest. With a
        // limit of 8 and groups of 5, 4 and 3 rooms by distance, 5 is kept, 4 would make 9 and is
        // skipped, and 3 brings the total to 8.
        if (rooms + candidate.roomCount > maxRooms || candidate.distanceSq > radius * radius) {
            candidate.skip = true;
            continue;
        }
        rooms += candidate.roomCount;
    }
}

bool CInteriorManager::Update()
{
    static Candidate candidates[kMaxCandidates];
    int32_t count = 0;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    // In any other case count stays 0, and the loop further down then clears every active group.
    if (player && player->m_area != 0 && player->mind) {
        const CTask* primary = player->mind->taskManager.CurrentPrimary();
        if (primary && primary->GetTypeId() != 709)
            count = FindNearbyInteriors(candidates, kMaxCandidates);
    }
    LimitCandidates(candidates, count, 8, 20.0f);

    auto retained = [&](const CInteriorGroup* group) {
        for (int32_t c = 0; c < count; ++c)
            if (!candidates[c].skip && candidates[c].building == group->building &&
                candidates[c].effects[0]->data[1] == group->effectGroup)
                return true;
        return false;
    };
    for (CIntrusiveListNode* n = ms_activeList.head; n;) {
        auto* group = static_cast<CInteriorGroup*>(n);
        // The next node is read before the group moves, because joining the free list reuses the
        // same links.
        n = n->next;
        if (retained(group))
            continue;
        group->Clear();
        ms_activeList.Remove(group);
        ms_freeGroups.AddToHead(group);
    }

    bool furnished = false;
    for (int32_t c = 0; c < count; ++c) {
        const Candidate& candidate = candidates[c];
        if (candidate.skip)
            continue;
        bool active = false;
        // A group that is still active keeps its rooms as they are; only a pair of building and
        // group byte not yet on the list is furnished.
        for (CIntrusiveListNode* n = ms_activeList.head; n && !active; n = n->next)
            active = static_cast<CInteriorGroup*>(n)->building == candidate.building &&
                     static_cast<CInteriorGroup*>(n)->effectGroup == candidate.effects[0]->data[1];
        if (active)
            continue;
        // The kept candidates hold at most eight rooms together and at least one each, so the
        // eight group slots are enough.
        auto* group = static_cast<CInteriorGroup*>(ms_freeGroups.PopHead());
        if (!group)
            continue;
        auto* building = static_cast<CBuildingEntity*>(candidate.building);
        group->Init(building, candidate.effects[0]->data[1]);
        group->marker = currentMarker;
        ms_activeList.AddToHead(group);
        for (int32_t r = 0; r < candidate.roomCount; ++r) {
            auto* room = static_cast<CInterior*>(ms_freeRooms.PopHead());
            if (!room)
                continue;
            *room = CInterior();
            // The id has to come out the same on each visit, because the memory is looked up by
            // it. A building at (10, 20, 3) gives 600, and its effect 2 makes 602. The sum is
            // unsigned so that it wraps instead of overflowing.
            room->roomId = static_cast<int32_t>(static_cast<uint32_t>(PositionProduct(building->GetPosition())) +
                                                static_cast<uint32_t>(candidate.effectIndices[r]));
            room->info = DescriptionOf(*candidate.effects[r]);
            room->area = building->m_area;
            room->group = group;
            // Furnishing comes after the id, description and area are set, because the placement
            // methods read them for tile limits, entity areas and remembered objects.
            room->Furnish(*candidate.effects[r]);
            group->AddInterior(room);
            furnished = true;
        }
        // Runs once the group holds its rooms, not per room.
        group->SetupKind();
        ms_lastFurnishTime = CFrameClock::gameTimeMs;
    }

    // Groups furnished in this call are updated here too.
    for (CIntrusiveListNode* n = ms_activeList.head; n; n = n->next)
        static_cast<CInteriorGroup*>(n)->Update();
    return furnished;
}

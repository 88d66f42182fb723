/*
 * Runs the rooms of one building as a unit: their shared path network, the peds who live, work or
 * shop there, and the animation block those peds need. Init empties the group, AddInterior fills
 * it, and SetupKind must follow because it derives the group's kind from the rooms present. Update
 * then drives everything by repeated calls: it notes whether the viewer is inside, builds the
 * network once the road areas are loaded, and populates the group once a marker is set and peds
 * are enabled. The spot searches read the rooms' attractor points on request. Clear gives back
 * rooms, peds, paths and the block reference.
 */
#include "Code/objects/InteriorGroup.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorManager.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedPopulation.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/InteriorTasks.h"

namespace {

// The animation blocks of the group kinds, streamed as resources from this id on.
constexpr const char* kGroupAnimBlocks[3] = {"int_house", "int_shop", "int_office"};
constexpr int32_t kAnimBlockResourceBase = 25575;

// A random fraction of 16 bits.
float GroupFraction() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

// A coordinate in eighths of a unit, held to 16 bits.
int16_t GroupToEighths(float v)
{
    const float t = std::trunc(v * 8.0f);
    // The negated test also catches NaN, which fails every comparison, so the cast below only sees
    // values that fit. Truncation is towards zero: -1.3 gives -10.4 and is stored as -10.
    if (!(t > -32768.0f))
        return -32768;
    return t > 32767.0f ? 32767 : static_cast<int16_t>(t);
}

// The task of each kind of interior ped, for the group.
enum EGroupPedTask { TASK_RESIDENT, TASK_OFFICE_WORKER, TASK_SHOPPER, TASK_SHOPKEEPER };

CTask* MakeGroupPedTask(EGroupPedTask task, CInteriorGroup* group)
{
    switch (task) {
    case TASK_RESIDENT:
        return new CTaskComplexBeInHouse(group);
    case TASK_OFFICE_WORKER:
        return new CTaskComplexBeInOffice(group);
    case TASK_SHOPPER:
        return new CTaskComplexBeInShop(group);
    case TASK_SHOPKEEPER:
        return new CTaskComplexShopkeeper(group, 0);
    }
    return nullptr;
}

// Asks the pool about the ped's slot before anything is read through a stored pointer, since a ped
// can be gone while the group still lists it. A null ped or a missing pool counts as not valid.
bool IsValidPed(const CPedEntity* ped)
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    return ped && pool && pool->IsInUse(pool->IndexOf(ped));
}

} // namespace

// Overwrites the pointers without releasing what they name, so a group in use has to go through
// Clear first. The path slot is not set here, although BuildRouteNetwork and Clear both depend on
// it.
void CInteriorGroup::Init(CBuildingEntity* owner, uint8_t group)
{
    for (CInterior*& room : interiors)
        room = nullptr;
    for (CPedEntity*& ped : peds)
        ped = nullptr;
    interiorCount = 0;
    pedCount = 0;
    viewerInside = viewerInsideBefore = 0;
    routeBuilt = pedsCreated = animBlockHeld = 0;
    kind = KIND_NONE;
    marker = nullptr;
    building = owner;
    effectGroup = group;
}

// Takes the first empty slot. When every slot is occupied the room is not added and the count
// stays as it was.
void CInteriorGroup::AddInterior(CInterior* room)
{
    for (CInterior*& free : interiors)
        if (!free) {
            free = room;
            ++interiorCount;
            return;
        }
}

bool CInteriorGroup::HasRoomKind(uint8_t roomKind) const
{
    for (const CInterior* room : interiors)
        if (room && room->info.kind == roomKind)
            return true;
    return false;
}

void CInteriorGroup::SetupKind()
{
    // The order of the tests decides mixed buildings: a lounge makes the group a house even beside
    // a shop room, and a shop outranks an office. Bedrooms or kitchens alone give no kind.
    if (HasRoomKind(2))
        kind = KIND_HOUSE;
    else if (HasRoomKind(0) || HasRoomKind(6))
        kind = KIND_SHOP;
    else if (HasRoomKind(1))
        kind = KIND_OFFICE;
    else
        kind = KIND_NONE;
    RequestAnimBlock();
}

// Meant to be called again and again: while the block is not loaded each call renews the request,
// and the first call that finds it loaded takes the reference. The held flag keeps that to a
// single reference, matching the single release in Clear.
void CInteriorGroup::RequestAnimBlock()
{
    // The kind indexes the table of three block names, so anything outside 0 to 2 must leave here.
    if (animBlockHeld || kind < 0 || kind > 2)
        return;
    const int32_t index = CAnimLibrary::GetBlockIndex(kGroupAnimBlocks[kind]);
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    if (block && block->loaded) {
        CAnimLibrary::AddBlockRef(index);
        animBlockHeld = 1;
    } else if (index >= 0) {
        CResourceStreamer::RequestResource(kAnimBlockResourceBase + index, 0x08);
    }
}

void CInteriorGroup::Update()
{
    // The previous answer is kept so that UpdateOfficePeds can tell the moment of entering or
    // leaving from merely being inside or outside.
    viewerInsideBefore = viewerInside;
    viewerInside = 0;
    for (const CInterior* room : interiors)
        if (room && room->IsCameraInside()) {
            viewerInside = 1;
            break;
        }
    // The build returns without setting its flag while road areas are still missing, so it is
    // tried again on each update until it succeeds.
    if (!routeBuilt)
        BuildRouteNetwork();
    if (routeBuilt && !pedsCreated) {
        // Leaves pedsCreated at 0, so the peds can still be made on a later update when the marker
        // is set and peds are enabled.
        if (!marker || !CInteriorManager::pedsEnabled) {
            RequestAnimBlock();
            return;
        }
        if (kind == KIND_OFFICE) {
            // Office workers come when the viewer does.
            CPedPopulation::LoadInteriorPedModels(2);
            CResourceStreamer::LoadRequestedNow(false);
            pedCount = 0;
        } else if (kind == KIND_SHOP) {
            AddShopPeds();
        } else if (kind == KIND_HOUSE) {
            AddHousePeds();
        }
        // Set for a group of no kind as well, and also when no ped could be made; population is
        // attempted once, not repeated.
        pedsCreated = 1;
    }
    if (!routeBuilt && !pedsCreated) {
        RequestAnimBlock();
        return;
    }
    if (marker && CInteriorManager::pedsEnabled && kind == KIND_OFFICE)
        UpdateOfficePeds();
    RequestAnimBlock();
}

// Makes a ped of the model (with the ped type of its definition) into the next ped slot: owned as a mission ped,
// decision table 7 and the kind's task as primary task. Null when the slots are full or the ped could not be made.
static CPedEntity* AddGroupPed(CInteriorGroup& group, int32_t model, const CVec3& at, EGroupPedTask task,
                               bool houseBrain)
{
    if (group.pedCount < 0 || group.pedCount >= CInteriorGroup::kMaxPeds)
        return nullptr;
    const CModelDef* def = CModelDefStore::Get(model);
    // The model type has to be checked before the cast below, because only a ped definition has a
    // ped type to read.
    if (!def || def->GetModelType() != MODEL_TYPE_PED)
        return nullptr;
    const auto type = static_cast<int32_t>(static_cast<const CPedModelDef*>(def)->pedType);
    CPedEntity* ped = CPedSpawner::CreatePed(type, model, at, false);
    if (!ped)
        return nullptr;
    group.peds[group.pedCount++] = ped;
    if (houseBrain)
        CScriptBrains::StartBrainByName("house", ped, 3);
    ped->SetCreatorKind(2);
    if (ped->mind) {
        ped->mind->SetDecisionTable(7);
        ped->mind->taskManager.AssignPrimary(MakeGroupPedTask(task, &group), 4);
    }
    return ped;
}

void CInteriorGroup::AddHousePeds()
{
    CPedPopulation::LoadInteriorPedModels(0);
    CResourceStreamer::LoadRequestedNow(false);
    pedCount = 0;
    const CVec3 origin = building ? MultiplyPoint(building->GetFullMatrix(), CVec3(0.0f, 0.0f, 0.0f))
                                  : CVec3(0.0f, 0.0f, 0.0f);
    const float x = GroupFraction() * 100.0f;
    int32_t gangModel = -1;
    // The draw lies in 0 up to but not including 100 and is truncated before the test, so 50.9
    // still gives two occupants and 51.0 gives one: a 51 in 100 chance of two.
    int32_t occupants = static_cast<int32_t>(x) <= 50 ? 2 : 1;
    if (CPedSpawner::zoneRecord) {
        const int32_t gang = CPedSpawner::ChooseGangType();
        // Gang ped types start at 7, so type 9 is row 2. The second draw happens only when the row
        // has a model; results 0 to 15 pass, a 16 in 100 chance.
        if (gang >= 7) {
            const int32_t model = CPedSpawner::GangModelForRow(gang - 7);
            if (model >= 0 && static_cast<int32_t>(GroupFraction() * 100.0f) < 16) {
                gangModel = model;
                // Gives 3 or 4 occupants, all of the gang's model, in place of the one or two
                // drawn above.
                occupants = 4 - (GameRandom() & 1);
            }
        }
    }
    for (int32_t i = 0; i < occupants; ++i) {
        int32_t model = gangModel;
        // A lone occupant gets model slot 0 or 1 at random, while two occupants take slots 0 and
        // 1, one each.
        if (model < 0)
            model = CPedPopulation::GetInteriorPedModel(occupants == 1 ? (~GameRandom()) & 1 : i);
        CPedEntity* ped = AddGroupPed(*this, model, origin, TASK_RESIDENT, true);
        // Killed on an earlier visit through the same marker.
        if (ped && !CInteriorManager::ms_occupantAlive[i])
            RemovePed(ped);
    }
}

void CInteriorGroup::AddShopPeds()
{
    CPedPopulation::LoadInteriorPedModels(1);
    CResourceStreamer::LoadRequestedNow(false);
    pedCount = 0;
    // Gives 2, 3 or 4 shoppers per room. With two rooms and a draw of 3 the loop makes one try for
    // the shopkeeper and six for shoppers.
    const int32_t perRoom = static_cast<int32_t>(GroupFraction() * 3.0f) + 2;
    // The shopkeeper first (i = -1), then the shoppers; no more than the slots hold.
    for (int32_t i = -1; i < interiorCount * perRoom && pedCount < kMaxPeds; ++i) {
        // Model slot 0 is kept for the shopkeeper; shoppers draw from slots 1 to 7.
        const int32_t pedSlot = i < 0 ? 0 : static_cast<int32_t>(GroupFraction() * 7.0f) + 1;
        const CInterior* room = GetRandomInterior();
        int32_t tx = 0, ty = 0;
        // A failed search uses up its turn instead of being repeated, so a shop with few walkway
        // tiles may get fewer peds than planned.
        if (!room || !room->FindRandomTileOfValue(TILE_WALKWAY, &tx, &ty))
            continue;
        // The tile point lies on the floor, so the ped is created 1 unit above it.
        const CVec3 at = room->TileToWorld(static_cast<float>(tx), static_cast<float>(ty)) + CVec3(0.0f, 0.0f, 1.0f);
        AddGroupPed(*this, CPedPopulation::GetInteriorPedModel(pedSlot), at, i < 0 ? TASK_SHOPKEEPER : TASK_SHOPPER,
                    false);
    }
}

void CInteriorGroup::UpdateOfficePeds()
{
    // Acts only on the update in which the viewer enters; the slots are empty then, because
    // leaving resets them.
    if (viewerInside && !viewerInsideBefore) {
        int32_t n = 0;
        for (const CInterior* room : interiors)
            for (int32_t j = 0; room && j < room->pointCount; ++j)
                if (room->points[j].type == 6)
                    ++n;
        int32_t c = 0;
        // With n = 7 spots, working hours give 3 + (0 to 3) = 3 to 6 workers, and the hours around
        // them 0 to 2. At other hours the count stays 0. The fraction is below 1, so the upper end
        // of each range is not reached.
        if (CTimeOfDay::IsHourBetween(9, 18))
            c = n / 2 + static_cast<int32_t>(GroupFraction() * static_cast<float>(n - n / 2));
        else if (CTimeOfDay::IsHourBetween(18, 22) || CTimeOfDay::IsHourBetween(6, 9))
            c = static_cast<int32_t>(GroupFraction() * static_cast<float>(n / 2));
        if (c > 15)
            c = 16;
        const CVec3 origin = building ? MultiplyPoint(building->GetFullMatrix(), CVec3(0.0f, 0.0f, 0.0f))
                                      : CVec3(0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < c; ++k) {
            const int32_t model = CPedPopulation::GetInteriorPedModel(static_cast<int32_t>(GroupFraction() * 8.0f));
            AddGroupPed(*this, model, origin, TASK_OFFICE_WORKER, false);
        }
    } else if (!viewerInside && viewerInsideBefore) {
        // Slots are emptied even when their ped no longer exists, and the count returns to 0 so
        // that the next entry fills from the first slot.
        for (CPedEntity*& ped : peds) {
            if (IsValidPed(ped))
                CPedSpawner::DestroyPed(ped);
            ped = nullptr;
        }
        pedCount = 0;
    }
}

void CInteriorGroup::Clear()
{
    for (CInterior*& room : interiors) {
        if (!room)
            continue;
        // The room must remove its pickups and furniture while it still belongs to the group;
        // after that it is handed back to the manager.
        room->Clear();
        CInteriorManager::ReleaseInterior(room);
        room = nullptr;
    }
    interiorCount = 0;
    for (int32_t i = 0; i < kMaxPeds; ++i) {
        CPedEntity* ped = peds[i];
        if (!ped)
            continue;
        // A ped found dead, or one that has already left the pool, is recorded as not alive under
        // its slot number. AddHousePeds reads these marks on a later visit.
        if (IsValidPed(ped)) {
            if (!ped->IsLiving())
                CInteriorManager::ms_occupantAlive[i] = 0;
            CPedSpawner::DestroyPed(ped);
        } else {
            CInteriorManager::ms_occupantAlive[i] = 0;
        }
        peds[i] = nullptr;
    }
    pedCount = 0;
    CRoadNetwork::RemoveInteriorPaths(slot);
    // The block is looked up again from the kind, so the kind must not change while the reference
    // is held. The routeBuilt and pedsCreated flags stay set until Init resets them.
    if (animBlockHeld) {
        CAnimLibrary::RemoveBlockRef(CAnimLibrary::GetBlockIndex(kGroupAnimBlocks[kind]));
        animBlockHeld = 0;
    }
}

CInterior* CInteriorGroup::GetRandomInterior() const
{
    int32_t k = GameRandomBelow(interiorCount);
    // The counter drops only at occupied slots, so gaps do not skew the choice: with slots A,
    // empty, B and k = 1, A lowers k to 0, the gap is skipped and B is returned. An empty group
    // gives null.
    for (CInterior* room : interiors)
        if (room && k-- == 0)
            return room;
    return nullptr;
}

// Gathers every unclaimed spot of the kind across the rooms and picks one with equal chance. The
// spot is not claimed here; the caller gets a pointer into the room's own array. The spot argument
// must not be null, whereas the room argument may be.
bool CInteriorGroup::GetRandomSpot(int32_t spotKind, CInteriorInfoPoint** spot, CInterior** room) const
{
    CInteriorInfoPoint* found[kMaxInteriors * CInterior::kMaxPoints];
    CInterior* foundRoom[kMaxInteriors * CInterior::kMaxPoints];
    int32_t n = 0;
    for (CInterior* r : interiors)
        for (int32_t j = 0; r && j < r->pointCount; ++j)
            if (r->points[j].type == spotKind && !r->points[j].inUse) {
                found[n] = &r->points[j];
                foundRoom[n++] = r;
            }
    *spot = nullptr;
    if (room)
        *room = nullptr;
    if (n == 0)
        return false;
    const int32_t k = static_cast<int32_t>(GroupFraction() * static_cast<float>(n));
    *spot = found[k];
    if (room)
        *room = foundRoom[k];
    return true;
}

// Searches only rooms that contain the point, so a nearer spot behind a wall in another room is
// not considered. Kind -1 accepts any spot, and the radius itself is excluded. On failure spot and
// room are set to null, but distanceSq keeps its old value.
bool CInteriorGroup::FindNearestSpot(int32_t spotKind, CInteriorInfoPoint** spot, CInterior** room,
                                     float* distanceSq, float x, float y, float z, float radius) const
{
    const CVec3 at(x, y, z);
    CInteriorInfoPoint* best = nullptr;
    CInterior* bestRoom = nullptr;
    float bestSq = 999999.0f;
    for (CInterior* r : interiors) {
        if (!r || !r->IsPointInside(at, 0.0f, 0.0f, 0.0f))
            continue;
        for (int32_t j = 0; j < r->pointCount; ++j) {
            CInteriorInfoPoint& p = r->points[j];
            if (p.inUse || (spotKind != -1 && p.type != spotKind))
                continue;
            const float d2 = (p.position - at).LengthSquared();
            if (d2 < radius * radius && d2 < bestSq) {
                best = &p;
                bestRoom = r;
                bestSq = d2;
            }
        }
    }
    if (spot)
        *spot = best;
    if (room)
        *room = bestRoom;
    if (distanceSq && best)
        *distanceSq = bestSq;
    return best != nullptr;
}

void CInteriorGroup::RemovePed(CPedEntity* ped)
{
    // Only a ped listed in the group is destroyed; any other is left alone. The null test matters
    // because empty slots are null and would otherwise match a null argument.
    for (CPedEntity*& member : peds)
        if (ped && member == ped) {
            CPedSpawner::DestroyPed(ped);
            member = nullptr;
            --pedCount;
            return;
        }
}

bool CInteriorGroup::AreRoadAreasLoaded() const
{
    if (!building)
        return false;
    const CPlacementMatrix& m = building->GetFullMatrix();
    const CModelDef* def = CModelDefStore::Get(building->m_modelIndex);
    // A building without a collision shape is taken as its origin.
    CVec3 mn(0.0f, 0.0f, 0.0f), mx(0.0f, 0.0f, 0.0f);
    if (def && def->colShape) {
        mn = def->colShape->box.min;
        mx = def->colShape->box.max;
    }
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    for (int32_t i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes the maximum x, minimum y and maximum z. All
        // eight are needed because a turned building's extreme points can be any of them.
        const CVec3 c = MultiplyPoint(m, CVec3(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z));
        xmin = i == 0 ? c.x : std::min(xmin, c.x);
        xmax = i == 0 ? c.x : std::max(xmax, c.x);
        ymin = i == 0 ? c.y : std::min(ymin, c.y);
        ymax = i == 0 ? c.y : std::max(ymax, c.y);
    }
    return CRoadNetwork::AreAreasLoaded(xmin, xmax, ymin, ymax);
}

void CInteriorGroup::BuildRouteNetwork()
{
    if (!AreRoadAreasLoaded())
        return;
    CRoadNetwork::BeginInteriorPaths(slot);
    // Nodes are numbered from 0 in the order they are added; -1 when the area refused one.
    CNodeAddress added;
    // Also leaves the full address of the newest node in `added`, which the door loop reads for
    // the room's entry node.
    auto addNode = [&added](uint8_t flag, const CVec3& at) -> int32_t {
        added = CRoadNetwork::AddInteriorPathNode(flag, nullptr, at.x, at.y, at.z);
        return added.IsValid() ? added.index : -1;
    };
    // Ignores -1 on either side, so refused nodes and missing doors can be passed without a check.
    auto link = [](int32_t a, int32_t b) {
        if (a >= 0 && b >= 0)
            CRoadNetwork::LinkInteriorPathNodes(a, b);
    };

    int32_t routeNodes[kMaxInteriors][CInterior::kMaxRoutePoints];
    for (int32_t r = 0; r < kMaxInteriors; ++r) {
        for (int32_t& node : routeNodes[r])
            node = -1;
        const CInterior* room = interiors[r];
        // Skipped rooms keep -1 in their whole row, so later door links to them do nothing.
        if (!room || room->routePointCount < 3)
            continue;
        for (int32_t j = 0; j < room->routePointCount; ++j) {
            routeNodes[r][j] = addNode(0, room->routePoints[j].position);
            // Points form a ladder of pairs: each joins the one two before it, and odd points also
            // join their partner. Four points give links 1-0, 2-0, 3-1 and 3-2, a closed ring; a
            // sixth point adds 5-3 and 5-4.
            if (j == 1) {
                link(routeNodes[r][1], routeNodes[r][0]);
            } else if (j >= 2) {
                link(routeNodes[r][j], routeNodes[r][j - 2]);
                if (j & 1)
                    link(routeNodes[r][j], routeNodes[r][j - 1]);
            }
        }
    }

    int32_t loose[kMaxInteriors * CInterior::DOOR_COUNT];
    CVec3 loosePoint[kMaxInteriors * CInterior::DOOR_COUNT];
    int32_t looseCount = 0;
    for (int32_t r = 0; r < kMaxInteriors; ++r) {
        CInterior* room = interiors[r];
        if (!room)
            continue;
        const CInteriorInfo& d = room->info;
        // The entries must follow the order of the door enum (main, left, back, right), because k
        // indexes both this array and the room's door records.
        const bool present[CInterior::DOOR_COUNT] = {d.door >= 0, d.leftOpening[0] >= 0, d.backOpening[0] >= 0,
                                                     d.rightOpening[0] >= 0};
        int32_t inner[CInterior::DOOR_COUNT] = {-1, -1, -1, -1};
        bool first = true;
        for (int32_t k = 0; k < CInterior::DOOR_COUNT; ++k) {
            if (!present[k])
                continue;
            const CInterior::DoorPoints& door = room->doors[k];
            const int32_t in = addNode(0, door.inner);
            inner[k] = in;
            if (door.before >= 0 && door.before < CInterior::kMaxRoutePoints)
                link(in, routeNodes[r][door.before]);
            if (door.after >= 0 && door.after < CInterior::kMaxRoutePoints)
                link(in, routeNodes[r][door.after]);
            if (first && in >= 0) {
                first = false;
                // Must be read before the outer node is added, since that call overwrites `added`.
                // The entry is thus the first door, in enum order, whose inner node was accepted.
                room->entryNode = added.Raw();
                room->entryPoint = door.inner;
            }
            const uint8_t outerFlag = k == CInterior::DOOR_MAIN && kind != KIND_HOUSE ? 1 : 0;
            const int32_t out = addNode(outerFlag, door.outer);
            link(out, in);
            if (out < 0)
                continue;
            const CNodeAddress outside = CRoadNetwork::FindExitNode(out);
            if (outside.IsValid()) {
                const CVec3 p = CRoadNetwork::NodePosition(outside);
                room->outsideNode = outside.Raw();
                room->outsideNodePosition[0] = GroupToEighths(p.x);
                room->outsideNodePosition[1] = GroupToEighths(p.y);
                room->outsideNodePosition[2] = GroupToEighths(p.z);
                // The outside node is recorded for any kind of group, but only a house gets an
                // exit joined here, and only when the node is within 3 units (9 squared) of the
                // doorway.
                if (kind == KIND_HOUSE && (p - door.outer).LengthSquared() <= 9.0f)
                    CRoadNetwork::AddInteriorExit(out, outside);
            } else {
                // No outside node was found, so the doorway may lead to another room; it is
                // settled once every room's doors are known.
                loose[looseCount] = out;
                loosePoint[looseCount++] = door.outer;
            }
        }
        // Without route points the inner door nodes are joined directly to each other. Left and
        // right get no link of their own and connect through the main or back door.
        if (room->routePointCount == 0) {
            link(inner[CInterior::DOOR_MAIN], inner[CInterior::DOOR_LEFT]);
            link(inner[CInterior::DOOR_MAIN], inner[CInterior::DOOR_BACK]);
            link(inner[CInterior::DOOR_MAIN], inner[CInterior::DOOR_RIGHT]);
            link(inner[CInterior::DOOR_BACK], inner[CInterior::DOOR_LEFT]);
            link(inner[CInterior::DOOR_BACK], inner[CInterior::DOOR_RIGHT]);
        }
    }

    // Doors from one room of the building into another join up; the rest lead nowhere and go.
    bool paired[kMaxInteriors * CInterior::DOOR_COUNT] = {};
    for (int32_t i = 0; i < looseCount; ++i) {
        if (paired[i])
            continue;
        int32_t best = -1;
        float bestSq = 0.0f;
        // Looking only forward is enough, since every earlier node has already been paired or
        // removed.
        for (int32_t j = i + 1; j < looseCount; ++j) {
            if (paired[j])
                continue;
            const float d2 = (loosePoint[j] - loosePoint[i]).LengthSquared();
            if (best < 0 || d2 < bestSq) {
                best = j;
                bestSq = d2;
            }
        }
        // The limit is on the squared distance, about 1.73 units: doorways 1.5 apart (2.25) are
        // joined, while at 2 apart (4) node i is removed.
        if (best >= 0 && bestSq < 3.0f) {
            CRoadNetwork::LinkInteriorPathNodes(loose[i], loose[best]);
            paired[i] = paired[best] = true;
        } else {
            CRoadNetwork::RemoveInteriorPathNode(loose[i]);
        }
    }
    // Comes last, after all nodes, links and removals are in place; the flag then stops Update
    // from building the network again.
    CRoadNetwork::BuildInteriorArea();
    routeBuilt = 1;
}

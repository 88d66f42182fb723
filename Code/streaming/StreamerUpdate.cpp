/*
 * Decides which map, police, ped and vehicle models are asked for or let go as the camera and
 * player move. Update drives this: it requests map models near the camera, adjusts the game-held
 * models, services the read channels and then sweeps away requests that no flag protects.
 * LoadAroundPointNow prepares a whole place in one call, loading twice with a sector scan in
 * between. The grid walks share per-entity scan marks, so an entity listed in several sectors is
 * handled once per walk. Timers, ped slots and switches live in the StreamerState returned by
 * Streamer(), and ResetFrameUpdateState restarts most of them.
 */
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/hud/RadarMap.h"
#include "Code/peds/PedSpawner.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/worldfx/WorldRenderer.h"
#include "OS/OsThread.h"

namespace {

// Pairs by index with kPoliceCars: 0 to 3 are selected by town and 4 is the alternate pair. Town
// 1, for instance, uses ped 280 with car 596, so the two tables must keep the same order and
// length.
constexpr int32_t kPolicePeds[5] = {283, 280, 281, 282, 284};
constexpr int32_t kPoliceCars[5] = {599, 596, 597, 598, 523};
constexpr int32_t kPedSwapFrames = 300;
constexpr int32_t kGangRotationFrames = 550;
constexpr int32_t kTrafficTopUpFrames = 350;
// ConsiderMapEntity needs this bit set and kEntityFlagNotRequested clear before it asks for an
// entity's model.
constexpr uint64_t kEntityFlagRequestable = 0x80;
constexpr uint64_t kEntityFlagNotRequested = 0x80000;
// A request with at least one of these flags survives the sweep at the end of Update; a request
// with none of them is removed there.
constexpr uint8_t kRequestSweepKeep = RESFLAG_HOLDS | RESFLAG_KEEP | RESFLAG_PRIORITY;

constexpr CModelIdTable::Name kBodyParts[4] = {CModelIdTable::DeadArm, CModelIdTable::DeadLeg, CModelIdTable::DeadHead,
                                               CModelIdTable::DeadTorso};

// Does no range check, so callers must pass a valid record index. The list sentinels are records
// too and are read through it.
CResourceRecord& Rec(int32_t id) { return Streamer().records[id]; }

// Records also exist for ids that are not models, such as the list sentinels, so a valid record
// index is not enough to pass here. Negative ids, used for empty slots and absent entries, fail as
// well.
bool IsModelId(int32_t id) { return id >= 0 && id < kModelCount; }
bool IsLoaded(int32_t id) { return IsModelId(id) && Rec(id).state == RESSTATE_LOADED; }

// RequestMapModelsAround and CreateDrawablesAround both take their radius from here, so drawables
// are looked for over the same square of sectors in which models were requested.
float MapModelRadius() { return currentArea == 0 ? 80.0f : 40.0f; }

// The grid's own conversions: a position beyond the map (or not a number) lands in an edge sector or cell.
int32_t SectorIndex(float v) { return CWorldGrid::ClampSector(CWorldGrid::SectorColumn(v)); }

int32_t BigCellIndex(float v) { return CWorldGrid::BigCellCoord(v); }

// Visits, once per mark, the building, repeat-sector object and dummy lists of one sector.
template <class Fn>
void VisitSector(int32_t col, int32_t row, uint16_t mark, Fn&& fn)
{
    CWorldSector* sector = CWorldGrid::GetSector(col, row);
    auto visit = [&](void* item) {
        CWorldEntity* e = static_cast<CWorldEntity*>(item);
        // An entity can be listed in several sectors, and several sectors can map to one repeat
        // sector. The mark lets the callback run once as long as the caller passes the same value
        // for the whole walk.
        if (e->m_scanMark == mark)
            return;
        e->m_scanMark = mark;
        fn(e);
    };
    for (CEntityListNode* n = sector->buildings; n;) {
        // The next node is read before the callback runs, so the walk still holds if the callback
        // takes this entity off the list.
        CEntityListNode* next = n->next;
        visit(n->item);
        n = next;
    }
    for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(col, row)->objects; n;) {
        CEntityDListNode* next = n->next;
        visit(n->item);
        n = next;
    }
    for (CEntityDListNode* n = sector->dummies; n;) {
        CEntityDListNode* next = n->next;
        visit(n->item);
        n = next;
    }
}

// Visits, once per mark, every entity of the grid: each sector's buildings and dummies, then each repeat sector's
// objects once (not once per sector that maps to it). What the visits do to one entity does not depend on another.
template <class Fn>
void VisitAllSectors(Fn&& fn)
{
    // A new value for each walk makes marks left by earlier walks count as unvisited, with no pass
    // to clear them.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    auto visit = [&](void* item) {
        CWorldEntity* e = static_cast<CWorldEntity*>(item);
        if (e->m_scanMark == mark)
            return;
        e->m_scanMark = mark;
        fn(e);
    };
    for (CWorldSector& sector : CWorldGrid::ms_sectors) {
        for (CEntityListNode* n = sector.buildings; n;) {
            CEntityListNode* next = n->next;
            visit(n->item);
            n = next;
        }
        for (CEntityDListNode* n = sector.dummies; n;) {
            CEntityDListNode* next = n->next;
            visit(n->item);
            n = next;
        }
    }
    for (CRepeatSector& repeat : CWorldGrid::ms_repeatSectors) {
        for (CEntityDListNode* n = repeat.objects; n;) {
            CEntityDListNode* next = n->next;
            visit(n->item);
            n = next;
        }
    }
}

// Area 13 matches whichever area is current, so entities carrying it pass everywhere.
bool InCurrentArea(const CWorldEntity* e) { return e->m_area == 13 || e->m_area == currentArea; }

// A timed model is requested only while the clock's hour lies in its window.
bool InTimeWindow(int32_t model)
{
    CModelDef* def = CModelDefStore::Get(model);
    // A model without a definition or without time data has no window and counts as being inside
    // it at every hour.
    const CModelTimeInfo* info = def ? def->GetTimeInfo() : nullptr;
    return !info || CTimeOfDay::IsHourBetween(info->hourOn, info->hourOff);
}

// Requests the entity's model if it is a valid, not yet loaded model, the entity belongs to the
// current area, its flags allow it and the hour fits. A loaded model returns early, so missing
// drawables for loaded models are not made here but in CreateDrawablesAround.
void ConsiderMapEntity(CWorldEntity* e, uint8_t flags)
{
    const int32_t model = e->m_modelIndex;
    if (!IsModelId(model) || IsLoaded(model) || (e->m_flags & ENTITY_FLAG_KEEP_DRAWABLE) || !InCurrentArea(e))
        return;
    if (!(e->m_flags & kEntityFlagRequestable) || (e->m_flags & kEntityFlagNotRequested) || !InTimeWindow(model))
        return;
    // The drawable is an extra for models that already have a scene object; the request below is
    // made either way.
    if (!e->m_renderObject && CResourceStreamer::Converter().ModelHasSceneObject(model))
        e->CreateDrawable();
    CResourceStreamer::RequestResource(model, flags);
}

// The distance test of the outer sectors: inside the square p +- r and nearer than the model's draw distance.
bool WithinDrawDistance(const CWorldEntity* e, const CVec3& p, float r, float multiplier)
{
    const CVec3& q = e->GetPosition();
    if (q.x < p.x - r || q.x > p.x + r || q.y < p.y - r || q.y > p.y + r)
        return false;
    const CModelDef* def = CModelDefStore::Get(e->m_modelIndex);
    // Without a definition the draw distance is 0, so the limit is 0 and the strict comparison
    // below rejects the entity even at distance 0.
    const float draw = (def ? def->drawDistance : 0.0f) * multiplier;
    // The smaller of the two radii wins, and height is ignored. With r = 80 and a scaled draw
    // distance of 100 the limit is 6400, so an entity 90 units away fails although its model could
    // be drawn from there.
    const float limit = std::fmin(r * r, draw * draw);
    const float dx = q.x - p.x, dy = q.y - p.y;
    return dx * dx + dy * dy < limit;
}

void RequestWithGameHold(int32_t id) { CResourceStreamer::RequestResource(id, RESFLAG_GAME_HOLD); }

// Ids outside the model range, such as the -1 of an empty slot, are ignored, so callers can pass
// slot contents without testing them.
void DropGameHold(int32_t id)
{
    if (IsModelId(id)) {
        CResourceStreamer::ReleaseGameHold(id);
        CResourceStreamer::AfterGameHoldReleased(id);
    }
}

// Requests a streamed ped model so that only its keep flag remains.
void RequestStreamedPed(int32_t id)
{
    CResourceStreamer::RequestResource(id, RESFLAG_GAME_HOLD | RESFLAG_KEEP);
    // Clears the game hold even if an earlier request by another caller had set it on this model.
    Rec(id).flags &= static_cast<uint8_t>(~RESFLAG_GAME_HOLD);
}

// Each requested gang keeps the pair of its ped models at the rotation index; the previous pair's others go.
void RotateGangModels(int32_t previous, int32_t index)
{
    // Gangs whose bit is not set in gangMask are skipped entirely: nothing is requested for them
    // and nothing they hold is dropped here.
    for (int32_t g = 0; g < CModelGroups::kGangCount; ++g) {
        if (!(CModelGroups::gangMask & (1u << g)))
            continue;
        const int32_t group = CModelGroups::kFirstGangPedGroup + g;
        int32_t c = CPedModelGroups::counts[group];
        // The count is capped at the table's width so the modulo below cannot index past the row;
        // a count of zero or less is skipped, which also avoids a modulo by zero.
        c = c > CPedModelGroups::kMaxModels ? CPedModelGroups::kMaxModels : c;
        if (c <= 0)
            continue;
        const int16_t* models = CPedModelGroups::models[group];
        // Two neighbouring entries, wrapping at the end. With c = 3, index 20 gives entries 2 and
        // 0, and the next index, 0, gives entries 0 and 1: entry 0 is kept, 1 is added and 2 is
        // dropped.
        const int32_t now[2] = {models[index % c], models[(index + 1) % c]};
        // The new pair is requested before the old one is released, and a model in both pairs is
        // left out of the release, so it never loses its hold in between.
        for (int32_t id : now) {
            if (IsModelId(id))
                RequestWithGameHold(id);
        }
        for (int32_t id : {models[previous % c], models[(previous + 1) % c]}) {
            if (id != now[0] && id != now[1])
                DropGameHold(id);
        }
    }
}

} // namespace

// The -1 values mean no earlier update and no remembered zone group. Timers at 0 are due at once,
// because their users decrement first and then test for a negative value. The ped slots and their
// count are not touched.
void CResourceStreamer::ResetFrameUpdateState()
{
    StreamerState& s = Streamer();
    s.lastUpdateSeconds = -1.0;
    s.specialCarSwitch = false;
    s.rememberedGroup = -1;
    s.pedSwapTimer = 0;
    s.gangTimer = 0;
    s.gangIndex = 0;
    s.policeAlternate = false;
    s.policeToggleTime = 0;
    s.policeLock = 0;
    s.vehicleTopUpCounter = 0;
    s.bodyPartsWanted = false;
    s.bodyPartsHeld = false;
    s.areaLoad = false;
}

void CResourceStreamer::Update()
{
    StreamerState& s = Streamer();
    if (!s.initialised)
        return;
    CResourceConverter& conv = Converter();
    CStreamerWorldView view;
    conv.GetWorldView(view);

    const double now = OsTimeSeconds();
    // The first update after a reset counts as zero time, and a long stall counts as 0.1 seconds
    // at most, so a pause of 2 seconds does not reach the texture code as one big step.
    double elapsed = s.lastUpdateSeconds < 0.0 ? 0.0 : now - s.lastUpdateSeconds;
    s.lastUpdateSeconds = now;
    if (elapsed > 0.1)
        elapsed = 0.1;
    conv.UpdateTextureResidencyTimed(static_cast<float>(elapsed), view.frontendUp);

    // Texture residency above still advances while the clock is paused; requests, channel service
    // and the sweep below all wait.
    if (view.clockPaused)
        return;

    const float h = view.cameraHeightAboveGround;
    if (!s.missingModelThisFrame && !s.mapStreamingOff) {
        // High above the ground the far cells are scanned instead of the near sectors. With a
        // remote vehicle or the player indoors the near scan is used even at that height, unless
        // the zone suppresses it.
        if (h >= 50.0f && !view.hasRemoteVehicle && view.playerOutdoors)
            RequestFarModelsAround(view.cameraPosition, 0);
        else if (!view.zoneSuppressesMapModels)
            RequestMapModelsAround(view.cameraPosition, 0);
    }

    // True once in 128 frames, at 106, 234, 362 and so on; the switch keeps its last value in
    // between.
    if ((CFrameClock::frameCounter & 127) == 106)
        s.specialCarSwitch = view.cameraTarget.z < 500.0f && view.specialCarNodeNear;

    if (!s.mapStreamingOff && h < 50.0f && !conv.IsCutsceneRunning() && view.playerOutdoors) {
        UpdateModelGroups();
        // With six or more requests pending, the wanted and ped models are left for a later frame,
        // which also halts the countdowns kept in those two methods.
        if (!s.missingModelThisFrame && s.pendingCount < 6) {
            UpdateWantedModels();
            UpdateStreamedPedModels();
        }
    }

    // Must come after the requests above and before the sweep at the end, which would otherwise
    // take this update's unprotected requests off the list before the channels were serviced.
    ServiceChannels();

    if (view.hasPlayer) {
        if (!view.hasRemoteVehicle) {
            const CVec3& p = view.playerPosition;
            CCollisionFiles::RequestAround(false, p.x, p.y);
            CCollisionFiles::EnsureLoadedAtPlayer(p);
            CPlacementFiles::RequestAround(0, p);
            CPlacementFiles::LoadWantedNearNow(p);
        } else {
            // Loading centres on the remote vehicle, while the player's own position is handed
            // over as an additional point before the requests are made.
            const CVec3& v = view.remoteVehiclePosition;
            CCollisionFiles::SetExtraPosition(view.playerPosition);
            CPlacementFiles::SetSecondFocus(view.playerPosition);
            CCollisionFiles::RequestAround(false, v.x, v.y);
            CPlacementFiles::RequestAround(0, v);
            CPlacementFiles::LoadWantedNearNow(v);
        }
    }

    // Plain requests live for one update only.
    for (int32_t id = Rec(kRequestListTail).prev; id != kRequestListHead && id >= 0;) {
        // Read before the removal, which can take the record off the list and lose its links.
        const int32_t prev = Rec(id).prev;
        if (!(Rec(id).flags & kRequestSweepKeep))
            RemoveResource(id);
        id = prev;
    }
}

void CResourceStreamer::RequestMapModelsAround(const CVec3& p, uint8_t flags)
{
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    const float r = MapModelRadius();
    const int32_t row0 = SectorIndex(p.y - r), row1 = SectorIndex(p.y + r);
    const int32_t col0 = SectorIndex(p.x - r), col1 = SectorIndex(p.x + r);
    const int32_t pc = SectorIndex(p.x), pr = SectorIndex(p.y);
    // The radius in whole sectors, which sets two rings by squared sector distance. With o = 1,
    // only the centre sector is visited without a distance test, and sectors up to a squared
    // distance of 9 are visited with one.
    const int32_t o = static_cast<int32_t>(r / CWorldGrid::kSectorSize);
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = row0; row <= row1; ++row) {
        for (int32_t col = col0; col <= col1; ++col) {
            const int32_t d2 = (row - pr) * (row - pr) + (col - pc) * (col - pc);
            if (d2 <= (o - 1) * (o - 1)) {
                VisitSector(col, row, mark, [&](CWorldEntity* e) { ConsiderMapEntity(e, flags); });
            } else if (d2 <= (o + 2) * (o + 2)) {
                // An entity that fails the distance test here may pass it from another sector: it is not marked.
                CWorldSector* sector = CWorldGrid::GetSector(col, row);
                auto consider = [&](void* item) {
                    CWorldEntity* e = static_cast<CWorldEntity*>(item);
                    if (e->m_scanMark == mark || !WithinDrawDistance(e, p, r, view.drawDistanceMultiplier))
                        return;
                    e->m_scanMark = mark;
                    ConsiderMapEntity(e, flags);
                };
                // These loops read the next node after the call, unlike VisitSector, so what
                // ConsiderMapEntity does must not take the entity off the list being walked.
                for (CEntityListNode* n = sector->buildings; n; n = n->next)
                    consider(n->item);
                for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(col, row)->objects; n; n = n->next)
                    consider(n->item);
                for (CEntityDListNode* n = sector->dummies; n; n = n->next)
                    consider(n->item);
            }
        }
    }
}

void CResourceStreamer::RequestFarModelsAround(const CVec3& p, uint8_t flags)
{
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    // Both the cell range and the upper limit of the distance test come from farDistance. There is
    // no inner ring as in RequestMapModelsAround: every entity has to pass the test.
    const float r = view.farDistance;
    const int32_t row0 = BigCellIndex(p.y - r), row1 = BigCellIndex(p.y + r);
    const int32_t col0 = BigCellIndex(p.x - r), col1 = BigCellIndex(p.x + r);
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = row0; row <= row1; ++row) {
        for (int32_t col = col0; col <= col1; ++col) {
            for (CEntityListNode* n = *CWorldGrid::GetBigCell(col, row); n; n = n->next) {
                CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
                if (e->m_scanMark == mark || !WithinDrawDistance(e, p, r, view.drawDistanceMultiplier))
                    continue;
                e->m_scanMark = mark;
                ConsiderMapEntity(e, flags);
            }
        }
    }
}

void CResourceStreamer::UpdateModelGroups()
{
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    if (view.playerInVehicle) {
        const CVec3& v = view.playerVehicleMoveSpeed;
        // Kind 4 stops the group update at any speed, kind 3 only when moving faster than 0.1, as
        // the squared length is compared with 0.01.
        if (view.playerVehicleKind == 4 || (view.playerVehicleKind == 3 && v.LengthSquared() > 0.01f))
            return;
    }
    if ((CFrameClock::frameCounter & 63) == 0 && CModelGroups::classifiedCars.Count() < 3)
        RequestTrafficCarModel();
    UpdateGangModels();
    // The remembered group is written only when this point is reached, so a zone change during an
    // early return above is still noticed by a later call.
    if (view.zoneGroup != CModelGroups::lastZoneGroup) {
        ReclassifyCarLists();
        CModelGroups::lastZoneGroup = view.zoneGroup;
    }
}

void CResourceStreamer::UpdateWantedModels()
{
    StreamerState& s = Streamer();
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    UpdatePoliceModels(view.town);

    struct WantedRow {
        bool holds;
        int32_t cars[2];
        int32_t ped;
    };
    // Each row gives a condition, up to two cars with -1 for none, and the ped that goes with
    // them.
    const WantedRow rows[3] = {{view.hasWanted && view.swatActive, {427, -1}, 285},
                               {view.hasWanted && view.fbiActive, {490, -1}, 286},
                               {view.hasWanted && view.armyActive, {433, 432}, 287}};
    for (const WantedRow& row : rows) {
        if (row.holds) {
            for (int32_t car : row.cars) {
                if (car >= 0)
                    RequestWithGameHold(car);
            }
            RequestWithGameHold(row.ped);
            continue;
        }
        bool carLoaded = false;
        for (int32_t car : row.cars) {
            if (car < 0)
                continue;
            // The hold is dropped before the loaded test, so a car that goes away with its hold no
            // longer keeps the crew.
            DropGameHold(car);
            carLoaded = carLoaded || IsLoaded(car);
        }
        // The crew stays while a car that carries it is still loaded.
        if (!carLoaded)
            DropGameHold(row.ped);
    }
    const int32_t helicopters = view.hasWanted ? view.helicopterCount : 0;
    if (helicopters >= 1)
        RequestWithGameHold(497);
    else
        DropGameHold(497);
    // The second model needs both a count of at least 2 and the view's consent. With a count of 1,
    // 497 is held and 488 is released.
    if (helicopters >= 2 && view.secondHelicopter)
        RequestWithGameHold(488);
    else
        DropGameHold(488);

    if (view.ambientGroup) {
        // Picks one entry of the group's id list. At a density of 0.03 or less the index stays -1,
        // so all entries are released. Otherwise weather category 2 picks entry 3; failing that,
        // zone flag 1 picks entry 0, flag 2 picks entry 1 and neither picks entry 2. With both
        // flags set, entry 0 wins.
        int32_t wanted = -1;
        if (view.populationDensityFactor > 0.03f) {
            if (view.weatherCategory == 2)
                wanted = 3;
            else
                wanted = (view.zoneRecordFlags & 1) ? 0 : ((view.zoneRecordFlags & 2) ? 1 : 2);
        }
        for (int32_t i = 0; i < CModelIdList::kSize; ++i) {
            const int32_t id = view.ambientGroup->ids[i];
            if (!IsModelId(id))
                continue;
            if (i == wanted)
                RequestWithGameHold(id);
            else
                DropGameHold(id);
        }
    }

    // The counter falls on every call, even when the other conditions fail. Once negative it stays
    // due, so the request goes out on the first call on which they hold; the counter then restarts
    // at 350.
    if (--s.vehicleTopUpCounter < 0 && s.loadedVehicleCount <= s.vehicleLimit && view.populationZoneKnown) {
        RequestTrafficCarModel();
        s.vehicleTopUpCounter = kTrafficTopUpFrames;
    }

    // The wish lasts for one call: it is cleared at the end, so SetBodyPartsWanted has to be
    // called again before the next one. The first call without it removes the models, and
    // bodyPartsHeld keeps that removal from repeating.
    if (s.bodyPartsWanted) {
        for (CModelIdTable::Name part : kBodyParts) {
            if (const int32_t id = CModelIdTable::ids[part]; CModelIdTable::IsSet(id))
                RequestWithGameHold(id);
        }
        s.bodyPartsHeld = true;
    } else if (s.bodyPartsHeld) {
        for (CModelIdTable::Name part : kBodyParts) {
            if (const int32_t id = CModelIdTable::ids[part]; CModelIdTable::IsSet(id))
                RemoveResource(id);
        }
        s.bodyPartsHeld = false;
    }
    s.bodyPartsWanted = false;
}

void CResourceStreamer::UpdatePoliceModels(int32_t town)
{
    StreamerState& s = Streamer();
    if (currentArea != 0)
        return;
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    // An unknown town falls back to pair 0, for which the alternate pair is never used.
    if (town < 0 || town > 3)
        town = 0;
    if (view.hasWanted && town != 0 && view.wantedLevel <= 2 && !s.policeLock) {
        if (CFrameClock::gameTimeMs > s.policeToggleTime) {
            s.policeAlternate = !s.policeAlternate;
            const uint32_t rand16 = static_cast<uint32_t>(GameRandom()) & 0xFFFF;
            // The next switch comes 30 to just under 50 seconds later. A random value of 32768
            // gives 32768 / 65536 * 20000 = 10000, so 40 seconds in all.
            s.policeToggleTime = CFrameClock::gameTimeMs + 30000 + static_cast<uint32_t>(rand16 / 65536.0f * 20000.0f);
        }
        if (s.policeAlternate)
            town = 4;
    } else {
        // Only the choice is reset, not the toggle time, so when the conditions return the town's
        // own pair stays in use until that time has passed.
        s.policeAlternate = false;
    }
    // The other pairs are released only once both models of the chosen pair are loaded, so the
    // previous police remain available while the new ones are read.
    if (IsLoaded(kPolicePeds[town]) && IsLoaded(kPoliceCars[town])) {
        // The other four pairs of the table, the alternate one among them.
        for (int32_t t = 0; t < 5; ++t) {
            if (t == town)
                continue;
            DropGameHold(kPoliceCars[t]);
            // While the alternate pair is in use only the other cars are released; the ped models
            // of the towns keep their holds.
            if (town != 4)
                DropGameHold(kPolicePeds[t]);
        }
    }
    RequestWithGameHold(kPolicePeds[town]);
    RequestWithGameHold(kPoliceCars[town]);
}

void CResourceStreamer::UpdateStreamedPedModels()
{
    StreamerState& s = Streamer();
    CResourceConverter& conv = Converter();
    CStreamerWorldView view;
    conv.GetWorldView(view);
    // Returning here also stops the gang rotation at the end of the method, since its timer is not
    // decremented.
    if (!view.populationZoneKnown || view.populationCheatOn)
        return;

    if (view.zoneGroup == s.rememberedGroup) {
        // A swap that finds no free slot or no different model leaves the timer negative, so it is
        // tried again on the next call. After a success the timer restarts at 300.
        if (s.pedSwapTimer < 0) {
            int32_t chosen = -1;
            for (int32_t i = 0; i < kStreamedPedSlots && chosen < 0; ++i) {
                const int32_t id = s.streamedPeds[i];
                // A slot can be chosen when it is empty or when nothing refers to its model; the
                // first such slot wins.
                if (id < 0 || conv.GetModelRefCount(id) == 0)
                    chosen = i;
            }
            if (chosen >= 0) {
                const int32_t pick = conv.PickZonePedModel();
                if (IsModelId(pick) && pick != s.streamedPeds[chosen]) {
                    RequestStreamedPed(pick);
                    // The new model is requested before an old one is released. With all 8 slots
                    // taken, the chosen slot is emptied and the loop below refills it. With fewer
                    // taken, nothing is released and the new model goes into the first empty slot,
                    // even if the chosen slot holds a model.
                    if (s.streamedPedCount >= kStreamedPedSlots) {
                        const int32_t old = s.streamedPeds[chosen];
                        s.streamedPeds[chosen] = -1;
                        DropGameHold(old);
                    } else {
                        ++s.streamedPedCount;
                    }
                    for (int32_t& slot : s.streamedPeds) {
                        if (slot < 0) {
                            slot = pick;
                            break;
                        }
                    }
                    s.pedSwapTimer = kPedSwapFrames;
                }
            }
        } else {
            --s.pedSwapTimer;
        }
    } else {
        const int32_t previous = s.streamedPedCount;
        for (int32_t& slot : s.streamedPeds) {
            const int32_t old = slot;
            // The slot is emptied before its hold is dropped, so code reached by the release no
            // longer finds the old model among the streamed peds.
            slot = -1;
            DropGameHold(old);
        }
        s.streamedPedCount = 0;
        s.rememberedGroup = view.zoneGroup;
        // The new zone gets as many picks as the old one had models, but at least 4: 6 stays 6,
        // while 2 or 0 becomes 4. A pick that is not a model leaves its slot at -1 and is not
        // counted.
        const int32_t n = previous >= 5 ? previous : 4;
        for (int32_t i = 0; i < n && i < kStreamedPedSlots; ++i) {
            const int32_t pick = conv.PickZonePedModel();
            if (!IsModelId(pick))
                continue;
            RequestStreamedPed(pick);
            s.streamedPeds[i] = pick;
            ++s.streamedPedCount;
        }
        s.pedSwapTimer = kPedSwapFrames;
    }

    if (--s.gangTimer < 0) {
        s.gangTimer = kGangRotationFrames;
        const int32_t previous = s.gangIndex;
        // The index runs from 0 to 20, and RotateGangModels reduces it to each gang's own model
        // count.
        s.gangIndex = (s.gangIndex + 1) % 21;
        RotateGangModels(previous, s.gangIndex);
    }
}

void CResourceStreamer::LoadAroundPointNow(const CVec3& p)
{
    StreamerState& s = Streamer();
    CStreamerWorldView view;
    Converter().GetWorldView(view);

    // The region is taken at p rather than from the view, since the player may still be somewhere
    // else when this is called.
    const int32_t town = CZoneMap::GetRegionAt(p);
    s.areaLoad = true;
    for (int32_t id = Rec(kRequestListTail).prev; id != kRequestListHead && id >= 0;) {
        // The same walk as the sweep in Update, but requests flagged for area preload are spared
        // as well.
        const int32_t prev = Rec(id).prev;
        if (!(Rec(id).flags & (RESFLAG_HOLDS | RESFLAG_KEEP | RESFLAG_PRIORITY | RESFLAG_AREA_PRELOAD)))
            RemoveResource(id);
        id = prev;
    }
    s.missingModelThisFrame = false;
    DropMapDrawables();

    // Far-visible buildings the renderer finds needed from p within the camera's far clip.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (CEntityListNode* cell : CWorldGrid::ms_bigCells) {
        for (CEntityListNode* n = cell; n; n = n->next) {
            CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
            if (e->m_scanMark == mark)
                continue;
            e->m_scanMark = mark;
            if (e->IsBuilding() && (e->m_flags & ENTITY_FLAG_BIG) &&
                CWorldRenderer::IsModelNeededFrom(e, p, view.cameraFarClip))
                RequestResource(e->m_modelIndex, 0);
        }
    }

    CPlacementFiles::RequestAround(1, p);
    // The far buildings and placement files are loaded before the sector scan below, so that
    // entities which this load adds to the grid are seen by the scan.
    LoadRequestedNow(false);
    RequestMapModelsAround(p, RESFLAG_AREA_PRELOAD);
    GAME_STEP(CRadarMap::StreamTilesAround(p));
    CRoadNetwork::RequestAreasAroundPoint(p.x, p.y);
    if (currentArea == 0) {
        // Arriving in another zone: some cars of its groups are read now rather than popping in later.
        if (s.zoneCarPriming &&
            CZoneMap::GetZoneInfoAt(p, nullptr) != CZoneMap::GetZoneInfoAt(view.playerPosition, nullptr)) {
            // Up to five picks; a round that finds no group or no unloaded model is used up
            // without a request.
            for (int32_t round = 0; round < 5 && view.populationZoneKnown; ++round) {
                const int32_t group = CModelGroups::PickGroupByShares();
                const int32_t model = group >= 0 ? CModelGroups::PickUnloadedGroupModel(group) : -1;
                if (model >= 0)
                    RequestResource(model, RESFLAG_KEEP);
            }
        }
        UpdatePoliceModels(town);
    }
    // The second load brings in what the sector scan, radar, roads and police asked for. It has to
    // finish before CreateDrawablesAround, which skips models that are not loaded.
    LoadRequestedNow(false);
    CreateDrawablesAround(p);
    // The preload flag stays on until the drawables have been made and is then cleared everywhere,
    // so that it does not outlive this load.
    ClearFlagOnAll(RESFLAG_AREA_PRELOAD);
    s.areaLoad = false;
    if (view.hasPlayer)
        GAME_STEP(CPedSpawner::RefreshObjectsAroundPlayer());
}

void CResourceStreamer::LoadCollisionAndPlacementNow(const CVec3& p)
{
    CCollisionFiles::RequestAround(true, p.x, p.y);
    CPlacementFiles::RequestAround(1, p);
    LoadRequestedNow(false);
}

void CResourceStreamer::CreateDrawablesAround(const CVec3& p)
{
    const float r = MapModelRadius();
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = SectorIndex(p.y - r); row <= SectorIndex(p.y + r); ++row) {
        for (int32_t col = SectorIndex(p.x - r); col <= SectorIndex(p.x + r); ++col) {
            // Whole sectors are covered without the distance test used for requests, so any loaded
            // model in them gets its drawable.
            VisitSector(col, row, mark, [](CWorldEntity* e) {
                if (InCurrentArea(e) && !e->m_renderObject && IsLoaded(e->m_modelIndex))
                    e->CreateDrawable();
            });
        }
    }
}

void CResourceStreamer::DropMapDrawables()
{
    VisitAllSectors([](CWorldEntity* e) {
        // Objects are visited too, but keep their drawables because they are neither buildings nor
        // dummies.
        if (e->m_renderObject && (e->IsBuilding() || e->IsDummy()))
            e->DestroyDrawable();
    });
}

void CResourceStreamer::DropDrawablesAwayFrom(const CVec3& p)
{
    const int32_t pc = SectorIndex(p.x), pr = SectorIndex(p.y);
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = 0; row < CWorldGrid::kSectorsAcross; ++row) {
        for (int32_t col = 0; col < CWorldGrid::kSectorsAcross; ++col) {
            // Leaves a block of up to 7 by 7 sectors around p alone, three to each side of the
            // centre and fewer at the map's edge.
            if (std::abs(col - pc) <= 3 && std::abs(row - pr) <= 3)
                continue;
            VisitSector(col, row, mark, [](CWorldEntity* e) {
                if (e->m_renderObject && (e->IsBuilding() || e->IsDummy()))
                    e->DestroyDrawable();
            });
        }
    }
}

void CResourceStreamer::DropDrawablesOutsideArea(int32_t area)
{
    VisitAllSectors([area](CWorldEntity* e) {
        if (!e->m_renderObject || e->m_area == 13 || e->m_area == area)
            return;
        if (e->IsBuilding() || e->IsDummy()) {
            // Either bit of 0x21 spares a building or dummy, whereas objects below are spared only
            // by 0x20 or by an owner other than the game.
            if (!(e->m_flags & 0x21))
                e->DestroyDrawable();
        } else if (e->GetType() == ENTITY_TYPE_OBJECT) {
            // Objects the game made from placed dummies.
            if (!(e->m_flags & 0x20) && static_cast<CObjectEntity*>(e)->ownerKind == OBJECT_OWNER_GAME)
                e->DestroyDrawable();
        }
    });
}

void CResourceStreamer::DropFlaggedBuildingModels()
{
    VisitAllSectors([](CWorldEntity* e) {
        // Buildings that are being drawn keep both drawable and model.
        if (!e->IsBuilding() || !(e->m_flags & ENTITY_FLAG_BIG) || (e->m_flags & ENTITY_FLAG_BEING_DRAWN))
            return;
        const int32_t model = e->m_modelIndex;
        if (e->m_renderObject)
            e->DestroyDrawable();
        // The reference count is read after the drawable is gone, so a reference that the drawable
        // held does not keep the model. A model still referred to elsewhere stays loaded.
        if (IsLoaded(model) && Converter().GetModelRefCount(model) == 0)
            RemoveResource(model);
    });
}

// True while LoadAroundPointNow is at work, so code called from its loads can tell them from
// normal streaming.
bool CResourceStreamer::IsAreaLoadRunning() { return Streamer().areaLoad; }
bool CResourceStreamer::IsSpecialCarSwitchOn() { return Streamer().specialCarSwitch; }
void CResourceStreamer::SetBodyPartsWanted() { Streamer().bodyPartsWanted = true; }

int32_t CResourceStreamer::StreamedPedModel(int32_t slot)
{
    // An out-of-range slot gives -1, the same value as an empty one.
    return slot >= 0 && slot < kStreamedPedSlots ? Streamer().streamedPeds[slot] : -1;
}

int32_t CResourceStreamer::StreamedPedCount() { return Streamer().streamedPedCount; }

void CResourceStreamer::SetStreamedPedModel(int32_t slot, int32_t modelId)
{
    StreamerState& s = Streamer();
    if (slot < 0 || slot >= kStreamedPedSlots)
        return;
    // Keeps the count equal to the number of filled slots: replacing one model by another takes
    // one off and adds one, and writing -1 to a filled slot lowers it. No model is requested or
    // released here, so that is left to the caller.
    if (s.streamedPeds[slot] >= 0)
        --s.streamedPedCount;
    s.streamedPeds[slot] = modelId;
    if (modelId >= 0)
        ++s.streamedPedCount;
}

int32_t CResourceStreamer::RememberedPopulationGroup() { return Streamer().rememberedGroup; }

// A value of 0 makes the top-up due on the next call of UpdateWantedModels, which decrements
// before it tests; a value of n makes it due on call n + 1.
void CResourceStreamer::SetVehicleTopUpCountdown(int32_t frames) { Streamer().vehicleTopUpCounter = frames; }

int32_t CResourceStreamer::VehicleTopUpCountdown() { return Streamer().vehicleTopUpCounter; }

/*
 * Decides which ped and car models should be streamed for the current town, zone and gangs, and
 * sorts the loaded cars into lists by where they belong. Choices start from the converter's world
 * view, go through the population shares or gang mask to a group, and end in a request to the
 * streamer. Ped slots change through EmptySlot and FillSlot, which keep holds and the slot count
 * in step. The car lists reflect the zone at the time of sorting, so ReclassifyCarLists has to run
 * again once the zone has changed.
 */
#include "Code/streaming/ModelGroups.h"

#include <initializer_list>

#include "Code/Core/GameRandom.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/PedSpawner.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"

// Bit g is set while the ped models of gang g are requested.
uint16_t CModelGroups::gangMask = 0;
// The gangs wanted at the last update that changed anything; a gang's car is requested only when
// its bit is not yet here.
uint16_t CModelGroups::gangCarMask = 0;
bool CModelGroups::alternateCopsDisabled = false;
// An index into kTownPairPeds, kept between calls so the same ped is answered while it stays
// loaded.
int32_t CModelGroups::townPairIndex = 0;
// 420 or 438, whichever RequestTrafficCarModel picked last, so that the two take turns; 0 before
// the first pick.
int32_t CModelGroups::lastTrafficPair = 0;
int32_t CModelGroups::lastZoneGroup = -1;
int32_t CModelGroups::specialFlag = 0;
// AddLoadedCar files a car under one of these three lists; the gang lists are filled in addition.
CModelIdList CModelGroups::classifiedCars;
CModelIdList CModelGroups::otherCars;
CModelIdList CModelGroups::specialCars;
CModelIdList CModelGroups::gangCars[kGangCount];

namespace {

// Police ped and car by town; column 4 is the alternate pair.
constexpr int32_t kPolicePeds[5] = {283, 280, 281, 282, 284};
// Shares its columns with kPolicePeds: a car and its crew have the same index.
constexpr int32_t kPoliceCars[5] = {599, 596, 597, 598, 523};
// Column 0 has no model. The id checks reject -1, so nothing is requested there and StreamPair
// answers false.
constexpr int32_t kMedicPeds[4] = {-1, 274, 276, 275};
constexpr int32_t kAmbulances[4] = {-1, 416, 416, 416};
constexpr int32_t kFiremen[4] = {-1, 277, 279, 278};
constexpr int32_t kFireTrucks[4] = {-1, 407, 407, 407};
// Two ped models per town 1-3.
constexpr int32_t kTownPairPeds[6] = {262, 261, 220, 234, 182, 206};

// Ped groups used by StreamInteriorPeds: one ped from the first, a full set of slots from the
// second, one each from the last two.
constexpr int32_t kInteriorSingle = 53;
constexpr int32_t kInteriorEight = 54;
constexpr int32_t kInteriorPairFirst = 55;
constexpr int32_t kInteriorPairSecond = 56;

bool IsModelId(int32_t id) { return id >= 0 && id < kModelCount; }
// The range test comes first, so the -1 of an empty slot or table column reads as not loaded and
// never reaches the record lookup.
bool IsLoaded(int32_t id) { return IsModelId(id) && CResourceStreamer::IsModelLoaded(id); }

// Any town outside 0 to 3 becomes 0, so the result can index the four-column tables unchecked.
int32_t CurrentTown()
{
    CStreamerWorldView view;
    CResourceStreamer::Converter().GetWorldView(view);
    return view.town >= 0 && view.town < 4 ? view.town : 0;
}

// A 16-bit random number.
uint32_t Rand16() { return static_cast<uint32_t>(GameRandom()) & 0xFFFF; }
// An index below `count` from a 16-bit random number.
int32_t RandIndex(int32_t count) { return static_cast<int32_t>(Rand16() * static_cast<uint32_t>(count) / 65536u); }

// Ids out of range are ignored, which lets callers pass the -1 of a missing table or group entry.
void ReleaseHold(int32_t id)
{
    if (IsModelId(id))
        CResourceStreamer::ReleaseGameHold(id);
}

void RequestKeep(int32_t id)
{
    if (IsModelId(id))
        CResourceStreamer::RequestResource(id, RESFLAG_KEEP);
}

// Only a slot that held a model lowers the count, so emptying an empty slot changes nothing.
void EmptySlot(int32_t slot)
{
    StreamerState& s = Streamer();
    const int32_t model = s.streamedPeds[slot];
    s.streamedPeds[slot] = -1;
    if (model < 0)
        return;
    ReleaseHold(model);
    if (s.streamedPedCount > 0)
        --s.streamedPedCount;
}

// The old model's hold is released first. An invalid id therefore leaves the slot empty rather
// than unchanged.
void FillSlot(int32_t slot, int32_t model)
{
    StreamerState& s = Streamer();
    EmptySlot(slot);
    if (!IsModelId(model))
        return;
    s.streamedPeds[slot] = model;
    ++s.streamedPedCount;
    RequestKeep(model);
}

// Checks the index against the table width, not the group's count; callers that need a real entry
// keep it below PedGroupCount.
int32_t PedGroupModel(int32_t group, int32_t index)
{
    if (group < 0 || group >= CPedModelGroups::kGroupCount || index < 0 || index >= CPedModelGroups::kMaxModels)
        return -1;
    return CPedModelGroups::models[group][index];
}

// The count is clamped to the table width, so a loop or modulo based on it stays inside the row.
int32_t PedGroupCount(int32_t group)
{
    if (group < 0 || group >= CPedModelGroups::kGroupCount)
        return 0;
    const int32_t n = CPedModelGroups::counts[group];
    return n < 0 ? 0 : (n > CPedModelGroups::kMaxModels ? CPedModelGroups::kMaxModels : n);
}

int32_t CarGroupCount(int32_t group)
{
    if (group < 0 || group >= CCarModelGroups::kGroupCount)
        return 0;
    const int32_t n = CCarModelGroups::counts[group];
    return n < 0 ? 0 : (n > CCarModelGroups::kMaxModels ? CCarModelGroups::kMaxModels : n);
}

bool CarGroupHas(int32_t group, int32_t id)
{
    return group >= 0 && group < CCarModelGroups::kGroupCount && CModelGroups::ListHas(CCarModelGroups::groups[group], id);
}

// The 18 car-group shares of the population cycle now, or null without a known zone.
const uint8_t* CurrentShares(const CStreamerWorldView& view)
{
    // All three indices must be in range; otherwise there is no row, and callers must handle null.
    if (view.popTimeSlot < 0 || view.popTimeSlot >= POP_CYCLE_SLOTS || view.popDayKind < 0 ||
        view.popDayKind >= POP_CYCLE_DAY_KINDS || view.popZoneType < 0 || view.popZoneType >= POP_CYCLE_ZONE_TYPES)
        return nullptr;
    return CPopulationCycle::shares[view.popTimeSlot][view.popDayKind][view.popZoneType];
}

// Releases the models of every town, then requests those of the current one, so moving between
// towns swaps the pair. The answer is whether the current town's pair is loaded now, with or
// without a request.
bool StreamPair(bool request, std::initializer_list<int32_t> peds, int32_t vehicle, const int32_t* pedTable,
                const int32_t* vehicleTable)
{
    for (int32_t id : peds)
        ReleaseHold(id);
    for (int32_t i = 0; i < 3; ++i)
        ReleaseHold(vehicle);
    const int32_t town = CurrentTown();
    // Town 0 has no pair, so a request there only releases.
    if (town != 0 && request) {
        RequestKeep(pedTable[town]);
        RequestKeep(vehicleTable[town]);
    }
    return IsLoaded(pedTable[town]) && IsLoaded(vehicleTable[town]);
}

} // namespace

// Model id lists

void CModelGroups::ListAdd(CModelIdList& list, int32_t id)
{
    // Lists are packed from the front, so Count() is also the first free place. Duplicates and
    // additions to a full list are dropped silently.
    if (!IsModelId(id) || ListHas(list, id))
        return;
    const int32_t n = list.Count();
    if (n < CModelIdList::kSize)
        list.ids[n] = static_cast<int16_t>(id);
}

void CModelGroups::ListRemove(CModelIdList& list, int32_t id)
{
    const int32_t n = list.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (list.ids[i] != id)
            continue;
        // Later entries move down to close the gap, because ListHas stops at the first negative
        // entry. Removing 7 from {5, 7, 9} gives {5, 9, -1}.
        for (int32_t j = i; j + 1 < n; ++j)
            list.ids[j] = list.ids[j + 1];
        list.ids[n - 1] = -1;
        return;
    }
}

bool CModelGroups::ListHas(const CModelIdList& list, int32_t id)
{
    for (int16_t entry : list.ids) {
        if (entry < 0)
            return false;
        if (entry == id)
            return true;
    }
    return false;
}

// State

void CModelGroups::Init()
{
    // Goes through EmptySlot rather than overwriting the slots, so the streamer's holds are
    // released too.
    for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot)
        EmptySlot(slot);
    Streamer().streamedPedCount = 0;
    gangMask = gangCarMask = 0;
    townPairIndex = 0;
    lastTrafficPair = 0;
    lastZoneGroup = -1;
    classifiedCars.Clear();
    otherCars.Clear();
    specialCars.Clear();
    for (CModelIdList& list : gangCars)
        list.Clear();
    // Vehicle models still loaded from an earlier game keep their places in the lists.
    const StreamerState& s = Streamer();
    // Sorted by the zone and cheats in force at this moment, so the world view must already be
    // readable.
    for (int32_t i = 0; i < s.loadedVehicleCount; ++i)
        AddLoadedCar(s.loadedVehicles[i]);
}

void CModelGroups::SetSpecialFlag(int32_t value) { specialFlag = value; }

// Rebuilds the car lists as the end of Init does, but leaves the ped slots and gang masks alone.
void CResourceStreamer::RebuildLoadedModelLists()
{
    CModelGroups::classifiedCars.Clear();
    CModelGroups::otherCars.Clear();
    CModelGroups::specialCars.Clear();
    for (CModelIdList& list : CModelGroups::gangCars)
        list.Clear();
    const StreamerState& s = Streamer();
    for (int32_t i = 0; i < s.loadedVehicleCount; ++i)
        CModelGroups::AddLoadedCar(s.loadedVehicles[i]);
}

// The special group wins over the zone's groups. A gang car is listed twice: by class here and
// under each gang whose group holds it.
void CModelGroups::AddLoadedCar(int32_t id)
{
    if (CarGroupHas(kSpecialCarGroup, id))
        ListAdd(specialCars, id);
    else if (CResourceStreamer::IsCarInCurrentGroups(id))
        ListAdd(classifiedCars, id);
    else
        ListAdd(otherCars, id);
    for (int32_t g = 0; g < kGangCount; ++g) {
        if (CarGroupHas(kFirstGangCarGroup + g, id))
            ListAdd(gangCars[g], id);
    }
}

// Tries every list instead of classifying again, since the zone may have changed after the car was
// added.
void CModelGroups::RemoveLoadedCar(int32_t id)
{
    ListRemove(specialCars, id);
    ListRemove(classifiedCars, id);
    ListRemove(otherCars, id);
    for (CModelIdList& list : gangCars)
        ListRemove(list, id);
}

// The first set flag in table order wins: with flags 49 and 83 both on, the answer is group 4. -1
// means no such mode is active.
int32_t CModelGroups::SpecialModeCarGroup()
{
    const struct {
        int32_t flag;
        int32_t group;
    } modes[] = {{49, 4}, {83, 3}, {54, 30}, {55, 31}, {52, 32}, {78, 33}};
    for (const auto& m : modes) {
        if (CCheatCodes::flags[m.flag])
            return m.group;
    }
    return -1;
}

int32_t CModelGroups::PickUnloadedGroupModel(int32_t group)
{
    const int32_t count = CarGroupCount(group);
    if (count == 0)
        return -1;
    // Random draws, not a scan: sixteen loaded cars in a row give -1 even if an unloaded one
    // exists. Callers take -1 as nothing this time.
    for (int32_t attempt = 0; attempt < 16; ++attempt) {
        const int32_t id = CCarModelGroups::groups[group].ids[RandIndex(count)];
        if (IsModelId(id) && !IsLoaded(id))
            return id;
    }
    return -1;
}

int32_t CModelGroups::PickGroupByShares()
{
    CStreamerWorldView view;
    CResourceStreamer::Converter().GetWorldView(view);
    const uint8_t* shares = CurrentShares(view);
    if (!shares)
        return -1;
    // Walks the running total until it passes the draw. With shares 30, 0, 50 and a draw of 45 the
    // totals are 30, 30, 80, so group 2 is chosen. Shares adding up to less than 100 can end in
    // -1.
    const int32_t r = GameRandom() % 100;
    int32_t total = 0;
    for (int32_t g = 0; g < POP_CYCLE_GROUPS; ++g) {
        total += shares[g];
        if (r < total)
            return g;
    }
    return -1;
}

// Streamer operations

void CResourceStreamer::RequestAtLocation(int32_t id, uint32_t sector, uint32_t size, uint8_t archive, uint8_t flags)
{
    if (!IsModelId(id) || archive >= kArchiveListSize)
        return;
    CResourceRecord& r = Streamer().records[id];
    // The record keeps 24 bits of the sector. Comparing the masked value stops higher bits from
    // making an unchanged place look new.
    const uint32_t offset = sector & 0xFFFFFF;
    if (r.archive != archive || r.offset != offset || r.sectors != size) {
        // The copy in memory came from the old place, so it is removed before the record is
        // pointed at the new one.
        RemoveResource(id);
        r.archive = archive;
        r.offset = offset;
        r.sectors = size;
    }
    RequestResource(id, flags);
}

void CResourceStreamer::RequestDefaultPedAndCops()
{
    // Model 7 is the answer of GetStreamedPedModel when no slot's model is loaded, so it is held
    // for the whole game.
    RequestResource(7, RESFLAG_GAME_HOLD);
    const int32_t town = CurrentTown();
    RequestResource(kPolicePeds[town], RESFLAG_GAME_HOLD);
    RequestResource(kPoliceCars[town], RESFLAG_GAME_HOLD);
}

void CResourceStreamer::RequestStartModels()
{
    for (int32_t id : {346, 334, 345})
        RequestResource(id, RESFLAG_GAME_HOLD);
}

// The id goes to GetRecord without a range test here; the local IsLoaded adds one.
bool CResourceStreamer::IsModelLoaded(int32_t id) { return GetRecord(id).state == RESSTATE_LOADED; }

// Prefers the current town's ped, then the first loaded one of columns 0 to 3. The alternate in
// column 4 is not considered.
int32_t CResourceStreamer::ChooseCopPedModel()
{
    const int32_t town = CurrentTown();
    if (IsLoaded(kPolicePeds[town]))
        return kPolicePeds[town];
    for (int32_t t = 0; t < 4; ++t) {
        if (IsLoaded(kPolicePeds[t]))
            return kPolicePeds[t];
    }
    return -1;
}

// A car is answered only when its ped is loaded as well. The order is the alternate pair, the
// current town's pair, then any loaded pair; `noAlternate` keeps column 4 out of the first and
// last steps.
int32_t CResourceStreamer::ChooseCopCarModel(bool noAlternate)
{
    if (IsLoaded(kPolicePeds[4]) && !noAlternate && Streamer().policeAlternate && IsLoaded(kPoliceCars[4]))
        return kPoliceCars[4];
    const int32_t town = CurrentTown();
    if (IsLoaded(kPoliceCars[town]) && IsLoaded(kPolicePeds[town]))
        return kPoliceCars[town];
    const int32_t last = noAlternate ? 3 : 4;
    for (int32_t t = 0; t <= last; ++t) {
        if (IsLoaded(kPolicePeds[t]) && IsLoaded(kPoliceCars[t]))
            return kPoliceCars[t];
    }
    return -1;
}

void CResourceStreamer::SetAlternateCopsDisabled(bool disabled)
{
    // The same setting is kept in two places, here and as the streamer's policeLock, so both are
    // written together.
    CModelGroups::alternateCopsDisabled = disabled;
    Streamer().policeLock = disabled ? 1 : 0;
}

// This and the next three answer the town's model whether or not it is loaded, and -1 in town 0.
int32_t CResourceStreamer::GetMedicModel() { return kMedicPeds[CurrentTown()]; }
int32_t CResourceStreamer::GetAmbulanceModel() { return kAmbulances[CurrentTown()]; }
int32_t CResourceStreamer::GetFiremanModel() { return kFiremen[CurrentTown()]; }
int32_t CResourceStreamer::GetFireTruckModel() { return kFireTrucks[CurrentTown()]; }

int32_t CResourceStreamer::ChooseTownPairPedModel()
{
    int32_t& index = CModelGroups::townPairIndex;
    if (index < 0 || index > 5)
        index = 0;
    // A loaded choice is kept even after the player has moved to another town.
    if (IsLoaded(kTownPairPeds[index]))
        return kTownPairPeds[index];
    const int32_t town = CurrentTown();
    if (town == 0)
        return kTownPairPeds[index];
    // Picks one of the town's two entries: town 2 gives 2 plus 0 or 1, so model 220 or 234. The
    // new choice may not be loaded yet.
    index = 2 * town - 2 + static_cast<int32_t>(Rand16() * 2 / 65536);
    return kTownPairPeds[index];
}

// The ids in braces are columns 1 to 3 of the ped table and must change with it; the same goes for
// StreamFiremen.
bool CResourceStreamer::StreamMedics(bool request)
{
    return StreamPair(request, {274, 276, 275}, 416, kMedicPeds, kAmbulances);
}

bool CResourceStreamer::StreamFiremen(bool request)
{
    return StreamPair(request, {277, 279, 278}, 407, kFiremen, kFireTrucks);
}

// Compares the wanted gangs with the two masks and acts on the differences, so a call with nothing
// changed costs little.
void CResourceStreamer::UpdateGangModels()
{
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    uint16_t wanted = view.gangDensityMask & 0x3FF;
    // This cheat adds gangs 0 to 7, whatever the zone says.
    if (CCheatCodes::flags[51])
        wanted |= 0xFF;
    if (view.gangAtWarNearby >= 0 && view.gangAtWarNearby < CModelGroups::kGangCount)
        wanted |= static_cast<uint16_t>(1u << view.gangAtWarNearby);
    if (wanted == CModelGroups::gangMask && wanted == CModelGroups::gangCarMask)
        return;

    // Selects two neighbouring models of each gang's group, wrapping round: with k = 4 and three
    // models, entries 1 and 2. A group of one gives the same model twice.
    const int32_t k = Streamer().gangIndex;
    for (int32_t g = 0; g < CModelGroups::kGangCount; ++g) {
        const uint16_t bit = static_cast<uint16_t>(1u << g);
        const int32_t pedGroup = CModelGroups::kFirstGangPedGroup + g;
        const int32_t n = PedGroupCount(pedGroup);
        if ((wanted & bit) && !(CModelGroups::gangMask & bit)) {
            if (n > 0) {
                RequestKeep(PedGroupModel(pedGroup, k % n));
                RequestKeep(PedGroupModel(pedGroup, (k + 1) % n));
            }
            CModelGroups::gangMask |= bit;
        } else if (!(wanted & bit) && (CModelGroups::gangMask & bit)) {
            // Releases the whole group, not just two entries, because gangIndex may have changed
            // since the request.
            for (int32_t i = 0; i < n; ++i)
                ReleaseHold(PedGroupModel(pedGroup, i));
            CModelGroups::gangMask &= static_cast<uint16_t>(~bit);
        }

        // A gang's car stays until the streamer purges it; a new one is only asked for when none is loaded.
        if (CModelGroups::gangCars[g].Count() != 0 || !(wanted & bit) || (CModelGroups::gangCarMask & bit))
            continue;
        const int32_t carGroup = CModelGroups::kFirstGangCarGroup + g;
        const int32_t count = CarGroupCount(carGroup);
        if (count == 0)
            continue;
        const int32_t id = CCarModelGroups::groups[carGroup].ids[GameRandom() % count];
        if (!IsLoaded(id))
            RequestKeep(id);
    }
    // Stored after the loop, which still needs the old mask. Gangs that got no car are recorded
    // too, so they are not tried again until they leave the wanted set and return.
    CModelGroups::gangCarMask = wanted;
}

// In a special mode only that mode's group counts, and zone and gangs are ignored. Otherwise a car
// belongs if a group with a non-zero share, or a gang present here, has it.
bool CResourceStreamer::IsCarInCurrentGroups(int32_t id)
{
    const int32_t special = CModelGroups::SpecialModeCarGroup();
    if (special >= 0)
        return CarGroupHas(special, id);
    CStreamerWorldView view;
    Converter().GetWorldView(view);
    if (const uint8_t* shares = CurrentShares(view)) {
        for (int32_t g = 0; g < POP_CYCLE_GROUPS; ++g) {
            if (shares[g] != 0 && CarGroupHas(g, id))
                return true;
        }
    }
    for (int32_t g = 0; g < CModelGroups::kGangCount; ++g) {
        if ((view.gangDensityMask & (1u << g)) && CarGroupHas(CModelGroups::kFirstGangCarGroup + g, id))
            return true;
    }
    return false;
}

void CResourceStreamer::ReclassifyCarLists()
{
    // Works from copies because ListAdd refills the lists being read. Special and gang membership
    // does not depend on the zone, so those lists stay as they are.
    const CModelIdList old[2] = {CModelGroups::classifiedCars, CModelGroups::otherCars};
    CModelGroups::classifiedCars.Clear();
    CModelGroups::otherCars.Clear();
    for (const CModelIdList& list : old) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            const int32_t id = list.ids[i];
            CModelGroups::ListAdd(IsCarInCurrentGroups(id) ? CModelGroups::classifiedCars : CModelGroups::otherCars,
                                  id);
        }
    }
}

// Requests one more traffic car, trying the sources in order until one gives a model: special
// cars, the pair 420 and 438, then a group drawn by the zone's shares. A special mode replaces all
// three. The answer is the requested id, which need not be loaded yet.
int32_t CResourceStreamer::RequestTrafficCarModel()
{
    int32_t pick = -1;
    const int32_t special = CModelGroups::SpecialModeCarGroup();
    if (special >= 0) {
        pick = CModelGroups::PickUnloadedGroupModel(special);
    } else {
        const int32_t specials = CModelGroups::specialCars.Count();
        // Below two loaded specials another is tried at once, at exactly two about one time in
        // eight, and above two not at all.
        if (Streamer().specialCarSwitch && (specials < 2 || (specials == 2 && GameRandom() % 8 == 3)))
            pick = CModelGroups::PickUnloadedGroupModel(CModelGroups::kSpecialCarGroup);
        if (pick < 0 && !IsLoaded(420) && !IsLoaded(438)) {
            // After 420 the first candidate is 438; after 438, or at the start, it is 420. The
            // other follows if the first is not in the current groups.
            const int32_t first = CModelGroups::lastTrafficPair == 420 ? 438 : 420;
            for (int32_t id : {first, first == 420 ? 438 : 420}) {
                if (IsCarInCurrentGroups(id)) {
                    pick = id;
                    CModelGroups::lastTrafficPair = id;
                    break;
                }
            }
        }
        if (pick < 0) {
            const int32_t group = CModelGroups::PickGroupByShares();
            if (group >= 0)
                pick = CModelGroups::PickUnloadedGroupModel(group);
        }
    }
    if (pick < 0)
        return -1;
    RequestKeep(pick);
    CPedSpawner::RequestFixedDriverModel(pick);
    return pick;
}

void CResourceStreamer::MaybeReleaseCarModel(int32_t id)
{
    if (!IsModelId(id) || Converter().GetModelType(id) != kModelTypeVehicle)
        return;
    // Only models with this flag bit are let go, and then on about half of the calls.
    if ((Converter().GetModelFlags(id) & 0x0001) != 0 && (GameRandom() & 1) != 0)
        ReleaseGameHold(id);
}

bool CResourceStreamer::IsLoadedAndListed(int32_t id)
{
    if (!IsLoaded(id))
        return false;
    const CResourceRecord& r = GetRecord(id);
    // One set link is enough, since the record at either end of a list may lack a neighbour on one
    // side.
    return r.next != -1 || r.prev != -1;
}

void CResourceStreamer::ReleasePedModelsForCutscene()
{
    for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot)
        EmptySlot(slot);
    Streamer().streamedPedCount = 0;
    // With every slot empty, this is the model GetStreamedPedModel falls back on.
    RequestResource(7, RESFLAG_GAME_HOLD);
    for (int32_t g = 0; g < CModelGroups::kGangCount; ++g) {
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t id = PedGroupModel(CModelGroups::kFirstGangPedGroup + g, i);
            if (id != 2000)
                ReleaseHold(id);
        }
    }
    // With the masks cleared, the next UpdateGangModels sees the wanted gangs as new and requests
    // their models again.
    CModelGroups::gangMask = CModelGroups::gangCarMask = 0;
}

void CResourceStreamer::ReleaseStreamedPeds()
{
    // If no gang group has any models, every slot is emptied; otherwise only those whose model may
    // not be used now.
    bool gangData = false;
    for (int32_t g = 0; g < CModelGroups::kGangCount && !gangData; ++g)
        gangData = PedGroupCount(CModelGroups::kFirstGangPedGroup + g) > 0;
    const StreamerState& s = Streamer();
    for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot) {
        const int32_t model = s.streamedPeds[slot];
        if (!gangData || (model >= 0 && !Converter().MayUsePedModel(model)))
            EmptySlot(slot);
    }
}

void CResourceStreamer::ReleaseStreamedPedSlots(int32_t n)
{
    for (int32_t slot = 0; slot < n && slot < kStreamedPedSlots; ++slot)
        EmptySlot(slot);
}

// An id of 0 or more fills its slot, -2 empties it, and any other negative value leaves it alone,
// so {-1, -2, 7, ...} keeps slot 0, clears slot 1 and puts model 7 in slot 2.
void CResourceStreamer::SetStreamedPedModels(const int32_t (&ids)[8])
{
    for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot) {
        if (ids[slot] >= 0)
            FillSlot(slot, ids[slot]);
        else if (ids[slot] == -2)
            EmptySlot(slot);
    }
}

int32_t CResourceStreamer::GetStreamedPedModel(int32_t n)
{
    const StreamerState& s = Streamer();
    // The second modulo brings negative numbers into range: with 8 slots, -3 becomes 5.
    const int32_t start = ((n % kStreamedPedSlots) + kStreamedPedSlots) % kStreamedPedSlots;
    // Searches every slot once from the start, wrapping round, so different `n` tend to give
    // different peds.
    for (int32_t i = 0; i < kStreamedPedSlots; ++i) {
        const int32_t model = s.streamedPeds[(start + i) % kStreamedPedSlots];
        if (IsLoaded(model))
            return model;
    }
    return 7;
}

void CResourceStreamer::StreamInteriorPeds(int32_t kind)
{
    if (kind == 2) {
        const int32_t count = PedGroupCount(kInteriorEight);
        // Slots are emptied before the count is tested, so an empty group leaves no peds. The
        // other kinds return early and keep what was there.
        for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot)
            EmptySlot(slot);
        if (count == 0)
            return;
        const int32_t r = RandIndex(count);
        // Takes consecutive entries from a random start; a group smaller than the slots repeats.
        // With 5 models and r = 3 the entries run 3, 4, 0, 1, 2, 3, 4, 0.
        for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot)
            FillSlot(slot, PedGroupModel(kInteriorEight, (r + slot) % count));
    } else if (kind == 1) {
        const int32_t count = PedGroupCount(kInteriorSingle);
        if (count == 0)
            return;
        FillSlot(0, PedGroupModel(kInteriorSingle, GameRandom() % count));
    } else if (kind == 0) {
        const int32_t first = PedGroupCount(kInteriorPairFirst);
        const int32_t second = PedGroupCount(kInteriorPairSecond);
        if (first == 0 || second == 0)
            return;
        const int32_t a = GameRandom() % first;
        const float fraction = GameRandomUnit();
        // Keeps the second ped near the first in its group: for a fraction from 0 up to 1, b runs
        // from a + 3 down to a - 2, then is clamped to the group. With a = 1 and 0.9, b is 1 + 3 -
        // 5 = -1, which becomes 0.
        int32_t b = a + 3 - static_cast<int32_t>(fraction * 6.0f);
        b = b < 0 ? 0 : (b > second - 1 ? second - 1 : b);
        FillSlot(0, PedGroupModel(kInteriorPairFirst, a));
        FillSlot(1, PedGroupModel(kInteriorPairSecond, b));
    }
}

void CResourceStreamer::ReleaseMarkerPedModels()
{
    const StreamerState& s = Streamer();
    for (int32_t slot = 0; slot < kStreamedPedSlots; ++slot) {
        // Read before the inner loop, so emptying the slot does not disturb the comparison.
        const int32_t model = s.streamedPeds[slot];
        for (int32_t marker : {244, 246, 256, 257, 87}) {
            if (model == marker)
                EmptySlot(slot);
        }
    }
}

// Slots 0 to 9 stand for models 290 to 299; other slots are ignored here and in the calls below.
void CResourceStreamer::RequestSpecialModel(int32_t slot, const char* name, uint8_t flags)
{
    if (slot >= 0 && slot < 10)
        SetSpecialModel(290 + slot, name, flags);
}

void CResourceStreamer::ReleaseSpecialModel(int32_t slot)
{
    // Drops only the mission hold, so a model requested with another hold flag keeps that one.
    if (slot >= 0 && slot < 10)
        ReleaseMissionHold(290 + slot);
}

void CResourceStreamer::LoadSpecialCharacter(int32_t slot, const char* name, uint8_t flags)
{
    RequestSpecialModel(slot, name, flags);
}

bool CResourceStreamer::IsSpecialCharacterLoaded(int32_t slot)
{
    // The range test keeps a bad slot from reaching IsModelLoaded, which does not check its id.
    return slot >= 0 && slot < 10 && IsModelLoaded(290 + slot);
}

void CResourceStreamer::UnloadSpecialCharacter(int32_t slot)
{
    ReleaseSpecialModel(slot);
}

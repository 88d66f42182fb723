/*
 * Holds the ped and car model group tables and chooses car models from them, by weighted random
 * draw or by lowest use. The lists are fixed arrays whose filled part ends at the first negative
 * id, so edits and queries rely on Count and on there being no gaps. Group picks first narrow a
 * group to its loaded models, then draw by the frequency in the vehicle definitions. Clear has to
 * run before the tables are filled, because zeroed static storage reads as full lists of model 0.
 */
#include "Code/peds/PedModelGroups.h"

#include <initializer_list>

#include "Code/Core/GameRandom.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ResourceStreamer.h"

int16_t CPedModelGroups::models[kGroupCount][kMaxModels];
int32_t CPedModelGroups::counts[kGroupCount];
CModelIdList CCarModelGroups::groups[kGroupCount];
int32_t CCarModelGroups::counts[kGroupCount];

void CModelIdList::Clear()
{
    for (int16_t& id : ids)
        id = -1;
}

int32_t CModelIdList::Count() const
{
    int32_t n = 0;
    while (n < kSize && ids[n] >= 0)
        ++n;
    return n;
}

void CPedModelGroups::Clear()
{
    for (int32_t g = 0; g < kGroupCount; ++g) {
        for (int16_t& id : models[g])
            id = -1;
        counts[g] = 0;
    }
}

void CCarModelGroups::Clear()
{
    for (int32_t g = 0; g < kGroupCount; ++g) {
        groups[g].Clear();
        counts[g] = 0;
    }
}

int32_t CPedModelGroups::CountOf(int32_t group)
{
    if (group < 0 || group >= kGroupCount)
        return 0;
    const int32_t n = counts[group];
    return n < 0 ? 0 : (n > kMaxModels ? kMaxModels : n);
}

namespace {

// Model type 6 is what makes the cast valid; for a missing definition or another type the callers
// get null and fall back to 0 or false.
const CVehicleModelDef* VehicleDef(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == 6 ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

int32_t Frequency(int32_t model)
{
    const CVehicleModelDef* def = VehicleDef(model);
    return def ? def->frequency : 0;
}

int32_t Priority(int32_t model)
{
    const CVehicleModelDef* def = VehicleDef(model);
    return def ? def->priority : 0;
}

int32_t InstanceCount(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def ? def->refCount : 0;
}

bool IsRoadClass(int32_t model)
{
    const CVehicleModelDef* def = VehicleDef(model);
    if (!def)
        return false;
    const int32_t c = def->vehicleClass;
    return c == 0 || c == 1 || c == 2 || c == 8;
}

// Loaded and linked into one of the streamer's lists: already in use elsewhere.
bool IsLinkedLoaded(int32_t model)
{
    if (model < 0 || model >= kModelCount)
        return false;
    const CResourceRecord& r = CResourceStreamer::GetRecord(model);
    return r.state == 1 && (r.next >= 0 || r.prev >= 0);
}

} // namespace

void CModelIdList::Add(int32_t model)
{
    const int32_t n = Count();
    if (n < kSize)
        ids[n] = static_cast<int16_t>(model);
}

void CModelIdList::Remove(int32_t model)
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        if (ids[i] != model)
            continue;
        // Shifting through the last slot and then emptying it keeps the filled entries together,
        // even when the list was full.
        for (int32_t j = i; j + 1 < kSize; ++j)
            ids[j] = ids[j + 1];
        ids[kSize - 1] = -1;
        return;
    }
}

// Bubble sort that ends after a pass without a swap. The strict comparison leaves equal priorities
// in place and also lets the loop end: priorities 1, 3, 2 become 3, 2, 1 in the first pass, and
// the second finds nothing to swap.
void CModelIdList::SortByPriority()
{
    const int32_t n = Count();
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t i = 0; i + 1 < n; ++i) {
            if (Priority(ids[i]) < Priority(ids[i + 1])) {
                const int16_t t = ids[i];
                ids[i] = ids[i + 1];
                ids[i + 1] = t;
                swapped = true;
            }
        }
    }
}

int32_t CModelIdList::FindLeastUsed(int32_t limit) const
{
    const int32_t n = Count();
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (best < 0 || InstanceCount(ids[i]) < InstanceCount(best) ||
            (InstanceCount(ids[i]) == InstanceCount(best) && Priority(ids[i]) < Priority(best)))
            best = ids[i];
    }
    // The limit is tested against the chosen entry alone; no other entry is tried.
    if (best < 0 || limit < Priority(best))
        return -1;
    return best;
}

int32_t CModelIdList::PickWeighted(bool avoidCommon, bool roadClassesOnly) const
{
    const int32_t n = Count();
    if (n == 0)
        return -1;
    int32_t candidates[kSize];
    int32_t count = 0;
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (roadClassesOnly && !IsRoadClass(ids[i]))
            continue;
        candidates[count++] = ids[i];
        total += Frequency(ids[i]);
    }
    // Also catches a class filter that left no candidates, so candidates[count - 1] below has an
    // entry to read.
    if (total <= 0)
        return -1;
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        // The loop below walks the frequencies with this number: with 10 and 30 and c at 25, the
        // first entry is passed, c drops to 15 and the second is drawn.
        int32_t c = static_cast<int32_t>((GameRandom() & 0xFFFF) / 65536.0f * static_cast<float>(total));
        int32_t drawn = candidates[count - 1];
        for (int32_t i = 0; i < count; ++i) {
            const int32_t f = Frequency(candidates[i]);
            if (f >= c) {
                drawn = candidates[i];
                break;
            }
            c -= f;
        }
        // A refused model costs one attempt and stays in the draw, so a list whose heavy entries
        // are refused can end in -1.
        if (CScriptEngine::IsModelSuppressed(drawn) || CScriptEngine::IsModelSuppressed2(drawn) ||
            IsLinkedLoaded(drawn) || (avoidCommon && InstanceCount(drawn) >= 3))
            continue;
        return drawn;
    }
    return -1;
}

int32_t CModelIdList::PickFromGroup(int32_t group)
{
    if (group < 0 || group >= CCarModelGroups::kGroupCount)
        return -1;
    // Drawing from a copy of the loaded entries keeps the frequencies of unloaded models out of
    // the total.
    CModelIdList loaded;
    loaded.Clear();
    const CModelIdList& source = CCarModelGroups::groups[group];
    for (int32_t i = 0; i < source.Count(); ++i)
        if (CResourceStreamer::IsModelLoaded(source.ids[i]))
            loaded.Add(source.ids[i]);
    return loaded.PickWeighted(false, false);
}

int32_t CModelIdList::PickRandomCarModel()
{
    // s is 0 to 9 and the modulo wraps the search: a start of 7 tries 7, 8, 9, then 0 to 6.
    const int32_t s = static_cast<int32_t>((GameRandom() & 0xFFFF) / 65536.0f * 10.0f);
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t model = PickFromGroup((s + i) % 10);
        if (model >= 0)
            return model;
    }
    for (const CModelIdList* list : {&CModelGroups::classifiedCars, &CModelGroups::otherCars}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            const CVehicleModelDef* def = VehicleDef(list->ids[i]);
            const int32_t c = def ? def->vehicleClass : -1;
            if (c != 5 && c != 7 && c != 8)
                return list->ids[i];
        }
    }
    return CResourceStreamer::ChooseCopCarModel(true);
}

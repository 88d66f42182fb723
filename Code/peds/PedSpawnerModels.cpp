/*
 * Picks ped models for streets, attractors, couples and vehicle seats, all out of eight streamed
 * ped slots. A search goes over the slots repeatedly, first for models with no instance in use,
 * then for those with one, and so on, which keeps the crowd varied; within a pass the first slot
 * that meets the filters wins. The couple choice chains two such searches, feeding the first
 * result into the second. No state is kept here: the instance counts in the model definitions
 * steer the outcome.
 */
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameRandom.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedSpawnerShared.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

using namespace spawner;

namespace {

constexpr uint16_t kAttractorMaskBit = 1u << 12;
constexpr int32_t kPopulationCheats[] = {47, 48, 49, 50, 52, 53, 78, 83};

bool NameIs(const char* name, const char* text) { return strcasecmp(name, text) == 0; }

bool In(int32_t model, std::initializer_list<int32_t> list)
{
    for (int32_t m : list)
        if (m == model)
            return true;
    return false;
}

// Reads the reference count as a signed 16-bit number. A model without a definition reads 0, the
// count that the first pass looks for.
int32_t InstanceCount(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def ? static_cast<int16_t>(def->refCount) : 0;
}

bool AnyPopulationCheat()
{
    for (int32_t f : kPopulationCheats)
        if (CCheatCodes::flags[f])
            return true;
    return false;
}

} // namespace

bool CPedSpawner::IsAttractorModelSuitable(int32_t model, const char* name)
{
    // Without a name no rule applies, so the model passes before its type is read.
    if (!name)
        return true;
    const CPedModelDef* def = PedDef(model);
    // A missing definition gives type -1, which fails the names that demand type 6 but passes the
    // test for anything except type 5.
    const int32_t type = def ? static_cast<int32_t>(def->pedType) : -1;
    if (NameIs(name, "COPSIT") || NameIs(name, "COPLOOK") || NameIs(name, "BROWSE"))
        return type == 6;
    // Has to come after the names above: from here on type 6 is refused for every name, even an
    // unknown one that would otherwise reach the final true.
    if (type == 6)
        return false;
    if (NameIs(name, "DANCER"))
        return In(model, {12, 20, 22, 40, 46, 56, 58, 59, 60, 91, 93, 98, 101});
    if (NameIs(name, "BARGUY") || NameIs(name, "PEDROUL") || NameIs(name, "PEDCARD") || NameIs(name, "PEDSLOT"))
        return !In(model, {27,  35,  50,  69,  71,  72,  73,  77,  134, 135, 136, 137,
                           142, 153, 170, 218, 225, 226, 229, 230, 232, 233, 236, 239});
    if (NameIs(name, "STRIPW"))
        return In(model, {87, 244, 246, 256, 257});
    if (NameIs(name, "STRIPM"))
        return type != 5;
    return true;
}

bool CPedSpawner::CanPairStats(int32_t a, int32_t b)
{
    // Stats up to 10 and from 26 to 42 refuse a partner on whichever side they stand: (5, 50) and
    // (50, 30) both fail.
    if (a <= 10 || b <= 10 || (a >= 26 && a <= 42) || (b >= 26 && b <= 42))
        return false;
    // Only a is tested for 18 and 24, so the argument order matters: (18, 24) passes and (18, 50)
    // fails, while (50, 18) passes. ChooseModel puts the candidate first and the partner second.
    if (a == 18 || a == 24)
        return b == 18 || b == 24;
    return true;
}

int32_t CPedSpawner::ChooseModel(bool menOnly, bool womenOnly, int32_t animGroup, int32_t excludedModel,
                                 int32_t partnerStats, bool attractorCapableOnly, bool failWithMinusOne,
                                 bool attractorFilter, const char* attractorName)
{
    const bool interior = currentArea != 0;
    int32_t passes = 7;
    // A caller that can accept failure gets a shorter search: 3 passes allow models with 0 to 2
    // instances, and 5 passes, for interiors with room for more than 20 peds, allow up to 4. The
    // full 7 passes go up to 6.
    if (failWithMinusOne)
        passes = interior && interiorMaxPeds > 20 ? 5 : 3;
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (int32_t slot = 0; slot < 8; ++slot) {
            const int32_t model = CResourceStreamer::StreamedPedModel(slot);
            const CPedModelDef* def = PedDef(model);
            // The count must equal the pass number exactly, so a model used twice is considered in
            // pass 2 only.
            if (!def || model == excludedModel || !CResourceStreamer::IsModelLoaded(model) ||
                InstanceCount(model) != pass)
                continue;
            if (!interior && !IsModelAllowedInZone(model))
                continue;
            const int32_t type = static_cast<int32_t>(def->pedType);
            const int32_t stats = static_cast<int32_t>(def->pedStats);
            if (attractorCapableOnly && !(def->firstMask & kAttractorMaskBit))
                continue;
            // With menOnly and womenOnly both set, type would have to be 4 and 5 at once, so the
            // search finds nothing. ChooseCoupleModels relies on this.
            if (menOnly && type != 4)
                continue;
            if (womenOnly && type != 5)
                continue;
            if (animGroup >= 0 && static_cast<int32_t>(def->animGroup) != animGroup)
                continue;
            if (attractorFilter && ((type >= 17 && type <= 22) || !IsAttractorModelSuitable(model, attractorName)))
                continue;
            if (interior && type >= 6 && type <= 22)
                continue;
            if (partnerStats >= 0 && !CanPairStats(stats, partnerStats))
                continue;
            if (CWeatherSystem::rain >= 0.1f && (stats == 38 || stats == 39))
                continue;
            return model;
        }
    }
    // The fallback has not been through the filters, so a caller that asked for women only, for
    // example, may still get it. Callers that need the filters kept must pass failWithMinusOne.
    return failWithMinusOne ? -1 : kFallbackModel;
}

int32_t CPedSpawner::ChooseRandomPedModel()
{
    return ChooseModel(false, false, -1, -1, -1, false, false, false, nullptr);
}

void CPedSpawner::ChooseCoupleModels(int32_t* man, int32_t* woman)
{
    bool menOnly = true, womenOnly = true;
    bool firstMen = true, secondWomen = true;
    if (WeatherRegion() == 2 && (GameRandom() & 0x10)) {
        // Either no couple at all or two peds of any kind.
        const bool set = (GameRandom() & 0x20) != 0;
        // Both flags true make each search impossible, hence no couple; both false lift the type
        // filter from both searches.
        menOnly = womenOnly = set;
        firstMen = secondWomen = false;
    }
    const bool firstMenOnly = firstMen ? true : menOnly;
    const bool firstWomenOnly = firstMen ? false : womenOnly;
    const bool secondMenOnly = secondWomen ? false : menOnly;
    const bool secondWomenOnly = secondWomen ? true : womenOnly;
    *man = ChooseModel(firstMenOnly, firstWomenOnly, -1, -1, -1, false, true, false, nullptr);
    const CPedModelDef* first = PedDef(*man);
    *woman = *man < 0 ? -1
                      : ChooseModel(secondMenOnly, secondWomenOnly, -1, *man,
                                    first ? static_cast<int32_t>(first->pedStats) : -1, false, true, false, nullptr);
    // The results stand or fall together, so a caller never sees half a couple.
    if (*man < 0 || *woman < 0) {
        *man = *woman = -1;
        return;
    }
    const CPedModelDef* second = PedDef(*woman);
    const bool firstIs40 = first && first->pedStats == 40;
    const bool secondIs40 = second && second->pedStats == 40;
    if (firstIs40 != secondIs40)
        *man = *woman = -1;
}

int32_t CPedSpawner::ChooseOccupantModel(bool menOnly, const CWorldEntity* vehicleEntity)
{
    const CVehicleEntity* vehicle = static_cast<const CVehicleEntity*>(vehicleEntity);
    const CModelDef* vdef = vehicle ? CModelDefStore::Get(vehicle->m_modelIndex) : nullptr;
    // The cast below to a vehicle definition is valid only for model type 6.
    if (!vdef || vdef->GetModelType() != 6)
        return kFallbackModel;
    const uint8_t rawClass = static_cast<const CVehicleModelDef*>(vdef)->vehicleClass;
    if (rawClass == 255 || rawClass >= 16)
        return kFallbackModel;
    const int32_t c = rawClass;
    const CPedEntity* used[4] = {vehicle->driver, nullptr, nullptr, nullptr};
    for (int32_t i = 0; i < 3; ++i)
        used[i + 1] = vehicle->passengers[i];
    // The first sweep refuses models already worn by the driver or the first three passengers; the
    // second allows such doubles rather than give up.
    for (int32_t sweep = 0; sweep < 2; ++sweep) {
        for (int32_t level = 0; level <= 4; ++level) {
            for (int32_t slot = 0; slot < 8; ++slot) {
                const int32_t model = CResourceStreamer::StreamedPedModel(slot);
                const CPedModelDef* def = PedDef(model);
                if (!def || !CResourceStreamer::IsModelLoaded(model))
                    continue;
                // Levels 0 to 3 want exactly that many instances, and level 4 takes any count, so
                // a much used model still beats the fallback.
                if (level < 4 && InstanceCount(model) != level)
                    continue;
                if (sweep == 0) {
                    bool taken = false;
                    for (const CPedEntity* p : used)
                        taken = taken || (p && p->m_modelIndex == model);
                    if (taken)
                        continue;
                }
                // A population cheat lifts the zone test and the class test together. Otherwise
                // the model's mask needs the bit of the vehicle class: class 3 tests the bit worth
                // 8.
                if (!AnyPopulationCheat() && !(IsModelAllowedInZone(model) && (def->firstMask >> c) & 1))
                    continue;
                if (menOnly && def->pedType != 4)
                    continue;
                return model;
            }
        }
    }
    return kFallbackModel;
}

#include "Code/scene/VehicleModelDef.h"

#include <cstdio>
#include <cstring>

int16_t CVehicleWheelSets::ms_ids[kSetCount][kPerSet] = {};
int32_t CVehicleWheelSets::ms_counts[kSetCount] = {};
int16_t CUpgradeLinkTable::ms_pairs[kCapacity][2] = {};
int32_t CUpgradeLinkTable::ms_count = 0;
uint8_t CVehicleColourTable::ms_colours[kCapacity][4] = {};
int32_t CVehicleColourTable::ms_count = 0;

CVehicleModelDef::CVehicleModelDef()
{
    for (int16_t& u : upgrades)
        u = -1;
}

void CVehicleModelDef::Init()
{
    CClumpModelDef::Init();
    vehicleType = -1;
    wheelModelId = -1;
    bikeSteering = 999.99f;
}

void CVehicleModelDef::SetCurrentColours(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4)
{
    currentColours[0] = c1;
    currentColours[1] = c2;
    currentColours[2] = c3;
    currentColours[3] = c4;
}

void CVehicleModelDef::ChooseColours(uint8_t* c1, uint8_t* c2, uint8_t* c3, uint8_t* c4, int32_t step)
{
    if (combinationCount == 0) {
        *c1 = *c2 = *c3 = *c4 = 0;
        return;
    }
    const int32_t pick = (step + lastCombination) % combinationCount;
    lastCombination = static_cast<uint8_t>(pick);
    *c1 = colours[0][pick];
    *c2 = colours[1][pick];
    *c3 = colours[2][pick];
    *c4 = colours[3][pick];
}

bool CVehicleModelDef::AddColourCombination(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4)
{
    if (combinationCount >= kMaxCombinations)
        return false;
    colours[0][combinationCount] = c1;
    colours[1][combinationCount] = c2;
    colours[2][combinationCount] = c3;
    colours[3][combinationCount] = c4;
    ++combinationCount;
    return true;
}

bool CVehicleModelDef::AddUpgrade(int16_t modelId)
{
    for (int16_t& u : upgrades) {
        if (u == -1) {
            u = modelId;
            return true;
        }
    }
    return false;
}

int32_t CVehicleModelDef::CountRemaps() const
{
    int32_t n = 0;
    for (const char* r : remaps)
        n += r != nullptr;
    return n;
}

bool CVehicleModelDef::AddRemap(const char* name)
{
    for (int32_t i = 0; i < kMaxRemaps; ++i) {
        if (!remaps[i]) {
            std::snprintf(remapNames[i], sizeof(remapNames[i]), "%s", name);
            remaps[i] = remapNames[i];
            return true;
        }
    }
    return false;
}

void CVehicleModelDef::SetPlateText(const char* text)
{
    std::memset(plateText, 0, sizeof(plateText));
    if (text)
        std::memcpy(plateText, text, strnlen(text, sizeof(plateText)));
}

const char* CVehicleModelDef::GetPlateText() const { return plateText[0] != '\0' ? plateText : nullptr; }

int32_t CVehicleModelDef::PickExtraByRule(int32_t kind, uint32_t numbers, float r)
{
    int32_t groups[3];
    int32_t highest = -1;
    for (int32_t i = 0; i < 3; ++i) {
        groups[i] = static_cast<int32_t>((numbers >> (4 * i)) & 15);
        if (groups[i] != 0)
            highest = i;
    }
    int32_t c = 0;
    for (int32_t i = 0; i <= highest; ++i)
        c += groups[i] != 15;
    switch (kind) {
    case 1:
    case 2: {
        const int32_t position = c == 0 ? 0 : static_cast<int32_t>(r * static_cast<float>(c));
        return groups[position < 3 ? position : 2];
    }
    case 3: {
        const int32_t k = static_cast<int32_t>(r * static_cast<float>(c + 1));
        return k == 0 ? -1 : groups[k - 1 < 3 ? k - 1 : 2];
    }
    case 4: return static_cast<int32_t>(r * 5.0f);
    default: return -1;
    }
}

void CVehicleWheelSets::Clear()
{
    for (int32_t& c : ms_counts)
        c = 0;
}

bool CVehicleWheelSets::Add(int32_t set, int16_t modelId)
{
    if (set < 0 || set >= kSetCount || ms_counts[set] >= kPerSet)
        return false;
    ms_ids[set][ms_counts[set]++] = modelId;
    return true;
}

int32_t CVehicleWheelSets::Count(int32_t set) { return set >= 0 && set < kSetCount ? ms_counts[set] : 0; }

int16_t CVehicleWheelSets::Get(int32_t set, int32_t index)
{
    return set >= 0 && set < kSetCount && index >= 0 && index < ms_counts[set] ? ms_ids[set][index] : -1;
}

void CUpgradeLinkTable::Clear() { ms_count = 0; }

bool CUpgradeLinkTable::Add(int16_t a, int16_t b)
{
    if (ms_count >= kCapacity)
        return false;
    ms_pairs[ms_count][0] = a;
    ms_pairs[ms_count][1] = b;
    ++ms_count;
    return true;
}

int16_t CUpgradeLinkTable::FindPartner(int16_t id)
{
    for (int32_t i = ms_count - 1; i >= 0; --i) {
        if (ms_pairs[i][0] == id)
            return ms_pairs[i][1];
        if (ms_pairs[i][1] == id)
            return ms_pairs[i][0];
    }
    return -1;
}

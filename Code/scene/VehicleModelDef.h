#pragma once
#include <cstdint>

#include "Code/scene/ClumpModelDef.h"

struct SgMaterial;
struct CVehicleStructure;

// The clump kind of every car, bike, boat, aircraft, train and trailer.
class CVehicleModelDef : public CClumpModelDef {
public:
    static constexpr int32_t kMaxCombinations = 8;
    static constexpr int32_t kMaxUpgrades = 18;
    static constexpr int32_t kMaxRemaps = 4;
    static constexpr int32_t kMaxDirtMaterials = 64;

    SgMaterial* plateMaterial = nullptr;
    char plateText[8] = {};
    uint8_t plateType = 255;
    char displayNameKey[8] = {};   // game name: the text key of the display name
    int32_t vehicleType = -1;      // 0 car, 1 mtruck, 2 quad, 3 heli, 4 plane, 5 boat, 6 train, 8 f_plane, 9 bike, ...
    float frontWheelScale = 1.0f;
    float rearWheelScale = 1.0f;
    int16_t wheelModelId = -1;
    int16_t handlingIndex = 0;
    uint8_t doorCount = 0;
    uint8_t vehicleClass = 0;
    uint8_t level = 0;
    uint8_t wheelUpgradeClass = 255;
    int16_t frequency = 0;
    uint32_t extraRules = 0;
    float bikeSteering = 999.99f;
    CVehicleStructure* structure = nullptr;
    SgMaterial* dirtMaterials[kMaxDirtMaterials] = {};
    uint8_t colours[4][kMaxCombinations] = {};
    uint8_t combinationCount = 0;
    uint8_t lastCombination = 0;
    uint8_t currentColours[4] = {255, 255, 255, 255};
    int16_t upgrades[kMaxUpgrades];
    const char* remaps[kMaxRemaps] = {};   // point into remapNames; null when unused
    char remapNames[kMaxRemaps][32] = {};

    CVehicleModelDef();
    int32_t GetModelType() const override { return 6; }
    void Init() override;

    void SetCurrentColours(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4);
    // Combination (step + last) mod count; all zero without combinations.
    void ChooseColours(uint8_t* c1, uint8_t* c2, uint8_t* c3, uint8_t* c4, int32_t step);
    // Appends a colour combination; false when all 8 are used.
    bool AddColourCombination(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4);
    // Appends an upgrade model id; false when the list is full.
    bool AddUpgrade(int16_t modelId);
    int32_t CountRemaps() const;
    // Fills the first empty slot with a copy of the name (cut to 31 characters); false when all four are used.
    bool AddRemap(const char* name);
    // Copies at most 8 characters of the text (the stored text need not be terminated); null clears it.
    void SetPlateText(const char* text);
    // Null when no text is set; otherwise the 8 stored characters (copy with length 8).
    const char* GetPlateText() const;
    // The extra a rule of this kind picks from its three 4-bit numbers (15 none); r in [0, 1); -1 for none.
    static int32_t PickExtraByRule(int32_t kind, uint32_t numbers, float r);
};

// Four sets of up to 15 wheel model ids, filled from "DATA\\CARMODS.DAT".
class CVehicleWheelSets {
public:
    static constexpr int32_t kSetCount = 4;
    static constexpr int32_t kPerSet = 15;
    static void Clear();
    static bool Add(int32_t set, int16_t modelId);
    static int32_t Count(int32_t set);
    static int16_t Get(int32_t set, int32_t index);

private:
    static int16_t ms_ids[kSetCount][kPerSet];
    static int32_t ms_counts[kSetCount];
};

// Up to 30 pairs of upgrade models that go together.
class CUpgradeLinkTable {
public:
    static constexpr int32_t kCapacity = 30;
    static void Clear();
    static bool Add(int16_t a, int16_t b);
    // Searched from the last pair backwards; -1 when none.
    static int16_t FindPartner(int16_t id);

private:
    static int16_t ms_pairs[kCapacity][2];
    static int32_t ms_count;
};

// The 128-entry vehicle colour table of "DATA\\CARCOLS.DAT".
struct CVehicleColourTable {
    static constexpr int32_t kCapacity = 128;
    static uint8_t ms_colours[kCapacity][4];
    static int32_t ms_count;
};

#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/ClumpModelDef.h"

struct SgAtomic;
struct SgFrame;
struct SgMaterial;
struct SgTexture;
class CVehicleEntity;

// Where an upgrade part attaches: position and rotation in its parent frame.
struct CVehicleUpgradePosition {
    CVec3 position;
    float rotation[4];      // quaternion x, y, z, w
    int32_t parentNodeId;   // -1 when unset
};

// What the frame table found in a vehicle clump: dummy positions, upgrade positions and the extra components taken
// out of the clump.
struct CVehicleStructure {
    static constexpr int32_t kDummyCount = 15;
    static constexpr int32_t kUpgradeCount = 18;
    static constexpr int32_t kMaxExtras = 6;

    CVec3 dummies[kDummyCount];
    CVehicleUpgradePosition upgrades[kUpgradeCount];
    SgAtomic* extras[kMaxExtras];
    SgAtomic* damagedExtras[kMaxExtras];
    uint8_t extraCount;
    uint32_t swapMask;      // bit n: part frame n has an "_ok" and a "_dam" atomic

    void Reset();
};

// The 50 structure records; one flag byte per slot (bit 7 free, reuse counter in the low bits).
class CVehicleStructurePool {
public:
    static constexpr int32_t kCapacity = 50;

    // Every slot free.
    static void Create();
    // Searched from the slot after the last one taken, wrapping once; null when all are in use.
    static CVehicleStructure* Take();
    static void Give(CVehicleStructure* record);
    static int32_t CountUsed();

private:
    static CVehicleStructure ms_records[kCapacity];
    static uint8_t ms_flags[kCapacity];
    static int32_t ms_lastTaken;
};

// The clump kind of every car, bike, boat, aircraft, train and trailer.
class CVehicleModelDef : public CClumpModelDef {
public:
    static constexpr int32_t kMaxCombinations = 8;
    static constexpr int32_t kMaxUpgrades = 18;
    static constexpr int32_t kMaxRemaps = 4;
    static constexpr int32_t kMaxDirtMaterials = 64;
    static constexpr uint8_t kNoForcedExtra = 254;

    SgMaterial* plateMaterial = nullptr;
    SgTexture* sharedPlateTexture = nullptr;   // the plate every instance without text of its own shows
    uint8_t ownLights = 0;                     // the model carries lights of its own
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
    int8_t priority = 0;           // sort key of the loaded-car lists
    uint32_t extraRules = 0;
    float bikeSteering = 999.99f;
    CVehicleStructure* structure = nullptr;
    SgMaterial* dirtMaterials[kMaxDirtMaterials] = {};
    int32_t dirtMaterialCount = 0;
    uint8_t colours[4][kMaxCombinations] = {};
    uint8_t combinationCount = 0;
    uint8_t lastCombination = 0;
    uint8_t currentColours[4] = {255, 255, 255, 255};
    int16_t upgrades[kMaxUpgrades];
    const char* remaps[kMaxRemaps] = {};   // point into remapNames; null when unused
    char remapNames[kMaxRemaps][32] = {};
    // The recent-use counter (0..120) the traffic raises; reset when the model is streamed in.
    uint8_t recentUses = 0;
    // A byte of the model that a mission-script command stores; its use belongs to the vehicle code.
    uint8_t scriptByte = 0;

    // Forced extras for the next instance (254 none), used once: set by the mission script and the garages.
    static uint8_t ms_forcedExtras[2];
    // The extras the last instance was given (255 when its model has none; -1 is stored as 255).
    static uint8_t ms_lastExtras[2];
    // The largest dirt material count over all vehicle models.
    static int32_t ms_largestDirtCount;
    // The remap texture of the vehicle about to be drawn, or null.
    static SgTexture* ms_currentRemap;
    // Light-on flags of the vehicle about to be drawn (SetVehicleLightStates).
    static uint8_t ms_lightsOn[4];

    CVehicleModelDef();
    int32_t GetModelType() const override { return MODEL_TYPE_VEHICLE; }
    void Init() override;
    void DeleteSceneObject() override;
    SgObject* CreateInstance() override;
    // Takes a structure record and works through the type's frame table. With every record in use the clump is
    // refused: it is not attached and stays the caller's.
    void SetClump(SgClump* clump) override;

    // The frame table of a vehicle type (0 to 11), null for others.
    static const CFrameTableEntry* FrameTable(int32_t vehicleType);
    void SetRenderCallbacks();
    void SetUpParts();
    void ApplyPartFlags(SgFrame* frame, uint32_t partFlags);
    void ClearDetailFlags();
    void CollectDirtMaterials();

    // Wheel 0 to 3 (the dummies with node ids 5, 7, 2, 4); false when the frame is missing.
    bool GetWheelPosition(int32_t wheel, CVec3* out, uint32_t flags);
    bool GetFramePosition(CVec3* out, int32_t nodeId);
    void SetEnvMapCoefficient(float value);
    static int32_t GetPassengerPlaces(int32_t modelId);
    // The extras of a new instance: -1 for none.
    int32_t ChooseFirstExtra();
    int32_t ChooseSecondExtra();
    // Extras 0 to count - 1 that the rules do not exclude, into `out`; the number listed.
    static int32_t ListFreeExtras(uint32_t rules, int32_t count, int32_t* out);
    // Applies the current colours, remap and light states to the clump's materials, recording every change.
    void PrepareMaterials(SgClump* clump);
    // The same for one atomic (a part drawn on its own).
    void PrepareAtomicMaterials(SgAtomic* atomic);
    // Writes back everything PrepareMaterials changed.
    static void RestoreMaterials();
    // The light level the vehicle's draw hands its model's materials; the materials are drawn with their own
    // lighting, so the level changes nothing.
    void SetMaterialLighting(float) {}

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

private:
    // True when the rule's kind applies now (kind 2 only while raining).
    static bool RuleApplies(uint32_t kind);
    int32_t RandomFreeExtra() const;
};

// The light-on flags from the vehicle's light word, for the next PrepareMaterials.
void SetVehicleLightStates(const CVehicleEntity* vehicle);
// Per-atomic callbacks for the vehicle code: drawn exactly when the atomic's game flags have none of `*bits`; clear
// the `*bits` game flags.
SgAtomic* ShowAtomicWithoutFlagsCb(SgAtomic* atomic, void* bits);
SgAtomic* ClearAtomicFlagsCb(SgAtomic* atomic, void* bits);

// Textures and the env-map frame every vehicle model shares; the vehicle set-up at start-up loads the textures.
struct CVehicleSharedTextures {
    static SgTexture* white;
    static SgTexture* lights;
    static SgTexture* lightsOn;
    static SgFrame* envMapFrame;
    // The env-map frame, created once: a 60-degree rotation about (1, 0, 0).
    static SgFrame* EnsureEnvMapFrame();
};
// Destroys "white" and the env-map frame.
void ReleaseVehicleSharedTextures();
// Destroys "vehiclelights128" and "vehiclelightson128".
void ReleaseVehicleLightTextures();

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

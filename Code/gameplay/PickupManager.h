#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CObjectEntity;
class CPedEntity;
class CVehicleEntity;

// One record of the pickup table.
struct CPickup {
    float accrued = 0.0f;
    CObjectEntity* object = nullptr;
    uint32_t amount = 0;
    uint32_t timer = 0;
    int16_t position[3] = {0, 0, 0};   // eighths of a unit
    uint16_t rate = 0;
    uint16_t model = 0;
    uint16_t generation = 1;
    uint8_t kind = 0;
    uint8_t flags = 0;

    static constexpr uint8_t kCollected = 0x01;
    static constexpr uint8_t kNoDefaultAmmo = 0x02;
    static constexpr uint8_t kHelpShown = 0x04;
    static constexpr uint8_t kNear = 0x08;
    static constexpr uint8_t kTextKindMask = 0x70;
    static constexpr uint8_t kKept = 0x80;

    CVec3 GetPosition() const;
    int32_t TextKind() const { return (flags & kTextKindMask) >> 4; }
    // The object at the pickup's position, added to the world; false when none can be made.
    static bool CreateObject(CPickup& pickup);
    static void DeleteObject(CPickup& pickup);
    // One visit of a near pickup for a player; true when it was collected.
    static bool Update(CPickup& pickup, CPedEntity* ped, CVehicleEntity* vehicle, int32_t playerIndex);
    // The pickup's ammunition (or the default ammunition) for the weapon of slot 3, 4 or 5 that its model stands
    // for; afterwards it gives none.
    static void GiveAmmoOnly(CPickup& pickup, CPedEntity* ped);
    static bool IsHidden(const CPickup& pickup);
};

// Model ids of the pickup models with their own effects.
struct CPickupSpecialModels {
    int32_t adrenaline = -1, bodyarmour = -1, info = -1, health = -1, bonus = -1, bribe = -1, killfrenzy = -1,
            camerapickup = -1, bigdollar = -1, pickupsave = -1, propertyLocked = -1, propertyForSale = -1,
            clothes = -1, killfrenzy2plyr = -1, twoPlayer = -1, money = -1, oyster = -1, horseshoe = -1;
};

// One floating text over a pickup, rebuilt every frame: screen position, the projection's vertical size there, colour
// and alpha, whether the text's number tokens are filled, a price (0 none) and a text (null none).
struct CPickupText {
    float x = 0.0f, y = 0.0f, sizeY = 0.0f;
    uint8_t r = 0, g = 0, b = 0, alpha = 0;
    bool numberTokens = false;
    int32_t price = 0;
    const uint16_t* text = nullptr;
};

struct CPickupManager {
    static constexpr int32_t kCount = 620;
    static constexpr int32_t kRingSize = 20;
    static constexpr int32_t kSaveRecordSize = 32;
    static constexpr int32_t kSaveSize = kCount * kSaveRecordSize + 2 + 1 + kRingSize * 4;

    inline static CPickup ms_pickups[kCount];
    inline static int32_t ms_collected[kRingSize] = {};
    inline static uint16_t ms_collectedIndex = 0;
    inline static uint8_t ms_helpCount = 10;
    inline static uint8_t ms_buttonLatch = 0;
    inline static uint8_t ms_swapLatch = 0;

    // Model ids of the models with their own effects, found by name at start-up; -1 until then.
    static CPickupSpecialModels ms_models;
    static constexpr int32_t kJetpackModel = 370;

    static void Init();
    static void Shutdown();
    static int32_t CreatePickup(int32_t model, uint8_t kind, uint32_t amount, uint32_t rate, uint8_t noDefaultAmmo,
                                const char* textKey, float x, float y, float z);
    static void RemovePickup(int32_t handle);
    static int32_t ResolveHandle(int32_t handle);
    static int32_t HandleOf(int32_t slot) { return slot | (int32_t(ms_pickups[slot].generation) << 16); }
    static bool WasCollected(int32_t handle);
    static void SetAssetRate(int32_t handle, uint32_t rate);
    static void Update();

    // Collection and effects.
    // The special model ids by name, from the model definitions read (-1 for a missing one).
    static void FindSpecialModels();
    static int32_t CreateWeaponPickup(int32_t weaponType, uint8_t kind, uint32_t amount, uint8_t noDefaultAmmo,
                                      const char* textKey, float x, float y, float z);
    // The pickup model of a weapon type (the first model of its weapon data), -1 for none.
    static int32_t ModelForWeapon(int32_t weaponType);
    // The weapon type a pickup model stands for: 48 armour and adrenaline, 47 health and the jetpack, a weapon
    // model's own type, else 0.
    static int32_t WeaponTypeForModel(int32_t model);
    // The ammunition a pickup of the weapon type gives when it carries none.
    static uint16_t DefaultAmmo(int32_t weaponType);
    // The effect of a special model for the player (a negative index: the current player); false for other models.
    static bool ApplyPickupEffect(int32_t model, int32_t playerIndex);
    // The collectable series: one more collected, a message, and the reward for the last one.
    static void CollectOyster();
    static void CollectHorseshoe();
    // Squared distances between two points, on the ground plane and in three dimensions.
    static float GroundDistSq(const CVec3& a, const CVec3& b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
    static float DistSq(const CVec3& a, const CVec3& b)
    {
        const float dz = a.z - b.z;
        return GroundDistSq(a, b) + dz * dz;
    }
    // The position of a used slot (radar blips of pickups).
    static CVec3 GetPosition(int32_t slot) { return ms_pickups[slot].GetPosition(); }

    // Bulk removals: blips and object go, kind 0, collected bit set.
    static void RemoveDroppedWeapons();
    static void RemoveDroppedInRadius(const CVec3& centre, float radius);
    static void RemoveInBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    static void RemoveAllObjects();
    static void AdvanceRegenTimers(uint32_t ms);

    // The save block: 620 records of 32 bytes, the ring index, the help count and the ring.
    static void Save(uint8_t* out);
    static void Load(const uint8_t* in);

    // Money of a total split into up to seven kind-8 pickups that wander round the point on the ground.
    static void CreateMoneyPickups(int32_t total, float x, float y, float z);

    // ---- display, drops and collectables ----

    static constexpr int32_t kMaxTexts = 16;
    inline static CPickupText ms_texts[kMaxTexts];
    inline static int32_t ms_textCount = 0;

    // The pickup-object flag word of a pickup's object.
    static constexpr uint32_t kObjectIsPickup = 0x1;
    static constexpr uint32_t kObjectNoDefaultAmmo = 0x2;
    static constexpr uint32_t kObjectShowsPrice = 0x4;
    static constexpr uint32_t kObjectShowsText = 0x8;
    static constexpr uint32_t kObjectHidden = 0x2000000;

    // Pre-draw of a pickup object: hiding, the text entry and the spin; the other three for "package1", "Money" and
    // the glowing pickup models.
    static void PrepareObjectDraw(CWorldEntity* object);
    static void AnimatePackageObject(CWorldEntity* object);
    static void AnimateMoneyObject(CWorldEntity* object);
    static void AnimateGlowingObject(CWorldEntity* object);
    // The frame's text entries drawn and emptied (2D pass).
    static void DrawTexts();
    // What a dead ped leaves: its money as money pickups, its weapons as weapon pickups.
    static void DropMoneyOnDeath(CPedEntity* ped);
    static void DropWeaponsOnDeath(CPedEntity* ped);
    // A free point on the ground about 1.5 units from the point (or the entity) for a dropped pickup.
    static void FindDropPoint(float x, float y, float z, float* outX, float* outY, float* outZ);
    static void FindDropPointNear(const CWorldEntity* entity, float* outX, float* outY, float* outZ);
    // A photo taken: the nearest photo target (kind 20) in view is collected.
    static void PhotographSnapshot();
    // The help key of a property pickup by its text kind.
    static const char* HelpKeyOf(const CPickup& pickup);
    // The colour-table index of a pickup model.
    static int32_t IconIndexOf(int32_t model);

private:
    static void Clear(CPickup& pickup, int32_t slot);
};

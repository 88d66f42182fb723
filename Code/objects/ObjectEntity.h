#pragma once
#include <cstddef>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/Vec3.h"
#include "Code/streaming/ObjectTuning.h"

struct SgTexture;
class CFireInstance;
class CDummyEntity;

// Who owns an object.
enum : uint8_t {
    OBJECT_OWNER_NONE = 0,
    OBJECT_OWNER_GAME = 1,
    OBJECT_OWNER_MISSION = 2,
    OBJECT_OWNER_TEMPORARY = 3,
    OBJECT_OWNER_CUTSCENE = 4,
    OBJECT_OWNER_HELD = 5,
    OBJECT_OWNER_OTHER_SCRIPT = 6,
};

// The movable world object: street furniture, crates, doors, props, projectiles, pickups and script objects.
class CObjectEntity : public CPhysicalEntity {
public:
    // Object flags.
    static constexpr uint32_t kReactionUsed = 0x40;
    static constexpr uint32_t kDrawWithColourModel = 0x80;
    static constexpr uint32_t kLamp = 0x100;
    static constexpr uint32_t kTargetable = 0x200;
    static constexpr uint32_t kBrokenIntoPieces = 0x400;
    static constexpr uint32_t kCrossingClosed = 0x800;
    // Interior furniture the interior remembers; the player may lift such an object, and thrown it makes a noise.
    static constexpr uint32_t kRemembered = 0x2000;
    static constexpr uint32_t kLockingHinge = 0x4000;
    static constexpr uint32_t kSwungOpen = 0x8000;
    static constexpr uint32_t kHoldsCollisionFile = 0x10000;
    static constexpr uint32_t kConstructed = 0x40000;
    static constexpr uint32_t kHitSurface65 = 0x80000;
    static constexpr uint32_t kBrainRequested = 0x100000;
    static constexpr uint32_t kBrainRunning = 0x200000;
    static constexpr uint32_t kFadingOut = 0x400000;
    static constexpr uint32_t kHidden = 0x2000000;
    // Set by a script command: a script-brain attractor on the object may start its brain, and the population
    // places peds at attractors of the object that ask for it.
    static constexpr uint32_t kAttractorsEnabled = 0x1000000;
    // The stand-in names of the script code for two flag bits.
    static constexpr uint32_t kScriptLocked = 0x4;
    static constexpr uint32_t kMovedFromPlacement = kSwungOpen;

    static constexpr int16_t kTemporaryLimit = 150;
    // World positions at which a loaded mission object may share its place with another. The full table holds 23;
    // these two are the ones known.
    static constexpr CVec3 kSharedPositions[] = {{-2080.44f, 256.02f, 66.87f}, {2399.20f, 1879.14f, 37.55f}};
    static constexpr float kNoRestHeading = -1001.0f;

    CEntityDListNode* specialModelNode = nullptr;
    uint8_t ownerKind = OBJECT_OWNER_GAME;
    uint8_t pickupAmount = 0;
    uint16_t pickupValue = 0;
    uint32_t objectFlags = 0;
    uint8_t breakKind = 0;
    uint8_t scriptByte = 0;
    int8_t garageIndex = -1;
    uint8_t lastDamageWeapon = 255;
    uint8_t groundLight = 72;
    int16_t colourModel = -1;
    uint8_t colourIndices[4] = {};
    // Saved with the object; the expiry time (game ms) of a temporary object.
    uint32_t savedWord = 0;
    float health = 1000.0f;
    float restHeading = kNoRestHeading;
    float scale = 1.0f;
    const CObjectTuning* tuning = nullptr;
    CFireInstance* fire = nullptr;
    int16_t brainIndex = -1;
    bool remapOwned = false;
    SgTexture* remapTexture = nullptr;
    CWorldEntity* sourceDummy = nullptr;
    uint32_t dustUntil = 0;
    float dustStrength = 0.0f;
    // The buoyancy of the tuning, for the water test.
    float buoyancy = 0.0f;
    // The marker the collision code leaves for the table-box sounds (255 none).
    uint8_t collisionMarker = 255;

    // The tuning in force: the object's record, or without one (an object made with no model) an immovable record
    // that no impulse knocks loose.
    const CObjectTuning& Tuning() const;
    float UprootLimit() const { return Tuning().value6; }

    // The vehicle a script linked the object to (tracked), or null; while it is near the player the object does
    // not turn back into its dummy.
    CWorldEntity* linkedVehicle = nullptr;
    void SetLinkedVehicle(CWorldEntity* vehicle);

    void SetColourModel(int32_t model);
    void SetRemapTexture(SgTexture* texture, bool owned);
    bool IsFadingOut() const { return (objectFlags & kFadingOut) != 0; }
    void SetTargetable(bool on) { objectFlags = on ? (objectFlags | kTargetable) : (objectFlags & ~kTargetable); }
    bool IsTargetable() const { return (objectFlags & kTargetable) != 0; }
    void SetSourceDummy(CWorldEntity* dummy);

    // The ped that last let go of the object (tracked), or null.
    CWorldEntity* lastToucher = nullptr;
    void SetLastToucher(CWorldEntity* entity);

    // No model, owner kind 0.
    CObjectEntity();
    // With a model: set with its render object when asked, else the index only; owner kind 1.
    CObjectEntity(int32_t model, bool createRenderObject);
    // Built from a placed dummy, taking over its render object (or its matrix when it has none); owner kind 1.
    explicit CObjectEntity(CDummyEntity* dummy);
    ~CObjectEntity() override;

    static void* operator new(size_t) noexcept { return CEntityPools::ms_objectPool->Allocate(); }
    static void* operator new(size_t, void* slot) noexcept { return slot; }
    static void operator delete(void* p);

    // An object of the model (index only), owner kind 1; null when the pool is full.
    static CObjectEntity* Create(int32_t model);
    // The pool slot a saved handle names (slot << 8 | generation), claimed with that generation: null when the slot
    // is outside the pool or already live.
    static void* NewAtHandle(int32_t handle);
    // An object from a dummy: when the pool is full, up to 5 unseen temporary objects (from the last slot down) and
    // up to 5 water creatures make room first; null when there is still no slot.
    static CObjectEntity* CreateFromDummy(CDummyEntity* dummy);

    // Objects of a mission or held by an owner (owner kinds 2, 4, 5 and 6) stay.
    bool CanBeRemoved() const { return ownerKind != 2 && ownerKind != 4 && ownerKind != 5 && ownerKind != 6; }
    // The sweeps: every temporary object, every script object (owner kinds 2 and 6), and the temporary objects
    // strictly inside a sphere; each is removed from the world and deleted.
    static void RemoveAllTemporary();
    static void RemoveAllScriptOwned();
    static void RemoveTemporaryInSphere(float x, float y, float z, float radius);
    // A live slot of the object pool whose object is big or is in the world.
    static bool IsValidInWorld(const CWorldEntity* object);
    // Waist-high and upright (ped cover): see the rule in the definition.
    bool IsLowUprightObstacle() const;
    // The temporary-object count starts at 0.
    static void InitTemporaryList() { temporaryCount = 0; }

    // Physics step.
    void SetAtRest(bool on) override;
    void ControlStep() override;
    void PlaceAt(float x, float y, float z) override;
    void ClassifyContact(CWorldEntity* other, int32_t reversed, uint8_t* skip, uint8_t* noResponse,
                         uint8_t* treatAsStatic, uint8_t* soft) override;
    int32_t CountCollisionSubsteps(uint8_t* unused1, uint8_t* unused2) override;
    void PrepareDraw() override;
    void Draw() override;
    bool ApplyLighting() override;
    void ResetLighting(bool wasApplied) override;

    // A hinged object back at its rest heading, stopped.
    void SnapToRestHeading();
    // Script command: immovable at the rest heading.
    void LockHinged();

    // The per-frame behaviour of the special models: launchers, crossings, cranes and garage doors.
    void UpdateSpecialModel();
    void UpdateLauncher();
    void UpdateCrossingBarrier();
    // One burst of dust particles inside the box of the model's collision shape, more for a bigger box and a
    // stronger dust.
    void EmitDust();
    // Run for every object inside an explosion's radius: an object that explodes and has not yet does now (true).
    bool Explode();
    // The object's own explosion (kind 9 half a unit above it); then it breaks into pieces or is thrown up.
    void DoExplosionDamage();
    // A hit at the point (null: none known) facing the normal, by the attacker (or null) with the weapon type: the
    // health falls by the damage x the tuning's multiplier, and a hit above 150 or no health left breaks the object
    // by its break kind; a destroyed object that explodes explodes once.
    void TakeDamage(const CVec3* point, const CVec3& normal, CWorldEntity* attacker, int32_t weapon, float damage);
    // Fire damage of "grassplant" (it smokes for 3 s after each hit) and "grasshouse"; other models take none.
    void TakePlantDamage(CWorldEntity* attacker, float damage);

    // The temporary-object count: raised by the creators of temporary and hand-held objects, lowered when a
    // temporary object dies (never below 0); creators refuse at 150.
    inline static int16_t temporaryCount = 0;
    static bool TemporaryBudgetLeft() { return temporaryCount < kTemporaryLimit; }
    // Set while the missile sites at x -1000 or more hold still (a script command stores its switch as on = 0).
    inline static uint8_t eastMissileSitesHeld = 0;
    // The same switch for the sites west of x -1000; mission cleanup holds them again.
    inline static uint8_t westMissileSitesHeld = 1;
    // A new game: the eastern sites on, the western ones held.
    static void InitMissileSites()
    {
        eastMissileSitesHeld = 0;
        westMissileSitesHeld = 1;
    }
    // What the first operation of the object's table answers: that operation is the destructor, which gives no
    // answer, so a script's test of it never holds.
    static constexpr bool FirstOperationAnswer() { return false; }

    // The rope the object owns: what hangs on it (null without a rope or a load), letting it go, and its length
    // value (0 without a rope; setting it without a rope does nothing).
    CPhysicalEntity* GetRopeLoad() const;
    void ReleaseRopeLoad();
    float GetRopeLength() const;
    void SetRopeLength(float length);

    // Entity flags 0x0c set, object flag 0x8000 cleared and the object back at the placement it was made from: its
    // dummy's position and rotation (an object made from no dummy, or whose dummy is gone, stays where it is).
    void RestorePlacement();
    // An integer a script command stores in the object.
    int32_t scriptInteger = 0;

    // The break kind a script command parks here while it makes the object unbreakable (0 none parked).
    uint8_t savedBreakKind = 0;

protected:
    // The steps every constructor shares; the tuning and model parts only with a model.
    void CommonInit(bool withModel);
    void ApplyTuning(int32_t model);
    bool IsAnimatedClump() const;
    void HingeSpring();
};
static_assert(sizeof(CObjectEntity) <= CEntityPools::kObjectSlotSize);

class CPedEntity;

// An object in a ped's hand: it follows the hand's bone (33 for the other hand, else 23), hides the ped's nodes
// below that bone, is drawn with the ped's texture and is not drawn in the car reflection.
class CPedHeldObject : public CObjectEntity {
public:
    static constexpr int32_t kHandBone = 23;
    static constexpr int32_t kOtherHandBone = 33;

    CPedEntity* holder;
    // The bone's node index in the ped's skin hierarchy; -1 when the ped had none.
    int32_t boneNode = -1;
    // The texture named after the ped's model, from its dictionary; a reference is held.
    SgTexture* pedTexture = nullptr;
    uint8_t firstFrame = 1;
    uint8_t otherHand;

    CPedHeldObject(int32_t model, CPedEntity* ped, bool otherHand);
    ~CPedHeldObject() override;
    void ControlStep() override;
    void PrepareDraw() override;
    void Draw() override;

    // The bone's world matrix, when the ped's skeleton has it.
    bool BoneMatrix(CPlacementMatrix& out) const;
};
static_assert(sizeof(CPedHeldObject) <= CEntityPools::kObjectSlotSize);

// A thrown or launched projectile's object.
class CProjectileObject : public CObjectEntity {
public:
    explicit CProjectileObject(int32_t model);
};
static_assert(sizeof(CProjectileObject) <= CEntityPools::kObjectSlotSize);

#pragma once
#include <cstddef>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/Vec3.h"

struct SgTexture;
class CFireInstance;

// INTERIM: the object entity; only the per-frame model animation of the world update.
class CObjectEntity : public CPhysicalEntity {
public:
    // INTERIM: the object facts the world queries and area operations read: owner kind, health, the object-data
    // record's kind byte and stay-put byte, and the once-flag byte (the uproot threshold is the physics record's).
    uint8_t ownerKind = 1;
    float health = 1000.0f;
    uint8_t dataKind = 0;
    uint8_t stayPut = 0;
    uint8_t onceFlags = 0;
    // INTERIM: whether the player may lift the object.
    uint8_t liftable = 0;
    // INTERIM: the object's flag word and byte value that vehicle contacts read, kept as set.
    uint32_t objectFlags = 0;
    uint8_t byteValue = 0;
    // The script byte that script commands set, clear and test.
    uint8_t scriptByte = 0;
    // The vehicle a script linked the object to (tracked), or null.
    CWorldEntity* linkedVehicle = nullptr;
    void SetLinkedVehicle(CWorldEntity* vehicle);
    // INTERIM: what a melee push reads: the fixed mark, the 8-bit object state, the object data's weight and the
    // uproot value, kept as set.
    uint8_t fixed = 0;
    uint8_t objectState = 0;
    float dataWeight = 1.0f;
    float uprootValue = 0.0f;
    // INTERIM: the use state byte of the object flags; a sunbather sets 5 on its towel and 3 when it leaves.
    uint8_t useState = 0;
    // INTERIM: the object flags an attractor reads: broken, and whether a script-brain attractor on it may start
    // its brain; kept as set.
    uint8_t broken = 0;
    uint8_t attractorEnabled = 0;
    // The fire burning on the object (its object data's fire pointer), or null.
    CFireInstance* fire = nullptr;
    // INTERIM: fire damage on a burnable object; the amounts taken are summed, nothing burns away yet.
    float fireDamageTaken = 0.0f;
    void TakeFireDamage(float amount, CWorldEntity*) { fireDamageTaken += amount; }
    // A pickup object's byte amount and its displayed value (shown times 5).
    uint8_t pickupAmount = 0;
    uint16_t displayedValue = 0;
    // The script brain that runs for the object, -1 none; its state is in bits 20-21 of objectFlags.
    int16_t brainIndex = -1;
    // INTERIM: an object of a model for the script; only the entity with its model until objects are built.
    static CObjectEntity* CreateForModel(int32_t model)
    {
        CObjectEntity* object = new CObjectEntity;
        if (object)
            object->SetModelIndexOnly(model);
        return object;
    }

    // INTERIM: the object facts the population's removal reads: the expiry time of a temporary object (game ms),
    // the dummy the object was made from (tracked) and the entity whose distance also keeps it from turning back
    // into its dummy (none yet).
    uint32_t expiryTime = 0;
    CWorldEntity* sourceDummy = nullptr;
    CWorldEntity* relatedEntity = nullptr;
    static constexpr uint32_t kFadingOut = 0x400000;
    // A vehicle part is drawn with the colours of its colour model (object flag 0x80): the vehicle model (-1 none; a
    // reference on it is held while set), its four colour indices and the remap texture (a reference held when owned).
    static constexpr uint32_t kDrawWithColourModel = 0x80;
    int16_t colourModel = -1;
    uint8_t colourIndices[4] = {};
    bool remapOwned = false;
    SgTexture* remapTexture = nullptr;
    void SetColourModel(int32_t model);
    void SetRemapTexture(SgTexture* texture, bool owned);
    bool IsFadingOut() const { return (objectFlags & kFadingOut) != 0; }
    // The player may lock on to the object while object flag 0x200 is set.
    static constexpr uint32_t kTargetable = 0x200;
    void SetTargetable(bool on) { objectFlags = on ? (objectFlags | kTargetable) : (objectFlags & ~kTargetable); }
    bool IsTargetable() const { return (objectFlags & kTargetable) != 0; }
    void SetSourceDummy(CWorldEntity* dummy);

    // INTERIM: what a ped's letting go of a held object writes: the ped that touched it last (tracked), the noise
    // flag byte (0x20: the object makes a noise when thrown), the state timer and the count of released objects.
    static constexpr uint32_t kScriptLocked = 0x4;
    static constexpr uint32_t kHeldByPed = 0x2000000;
    CWorldEntity* lastToucher = nullptr;
    uint8_t noiseFlags = 0;
    uint32_t stateTimer = 0;
    inline static int32_t releasedCount = 0;
    void SetLastToucher(CWorldEntity* entity);

    // A garage door object: the index of its garage (-1 not yet found).
    int8_t garageIndex = -1;
    // INTERIM: the position of the placement record the object was made from, as set.
    CVec3 placedPosition{0.0f, 0.0f, 0.0f};

    CObjectEntity() { SetType(ENTITY_TYPE_OBJECT); }
    ~CObjectEntity() override
    {
        // A temporary object (owner kind 3) gives its place in the count back.
        if (ownerKind == 3 && temporaryCount > 0)
            --temporaryCount;
        SetSourceDummy(nullptr);
        SetLastToucher(nullptr);
        SetLinkedVehicle(nullptr);
        SetColourModel(-1);
        SetRemapTexture(nullptr, false);
    }
    // INTERIM: whether the object can shelter a ped: not in state 2, not an atomic model of special kind 11, about
    // waist high (collision box height above 0.75 and below 1.25) and upright (up z above 0.9); the one model that
    // always gives cover is not known yet.
    static bool CanGiveCover(const CObjectEntity* object, float upZ);
    // INTERIM: a live slot of the object pool whose object is big or is in the world.
    static bool IsValidInWorld(const CWorldEntity* object);
    // Objects of a mission or held by an owner (owner kinds 2, 4, 5 and 6) stay.
    bool CanBeRemoved() const { return ownerKind != 2 && ownerKind != 4 && ownerKind != 5 && ownerKind != 6; }
    // INTERIM: the per-frame model animation of an object on the animated list.
    static void AnimateStep(CWorldEntity*) {}
    // INTERIM: the temporary-object list; nothing is listed yet.
    static void InitTemporaryList() {}
    // The world update's hook after the interiors: it does nothing.
    static void UpdateTemporaryHook() {}
    // INTERIM: the object-specific reaction run first for every object within a blast: none.
    void BlastHook() {}
    // INTERIM: the sweep of temporary objects (owner kind 3) within a radius: none cleared.
    static void ClearArea(const CVec3&, float) {}
    static void RemoveAllTemporary() {}
    // INTERIM: the restart clearing of script and temporary objects; nothing is cleared.
    static void RemoveObjectsOfOwnerKind(int) {}
    // INTERIM: moves the object to a point: out of the world, placed, its render frame refreshed, back in.
    void Teleport(float x, float y, float z);
    // INTERIM: the object's damage; records the call in its physics record, breaks nothing.
    static void TakeDamage(CWorldEntity* object, const CVec3& point, const CVec3& normal, CWorldEntity* by,
                           int32_t weapon, float amount);

    // INTERIM: the temporary-object count, raised by the creators of temporary and hand-held objects and lowered
    // when such an object dies; creators refuse at about 150.
    inline static int16_t temporaryCount = 0;
    // Set while the missile sites at x -1000 or more hold still (a script command stores its switch as on = 0).
    inline static uint8_t eastMissileSitesHeld = 0;
    // The same switch for the sites west of x -1000; mission cleanup holds them again.
    inline static uint8_t westMissileSitesHeld = 0;
    // INTERIM: the answer of the object's first operation, kept as set (false until objects answer it).
    uint8_t firstOperationAnswer = 0;
    bool FirstOperationAnswer() const { return firstOperationAnswer != 0; }

    // The rope the object owns: what hangs on it (null without a rope or a load), letting it go, and its extension
    // (the wound-out fraction; 0 without a rope).
    CPhysicalEntity* GetRopeAttachment() const;
    void ReleaseRopeAttachment();
    float GetRopeExtension() const;
    void SetRopeExtension(float extension);

    // The weapon type that last damaged the object, 255 for none.
    uint8_t lastDamageWeapon = 255;
    // INTERIM: back to the stored placement: entity flags 0x0c set, object flag 0x8000 cleared and the object
    // moved to its placed position (the placement record's rotation is not kept yet).
    static constexpr uint32_t kMovedFromPlacement = 0x8000;
    void RestorePlacement();
    // An integer a script command stores in the object.
    int32_t scriptInteger = 0;

    static void* operator new(size_t) noexcept { return CEntityPools::ms_objectPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_objectPool->Release(p); }

    // INTERIM: the object's active setting byte and the saved copy a script command parks it in; nothing else reads
    // them yet.
    uint8_t activeSetting = 0;
    uint8_t savedSetting = 0;
};
static_assert(sizeof(CObjectEntity) <= CEntityPools::kObjectSlotSize);

class CPedEntity;

// INTERIM: an object in a ped's hand (the other hand: the left): its model, owner kind 5 and the holding ped are
// kept; it follows no bone and draws nothing yet. Its end lowers the temporary-object count its creator raised.
class CPedHeldObject : public CObjectEntity {
public:
    CPedEntity* holder;
    uint8_t otherHand;

    CPedHeldObject(int32_t model, CPedEntity* ped, bool leftHand) : holder(ped), otherHand(leftHand ? 1 : 0)
    {
        SetModelIndexOnly(model);
        ownerKind = 5;
    }
    ~CPedHeldObject() override
    {
        if (temporaryCount > 0)
            --temporaryCount;
    }
};
static_assert(sizeof(CPedHeldObject) <= CEntityPools::kObjectSlotSize);

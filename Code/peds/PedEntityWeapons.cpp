/*
 * Keeps a ped's weapon slots, the model in its hand, and what it wears, rides on or carries. A
 * wanted weapon waits as pending until its models are loaded; ReceiveWeapon then fills the slot
 * its data names, SwitchToSlot makes a slot current and AttachWeaponClump builds the hand model.
 * The old model has to be discarded while its slot is still current and filled, because its number
 * is looked up from there. Vehicle entry, mounting and plain stowing share stowedWeaponType, where
 * kNoWeapon means nothing is put by.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/PostProcessing.h"

namespace {

constexpr int32_t kNoWeapon = CPedEntity::kNoWeaponType;
constexpr int32_t kMaxAmmo = CWeaponInstance::kMaxAmmo;
constexpr int32_t kSlotKeepsItself = 10;
constexpr int32_t kNightVision = 44;
constexpr int32_t kThermalVision = 45;
constexpr int32_t kMolotov = 18;
constexpr int32_t kMolotovModel = 344;
constexpr int32_t kHandBone = 24;
constexpr int16_t kFlashScale = 10000;
constexpr uint32_t kPlayerFlagCyclingBlocked = 1u << 11;
constexpr uint32_t kPlayerFlagLockOnKept = 1u << 3;
constexpr int32_t kCarryKindDroppable = 6;
constexpr int32_t kMountModelWithFrame = 544;
constexpr int32_t kMountModelTurret = 338;

bool HasRecord(int32_t type) { return type >= 0 && type < CWeaponData::kRecordCount; }

// Gives -1 for a type without a record. AttachWeaponClump takes -1 as nothing to attach, but
// DiscardWeaponClump takes it as whatever is in the hand.
int32_t FirstModelOf(int32_t type) { return HasRecord(type) ? CWeaponData::Get(type, 1).modelId1 : -1; }

// A model number of -1 counts as ready, so a weapon with one model does not wait for a second.
bool IsModelReady(int32_t model) { return model == -1 || CResourceStreamer::IsModelLoaded(model); }

// Heading 0 looks along +y and grows counter-clockwise: a forward of (-1, 0) gives a quarter turn,
// about 1.571.
float HeadingOfMatrix(const CPlacementMatrix& m) { return std::atan2(-m.forward.x, m.forward.y); }

// Brings an angle into -pi to pi by whole turns, so that 4.0 becomes about -2.283.
float WrapPi(float a)
{
    while (a > 3.14159265f)
        a -= 6.2831853f;
    while (a < -3.14159265f)
        a += 6.2831853f;
    return a;
}

// Takes the pointer by reference so that the caller's field is null afterwards; a second call then
// does nothing.
void DestroyClump(SgClump*& clump)
{
    if (clump)
        SgClumpDestroy(clump);
    clump = nullptr;
}

} // namespace

int32_t CPedEntity::SlotForWeaponType(int32_t type)
{
    return HasRecord(type) ? CWeaponData::Get(type, 1).slot : -1;
}

// Returns the slot that was filled. A type without a valid slot returns 0, which is also the
// number of a real slot, so the result alone does not prove success.
int32_t CPedEntity::ReceiveWeapon(int32_t type, int32_t ammo, int32_t)
{
    const int32_t s = SlotForWeaponType(type);
    if (s < 0 || s >= kWeaponSlots)
        return 0;
    CWeaponInstance& w = weapons[s];
    if (static_cast<int32_t>(w.weaponType) == type) {
        // In this slot a second copy of the same weapon changes nothing, neither ammunition nor
        // state.
        if (s == kSlotKeepsItself)
            return s;
        w.ammoTotal = std::min(w.ammoTotal + ammo, kMaxAmmo);
        w.RefillClip(this);
        if (w.state == CWeaponInstance::STATE_OUT_OF_AMMO && w.ammoTotal >= 1)
            w.state = CWeaponInstance::STATE_READY;
    } else {
        if (w.weaponType != 0) {
            // The shared ammunition of shotguns, submachine guns and rifles goes over to the new weapon.
            if (s == 3 || s == 4 || s == 5)
                ammo += w.ammoTotal;
            // This must come before Shutdown, since the model is found from the type still in the
            // slot.
            DiscardWeaponClump(FirstModelOf(static_cast<int32_t>(w.weaponType)));
            if (s == SlotForWeaponType(kNightVision))
                RemoveGoggles();
            w.Shutdown();
        }
        w.Initialise(type, std::min(ammo, kMaxAmmo), this);
        // A weapon for another slot gets no hand model yet; SwitchToSlot attaches it when that
        // slot is chosen.
        if (s == currentSlot && !IsInVehicle())
            AttachWeaponClump(FirstModelOf(type));
    }
    // Ends any other state, so a weapon just received can be used at once unless it has run out.
    if (w.state != CWeaponInstance::STATE_OUT_OF_AMMO)
        w.state = CWeaponInstance::STATE_READY;
    return s;
}

// The discards come first because CurrentWeaponType must still name the old weapon; only then does
// currentSlot change, and the attach follows for the new one. Choosing the slot that is already
// current rebuilds its model without renewing the change time.
void CPedEntity::SwitchToSlot(int32_t slot)
{
    if (slot < 0 || slot >= kWeaponSlots)
        return;
    // An empty slot other than 0 may show the model of type 0, which the next test would pass
    // over.
    if (currentSlot != 0 && weapons[currentSlot].weaponType == 0)
        DiscardWeaponClump(FirstModelOf(0));
    if (CurrentWeaponType() != 0)
        DiscardWeaponClump(FirstModelOf(CurrentWeaponType()));
    if (slot != currentSlot)
        if (CPlayerRecord* record = CPlayerRecord::ForPed(this))
            record->lastWeaponChangeTime = CFrameClock::gameTimeMs;
    currentSlot = static_cast<uint8_t>(slot);
    if (playerData)
        playerData->chosenWeaponSlot = static_cast<int8_t>(slot);
    if (weapons[slot].weaponType != 0)
        AttachWeaponClump(FirstModelOf(static_cast<int32_t>(weapons[slot].weaponType)));
}

// Chooses the slot, not the weapon: whatever lies in that type's slot becomes current. A type
// without a record gives -1, which SwitchToSlot ignores.
void CPedEntity::SelectWeapon(int32_t type) { SwitchToSlot(SlotForWeaponType(type)); }

// The rounds go to whatever weapon holds the type's slot. The clip is left alone; only the total
// and an out-of-ammo state change.
void CPedEntity::AddAmmo(int32_t type, int32_t amount)
{
    const int32_t s = SlotForWeaponType(type);
    if (s < 0 || s >= kWeaponSlots)
        return;
    CWeaponInstance& w = weapons[s];
    w.ammoTotal = std::min(w.ammoTotal + amount, kMaxAmmo);
    if (w.state == CWeaponInstance::STATE_OUT_OF_AMMO && w.ammoTotal > 0)
        w.state = CWeaponInstance::STATE_READY;
}

void CPedEntity::SetAmmo(int32_t type, int32_t amount)
{
    const int32_t s = SlotForWeaponType(type);
    if (s < 0 || s >= kWeaponSlots)
        return;
    CWeaponInstance& w = weapons[s];
    w.ammoTotal = std::min(amount, kMaxAmmo);
    // The clip may not hold more than the total: 17 rounds in the clip with a new total of 5
    // become 5.
    w.ammoInClip = std::min(w.ammoInClip, w.ammoTotal);
    if (amount > 0)
        w.state = CWeaponInstance::STATE_READY;
}

bool CPedEntity::HasWeapon(int32_t type) const
{
    const int32_t s = SlotForWeaponType(type);
    return s >= 0 && s < kWeaponSlots && static_cast<int32_t>(weapons[s].weaponType) == type;
}

void CPedEntity::RemoveWeapon(int32_t type)
{
    const int32_t s = SlotForWeaponType(type);
    if (s < 0 || s >= kWeaponSlots || static_cast<int32_t>(weapons[s].weaponType) != type)
        return;
    // Bare hands are chosen before Shutdown, so SwitchToSlot can still find and discard the model
    // of the weapon that goes.
    if (s == currentSlot)
        SelectWeapon(0);
    weapons[s].Shutdown();
    if (type == kNightVision || type == kThermalVision)
        RemoveGoggles();
}

void CPedEntity::RemoveAllWeapons()
{
    // The clump goes first and by -1, because once the slots are cleared they no longer tell which
    // model is in the hand.
    DiscardWeaponClump(-1);
    RemoveGoggles();
    for (CWeaponInstance& w : weapons)
        w.Shutdown();
    SelectWeapon(0);
    // Type 0 may have no slot of its own in the weapon data; bare hands are slot 0 then.
    if (SlotForWeaponType(0) < 0)
        currentSlot = 0;
}

// Puts the model in the ped's hand and takes a reference on its definition, which
// DiscardWeaponClump gives back. Any earlier clump is dropped first, so one at most is held.
void CPedEntity::AttachWeaponClump(int32_t model)
{
    // PutOnGoggles sets reserved8, which keeps goggles on the face from appearing in the hand as
    // well.
    if (model == -1 || CurrentWeapon().reserved8)
        return;
    DiscardWeaponClump(-1);
    CModelDef* def = CModelDefStore::Get(model);
    if (!def)
        return;
    SgObject* instance = def->CreateInstance();
    if (!instance)
        return;
    if (instance->type != 2) {
        // Only clump models are held in the hand.
        return;
    }
    weaponClump = reinterpret_cast<SgClump*>(instance);
    // Models without a frame of this name leave the pointer null, and the flash methods then do
    // nothing.
    muzzleFlashFrame = FindFrameByName(weaponClump, "gunflash");
    def->AddRef();
    attachedWeaponModel = model;
    // The effect test keeps a second flame from being started while one is burning.
    if (IsPlayerType() && model == kMolotovModel && CurrentWeaponType() == kMolotov && !CurrentWeapon().effect)
        StartMolotovFlame();
}

// Destroys the held clump if it is the given model, or any model for -1.
void CPedEntity::DiscardWeaponClump(int32_t model)
{
    if (IsPlayerType() && CurrentWeapon().effect) {
        gFxCore.DestroyEffect(CurrentWeapon().effect);
        // Cleared so that AttachWeaponClump sees no flame and can light a new one next time.
        CurrentWeapon().effect = nullptr;
    }
    if (weaponClump && (model == -1 || model == attachedWeaponModel)) {
        if (CModelDef* def = CModelDefStore::Get(attachedWeaponModel))
            def->RemoveRef();
        DestroyClump(weaponClump);
        // The frame is part of the clump just destroyed, so the pointer must not outlive it.
        muzzleFlashFrame = nullptr;
    }
    attachedWeaponModel = -1;
    muzzleFlashTime = 0;
    leftMuzzleFlashTime = 0;
}

void CPedEntity::BlendOutWeaponAnims(int32_t type, float blendDelta)
{
    if (!HasRecord(type))
        return;
    // The animation group can differ with skill, so it is looked up for this ped's level and not
    // for level 1.
    const int32_t group = CWeaponData::Get(type, WeaponSkillFor(type)).animGroup;
    SgClump* clump = GetClump();
    // Group 0 holds the ped's own moves, which no weapon takes away.
    if (group <= 0 || !clump)
        return;
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
        if (a->groupId == group) {
            a->blendDelta = blendDelta;
            a->flags |= ANIM_ASSOC_DELETE_FADED;
        }
}

void CPedEntity::StartMolotovFlame()
{
    CFxEffectInstance* fx = gFxCore.CreateEffectByName("molotov_flame", CVec3(0.0f, 0.0f, 0.0f), nullptr, false);
    if (fx) {
        fx->AttachToBone(this, kHandBone);
        fx->StartPlaying();
    }
    // A failed effect is stored as null, and the next attach then tries again.
    CurrentWeapon().effect = fx;
}

// Night and thermal vision goggles share one slot, so the slot is found by the first type and its
// content decides which kind is put on.
void CPedEntity::PutOnGoggles()
{
    const int32_t s = SlotForWeaponType(kNightVision);
    if (s < 0 || s >= kWeaponSlots)
        return;
    CWeaponInstance& w = weapons[s];
    const int32_t type = static_cast<int32_t>(w.weaponType);
    if (type != kNightVision && type != kThermalVision)
        return;
    if (CModelDef* def = CModelDefStore::Get(FirstModelOf(type))) {
        SgObject* instance = def->CreateInstance();
        if (instance && instance->type == 2)
            gogglesClump = reinterpret_cast<SgClump*>(instance);
    }
    // Remembers which screen effect was turned on, so RemoveGoggles can turn off that one without
    // knowing the goggles' type.
    visionSwitch = type == kThermalVision ? &CPostProcessing::infrared : &CPostProcessing::nightVision;
    *visionSwitch = 1;
    // Has to be set for the model to stay out of the hand: AttachWeaponClump refuses while it is
    // on.
    w.reserved8 = 1;
    if (s == currentSlot)
        DiscardWeaponClump(FirstModelOf(type));
}

void CPedEntity::TakeOffGoggles()
{
    const int32_t s = SlotForWeaponType(kNightVision);
    if (s < 0 || s >= kWeaponSlots)
        return;
    RemoveGoggles();
    // Cleared before the attach below, which would otherwise return at once and leave the hand
    // empty.
    weapons[s].reserved8 = 0;
    if (s == currentSlot)
        AttachWeaponClump(FirstModelOf(static_cast<int32_t>(weapons[s].weaponType)));
}

// May be called with no goggles on: both pointers are tested and then cleared, so RemoveAllWeapons
// can use it for any ped.
void CPedEntity::RemoveGoggles()
{
    DestroyClump(gogglesClump);
    if (visionSwitch) {
        *visionSwitch = 0;
        visionSwitch = nullptr;
    }
}

void CPedEntity::SetPendingWeapon(int32_t type, int32_t ammo)
{
    if (!IsPlayerType())
        DropCarriedKind6Object();
    // One weapon can wait at a time. A further request is dropped, not queued, until the first has
    // been handed over.
    if (pendingWeaponType != kNoWeapon)
        return;
    pendingWeaponType = type;
    pendingAmmo = ammo;
    GivePendingWeapon();
}

// Asks for the models and hands over the weapon once they are loaded. Until then the pending type
// stays set, so calling again repeats the request and the test.
void CPedEntity::GivePendingWeapon()
{
    if (pendingWeaponType == kNoWeapon)
        return;
    int32_t first = -1, second = -1;
    if (HasRecord(pendingWeaponType)) {
        first = CWeaponData::Get(pendingWeaponType, 1).modelId1;
        second = CWeaponData::Get(pendingWeaponType, 1).modelId2;
    }
    if (first != -1)
        CResourceStreamer::RequestResource(first, 0x08);
    if (second != -1)
        CResourceStreamer::RequestResource(second, 0x08);
    if (!IsModelReady(first) || !IsModelReady(second))
        return;
    ReceiveWeapon(pendingWeaponType, pendingAmmo);
    pendingWeaponType = kNoWeapon;
}

// Chooses a weapon for use inside a vehicle. If one is chosen, the old type is kept in
// stowedWeaponType; otherwise the hand model is just discarded and the slot stays, which
// RestoreStowedWeapon tells apart by kNoWeapon.
void CPedEntity::StowWeaponForVehicle(int32_t mode)
{
    if (playerData)
        playerData->flags |= kPlayerFlagCyclingBlocked;
    // A weapon already put by must not be overwritten, or the first one could not be restored.
    if (stowedWeaponType != kNoWeapon)
        return;
    const CPlayerRecord* record = CPlayerRecord::ForPed(this);
    if (!IsPlayerType() || !record || !record->weaponsInVehicles) {
        DiscardWeaponClump(FirstModelOf(CurrentWeaponType()));
        return;
    }
    auto holds = [this](int32_t slot, int32_t type) {
        return static_cast<int32_t>(weapons[slot].weaponType) == type && weapons[slot].ammoTotal > 0;
    };
    int32_t chosen = -1;
    // Slot 4 comes first, then slots 3 and 2, which count in mode 1 only. With type 29 in slot 4
    // and a loaded 22 in slot 2, mode 0 picks slot 4 and mode 1 picks slot 2. A weapon without
    // ammunition is passed over.
    if (holds(4, 28) || holds(4, 32) || (mode == 0 && holds(4, 29)))
        chosen = 4;
    else if (mode == 1 && holds(3, 26))
        chosen = 3;
    else if (mode == 1 && holds(2, 22))
        chosen = 2;
    if (chosen < 0) {
        DiscardWeaponClump(FirstModelOf(CurrentWeaponType()));
        return;
    }
    stowedWeaponType = CurrentWeaponType();
    SwitchToSlot(chosen);
}

void CPedEntity::RestoreStowedWeapon()
{
    if (playerData)
        playerData->flags &= ~kPlayerFlagCyclingBlocked;
    if (IsPlayerType() && stowedWeaponType != kNoWeapon) {
        SelectWeapon(stowedWeaponType);
        stowedWeaponType = kNoWeapon;
        return;
    }
    // Nothing was put by, so the current slot is still right and just needs its model back.
    AttachWeaponClump(FirstModelOf(CurrentWeaponType()));
}

// Works for any ped and leaves the cycling flag alone; RestoreStowedWeaponNow is its counterpart.
void CPedEntity::StowCurrentWeapon()
{
    stowedWeaponType = CurrentWeaponType();
    SwitchToSlot(0);
}

void CPedEntity::RestoreStowedWeaponNow()
{
    if (stowedWeaponType == kNoWeapon)
        return;
    SelectWeapon(stowedWeaponType);
    stowedWeaponType = kNoWeapon;
}

// Only types 22 to 32 have skill levels; the rest use 1. For a player the higher threshold is
// tested first: with thresholds of, say, 200 and 800, a stat of 500 gives 1 and one of 100 gives
// 0.
int32_t CPedEntity::WeaponSkillFor(int32_t type) const
{
    if (type < 22 || type > 32)
        return 1;
    if (!IsPlayerType())
        return type == 22 && pedType == 6 ? 3 : weaponSkill;
    const float value = CStatTracker::ReadValue(CWeaponData::GetSkillStat(type));
    if (value >= static_cast<float>(CWeaponData::Get(type, 2).statThreshold))
        return 2;
    if (value >= static_cast<float>(CWeaponData::Get(type, 1).statThreshold))
        return 1;
    return 0;
}

bool CPedEntity::CurrentWeaponHasDataFlag1() const
{
    const int32_t type = CurrentWeaponType();
    return HasRecord(type) && (CWeaponData::Get(type, CurrentWeaponSkill()).flags & 0x2) != 0;
}

int32_t CPedEntity::StartGunFlash(int32_t durationMs, bool leftHand)
{
    if (!weaponClump || !muzzleFlashFrame)
        return 0;
    int16_t& time = leftHand ? leftMuzzleFlashTime : muzzleFlashTime;
    int16_t& step = leftHand ? leftMuzzleFlashStep : muzzleFlashStep;
    time = kFlashScale;
    // The step is the part of the full scale that falls on one millisecond: 40 ms gives 250. A
    // duration of 0 gives 0 instead of a division by zero.
    step = durationMs != 0 ? static_cast<int16_t>(kFlashScale / durationMs) : 0;
    const float r = static_cast<float>(GameRandom() & 0xffff) / 65536.0f;
    const SgV3d axis{1.0f, 0.0f, 0.0f};
    // A random turn between -360 and 360 degrees about the frame's x axis makes successive flashes
    // look different.
    SgFrameRotate(muzzleFlashFrame, &axis, r * 720.0f - 360.0f, SG_COMBINE_PRE);
    return 1;
}

void CPedEntity::UpdateGunFlash(bool leftHand)
{
    if (muzzleFlashTime < 0 && leftMuzzleFlashTime < 0)
        return;
    int16_t& time = leftHand ? leftMuzzleFlashTime : muzzleFlashTime;
    if (muzzleFlashFrame) {
        if (SgFrameObject* object = GetFirstObject(muzzleFlashFrame)) {
            SgAtomic* atomic = reinterpret_cast<SgAtomic*>(object);
            const int32_t t = time < 1 ? 0 : time;
            // The flash stays at full alpha for the first part of its time: 10000 gives 350,
            // capped to 255, and 5000 gives 175.
            SetAtomicAlpha(atomic, std::min(t * 350 / kFlashScale, 255));
            atomic->base.object.flags = SG_ATOMIC_RENDER;
        }
    }
    // A time of 0 is drawn once with alpha 0 and then becomes -1, so the flash ends invisible
    // before the early return above takes effect.
    if (time == 0)
        time = -1;
}

void CPedEntity::HideGunFlash()
{
    if (!muzzleFlashFrame)
        return;
    if (SgFrameObject* object = GetFirstObject(muzzleFlashFrame)) {
        SgAtomic* atomic = reinterpret_cast<SgAtomic*>(object);
        atomic->base.object.flags = 0;
        SetAtomicAlpha(atomic, 0);
    }
}

// Both old targets are let go first, so null simply clears them. While the ped's mind has a
// vehicle for its vehicle task, a new target is not taken.
void CPedEntity::SetTargetEntity(CWorldEntity* entity)
{
    // A player who already had a target gets targetSwitch 1 in about one change out of ten.
    if (target && playerData)
        playerData->targetSwitch = GameRandom() % 10 == 0 ? 1 : 0;
    Untrack(&target);
    Untrack(&secondTarget);
    if (entity && !(mind && mind->VehicleOfVehicleTask()))
        Track(&target, entity);
}

CWorldEntity* CPedEntity::MountOnEntity(CWorldEntity* entity, int16_t direction, int32_t weaponType, float x, float y,
                                        float z, float arc)
{
    return MountOnEntityEx(entity, direction, weaponType, x, y, z, arc, 0.0f);
}

// Fixes the ped to an entity at an offset and hands it the weapon to use there. Returns null, with
// nothing changed, if there is no entity or the ped is in a vehicle.
CWorldEntity* CPedEntity::MountOnEntityEx(CWorldEntity* entity, int16_t direction, int32_t weaponType, float x,
                                          float y, float z, float arc, float extra)
{
    if (!entity || IsInVehicle())
        return nullptr;
    Track(&attachedTo, entity);
    mountOffset = CVec3(x, y, z);
    mountDirection = direction;
    mountArc = arc;
    mountExtra = extra;
    if (IsPlayerType())
        m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    else if (entity->GetType() == ENTITY_TYPE_VEHICLE)
        Track(&m_damageEntity, entity);

    // Type and total are saved before ReceiveWeapon below, which may replace the weapon in the
    // same slot. An earlier stowed weapon is left as it is.
    if (stowedWeaponType == kNoWeapon) {
        stowedWeaponType = CurrentWeaponType();
        stowedAmmo = CurrentWeapon().ammoTotal;
        if (std::strcmp(CScriptEngine::GetRunningScriptName(), "heist5") == 0) {
            stowedWeaponType = 38;
            stowedAmmo = 400;
        }
    }

    if (IsPlayerType()) {
        if (weaponType != 0)
            ReceiveWeapon(weaponType, 30000);
        SelectWeapon(weaponType);
        int32_t view = 45;
        if (weaponType == 43) {
            view = 46;
        } else if (entity->m_modelIndex == kMountModelTurret && HasRecord(weaponType) &&
                   !(CWeaponData::Get(weaponType, 1).flags & 0x4)) {
            view = 65;
            if (playerData)
                playerData->flags |= kPlayerFlagLockOnKept;
        }
        CGameCamera::SetWeaponViewMode(view, 0.0f, 0.0f);
        ChangeState(PED_SNIPER_MODE);
    } else {
        ReceiveWeapon(weaponType, 30000);
        SelectWeapon(weaponType);
    }
    UpdateMountPosition();
    return entity;
}

void CPedEntity::UpdateMountPosition()
{
    if (!attachedTo)
        return;
    // A copy, because the seat's matrix may be written over it below without touching the entity's
    // own.
    CPlacementMatrix base = attachedTo->GetFullMatrix();
    CVec3 offset = mountOffset;
    // A z below -900 marks an offset measured from the seat base, with 1000 taken off: -999.5
    // stands for 0.5.
    if (attachedTo->m_modelIndex == kMountModelWithFrame && offset.z < -900.0f) {
        if (CVehicleEntity* v = attachedTo->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(attachedTo)
                                                                               : nullptr) {
            v->GetSeatBase(base);
            offset.z += 1000.0f;
        }
    }
    const CVec3 point = MultiplyPoint(base, offset);
    const float entityHeading = HeadingOfMatrix(base);
    if (!IsPlayerType()) {
        static const float kTurn[4] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f};
        const float aim = entityHeading + kTurn[mountDirection & 3];
        // Wrapped so that headings either side of pi are compared the short way round. With the
        // entity at 0, direction 1 and an arc of 0.5, a heading of 2.5 is 0.93 past the aim and is
        // pulled back to 2.07.
        const float d = WrapPi(heading - aim);
        if (d > mountArc)
            heading = aim + mountArc;
        else if (d < -mountArc)
            heading = aim - mountArc;
    }
    const float delta = heading - entityHeading;
    const float c = std::cos(delta), s = std::sin(delta);
    CPlacementMatrix& m = GetFullMatrix();
    // Turns the entity's right and forward about its own up axis, so the ped keeps its heading and
    // still leans with the entity.
    m.right = base.right * c + base.forward * s;
    m.forward = base.forward * c - base.right * s;
    m.up = base.up;
    m.position = point;
    if (CPhysicalEntity* p = AsPhysical(attachedTo); p && (p->IsVehicle() || p->IsObject())) {
        // Takes over the carrier's speeds so that the ped moves along with it.
        moveSpeed = p->moveSpeed;
        turnSpeed = p->turnSpeed;
    }
    SetGroundEntity(nullptr);
    SetPedFlag(PED_FLAG_ON_GROUND, true);
}

void CPedEntity::DismountFromEntity()
{
    // Kept in a local, since the dying case still needs the entity after the link is released.
    CWorldEntity* entity = attachedTo;
    Untrack(&attachedTo);
    if (pedState == PED_DEAD)
        return;
    if (pedState == PED_DIE) {
        if (entity) {
            Track(&m_damageEntity, entity);
            const CVec3 f = entity->GetFullMatrix().forward;
            // A dying ped is pushed backwards and up off the entity: with a level forward along y
            // the impulse is (0, -4, 4).
            ApplyMoveImpulse(CVec3(-4.0f * f.x, -4.0f * f.y, 4.0f - 4.0f * f.z));
        }
        SetPedFlag(PED_FLAG_ON_GROUND, false);
        return;
    }
    if (SgClump* clump = GetClump())
        AnimClumpBlendAnimation(clump, animGroup, 3, 1000.0f);
    m_flags |= ENTITY_FLAG_USES_COLLISION;
    if (stowedWeaponType != kNoWeapon) {
        // The mounted weapon must be emptied before the old one is given back. In slots 3 to 5
        // ReceiveWeapon adds the replaced weapon's rounds to the new one, so the 30000 from
        // mounting would otherwise carry over.
        CurrentWeapon().ammoInClip = 0;
        CurrentWeapon().ammoTotal = 0;
        const int32_t s = SlotForWeaponType(stowedWeaponType);
        if (s >= 0 && s < kWeaponSlots) {
            // If mounting replaced the weapon in its slot, it is received anew; if it is still
            // there, just its saved total is put back.
            if (static_cast<int32_t>(weapons[s].weaponType) != stowedWeaponType) {
                ReceiveWeapon(stowedWeaponType, stowedAmmo);
            } else {
                weapons[s].ammoTotal = std::min(stowedAmmo, kMaxAmmo);
                weapons[s].RefillClip(this);
            }
        }
        SelectWeapon(stowedWeaponType);
        stowedWeaponType = kNoWeapon;
    }
    if (IsPlayerType())
        CPlayerPedEntity::DropLockOn(this);
}

// The static_cast relies on types 307 to 309 all being hold tasks, so no other kind may be added
// to this list.
CTaskSimpleHoldEntity* CPedEntity::GetCarryTask() const
{
    if (!mind)
        return nullptr;
    for (int32_t type : {307, 308, 309})
        if (CTask* t = mind->taskManager.FindCurrentTaskOfType(type))
            return static_cast<CTaskSimpleHoldEntity*>(t);
    return nullptr;
}

// An object held in the hand comes first; failing that, the one a fetch task is after also counts
// as carried.
CWorldEntity* CPedEntity::GetCarriedObject() const
{
    if (CTaskSimpleHoldEntity* task = GetCarryTask())
        return task->entity;
    if (mind)
        if (CTask* fetch = mind->taskManager.FindCurrentTaskOfType(310))
            return static_cast<CTaskComplexFetchObject*>(fetch)->object;
    return nullptr;
}

void CPedEntity::DropCarriedObject(bool destroy)
{
    CTaskSimpleHoldEntity* task = GetCarryTask();
    if (!task)
        return;
    // Read before the release, after which the task may no longer name the object.
    CWorldEntity* object = task->entity;
    task->ReleaseEntity(this, true);
    if (!destroy || !object || object->GetType() != ENTITY_TYPE_OBJECT)
        return;
    if (static_cast<CObjectEntity*>(object)->ownerKind == 2)
        return;
    // The object leaves the world grid before it is deleted, so the grid keeps no pointer to freed
    // memory.
    CWorldGrid::RemoveEntity(object);
    delete object;
}

void CPedEntity::DropCarriedKind6Object()
{
    CTaskSimpleHoldEntity* task = GetCarryTask();
    if (task && task->bone == kCarryKindDroppable)
        DropCarriedObject(true);
}

// With replace, the object carried now is dropped and destroyed first. Without it, a running task
// 307 makes the call return null. A ped without a mind gets no hold task, and the new object just
// lies at its position.
CWorldEntity* CPedEntity::GiveCarriedObject(int32_t model, bool replace)
{
    if (GetCarriedObject() && replace)
        DropCarriedObject(true);
    else if (!replace && mind && mind->taskManager.FindCurrentTaskOfType(307))
        return nullptr;
    CObjectEntity* object = new CObjectEntity;
    if (!object)
        return nullptr;
    object->SetModel(model);
    object->SetPosition(GetPosition());
    CWorldGrid::AddEntity(object);
    if (mind) {
        if (CTask* task = new CTaskSimpleHoldEntity(object, nullptr, 6, 16, 191, 0, true))
            mind->taskManager.AssignSecondary(task, 4);
    }
    return object;
}

void CPedEntity::ArmIfUnarmed()
{
    if (creatorKind == PED_CREATOR_MISSION || CurrentWeaponType() != 0)
        return;
    const uint32_t seed = m_random;
    auto givePistol = [this]() {
        DropCarriedKind6Object();
        SetPendingWeapon(22, 50);
        GivePendingWeapon();
        SelectWeapon(22);
    };
    if (pedType >= 7 && pedType <= 16) {
        // The mask leaves multiples of 16 up to 1008, of which 0 to 384 pass: 25 values in 64, or
        // about 39%.
        if ((seed & 0x3f0) <= 399 && pendingWeaponType == kNoWeapon)
            givePistol();
    } else if (pedType == 17 || pedType == 20 || pedType == 22) {
        // Multiples of 8 up to 192 pass, 25 values in 128. Any such seed passes the next test too,
        // so a ped whose type 4 is delivered at once also gets type 22, while one still waiting
        // for it does not.
        if ((seed & 0x3f8) <= 199 && pendingWeaponType == kNoWeapon) {
            SetPendingWeapon(4, 50);
            SelectWeapon(4);
        }
        if ((seed & 0x3f0) <= 399 && pendingWeaponType == kNoWeapon)
            givePistol();
    }
}

void CPedEntity::ArmWithDefaultWeapon()
{
    if (CurrentWeaponType() != 0 || pendingWeaponType != kNoWeapon)
        return;
    int32_t type = 22;
    // Flag 85 is tested first, so it wins when both are set.
    if (CCheatCodes::flags[85])
        type = 30;
    else if (CCheatCodes::flags[86])
        type = 35;
    if (pedType >= 2)
        DropCarriedKind6Object();
    SetPendingWeapon(type, 200);
    // The slot is chosen even if the models are still loading; ReceiveWeapon then finds it current
    // and attaches the model on delivery.
    SelectWeapon(type);
}

// With player data the stat is scaled to at most 1, so 450 gives 0.45. Other peds have full skill
// if a mission created them and none otherwise.
float CPedEntity::RidingSkill() const
{
    if (playerData)
        return std::min(CStatTracker::ReadValue(229) / 1000.0f, 1.0f);
    return creatorKind == PED_CREATOR_MISSION ? 1.0f : 0.0f;
}

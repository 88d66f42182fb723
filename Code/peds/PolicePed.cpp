/*
 * Creates police officers from a table of kinds and steps them each frame, including their removal
 * once out of sight. The constructor turns the kind into model, weapons, aim and armour, while
 * ControlStep adds weapon, speech and visibility work to the base ped step. Each officer can hold
 * a partner and five suspects, and a newly added suspect is offered to the partner as well. Those
 * pointers are registered with the ped they point to, so they must be set through Hold and cleared
 * through Drop, as the destructor does.
 */
#include "Code/peds/PolicePed.h"

#include "Code/streaming/CollisionShape.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint64_t kEntityFlagSecondPass = 1ull << 6;
constexpr int32_t kFallbackPedModel = 7;
constexpr int32_t kSpeechHasTarget = 220;
constexpr int32_t kSuspectHoldMs = 300000;
constexpr float kSuspectRemovalFactor = 0.3f;

struct KindRow {
    int32_t model;          // -1: the town's police model; -2: the kind itself
    int32_t weapon;         // the selected pending weapon; 0: nightstick and pistol
    uint8_t accuracy;
    uint8_t precision;
    float armour;
};

KindRow RowFor(int32_t kind)
{
    switch (kind) {
    case 0: return {-1, 0, 30, 60, 0.0f};
    case 1: return {284, 0, 30, 60, 0.0f};
    case 2:
    case 3: return {285, 28, 70, 68, 50.0f};
    case 4: return {286, 29, 60, 76, 100.0f};
    case 5: return {287, 31, 80, 84, 100.0f};
    case 7: return {283, 0, 30, 60, 0.0f};
    default: return {-2, 0, 30, 60, 0.0f};
    }
}

bool IsPedModel(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == 7;
}

// Registers the address of the slot itself, so the slot must not move while it is held. It does
// not release an earlier entity: callers use Drop first or pass an empty slot.
void Hold(CWorldEntity** slot, CWorldEntity* entity)
{
    *slot = entity;
    if (entity)
        entity->TrackPointer(slot);
}

void Drop(CWorldEntity** slot)
{
    if (*slot)
        (*slot)->UntrackPointer(slot);
    *slot = nullptr;
}

} // namespace

int32_t CPolicePed::ModelForKind(int32_t kind)
{
    const KindRow row = RowFor(kind);
    // Kind 3 gives model 285. Kind 280 has no row of its own, so it is tried as model 280.
    int32_t model = row.model;
    if (model == -1)
        model = CResourceStreamer::ChooseCopPedModel();
    else if (model == -2)
        model = kind;
    // A kind that names no ped model, or no town police model loaded, takes the fallback ped.
    return IsPedModel(model) ? model : kFallbackPedModel;
}

CPolicePed::CPolicePed(int32_t kind) : CPedEntity(6), policeKind(kind)
{
    SetModel(ModelForKind(kind));
    const KindRow row = RowFor(kind);
    if (row.weapon == 0) {
        ReceiveWeapon(3, 1000);
        SetPendingWeapon(22, 1000);
        // Both weapons are given, but the officer starts on slot 0 with type 22 left pending.
        currentSlot = 0;
    } else {
        SetPendingWeapon(row.weapon, 1000);
        currentSlot = static_cast<uint8_t>(SlotForWeaponType(row.weapon));
    }
    accuracy = row.accuracy;
    precision = row.precision;
    armour = row.armour;
    holdPosition = 0;
    removeWhenUnseen = 0;
    SetTargetEntity(nullptr);
    voiceEmitter.Setup(this);
    if (mind) {
        mind->informCount = 8;
        mind->informRadius = 60.0f;
    }
}

CPolicePed::~CPolicePed()
{
    // Must happen while the officer still exists, since the wanted state refers to pursuers by
    // pointer.
    if (CPedEntity* player = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer)) {
        if (player->playerData && player->playerData->wanted)
            player->playerData->wanted->RemovePursuer(this);
    }
    Drop(reinterpret_cast<CWorldEntity**>(&partner));
    ReleaseTrackedPeds();
}

void CPolicePed::ControlStep()
{
    const CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer);
    // Leaves table 7 once the player is wanted; nothing here switches back when the level returns
    // to 0.
    if (wanted && wanted->level != 0 && mind && mind->decisionTable == 7)
        mind->SetDecisionTable(1);
    CPedEntity::ControlStep();
    if (!HasFlag(kEntityFlagSecondPass) && pedState != PED_DEAD) {
        CurrentWeapon().Update(this);
        // Said in the same pass as the weapon step: once a frame, and never by a dead officer.
        if (pedState != PED_DIE && target)
            Speak(kSpeechHasTarget);
    }
    if (!removeWhenUnseen)
        return;
    if (!IsBoundingSphereInView()) {
        MarkForRemoval();
        return;
    }
    // Runs the line trace on one frame in 32, with m_random spreading officers over different
    // frames. With m_random 5 it runs on frames 12, 44 and so on.
    if (((CFrameClock::frameCounter + m_random) & 31) != 17)
        return;
    CVec3 top = GetPosition();
    top.z += 0.7f;
    CCollisionContact contact;
    CWorldEntity* hit = nullptr;
    // A hit between the camera and a point 0.7 above the ped's position means the officer is
    // hidden, although its bounding sphere is in view.
    if (CWorldGrid::TraceLine(CGameCamera::GetPosition(), top, contact, hit, true, false, false, false, false))
        MarkForRemoval();
}

// Links one way only: the other officer's partner is left as it was. Null clears the link.
void CPolicePed::SetPartner(CPolicePed* officer)
{
    Drop(reinterpret_cast<CWorldEntity**>(&partner));
    Hold(reinterpret_cast<CWorldEntity**>(&partner), officer);
}

int32_t CPolicePed::AddTrackedPed(CPedEntity* ped)
{
    if (!ped || ped->IsPlayerType() || ped->pedType == 6 || ped->pedType == 18 || ped->pedType == 19 ||
        ped->pedType > 23 || ped->creatorKind == PED_CREATOR_MISSION)
        return -1;
    // Dead suspects are let go first, so their slots can take the new one.
    for (CPedEntity*& slot : trackedPeds)
        if (slot && slot->health <= 0.0f)
            Drop(reinterpret_cast<CWorldEntity**>(&slot));
    if (ped->health <= 0.0f)
        return -1;
    int32_t index = -1;
    // This early return also ends the hand-over between two officers who are each other's partner:
    // A passes the ped to B, B passes it back, and A already holds it. Hold must therefore come
    // before the partner call.
    for (int32_t i = 0; i < kTrackedSlots && index < 0; ++i)
        if (trackedPeds[i] == ped)
            return i;
    for (int32_t i = 0; i < kTrackedSlots && index < 0; ++i)
        if (!trackedPeds[i])
            index = i;
    if (index < 0)
        return -1;
    Hold(reinterpret_cast<CWorldEntity**>(&trackedPeds[index]), ped);
    ped->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs) + kSuspectHoldMs;
    ped->SetPedFlag(64 + 43, true);
    ped->SetPedFlag(38, true);
    ped->removalDistanceFactor = kSuspectRemovalFactor;
    if (ped->IsInVehicle() && ped->vehicle) {
        ped->vehicle->cullDistance = 255;
        ped->vehicle->SetVehicleFlag(1ull << 38, true);
    }
    // The partner's result is ignored; the index returned belongs to this officer's own array.
    if (partner)
        partner->AddTrackedPed(ped);
    return index;
}

void CPolicePed::ReleaseTrackedPeds()
{
    for (CPedEntity*& slot : trackedPeds) {
        if (!slot)
            continue;
        // Setting the hold to the current time ends the five minutes granted by AddTrackedPed.
        slot->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        slot->SetPedFlag(38, false);
        slot->removalDistanceFactor = 1.0f;
        Drop(reinterpret_cast<CWorldEntity**>(&slot));
    }
}

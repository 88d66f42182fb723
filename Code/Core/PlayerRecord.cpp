/*
 * Holds the two player records and answers questions about them: where a player is, what they
 * drive, how fast they move and which player an entity belongs to. The static queries mostly pick
 * a record through Get and then ask VehicleOf whether its ped is seated, so a vehicle stands in
 * for its driver. The rest changes a record: death, arrest, remote control, safe state, health,
 * money and the reset between lives. The wanted state and outfit are owned through CPlayerData and
 * must be created before use, while peds and vehicles are only pointed to.
 */
#include "Code/Core/PlayerRecord.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/paths/RemoteControl.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PlayerSkin.h"

// The stored word is the handle plus one, so handle 0 is kept as 1 and read back as 0, while a
// zeroed word means no lock.
CVehicleEntity* CPlayerData::LockOnVehicle() const
{
    return scopeWords[0] > 0 ? CEntityPools::VehicleFromHandle(scopeWords[0] - 1) : nullptr;
}

void CPlayerData::SetLockOnVehicle(CVehicleEntity* vehicle)
{
    // A null vehicle and a vehicle without a valid handle both end as -1 here, and so as the word
    // 0.
    const int32_t handle = vehicle ? CEntityPools::VehicleHandle(vehicle) : -1;
    scopeWords[0] = handle >= 0 ? handle + 1 : 0;
}

CPlayerRecord CPlayerRecord::ms_players[2];
uint8_t CPlayerRecord::currentPlayer = 0;

namespace {

// GetFocusPosition returns a reference and GetVelocity a writable pointer, so both need storage
// that outlives the call. Each sets its value to zero again before handing it out, which wipes
// anything an earlier caller wrote there.
CVec3 g_zeroPoint(0.0f, 0.0f, 0.0f);
CVec3 g_zeroSpeed(0.0f, 0.0f, 0.0f);

// The ped's vehicle pointer counts only while IsInVehicle holds. A null ped is accepted, so
// callers need no check of their own.
CVehicleEntity* VehicleOf(const CPedEntity* ped) { return ped && ped->IsInVehicle() ? ped->vehicle : nullptr; }

} // namespace

// Any negative index gives the current player and 1 the second; everything else, such as 2, falls
// back to record 0, so the index can't run past the array.
CPlayerRecord& CPlayerRecord::Get(int32_t index)
{
    return ms_players[index < 0 ? currentPlayer : (index == 1 ? 1 : 0)];
}

CPedEntity* CPlayerRecord::GetPed(int32_t index)
{
    // In this input slot the index is ignored and the second player's ped is the answer.
    if (CInputDevices::currentSlot == 1)
        return ms_players[1].ped;
    return Get(index).ped;
}

CVehicleEntity* CPlayerRecord::GetVehicle(int32_t index, bool includeRemote)
{
    const CPlayerRecord& r = Get(index);
    CVehicleEntity* vehicle = VehicleOf(r.ped);
    if (!vehicle)
        return nullptr;
    // The remote vehicle is reached only when the ped is itself seated; a player on foot gets null
    // above even while steering one.
    if (includeRemote && r.remoteVehicle)
        return r.remoteVehicle;
    return vehicle;
}

CVehicleEntity* CPlayerRecord::GetTrain(int32_t index)
{
    CVehicleEntity* vehicle = VehicleOf(Get(index).ped);
    return vehicle && vehicle->physicsClass == 6 ? vehicle : nullptr;
}

CVec3 CPlayerRecord::GetPosition(int32_t index)
{
    const CPedEntity* ped = Get(index).ped;
    if (!ped)
        return CVec3(0.0f, 0.0f, 0.0f);
    if (const CVehicleEntity* vehicle = VehicleOf(ped))
        return vehicle->GetPosition();
    return ped->GetPosition();
}

// The pointer leads to the entity's live speed, so writing through it changes the motion of the
// vehicle or ped.
CVec3* CPlayerRecord::GetVelocity(int32_t index)
{
    CPedEntity* ped = Get(index).ped;
    if (!ped) {
        // Callers read through the pointer: answer a still zero speed rather than null.
        g_zeroSpeed = CVec3(0.0f, 0.0f, 0.0f);
        return &g_zeroSpeed;
    }
    if (CVehicleEntity* vehicle = VehicleOf(ped))
        return &vehicle->moveSpeed;
    return &ped->moveSpeed;
}

CPhysicalEntity* CPlayerRecord::GetControlledEntity(int32_t index)
{
    // The remote vehicle plays no part here, and without a ped the result is null.
    CPedEntity* ped = Get(index).ped;
    if (CVehicleEntity* vehicle = VehicleOf(ped))
        return vehicle;
    return ped;
}

CWantedState* CPlayerRecord::GetWanted(int32_t index) { return Get(index).playerData.wanted; }

const CVec3& CPlayerRecord::GetFocusPosition(int32_t index)
{
    // While the debug camera runs, the world is brought in around the camera.
    if (CTrafficControl::focusFollowsCamera)
        return CGameCamera::GetPosition();
    CPlayerRecord& r = Get(index);
    if (!r.ped) {
        g_zeroPoint = CVec3(0.0f, 0.0f, 0.0f);
        return g_zeroPoint;
    }
    // Unlike in GetVehicle, the remote vehicle wins even when the ped is on foot, but a record
    // without a ped has already answered zero.
    if (r.remoteVehicle)
        return r.remoteVehicle->GetPosition();
    if (CVehicleEntity* vehicle = VehicleOf(r.ped))
        return vehicle->GetPosition();
    return r.ped->GetPosition();
}

CVec3 CPlayerRecord::GetFocusPositionCorrected(int32_t index)
{
    return CGameCamera::CorrectForGround(GetFocusPosition(index));
}

float CPlayerRecord::GetHeading(int32_t index)
{
    CPlayerRecord& r = Get(index);
    const CWorldEntity* e = r.remoteVehicle;
    if (!e)
        e = VehicleOf(r.ped);
    if (!e)
        e = r.ped;
    if (!e)
        return 0.0f;
    // Heading is in radians, 0 along +y and growing anticlockwise: forward (0, 1) gives 0, forward
    // (-1, 0) gives atan2(1, 0), about 1.57.
    if (e->m_matrix)
        return std::atan2(-e->m_matrix->forward.x, e->m_matrix->forward.y);
    return e->m_placement.heading;
}

int32_t CPlayerRecord::HasRemoteKind4()
{
    const CPlayerRecord& r = ms_players[currentPlayer];
    return VehicleOf(r.ped) && r.remoteVehicle && r.remoteVehicle->vehicleKind == 4 ? 1 : 0;
}

CVec3 CPlayerRecord::GetRecordPosition() const
{
    if (!ped)
        return CVec3(0.0f, 0.0f, 0.0f);
    if (const CVehicleEntity* vehicle = VehicleOf(ped))
        return vehicle->GetPosition();
    return ped->GetPosition();
}

// The state guard lets one death count once: later calls, or a death during an arrest, change
// nothing until Clear sets deathState back to 0.
void CPlayerRecord::KillPlayer()
{
    if (deathState != 0)
        return;
    deathState = 1;
    CKillFrenzy::EndForPlayerDeathOrArrest();
    CScreenMessages::ShowBigMessage(CTextTable::Lookup("DEAD"), 4000, 2);
    CStatTracker::AddValue(135, 1.0f);
    CGangWarManager::EndAll(false);
}

// Shares the guard with KillPlayer, so whichever comes first wins and only its statistic is
// raised.
void CPlayerRecord::ArrestPlayer()
{
    if (deathState != 0)
        return;
    deathState = 2;
    arrestOutcome = 0;
    CKillFrenzy::EndForPlayerDeathOrArrest();
    CStatTracker::AddValue(133, 1.0f);
    CGangWarManager::EndAll(false);
}

void CPlayerRecord::EndRemoteControl(int32_t blowUp)
{
    // The pointer is copied first so that the wrecking below doesn't depend on what EndControl
    // leaves in remoteVehicle.
    CVehicleEntity* vehicle = remoteVehicle;
    // A remote vehicle is always placed (vehicle flag value 8), so only a wrecked one is left alone.
    if (!vehicle || vehicle->GetStatus() == VEHICLE_STATUS_WRECKED)
        return;
    CRemoteControl::EndControl(blowUp);
    if (blowUp != 0)
        vehicle->Wreck(ms_players[currentPlayer].ped, false);
}

void CPlayerRecord::AddHealth(float amount)
{
    if (!ped)
        return;
    float raised = ped->health + amount;
    if (raised > maxHealth)
        raised = maxHealth;
    // Health is never lowered here. With a maximum of 100, 90 plus 20 becomes 100, while 120 plus
    // 10 is capped to 100 and then dropped, leaving 120. A negative amount does nothing.
    if (raised > ped->health)
        ped->health = raised;
}

void CPlayerRecord::SetLastExitedVehicle(CVehicleEntity* vehicle)
{
    // Tracking is registered under this field's address, so the old vehicle must be released while
    // the field still points to it.
    if (lastExitedVehicle)
        lastExitedVehicle->UntrackPointer(&lastExitedVehicle);
    lastExitedVehicle = vehicle;
    if (vehicle)
        vehicle->TrackPointer(&lastExitedVehicle);
}

void CPlayerRecord::SetEntryVehicle(CVehicleEntity* vehicle)
{
    // The tracker works on base-class pointers, hence the cast. Tracking and untracking must pass
    // this same address.
    auto** slot = reinterpret_cast<CWorldEntity**>(&entryVehicle);
    if (entryVehicle)
        entryVehicle->UntrackPointer(slot);
    entryVehicle = vehicle ? static_cast<CVehicleEntity*>(vehicle->TrackPointer(slot)) : nullptr;
}

void CPlayerRecord::Clear()
{
    // Goes through the setter rather than a plain assignment, so the old vehicle's tracking is
    // removed too.
    SetEntryVehicle(nullptr);
    ped = nullptr;
    remoteVehicle = nullptr;
    money = 0;
    displayedMoney = 0;
    lastWeaponChangeTime = 0;
    // The flag must come off while the vehicle is still known; forgetting the pointer first would
    // leave the bit set on it.
    if (flaggedVehicle) {
        flaggedVehicle->m_flags &= ~0x04000000ull;
        flaggedVehicle = nullptr;
    }
    moneyWordA = 0;
    moneyWordB = 3;
    fareTimer = 0;
    fareClearTime = CFrameClock::gameTimeMs;
    earnsFares = 0;
    enterExitLatch = 0;
    deathState = 0;
    remoteEndPending = 0;
    remoteEndBlownUp = 0;
    remoteEndFade = 0;
    upsideDownCount = 0;
    twoWheelsTime = fewWheelsTime = wheelieTime = stoppieTime = stuntGrace = 0;
    twoWheelsDistance = wheelieDistance = stoppieDistance = 0.0f;
    bestTwoWheelsTime = bestWheelieTime = bestStoppieTime = 0;
    bestTwoWheelsDistance = bestWheelieDistance = bestStoppieDistance = 0.0f;
    clearedWord16 = 0;
    densityFactor = 1.0f;
    clearedWord64 = 0;
    mayhemCount = 0;
    chaosLevel = 0.0f;
    hoursWithoutFood = 0;
    clearedWord16b = 0;
    clearedByte = 0;
    maxHealth = 100;
    maxHealthCopy = 100;
    byteSetToOne = 1;
    turretAim.on = 0;
    fetchingObject = 0;
    jetpackHoldTime = 0;
    // The marker pairs the release with a hold that was really taken, so a second Clear doesn't
    // release model 371 again.
    if (holdingJetpackModel) {
        CResourceStreamer::ReleaseGameHold(371);
        holdingJetpackModel = 0;
        jetpackHoldTime = 0;
    }
}

void CPlayerRecord::LoadTexture()
{
    // The old texture goes first, because the assignment below would lose the record's only
    // pointer to it.
    ReleaseTexture();
    const CModelDef* model = ped ? ped->GetModel() : nullptr;
    texture = CPlayerSkin::FindTexture(model ? model->name : "");
}

void CPlayerRecord::ReleaseTexture()
{
    if (texture)
        SgTextureDestroy(texture);
    texture = nullptr;
}

void CPlayerRecord::InitPlayerData()
{
    // Keeps bits 0xE720, sets 0x1010 and clears all others: 0xFFFF becomes 0xF730. Bit 0x10 is the
    // one SetSafeState takes away, so a fresh life starts with it set.
    playerData.flags = ((playerData.flags & 0xE7A0u) | 0x1010u) & ~0x80u;
    // Hex 63 is 99, the value RecruitLimit then returns; the lower 24 bits are kept.
    playerData.topByteWord = (playerData.topByteWord & 0x00FFFFFFu) | 0x63000000u;
    playerData.statValue7 = CStatTracker::GetAbilityModifier(7);
    playerData.statValue8 = CStatTracker::GetAbilityModifier(8);
    playerData.firstAbility = 0.0f;
    playerData.pairLow = -1;
    playerData.pairHigh = 0x80000000u;
    playerData.chosenWeaponSlot = 0;
    playerData.resetCountdown = 0;
    playerData.idleTimer = 0;
    playerData.moveBlend = 0.0f;
    playerData.aimBuildUp = 0.0f;
    playerData.slowMotionEnd = 0;
    playerData.swayCountdown = 0;
    playerData.swayActive = 0;
    playerData.storedAngle = 0.0f;
    playerData.secondStoredAngle = 0.0f;
    playerData.minigunSpin = 0.0f;
    playerData.lastShotTime = 0;
    playerData.lockOnBone = 0;
    playerData.lockOnOffset = CVec3(0.0f, 0.0f, 0.0f);
    playerData.sprintBlocked = 0;
    playerData.lockOnManual = 0;
    playerData.vehicleViewToggle = 1;
    playerData.holdWidgetTimer = 0;
    playerData.followWidgetTimer = 0;
    if (playerData.wanted)
        playerData.wanted->Init();
}

// Existing records are reused and only reset, so calling this again neither leaks nor changes the
// pointers.
void CPlayerRecord::CreateOwnedRecords(CPlayerData* data)
{
    if (!data->wanted)
        data->wanted = new CWantedState;
    data->wanted->Init();
    if (!data->outfit)
        data->outfit = new COutfit;
    data->outfit->Clear();
}

void CPlayerRecord::FreeOwnedRecords(CPlayerData* data)
{
    // The wanted state's police radio ends its report as it goes.
    delete data->wanted;
    // Clearing both pointers after the deletes makes a second call harmless and lets
    // CreateOwnedRecords allocate again.
    delete data->outfit;
    data->wanted = nullptr;
    data->outfit = nullptr;
}

namespace {

// The ped's immunities while the player is kept safe.
constexpr uint32_t kSafeImmunities = 0x400000u | 0x40000u | 0x80000u | 0x800000u | 0x100000u | 0x200000u;
// A single bit is set and cleared, which leaves other reasons for disabling the pad untouched.
constexpr uint16_t kSafeControlsDisabled = 0x20;

} // namespace

// Turning the state off only flips flags back; extinguished fires, removed projectiles and dropped
// tasks don't return. No earlier flag values are remembered, so the immunity bits are cleared
// whoever set them.
void CPlayerRecord::SetSafeState(int32_t index, bool on, float radius)
{
    CPlayerRecord& r = Get(index);
    CPedEntity* ped = r.ped;
    CControlPad* pad = ped ? ped->GetControlPad() : nullptr;
    CWantedState* wanted = r.playerData.wanted;
    if (!on) {
        if (wanted)
            wanted->flags &= ~0x4u;
        // The complement is computed as an int, 0xFFFFFFDF, and the cast trims it to 0xFFDF, which
        // clears just bit 5.
        if (pad)
            pad->disableFlags &= static_cast<uint16_t>(~kSafeControlsDisabled);
        if (ped)
            ped->m_physicalFlags &= ~kSafeImmunities;
        r.playerData.flags |= 0x10u;
        CWorldGrid::SetVehicleFlag21ForAll(true);
        return;
    }
    if (wanted)
        wanted->flags |= 0x4u;
    CWorldGrid::StopFlaggedVehicles();
    if (pad)
        pad->disableFlags |= kSafeControlsDisabled;
    if (ped)
        ped->m_physicalFlags |= kSafeImmunities;
    r.playerData.flags &= ~0x10u;
    CPlayerPedEntity* player = ped && ped->IsPlayerType() ? static_cast<CPlayerPedEntity*>(ped) : nullptr;
    if (player)
        player->ClearSlowMotion();
    // Only a negative value is lifted to zero; a positive one stays.
    if (r.playerData.firstAbility < 0.0f)
        r.playerData.firstAbility = 0.0f;
    if (ped && ped->mind)
        ped->mind->ApplyDefaultTaskNow();
    const CVec3 position = r.GetRecordPosition();
    CFireRegistry::ExtinguishInSphere(position.x, position.y, position.z, radius);
    // Explosions use a fixed reach of 4000 and projectiles go everywhere; the radius argument
    // governs just the fires and the vehicle reset.
    CExplosionManager::ClearExplosionsInSphere(position.x, position.y, position.z, 4000.0f);
    CProjectileManager::RemoveAll();
    CWorldGrid::SetVehicleFlag21ForAll(false);
    CWorldGrid::ResetVehiclesInSphere(position.x, position.y, position.z, radius);
    if (player)
        player->DropLockOn();
    ms_players[currentPlayer].playerData.flags &= ~0x8u;
}

int32_t CPlayerRecord::IndexOfPed(const CPedEntity* ped)
{
    // Without this check a null ped would match a record that has no ped.
    if (!ped)
        return -1;
    if (ped == ms_players[0].ped)
        return 0;
    if (ped == ms_players[1].ped)
        return 1;
    return -1;
}

int32_t CPlayerRecord::IndexOfRemoteVehicle(const CVehicleEntity* vehicle)
{
    // Null must be refused first, since remoteVehicle is null whenever a player steers nothing
    // remotely.
    if (!vehicle)
        return -1;
    if (vehicle == ms_players[0].remoteVehicle)
        return 0;
    if (vehicle == ms_players[1].remoteVehicle)
        return 1;
    return -1;
}

// Zero covers both the first player and no player at all, so it doesn't prove that player 1 sits
// in the vehicle.
int32_t CPlayerRecord::IndexOfPedVehicle(const CVehicleEntity* vehicle)
{
    const CPedEntity* second = ms_players[1].ped;
    return second && vehicle && VehicleOf(second) == vehicle ? 1 : 0;
}

void CPlayerRecord::AddMoney(int32_t& money, int64_t amount)
{
    // The sum is made in 64 bits so it can pass the 32-bit limit before clamping: 2147483000 plus
    // 1000 ends at 2147483647 instead of wrapping negative. kMoneyCap isn't applied here.
    const int64_t sum = static_cast<int64_t>(money) + amount;
    money = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The pickup table: creation, handles, the per-frame presence and collection slices, removals and the save block.
#include "Code/gameplay/PickupManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/FixedPoint.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/Core/EntityPools.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

// Passed with a pickup's handle to the radar when a slot is cleared, so that the blips tied to
// that pickup go with it.
constexpr int32_t kBlipEntityKind = 7;
// The player data flag of the adrenaline's slow motion.
constexpr uint32_t kAdrenalineFlag = 1u << 1;


// Compares without regard to case. The casts to unsigned char matter because tolower is undefined
// for negative char values.
bool SameKey(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // At least one string has ended here, so they are equal only if both have: "PROP_3" against
    // "PROP_3X" ends up comparing 0 with 'X' and fails.
    return *a == *b;
}

// Packs a help key into a small code that CreatePickup stores in the flags from bit 4 up. Both
// PROP_3 spellings become 1, because TextKeyOf picks between them by input device when the text is
// shown.
uint8_t TextKindOf(const char* key)
{
    if (!key)
        return 0;
    if (SameKey(key, "PROP_3") || SameKey(key, "PROP_3X"))
        return 1;
    return SameKey(key, "PROP_4") ? 2 : 0;
}

// Whether any vehicle of the pool lies within the distance of the point.
bool AnyVehicleWithin(const CVec3& at, float distance)
{
    // Without a vehicle pool the count is zero and the answer is false.
    const int32_t count = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (const CWorldEntity* v = CEntityPools::VehicleAt(i);
            v && CPickupManager::DistSq(v->GetPosition(), at) < distance * distance)
            return true;
    return false;
}

// Used both at creation and in the presence slice, so a new pickup gets its object under the same
// 100 unit limit that later keeps or removes it.
bool CameraNear(const CVec3& at) { return CPickupManager::GroundDistSq(CGameCamera::GetPosition(), at) < 100.0f * 100.0f; }

// A model id of the special table; a missing model (-1) matches nothing.
bool IsModel(int32_t model, int32_t id) { return id >= 0 && model == id; }

// Tasks 701 and 1600 in the ped's secondary slots keep him from collecting.
bool MayCollect(const CPedEntity* ped)
{
    // A null ped may not collect. A ped without a mind may, since he has no tasks to look up.
    return ped && !(ped->mind && (ped->mind->FindSecondaryTask(701) || ped->mind->FindSecondaryTask(1600)));
}

// The ped must not be null; only the mind is tested.
bool FliesJetpack(const CPedEntity* ped) { return ped->mind && ped->mind->JetpackTask(); }

void PickupShowHelpKey(const char* key) { CHudDisplay::ShowHelp(key, CTextTable::Lookup(key)); }

void ShowHelpNumber(const char* key, int32_t number)
{
    uint16_t text[CScreenMessages::kBufferChars];
    CScreenMessages::FillNumberTokens(CTextTable::Lookup(key), number, -1, -1, -1, -1, -1, text);
    CHudDisplay::ShowHelp(key, text);
}

void ClearHelp() { CHudDisplay::ShowHelp(nullptr, nullptr); }

// The help key of an information or property pickup by its text kind.
const char* TextKeyOf(const CPickup& p)
{
    // The text kind is resolved at display time, so changing the input device changes the key of
    // kind 1. Any kind other than 1 or 2 falls back to the general key.
    switch (p.TextKind()) {
    case 2: return "PROP_4";
    case 1: return CInputDevices::GetActiveDeviceKind() != 0 ? "PROP_3X" : "PROP_3";
    default: return "FESZ_CA";
    }
}

// Goes through a handle built from the slot, so the removal takes the same path as one asked for
// from outside.
void RemoveSlot(int32_t slot) { CPickupManager::RemovePickup(CPickupManager::HandleOf(slot)); }

// A floating mine's object rides 0.6 above the water.
void Float(CPickup& p, const CVec3& at)
{
    // Moves the object and leaves the stored position alone. The object must exist, which
    // CPickup::Update ensures before its switch. The search for water starts 5 above the stored
    // height, and when none is found the object stays where it is.
    float water = 0.0f;
    if (!CWaterSurface::SampleHeight(at.x, at.y, at.z + 5.0f, &water))
        return;
    p.object->SetPosition(CVec3(at.x, at.y, water + 0.6f));
    p.object->SyncRenderFrame();
}

bool IsTouched(const CPickup& p, const CVec3& at, CPedEntity* ped, CVehicleEntity* vehicle, int32_t playerIndex)
{
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    const int32_t model = p.model;
    // A hidden pickup and the camerapickup model never count as touched here, so Collect does
    // nothing for them.
    if (CPickup::IsHidden(p) || IsModel(model, m.camerapickup))
        return false;
    const CVec3 feet = ped->GetPosition();
    // 1.8 is a squared distance, so the ped must stand within about 1.34 units on the ground and
    // less than 2 units above or below.
    const bool near = std::abs(feet.z - at.z) < 2.0f && CPickupManager::GroundDistSq(feet, at) < 1.8f;
    bool touched;
    // The bribe is the one model here that can be touched from a vehicle; the branches below
    // require the ped to be on foot.
    if (IsModel(model, m.bribe))
        touched = vehicle ? CVehicleEntity::IsNearPoint(at.x, at.y, at.z, 2.0f, vehicle) : near;
    else if (IsModel(model, m.pickupsave) || IsModel(model, m.killfrenzy2plyr) || IsModel(model, m.twoPlayer))
        touched = !vehicle && ped->IsPlayerType() && static_cast<CPlayerPedEntity*>(ped)->IsFreeToInteract() &&
                  ped->IsLiving() && near;
    else
        touched = !vehicle && ped->IsLiving() && near;
    // While the player's pad has any disable flag set, the jetpack cannot be picked up.
    if (touched && model == CPickupManager::kJetpackModel) {
        const CControlPad* pad = CControlPad::ForPlayer(playerIndex);
        if (pad && pad->disableFlags)
            return false;
    }
    return touched;
}

// Whether the weapon of the pickup may be taken now: the kill frenzy, the slot it goes into, the recent weapon
// change, the jetpack and the swap that a full slot needs.
bool WeaponChoiceAllows(CPickup& p, CPedEntity* ped, const CPlayerRecord& record)
{
    // This is more than a query: it can hand over ammunition, show the swap help, spend one of the
    // help showings and set the swap latch. Call it only after IsTouched has succeeded.
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    const int32_t model = p.model;
    const uint8_t k = p.kind;
    // These kinds and models do not compete for a weapon slot, so they pass before any weapon
    // lookup.
    if (k == 6 || (k >= 8 && k <= 11) || k == 13 || k == 14 || (k >= 16 && k <= 19) || IsModel(model, m.bodyarmour) ||
        IsModel(model, m.health) || IsModel(model, m.adrenaline) || model == CPickupManager::kJetpackModel)
        return true;
    const int32_t w = CPickupManager::WeaponTypeForModel(model);
    // Type 0 is what WeaponTypeForModel returns for a model that is no weapon, so such pickups are
    // held back during a kill frenzy too, unless they passed above. Clearing the flag lets the
    // help appear again afterwards.
    if (CKillFrenzy::IsRunning() && w >= 0 && w <= 46) {
        p.flags &= ~CPickup::kHelpShown;
        return false;
    }
    // Types outside 1 to 46 have no slot to fight over; 47 and 48 are the codes for health, armour
    // and the like.
    if (w < 1 || w > 46)
        return true;
    const CWeaponData& data = CWeaponData::Get(w, 1);
    const int32_t s = data.slot;
    // Guards the index into the ped's weapons array below.
    if (s < 0 || s >= CPedEntity::kWeaponSlots)
        return true;
    CWeaponInstance& held = ped->weapons[s];
    // Holding the same weapon already means that nothing has to be swapped out.
    if (static_cast<int32_t>(held.weaponType) == w)
        return true;
    // Checked before a swap is offered, so the weapon is not taken while its model is still out of
    // memory.
    if (!CResourceStreamer::IsModelLoaded(model))
        return false;
    const uint32_t now = CFrameClock::gameTimeMs;
    // For 1500 ms after a weapon change no other weapon is taken, which stops two pickups lying
    // close together from being swapped back and forth.
    const bool changedLately = now - record.lastWeaponChangeTime < 1500;
    // A weapon whose data has flag 0x2 is exempt from the jetpack restriction.
    const bool jetpackBars = !(data.flags & 0x2) && FliesJetpack(ped);
    const bool sharedAmmo = s == 3 || s == 4 || s == 5;
    // A slot counts as free when it holds no weapon or one without ammunition. Slot 1 and the
    // shared ammunition slots 3 to 5 are exceptions: a weapon there still occupies the slot at
    // zero ammunition, so the player has to ask for the swap.
    if (held.weaponType == 0 || (s != 1 && !sharedAmmo && held.ammoTotal == 0)) {
        if (changedLately || jetpackBars) {
            CPickupManager::ms_swapLatch = 6;
            return false;
        }
        return true;
    }
    // The latch loses one per frame and a pickup is visited every sixth frame, so setting it to 6
    // on each visit keeps it up for as long as the ped stands there.
    CPickupManager::ms_swapLatch = 6;
    // Walking over a weapon of a shared ammunition slot takes its rounds even when the weapon
    // itself is not swapped. GiveAmmoOnly empties the pickup, so the next visit adds nothing.
    if (sharedAmmo && (k == 2 || k == 3 || k == 4 || k == 22)) {
        CPickup::GiveAmmoOnly(p, ped);
        held.RefillClip(ped);
    }
    if (jetpackBars)
        return false;
    // The help appears once per pickup while its flag is set, and only until the shared count,
    // which Init sets to 10, is used up.
    if (CPickupManager::ms_helpCount > 0 && !(p.flags & CPickup::kHelpShown)) {
        PickupShowHelpKey(CInputDevices::GetActiveDeviceKind() != 0 ? "PU_HID" : "PU_CF1");
        p.flags |= CPickup::kHelpShown;
        --CPickupManager::ms_helpCount;
    }
    // The swap needs a request, either from the touch widget or from a button release still held
    // in the latch.
    const bool asked = CTouchControls::IsWidgetReleased(29, nullptr, 1) || CPickupManager::ms_buttonLatch != 0;
    return asked && !changedLately;
}

// Holds the reasons to leave a touched pickup lying: the player would gain nothing from it, or the
// game state forbids it.
bool IsRefused(const CPickup& p, const CPedEntity* ped, const CPlayerRecord& record)
{
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    const int32_t model = p.model;
    // The 0.2 margin treats a nearly full value as full: with a maximum of 100, armour of 99.9 is
    // refused and 99 is accepted. Health below works the same way.
    if (IsModel(model, m.bodyarmour) && ped->armour > record.maxArmour - 0.2f)
        return true;
    if (IsModel(model, m.health) && ped->health > record.maxHealth - 0.2f)
        return true;
    // Looks at player 0's wanted state, the same one that ApplyPickupEffect lowers. With no stars
    // there is nothing to take away and the bribe stays.
    if (IsModel(model, m.bribe)) {
        const CWantedState* wanted = CPlayerRecord::GetWanted(0);
        if (!wanted || wanted->level == 0)
            return true;
    }
    if (IsModel(model, m.killfrenzy) &&
        (CScriptEngine::IsOnMission() || CKillFrenzy::IsRunning() || !CContentOptions::AllowsGore()))
        return true;
    if (model == CPickupManager::kJetpackModel && FliesJetpack(ped))
        return true;
    if (p.kind == 21 && CScriptEngine::IsOnMission())
        return true;
    // An earning pickup pays nothing until 10 has built up; CPickup::Update shows 0 below the same
    // limit.
    return p.kind == 16 && p.accrued < 10.0f;
}

// The weapon of a regenerating or one-off pickup, given once its models are in; the ammunition is the pickup's, or
// the default one when it has none and may give it.
void GiveWeapon(const CPickup& p, CPedEntity* ped, int32_t weaponType)
{
    // An amount of 0 means the default ammunition for the type unless kNoDefaultAmmo is set, in
    // which case it really means none. The limit keeps a large unsigned amount from turning
    // negative in the cast.
    const uint32_t ammo = p.amount == 0 && !(p.flags & CPickup::kNoDefaultAmmo)
                              ? CPickupManager::DefaultAmmo(weaponType)
                              : p.amount;
    // Read before the weapon is handed over, so it tells what the ped held until now. Only an
    // unarmed ped has his chosen slot moved to the new weapon.
    const bool unarmed = ped->currentSlot == 0;
    ped->SetPendingWeapon(weaponType, static_cast<int32_t>(std::min<uint32_t>(ammo, INT32_MAX)));
    if (unarmed && ped->playerData)
        ped->playerData->chosenWeaponSlot = static_cast<int8_t>(CPedEntity::SlotForWeaponType(weaponType));
}

// The collection test of a pickup that is neither a mine nor a package; true when it was collected.
// A player takes a weapon only into an empty slot or one holding that weapon, unless its slot is in use.
bool CanTakeIntoSlot(const CPedEntity* ped, int32_t weaponType)
{
    // The cast yields null for a ped who is not a player, and he passes without a slot test.
    const auto* player = dynamic_cast<const CPlayerPedEntity*>(ped);
    return !player || player->CanSwitchToWeapon(weaponType, false);
}

// A true result makes the manager record the handle as collected. Several cases act and still
// return false: the pickup then stays, and scripts are not told of a collection.
bool Collect(CPickup& p, int32_t slot, CPedEntity* ped, CVehicleEntity* vehicle, int32_t playerIndex)
{
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    const int32_t model = p.model;
    const CVec3 at = p.GetPosition();
    const uint32_t now = CFrameClock::gameTimeMs;
    CPlayerRecord& record = CPlayerRecord::ms_players[playerIndex];
    // The order counts: WeaponChoiceAllows has side effects and must run only for a touched
    // pickup, which the short circuit ensures.
    if (!IsTouched(p, at, ped, vehicle, playerIndex) || !WeaponChoiceAllows(p, ped, record) ||
        IsRefused(p, ped, record))
        return false;

    // A kind 21 pickup can be touched visit after visit while it waits for the second pad, so a
    // rumble there would repeat. The two property models are left out as well.
    if (!IsModel(model, m.propertyLocked) && !IsModel(model, m.propertyForSale) && p.kind != 21)
        if (CControlPad* pad = CControlPad::ForPlayer(0))
            pad->StartRumble(120, 100, 0);

    const int32_t u = CPickupManager::WeaponTypeForModel(model);
    switch (p.kind) {
    // These kinds come back: the slot keeps its data, loses its object and is marked as collected
    // until CPickup::Update restores it.
    case 2:
    case 15:
        // Models with an effect of their own are dealt with by this call; only when it returns
        // false is the pickup treated as a weapon.
        if (!CPickupManager::ApplyPickupEffect(model, playerIndex)) {
            if (!CanTakeIntoSlot(ped, u))
                return false;
            if (u != 0) {
                GiveWeapon(p, ped, u);
                CAudioSystem::PlayFrontEndSound(6, 0.0f, 1.0f);
            }
        }
        // Time until the pickup may return: 30 seconds for kind 2; for kind 15, 5 minutes for a
        // bribe and 6 minutes for anything else.
        p.timer = now + (p.kind == 2 ? 30000u : IsModel(model, m.bribe) ? 300000u : 360000u);
        CPickup::DeleteObject(p);
        p.flags |= CPickup::kCollected;
        return true;
    // One-off kinds: a successful collection frees the slot for good.
    case 3:
    case 4:
    case 5:
    case 22:
        if (!CPickupManager::ApplyPickupEffect(model, playerIndex)) {
            // When the weapon cannot go into its slot, the ped still gets the rounds if its slot
            // shares ammunition, and the pickup stays on the ground.
            if (!CanTakeIntoSlot(ped, u)) {
                CPickup::GiveAmmoOnly(p, ped);
                return false;
            }
            if (u != 0)
                GiveWeapon(p, ped, u);
            // The save pickup is taken without the sound and leaves the current help on screen.
            if (!IsModel(model, m.pickupsave)) {
                ClearHelp();
                CAudioSystem::PlayFrontEndSound(6, 0.0f, 1.0f);
            }
        }
        RemoveSlot(slot);
        return true;
    case 8:
    case 19:
        // Kinds 8 and 19 pay into player 0's money whichever player touched them, while kind 16
        // pays the player who did.
        CPlayerRecord::AddMoney(CPlayerRecord::ms_players[0].money, p.amount);
        RemoveSlot(slot);
        CAudioSystem::PlayFrontEndSound(7, 0.0f, 1.0f);
        ped->Speak(172);
        return true;
    case 16:
        // Pays whole units and drops the fraction: 37.9 adds 37 and the balance restarts at 0. The
        // false result keeps the pickup in place to go on earning.
        CPlayerRecord::AddMoney(record.money, static_cast<int64_t>(p.accrued));
        p.accrued = 0.0f;
        CAudioSystem::PlayFrontEndSound(7, 0.0f, 1.0f);
        return false;
    case 17:
        // The flag limits the text to one showing, as this case is reached again on every visit
        // while the ped stands here.
        if (!(p.flags & CPickup::kHelpShown)) {
            PickupShowHelpKey(TextKeyOf(p));
            p.flags |= CPickup::kHelpShown;
        }
        return false;
    case 18: {
        char key[8] = {};
        std::snprintf(key, sizeof(key), "%s", TextKeyOf(p));
        // A key with '_' just before its last character gets 'L' as that character: "PROP_3" and
        // "PROP_4" both become "PROP_L". "PROP_3X" and "FESZ_CA" have another character in that
        // place and stay as they are. The buffer of 8 just holds the 7 letter keys and the
        // terminator.
        const size_t length = std::strlen(key);
        if (length >= 2 && key[length - 2] == '_')
            key[length - 1] = 'L';
        ShowHelpNumber(key, static_cast<int32_t>(std::min<uint32_t>(p.amount, INT32_MAX)));
        // Until the player asks to buy, each visit only shows the price.
        if (CPickupManager::ms_buttonLatch == 0 && !CTouchControls::IsWidgetReleased(28, nullptr, 1))
            return false;
        if (CScriptEngine::IsOnMission()) {
            PickupShowHelpKey("PROP_2");
            return false;
        }
        // Compared in 64 bits because the money is signed and the amount is not. In 32 bits a
        // balance of -50 would become a huge unsigned number and pass for enough.
        if (static_cast<int64_t>(record.money) < static_cast<int64_t>(p.amount)) {
            PickupShowHelpKey("PROP_1");
            return false;
        }
        // The test above guarantees that the result is not negative.
        record.money = static_cast<int32_t>(static_cast<int64_t>(record.money) - p.amount);
        ClearHelp();
        RemoveSlot(slot);
        return true;
    }
    case 21: {
        const CControlPad* second = CControlPad::ForPlayer(1);
        // The second player must have used his pad within the last 500 ms; otherwise the help asks
        // for him and the pickup stays.
        if (second && now - second->lastInputTime < 500) {
            CHudDisplay::hudFlag = 1;
            CAudioSystem::PlayFrontEndSound(7, 0.0f, 1.0f);
            RemoveSlot(slot);
            ClearHelp();
            // The place and heading of the collecting ped are kept as the restart point of the two
            // player game.
            CTwoPlayerGame::restartPoint = ped->GetPosition();
            CTwoPlayerGame::restartHeading = ped->GetHeading();
            return true;
        }
        if (!(p.flags & CPickup::kHelpShown)) {
            PickupShowHelpKey("PU_2PLN");
            p.flags |= CPickup::kHelpShown;
        }
        return false;
    }
    default: return false;
    }
}

}   // namespace


// Filled by FindSpecialModels, which needs the model definitions to be known by then, as it looks
// them up by name.
CPickupSpecialModels CPickupManager::ms_models;

CVec3 CPickup::GetPosition() const
{
    // Coordinates are stored in eighths of a unit, so 100 stands for 12.5 and a position is exact
    // only to 0.125.
    return CVec3(position[0] / 8.0f, position[1] / 8.0f, position[2] / 8.0f);
}

// A false result is not final: the pickup keeps its slot, and later visits try again.
bool CPickup::CreateObject(CPickup& pickup)
{
    // No object is made during cutscene stage 2 or for a model without a definition.
    if (CCutscenePlayer::stage == 2 || !CModelDefStore::Get(pickup.model))
        return false;
    CObjectEntity* object = CObjectEntity::Create(pickup.model);
    if (!object)
        return false;
    object->ownerKind = 5;
    const CVec3 at = pickup.GetPosition();
    // An entity without a matrix keeps its place in the compact placement, so the heading and
    // position go to whichever form it uses.
    if (object->m_matrix) {
        object->m_matrix->MakeRotationZ(-1.5707964f);
        object->m_matrix->position = at;
    } else {
        object->m_placement.heading = -1.5707964f;
        object->m_placement.position = at;
    }
    // Touching is decided by distance in IsTouched, so the object needs no collision.
    object->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    uint32_t& objectFlags = object->objectFlags;
    objectFlags |= 0x1;
    if (pickup.flags & kNoDefaultAmmo)
        objectFlags |= 0x2;
    if (IsHidden(pickup))
        objectFlags |= CPickupManager::kObjectHidden;
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    // Only these two models pass the amount on to the object, and only its low byte.
    object->pickupAmount =
        pickup.model == m.bonus || pickup.model == m.clothes ? static_cast<uint8_t>(pickup.amount) : 0;
    if (pickup.kind == 18) {
        objectFlags |= CPickupManager::kObjectShowsPrice;
        // The price is kept in fives to fit 16 bits: 12000 is stored as 2400, and prices up to
        // 327679 fit.
        object->pickupValue = static_cast<uint16_t>(pickup.amount / 5);
    }
    if (pickup.kind == 7)
        objectFlags |= CPickupManager::kObjectShowsText;
    // The object's model was set before it became a pickup object: only now does it need its pre-draw step (the
    // spin, the hiding and the texts).
    if (CWorldEntity::NeedsPrepareDraw(object->m_modelIndex, object))
        object->m_flags |= ENTITY_FLAG_PREPARE_DRAW;
    // Tracked: an object deleted elsewhere leaves the pickup without one.
    TrackRef(pickup.object, object);
    CWorldGrid::AddEntity(object);
    return true;
}

// Accepts a pickup without an object, so callers need not test first.
void CPickup::DeleteObject(CPickup& pickup)
{
    CObjectEntity* object = pickup.object;
    if (!object)
        return;
    // The local pointer keeps the object reachable after the pickup's reference is dropped. It
    // must leave the world grid before it is deleted, or the grid would keep a pointer to freed
    // memory.
    UntrackRef(pickup.object);
    CWorldGrid::RemoveEntity(object);
    delete object;
}

// Overwrites the slots without deleting their objects, so live objects have to be gone first;
// Shutdown sees to that.
void CPickupManager::Init()
{
    for (CPickup& p : ms_pickups) {
        p = CPickup{};
        // A generation is never 0, so no valid handle is 0 either, and 0 can mark an empty entry
        // in the collected ring.
        p.generation = 1;
    }
    std::memset(ms_collected, 0, sizeof(ms_collected));
    ms_collectedIndex = 0;
    ms_helpCount = 10;
    ms_buttonLatch = ms_swapLatch = 0;
}

// The generation is left alone, so an old handle still resolves to this slot until CreatePickup
// reuses it and moves the generation on.
void CPickupManager::Clear(CPickup& pickup, int32_t slot)
{
    CRadarMap::RemoveBlipsForEntity(kBlipEntityKind, HandleOf(slot));
    CPickup::DeleteObject(pickup);
    pickup.kind = 0;
    pickup.flags |= CPickup::kCollected;
}

void CPickupManager::Shutdown()
{
    // Clears the used slots one by one, because the object pointers are lost once Init resets the
    // table.
    for (int32_t i = 0; i < kCount; ++i)
        if (ms_pickups[i].kind != 0)
            Clear(ms_pickups[i], i);
    Init();
}

int32_t CPickupManager::CreatePickup(int32_t model, uint8_t kind, uint32_t amount, uint32_t rate,
                                     uint8_t noDefaultAmmo, const char* textKey, float x, float y, float z)
{
    int32_t slot = -1;
    // These pickups fill the table from its end and the others from its start, which keeps the two
    // groups apart while there is room.
    if (kind == 11 || kind == 13 || noDefaultAmmo) {
        for (int32_t i = kCount - 1; i >= 0 && slot < 0; --i)
            if (ms_pickups[i].kind == 0)
                slot = i;
    }
    // Does nothing if the search above has found a slot.
    for (int32_t i = 0; i < kCount && slot < 0; ++i)
        if (ms_pickups[i].kind == 0)
            slot = i;
    // With the table full, a kind 8 pickup gives up its slot first, then one of kind 4 or 5. If
    // there is none of these either, the call fails with -1.
    if (slot < 0) {
        for (int32_t i = 0; i < kCount && slot < 0; ++i)
            if (ms_pickups[i].kind == 8)
                slot = i;
        for (int32_t i = 0; i < kCount && slot < 0; ++i)
            if (ms_pickups[i].kind == 4 || ms_pickups[i].kind == 5)
                slot = i;
        if (slot < 0)
            return -1;
        CPickup::DeleteObject(ms_pickups[slot]);
    }
    CPickup& p = ms_pickups[slot];
    // Kinds 10 and 12 are the armed states of 9 and 11. A new mine starts unarmed, and
    // CPickup::Update arms it.
    if (kind == 10)
        kind = 9;
    else if (kind == 12)
        kind = 11;
    const uint32_t now = CFrameClock::gameTimeMs;
    p.kind = kind;
    p.rate = static_cast<uint16_t>(rate);
    p.accrued = 0.0f;
    p.amount = amount;
    // For kinds 4, 5 and 8 this is the time when they vanish: 20 seconds, 2 minutes and 30 seconds
    // from now. For kind 16 it marks the start of the earning.
    switch (kind) {
    case 4: p.timer = now + 20000; break;
    case 5: p.timer = now + 120000; break;
    case 8: p.timer = now + 30000; break;
    case 9:
    case 11: p.timer = now + 1500; break;
    default: p.timer = now; break;
    }
    // Only kKept survives from the slot's former pickup, so the collected and help marks of the
    // old one do not carry over. The text kind goes in from bit 4: "PROP_4" gives 2, stored as
    // 0x20.
    p.flags = static_cast<uint8_t>((p.flags & CPickup::kKept) | (noDefaultAmmo ? CPickup::kNoDefaultAmmo : 0) |
                                   (TextKindOf(textKey) << 4));
    p.model = static_cast<uint16_t>(model);
    p.position[0] = ToEighths(x);
    p.position[1] = ToEighths(y);
    p.position[2] = ToEighths(z);
    // Nothing is lost here: Clear or the eviction above has already removed the slot's old object.
    p.object = nullptr;
    // Gives a pickup near the camera its object at once instead of waiting for its turn in the
    // presence slice.
    if (CameraNear(p.GetPosition())) {
        p.flags |= CPickup::kNear;
        CPickup::CreateObject(p);
    }
    // A new generation makes handles to the slot's former pickup stale. Values run from 1 to 65534
    // and then start again at 1, so a handle can be neither 0 nor -1.
    p.generation = p.generation >= 65534 ? 1 : p.generation + 1;
    return HandleOf(slot);
}

void CPickupManager::RemovePickup(int32_t handle)
{
    // A stale or invalid handle is ignored, so scripts may remove a pickup whose slot has since
    // been reused.
    const int32_t slot = ResolveHandle(handle);
    if (slot >= 0)
        Clear(ms_pickups[slot], slot);
}

int32_t CPickupManager::ResolveHandle(int32_t handle)
{
    // Only -1 means no pickup. Other negative handles can be valid, because generations from 32768
    // up set the sign bit.
    if (handle == -1)
        return -1;
    // The slot is in the low 16 bits and the generation in the high ones: 0x00030005 is slot 5 in
    // generation 3.
    const int32_t slot = handle & 0xFFFF;
    if (slot >= kCount || ms_pickups[slot].generation != static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16))
        return -1;
    return slot;
}

bool CPickupManager::WasCollected(int32_t handle)
{
    for (int32_t& entry : ms_collected)
        if (entry == handle) {
            // The answer is used up by asking: a second call for the same collection returns
            // false.
            entry = 0;
            return true;
        }
    return false;
}

// Takes effect from the next accrual; what has been earned so far stays.
void CPickupManager::SetAssetRate(int32_t handle, uint32_t rate)
{
    const int32_t slot = ResolveHandle(handle);
    if (slot >= 0)
        ms_pickups[slot].rate = static_cast<uint16_t>(rate);
}

void CPickup::GiveAmmoOnly(CPickup& p, CPedEntity* ped)
{
    if (p.kind == 1)
        return;
    const int32_t w = CPickupManager::WeaponTypeForModel(p.model);
    // Types outside the table get -1, which fails the slot test that follows.
    const int32_t s = w >= 1 && w < CWeaponData::kRecordCount ? CWeaponData::Get(w, 1).slot : -1;
    if (s != 3 && s != 4 && s != 5)
        return;
    // The same rule for default ammunition as in GiveWeapon.
    const uint32_t ammo =
        p.amount == 0 && !(p.flags & kNoDefaultAmmo) ? CPickupManager::DefaultAmmo(w) : p.amount;
    if (ammo != 0) {
        ped->AddAmmo(w, static_cast<int32_t>(std::min<uint32_t>(ammo, INT32_MAX)));
        CAudioSystem::PlayFrontEndSound(6, 0.0f, 1.0f);
    }
    // Both steps are needed: an amount of 0 alone would read as the default ammunition on the next
    // visit and give it again and again.
    p.amount = 0;
    p.flags |= kNoDefaultAmmo;
}

void CPickupManager::FindSpecialModels()
{
    struct Entry {
        const char* name;
        int32_t CPickupSpecialModels::*id;
    };
    // Pairs each model name with the member that receives its id, so a new special model needs a
    // member and one row here.
    static constexpr Entry kEntries[] = {
        {"adrenaline", &CPickupSpecialModels::adrenaline},
        {"bodyarmour", &CPickupSpecialModels::bodyarmour},
        {"info", &CPickupSpecialModels::info},
        {"health", &CPickupSpecialModels::health},
        {"bonus", &CPickupSpecialModels::bonus},
        {"bribe", &CPickupSpecialModels::bribe},
        {"killfrenzy", &CPickupSpecialModels::killfrenzy},
        {"camerapickup", &CPickupSpecialModels::camerapickup},
        {"bigdollar", &CPickupSpecialModels::bigdollar},
        {"pickupsave", &CPickupSpecialModels::pickupsave},
        {"property_locked", &CPickupSpecialModels::propertyLocked},
        {"property_fsale", &CPickupSpecialModels::propertyForSale},
        {"clothesp", &CPickupSpecialModels::clothes},
        {"killfrenzy2plyr", &CPickupSpecialModels::killfrenzy2plyr},
        {"2player", &CPickupSpecialModels::twoPlayer},
        {"Money", &CPickupSpecialModels::money},
        {"CJ_OYSTER", &CPickupSpecialModels::oyster},
        {"cj_horse_Shoe", &CPickupSpecialModels::horseshoe},
    };
    for (const Entry& e : kEntries)
        ms_models.*e.id = CModelDefStore::FindId(e.name);
}

int32_t CPickupManager::CreateWeaponPickup(int32_t weaponType, uint8_t kind, uint32_t amount, uint8_t noDefaultAmmo,
                                           const char* textKey, float x, float y, float z)
{
    return CreatePickup(ModelForWeapon(weaponType), kind, amount, 0, noDefaultAmmo, textKey, x, y, z);
}

int32_t CPickupManager::ModelForWeapon(int32_t weaponType)
{
    return weaponType >= 0 && weaponType < CWeaponData::kRecordCount ? CWeaponData::Get(weaponType, 1).modelId1
                                                                     : -1;
}

// The codes 47 and 48 mark pickups that are not held as weapons, and 0 means that the model gives
// no weapon at all.
int32_t CPickupManager::WeaponTypeForModel(int32_t model)
{
    if (model < 0)
        return 0;
    if (IsModel(model, ms_models.bodyarmour) || IsModel(model, ms_models.adrenaline))
        return 48;
    if (IsModel(model, ms_models.health) || model == kJetpackModel)
        return 47;
    const CModelDef* def = CModelDefStore::Get(model);
    // The model type is checked before the cast, since only weapon definitions have the weapon
    // type field.
    if (def && def->GetModelType() == MODEL_TYPE_WEAPON)
        return static_cast<int32_t>(static_cast<const CWeaponModelDef*>(def)->weaponType);
    return 0;
}

uint16_t CPickupManager::DefaultAmmo(int32_t weaponType)
{
    struct Band {
        int32_t last;
        uint16_t ammo;
    };
    // Each row covers the types after the previous row's last one up to its own, so the rows must
    // stay in ascending order. Type 23 skips the row ending at 22 and gets 10 from the one ending
    // at 24.
    static constexpr Band kBands[] = {{0, 0},   {15, 1},   {19, 8},  {21, 4},  {22, 30}, {24, 10}, {25, 15},
                                      {27, 10}, {29, 60},  {31, 80}, {32, 60}, {33, 20}, {34, 10}, {35, 4},
                                      {36, 3},  {37, 100}, {38, 500}, {39, 5}, {40, 1},  {42, 500}, {43, 36},
                                      {45, 0},  {46, 1},   {48, 65535}};
    if (weaponType < 0)
        return 0;
    for (const Band& b : kBands)
        if (weaponType <= b.last)
            return b.ammo;
    return 0;
}

// Returns false when the model has no effect of its own, which tells Collect to go on and treat it
// as a weapon.
bool CPickupManager::ApplyPickupEffect(int32_t model, int32_t playerIndex)
{
    // A negative index means the current player.
    const int32_t index = playerIndex >= 0 ? playerIndex : CPlayerRecord::currentPlayer;
    CPlayerRecord& record = CPlayerRecord::ms_players[index];
    CPedEntity* ped = record.ped;
    const CPickupSpecialModels& m = ms_models;
    const uint32_t now = CFrameClock::gameTimeMs;
    if (IsModel(model, m.adrenaline)) {
        if (ped && ped->playerData) {
            ped->playerData->flags |= kAdrenalineFlag;
            // The slow motion ends 20 seconds from now; a second pickup restarts that time instead
            // of adding to it.
            ped->playerData->slowMotionEnd = now + 20000;
            if (ped->IsPlayerType())
                static_cast<CPlayerPedEntity*>(ped)->RestoreStamina();
        }
        CAudioSystem::PlayFrontEndSound(9, 0.0f, 1.0f);
    } else if (IsModel(model, m.bodyarmour)) {
        if (ped)
            ped->armour = record.maxArmour;
        CAudioSystem::PlayFrontEndSound(10, 0.0f, 1.0f);
    } else if (IsModel(model, m.health)) {
        if (ped) {
            // The gain has to be recorded before the health is overwritten, or it would come out
            // as zero.
            CStatTracker::AddHealthRecovered(record.maxHealth - ped->health);
            ped->health = record.maxHealth;
        }
        CAudioSystem::PlayFrontEndSound(8, 0.0f, 1.0f);
    } else if (IsModel(model, m.info) || IsModel(model, m.bonus) || IsModel(model, m.killfrenzy)) {
        CAudioSystem::PlayFrontEndSound(11, 0.0f, 1.0f);
    } else if (IsModel(model, m.bribe)) {
        CPedEntity* first = CPlayerRecord::ms_players[0].ped;
        const CWantedState* wanted = CPlayerRecord::GetWanted(0);
        // Takes one star from player 0, never going below zero, even when the other player
        // collected the bribe.
        if (first && first->IsPlayerType() && wanted)
            static_cast<CPlayerPedEntity*>(first)->ForceWantedLevel(std::max(wanted->level - 1, 0));
        CStatTracker::AddValue(182, 1.0f);
        CAudioSystem::PlayFrontEndSound(11, 0.0f, 1.0f);
    } else if (model == kJetpackModel) {
        // The jetpack arrives as a scripted task through the ped's event queue, so a ped without a
        // mind gets only the sound.
        if (ped && ped->mind)
            ped->mind->eventQueue.Post(
                CEventScriptOrder(3, new CTaskSimpleJetpackFlight(nullptr, 0, nullptr, 10.0f), 0), 0);
        CAudioSystem::PlayFrontEndSound(11, 0.0f, 1.0f);
    } else if (IsModel(model, m.oyster)) {
        CollectOyster();
    } else if (IsModel(model, m.horseshoe)) {
        CollectHorseshoe();
    } else {
        return false;
    }
    return true;
}

// Runs once per frame and spreads the table over two cycles: 32 frames for making and dropping
// objects, 6 frames for collection.
void CPickupManager::Update()
{
    const uint32_t frame = CFrameClock::frameCounter;
    const int32_t f = static_cast<int32_t>(frame % 32);
    // One slice ends where the next begins, so the integer division neither skips nor repeats a
    // slot, even when the table size is no multiple of 32.
    for (int32_t i = f * kCount / 32; i < (f + 1) * kCount / 32; ++i) {
        CPickup& p = ms_pickups[i];
        if (p.kind == 0)
            continue;
        if (CameraNear(p.GetPosition())) {
            p.flags |= CPickup::kNear;
            // A collected pickup gets no object here; CPickup::Update brings it back when its time
            // is up.
            if (!(p.flags & CPickup::kCollected) && !p.object)
                CPickup::CreateObject(p);
        } else {
            // Losing this flag also takes the pickup out of the collection slices below.
            p.flags &= ~CPickup::kNear;
            CPickup::DeleteObject(p);
        }
    }

    CControlPad* pad = CControlPad::ForPlayer(0);
    // A release is remembered for 6 frames, one full round of the collection slices, so the pickup
    // under the player sees it whichever slice it is in.
    if (pad && pad->IsSwapOrBuyReleased())
        ms_buttonLatch = 6;
    else if (ms_buttonLatch > 0)
        --ms_buttonLatch;
    if (ms_swapLatch > 0)
        --ms_swapLatch;

    const int32_t current = CPlayerRecord::currentPlayer;
    CPedEntity* firstPed = CPlayerRecord::ms_players[current].ped;
    CPedEntity* secondPed = CPlayerRecord::ms_players[1].ped;
    const bool firstMay = firstPed && MayCollect(CPlayerRecord::ms_players[0].ped);
    const bool secondMay = secondPed && MayCollect(secondPed);
    const int32_t g = static_cast<int32_t>(frame % 6);
    for (int32_t i = g * kCount / 6; i < (g + 1) * kCount / 6; ++i) {
        CPickup& p = ms_pickups[i];
        if (p.kind == 0 || !(p.flags & CPickup::kNear))
            continue;
        // Taken before the update, so the ring gets the handle of the pickup as it was when the
        // visit began.
        const int32_t handle = HandleOf(i);
        bool collected = false;
        if (firstMay)
            collected = CPickup::Update(p, firstPed, CPlayerRecord::GetVehicle(current, false), current);
        // The slot is tested again because the first player's update may have removed the pickup
        // without collecting it, when it expired or blew up.
        if (!collected && secondMay && p.kind != 0 && (p.flags & CPickup::kNear))
            collected = CPickup::Update(p, secondPed, CPlayerRecord::GetVehicle(1, false), 1);
        if (collected) {
            ms_collected[ms_collectedIndex] = handle;
            // The ring wraps around, so the oldest unread collection is overwritten once it is
            // full.
            ms_collectedIndex = ms_collectedIndex >= kRingSize - 1 ? 0 : ms_collectedIndex + 1;
        }
    }
}

bool CPickup::Update(CPickup& p, CPedEntity* ped, CVehicleEntity* vehicle, int32_t playerIndex)
{
    const CVec3 at = p.GetPosition();
    const uint32_t now = CFrameClock::gameTimeMs;
    // A falling package's object carries its own position until it lands.
    if (p.object && p.kind != 13)
        p.object->SetPosition(at);
    // A ped in a vehicle is measured from the vehicle's position.
    const CVec3 player = vehicle ? vehicle->GetPosition() : ped->GetPosition();

    // Over 1440000 ms the pickup earns its full rate: at a rate of 2000, 72000 ms add 100. The
    // product is formed in 64 bits, since long gaps between visits would overflow 32.
    if (p.kind == 16) {
        const uint32_t elapsed = now - p.timer;
        // Moved on even while the player is near, so time spent within 10 units earns nothing and
        // is not made up later.
        p.timer = now;
        if (CPickupManager::DistSq(player, at) > 100.0f) {
            p.accrued += static_cast<float>(static_cast<uint64_t>(elapsed) * p.rate / 1440000.0);
            if (p.accrued > static_cast<float>(p.amount))
                p.accrued = static_cast<float>(p.amount);
        }
        // Shown in fives, like a price, and as 0 while the sum is too small to collect: 37 gives
        // 7.
        if (p.object)
            p.object->pickupValue = p.accrued < 10.0f ? uint16_t{0} : static_cast<uint16_t>(p.accrued / 5.0f);
    }

    if (p.flags & kCollected) {
        // These are squared limits: about 1.55 units for kind 1 and 10 for the rest. The player
        // has to step away first, so a pickup does not reappear under his feet.
        const float limit = p.kind == 1 ? 2.4f : 100.0f;
        if (now > p.timer && CPickupManager::GroundDistSq(player, at) > limit) {
            if (!p.object)
                CreateObject(p);
            p.flags &= ~kCollected;
        }
        // Even a pickup that has just returned waits for its next visit before it can be
        // collected.
        return false;
    }
    // From here on the object exists, and the cases below use it without testing.
    if (!p.object && !CreateObject(p))
        return false;

    // Works only for an element of the manager's table; a copy of a pickup must not be passed in.
    const int32_t slot = static_cast<int32_t>(&p - CPickupManager::ms_pickups);
    bool collected = false;
    switch (p.kind) {
    case 9:
        // The mine arms once the visiting player's vehicle is at least 2 units away, so it does
        // not go off under the car that dropped it. From then on it has 10 seconds.
        if (vehicle && CPickupManager::DistSq(vehicle->GetPosition(), at) >= 4.0f) {
            p.kind = 10;
            p.timer = now + 10000;
        }
        break;
    case 11:
        Float(p, at);
        // The floating mine waits until no vehicle at all is within 2 units before it arms.
        if (!AnyVehicleWithin(at, 2.0f)) {
            p.kind = 12;
            p.timer = now + 10000;
        }
        break;
    case 10:
    case 12:
        if (p.kind == 12)
            Float(p, at);
        // An armed mine goes off when its time runs out or any vehicle comes within 1.5 units.
        // This does not count as a collection.
        if (now > p.timer || AnyVehicleWithin(at, 1.5f)) {
            CExplosionManager::StartExplosion(nullptr, nullptr, 8, at);
            CPickupManager::RemovePickup(CPickupManager::HandleOf(slot));
        }
        break;
    case 13: {
        // The falling package lives in its object: gravity changes the object's speed, and the
        // stored position stays at the starting point.
        CVec3& speed = p.object->moveSpeed;
        speed.z -= 0.01f * CFrameClock::timeStep;
        CVec3 moved = p.object->GetPosition() + speed * CFrameClock::timeStep;
        p.object->SetPosition(moved);
        float water = 0.0f;
        // On reaching the water the landing point is written back to the table. Without that, the
        // next visit, now as kind 14, would put the object back where the fall began.
        if (CWaterSurface::SampleHeight(moved.x, moved.y, moved.z, &water) && water >= moved.z) {
            moved.z = water;
            p.object->SetPosition(moved);
            p.position[0] = ToEighths(moved.x);
            p.position[1] = ToEighths(moved.y);
            p.position[2] = ToEighths(moved.z);
            speed = CVec3(0.0f, 0.0f, 0.0f);
            p.kind = 14;
        }
        p.object->SyncRenderFrame();
        break;
    }
    case 14: {
        float water = 0.0f;
        // The object follows the water surface, while the stored position stays at the landing
        // point.
        if (CWaterSurface::SampleHeight(at.x, at.y, at.z + 5.0f, &water)) {
            p.object->SetPosition(CVec3(at.x, at.y, water));
            p.object->SyncRenderFrame();
        }
        // A floating package can only be collected from a vehicle, within 2 units of the landing
        // point.
        if (vehicle && CPickupManager::DistSq(vehicle->GetPosition(), at) < 4.0f) {
            CPickupManager::RemovePickup(CPickupManager::HandleOf(slot));
            CAudioSystem::PlayFrontEndSound(12, 0.0f, 1.0f);
            collected = true;
        }
        break;
    }
    default: collected = Collect(p, slot, ped, vehicle, playerIndex); break;
    }

    // Drops that have run out of time vanish here. The result stays false, so they do not reach
    // the collected ring.
    if (!collected && (p.kind == 4 || p.kind == 5 || p.kind == 8) && now > p.timer)
        CPickupManager::RemovePickup(CPickupManager::HandleOf(slot));
    return collected;
}

void CPickupManager::RemoveDroppedWeapons()
{
    for (int32_t i = 0; i < kCount; ++i)
        if (ms_pickups[i].kind == 22)
            Clear(ms_pickups[i], i);
}

void CPickupManager::RemoveDroppedInRadius(const CVec3& centre, float radius)
{
    for (int32_t i = 0; i < kCount; ++i) {
        CPickup& p = ms_pickups[i];
        // Kind 5 is left alone, although it expires and can be evicted like these two.
        if ((p.kind == 4 || p.kind == 8) && CPickupManager::DistSq(p.GetPosition(), centre) < radius * radius)
            Clear(p, i);
    }
}

void CPickupManager::RemoveInBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    for (int32_t i = 0; i < kCount; ++i) {
        CPickup& p = ms_pickups[i];
        const CVec3 at = p.GetPosition();
        // The limits belong to the box, so a pickup exactly on an edge is removed too.
        if (p.kind != 0 && at.x >= minX && at.x <= maxX && at.y >= minY && at.y <= maxY && at.z >= minZ &&
            at.z <= maxZ)
            Clear(p, i);
    }
}

void CPickupManager::RemoveAllObjects()
{
    for (CPickup& p : ms_pickups)
        if (p.kind != 0) {
            // Only the objects go; the pickups keep their slots. With kNear cleared they stay idle
            // until the presence slice finds them near the camera and builds new objects.
            CPickup::DeleteObject(p);
            p.flags &= ~CPickup::kNear;
        }
}

void CPickupManager::AdvanceRegenTimers(uint32_t ms)
{
    // Moves the due times closer: with 20000, a timer of 50000 becomes 30000, and one below that
    // stops at 0 instead of wrapping around. Kind 16 is left out because its timer marks the last
    // accrual, and moving it back would pay extra money.
    for (CPickup& p : ms_pickups)
        if (p.kind != 0 && p.kind != 16)
            p.timer = p.timer > ms ? p.timer - ms : 0;
}

void CPickupManager::Save(uint8_t* out)
{
    // Clears the block first, so the bytes that no field fills, such as 4 to 7 of each record, are
    // zero and not leftovers.
    std::memset(out, 0, kSaveSize);
    for (int32_t i = 0; i < kCount; ++i) {
        const CPickup& p = ms_pickups[i];
        // Records have a fixed size and fixed offsets that Load mirrors; changing one side alone
        // breaks saved games.
        uint8_t* r = out + i * kSaveRecordSize;
        std::memcpy(r + 0, &p.accrued, 4);
        std::memcpy(r + 8, &p.amount, 4);
        std::memcpy(r + 12, &p.timer, 4);
        std::memcpy(r + 16, p.position, 6);
        std::memcpy(r + 22, &p.rate, 2);
        std::memcpy(r + 24, &p.model, 2);
        std::memcpy(r + 26, &p.generation, 2);
        r[28] = p.kind;
        r[29] = p.flags;
    }
    uint8_t* tail = out + kCount * kSaveRecordSize;
    std::memcpy(tail, &ms_collectedIndex, 2);
    tail[2] = ms_helpCount;
    std::memcpy(tail + 3, ms_collected, sizeof(ms_collected));
}

void CPickupManager::Load(const uint8_t* in)
{
    for (int32_t i = 0; i < kCount; ++i) {
        CPickup& p = ms_pickups[i];
        const uint8_t* r = in + i * kSaveRecordSize;
        std::memcpy(&p.accrued, r + 0, 4);
        // Dropped without deleting, so the objects of the running game must be removed before
        // loading. The presence slice makes new ones.
        p.object = nullptr;
        std::memcpy(&p.amount, r + 8, 4);
        std::memcpy(&p.timer, r + 12, 4);
        std::memcpy(p.position, r + 16, 6);
        std::memcpy(&p.rate, r + 22, 2);
        std::memcpy(&p.model, r + 24, 2);
        std::memcpy(&p.generation, r + 26, 2);
        p.kind = r[28];
        p.flags = r[29];
    }
    const uint8_t* tail = in + kCount * kSaveRecordSize;
    std::memcpy(&ms_collectedIndex, tail, 2);
    // The index is used to write into the ring, so a value outside it has to be caught here.
    if (ms_collectedIndex >= kRingSize)
        ms_collectedIndex = 0;
    ms_helpCount = tail[2];
    std::memcpy(ms_collected, tail + 3, sizeof(ms_collected));
    ms_textCount = 0;
}

void CPickupManager::CreateMoneyPickups(int32_t total, float x, float y, float z)
{
    // One pile per 20 of money plus one, at most 7: a total of 100 makes 6 piles of 16. The total
    // must not be negative, as -20 would make the count zero and the division below fail.
    int32_t n = total / 20 + 1;
    if (n > 7)
        n = 7;
    const int32_t each = total / n;
    constexpr float kByteToRadians = 6.2831855f / 256.0f;
    for (int32_t i = 0; i < n; ++i) {
        // Each pile gets up to 3 more at random and the division drops its remainder, so the piles
        // need not add up to the total.
        const int32_t amount = each + GameRandom() % 4;
        // The offsets add up from pile to pile, so the money strays from the starting point
        // instead of forming a circle around it.
        x += 1.5f * std::sin(static_cast<float>(GameRandom() & 0xFF) * kByteToRadians);
        y += 1.5f * std::cos(static_cast<float>(GameRandom() & 0xFF) * kByteToRadians);
        uint8_t found = 0;
        const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, x, y, z);
        // A pile with no ground below it is left out, and its share is not passed on to the
        // others.
        if (found)
            CreatePickup(ms_models.money, 8, static_cast<uint32_t>(amount), 0, 0, nullptr, x, y, ground + 0.5f);
    }
}

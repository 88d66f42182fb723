// What a garage does each frame by its type: storage, bomb shops, respray, delivery, vehicle-class and plain doors.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/GarageInternal.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"

namespace {

constexpr uint32_t kMessageMs = 4000;
constexpr uint16_t kPadGarageBit = 4;
constexpr uint8_t kBackOffGarage = 0x2;
constexpr int32_t kBombPrice = 500;
constexpr int32_t kResprayPrice = 100;
constexpr int32_t kDetonatorModel = 364;
// Least time between two "garage full" help texts; the last time is shared by all garages.
constexpr uint32_t kFullHelpIntervalMs = 18001;
// Vehicle flags the garages use: held while a respray closes, set after a respray, and the no-repaint mark.
constexpr uint64_t kVehResprayClosing = 1ull << 35;
constexpr uint64_t kVehResprayed = 1ull << 43;
constexpr uint64_t kVehNoRepaint = 1ull << 42;

float RandomIn(float low, float high)
{
    return low + (high - low) * GameRandomUnit();
}

uint32_t Now()
{
    return CFrameClock::gameTimeMs;
}

void Message(const char* key)
{
    CGarageManager::ShowMessage(key, -1, kMessageMs, -1);
}

void Help(const char* key)
{
    CHudDisplay::ShowHelp(key, CTextTable::Lookup(key));
}

void Sound(int32_t sound)
{
    CAudioSystem::PlayFrontEndSound(sound, 0.0f, 1.0f);
}

// Changes just the garage bit, so controls disabled for other reasons stay disabled. Repeating a
// call with the same value changes nothing, which the door states rely on.
void SetPadDisabled(bool on)
{
    CControlPad* pad = CControlPad::ForPlayer(0);
    if (!pad)
        return;
    pad->disableFlags = static_cast<uint16_t>(on ? (pad->disableFlags | kPadGarageBit) : (pad->disableFlags & ~kPadGarageBit));
}

void SetBackOff(bool on)
{
    if (CWantedState* w = CPlayerRecord::GetWanted(-1))
        w->flags = static_cast<uint8_t>(on ? (w->flags | kBackOffGarage) : (w->flags & ~kBackOffGarage));
}

// Hands out a reference so that Pay can write the balance back through it.
int32_t& Money()
{
    return CPlayerRecord::Get(-1).money;
}

// The balance stops at zero: 60 less 100 leaves 0. A negative balance is left alone, since the
// clamp would otherwise turn -50 into 0 and wipe out the debt.
void Pay(int32_t amount)
{
    int32_t& money = Money();
    if (money > 0)
        money = std::max(0, money - amount);
}

// Null for a vehicle that is neither a car nor a motorbike, so callers test the pointer before
// writing.
float* BurnTimer(CVehicleEntity* v)
{
    if (auto* car = v->physicsClass == 0 ? dynamic_cast<CCarEntity*>(v) : nullptr)
        return &car->burnTimer;
    if (auto* bike = v->physicsClass == 9 ? dynamic_cast<CMotorbikeEntity*>(v) : nullptr)
        return &bike->burnTimer;
    return nullptr;
}

bool IsBicycle(const CVehicleEntity* v)
{
    return v && v->vehicleKind == 10;
}

// The player's vehicle, else his ped: the entity the door tests use.
CWorldEntity* PlayerEntity()
{
    if (CVehicleEntity* v = CGarageManager::PlayerVehicle())
        return v;
    return CGarageManager::PlayerPed();
}

// With no player entity the answer is yes, so a missing player cannot hold a door open.
bool PlayerEntirelyOutside(const CGarage& g, float margin)
{
    CWorldEntity* e = PlayerEntity();
    return !e || g.IsEntityEntirelyOutside(e, margin);
}

bool PlayerNear(const CGarage& g)
{
    const CVec3 p = CGarageManager::PlayerPosition();
    return g.DistanceToCentre(p.x, p.y) <= 30.0f;
}

// Pursuers are held back around the box widened by 10.
void HoldOffPursuers(const CGarage& g)
{
    CWorldGrid::HoldBackAtRectangle(g.minX, g.minY, g.maxX, g.maxY);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Dispatch

void CGarage::UpdateByType(int32_t index)
{
    // Called with the garage's index, which just the respray shop needs. Types not handled here or
    // in the default branch do nothing.
    switch (type) {
    case 1: UpdateDeliveryType1(); break;
    case 2: case 3: case 4: UpdateBombShop(); break;
    case 5: UpdateRespray(index); break;
    case 11: UpdateType11(); break;
    case 14: case 21: UpdateDeliveryKeeping(); break;
    case 15:
        // Types 15 and 19 merely move their doors. The order to open, or for type 19 to close, has
        // to come from elsewhere.
        if (state == STATE_OPENING && StepDoorOpening())
            state = STATE_OPEN;
        break;
    case 19:
        if (state == STATE_OPENING && StepDoorOpening())
            state = STATE_OPEN;
        else if (state == STATE_CLOSING && StepDoorClosing())
            state = STATE_CLOSED;
        break;
    case 20: UpdateDeliveryType20(); break;
    case 23: UpdateDeliveryType23(); break;
    case 33: case 34: case 35: UpdateImpound(); break;
    case 36: case 37: case 38: UpdateClassGarage(); break;
    case 43: UpdateType43(); break;
    default:
        // Type 44 shares the door logic of the storage garages but keeps no cars, so UpdateStorage
        // tests for it before touching a table.
        if (IsStorageType(type) || type == 44)
            UpdateStorage();
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Storage garages

void CGarage::UpdateStorage()
{
    // While the garage is closed its cars exist as snapshots, and while it is open as real
    // vehicles. They are brought back before the door starts to open and stored once it is shut
    // with the player outside.
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    const CVec3 pos = CGarageManager::PlayerPosition();
    const float d = GroundDistanceToBox(pos.x, pos.y);
    const int32_t table = StoreTableOfType(type);
    // This capacity decides whether a driver is let in and when an open garage counts as full.
    const int32_t capacity = type == 16 ? 2 : 4;
    switch (state) {
    case STATE_CLOSED: {
        if (pos.z >= 950.0f || !CGarageManager::PlayerPed())
            return;
        // On foot or on a bicycle the player must come within 3.5; in any other vehicle 10 is
        // enough. At a distance of 8 a car opens the door and a walker does not.
        if (!(d < 3.5f || (d < 10.0f && pv && !IsBicycle(pv))))
            return;
        // Must come before the count: StoreTableOfType gives 0 for type 44, which is the table of
        // type 16.
        if (pv && type == 44) {
            state = STATE_OPENING;
            return;
        }
        // A full garage stays shut to a driver. A player on foot skips this test and can still
        // open it to take a car out.
        if (pv && CGarageManager::CountStoredCars(type) >= capacity) {
            CObjectEntity* doors[2] = {nullptr, nullptr};
            FindNearestDoors(this, doors[0], doors[1]);
            const CVec3& vp = pv->GetPosition();
            for (CObjectEntity* o : doors) {
                if (!o)
                    continue;
                const float dx = o->GetPosition().x - vp.x, dy = o->GetPosition().y - vp.y;
                const int32_t category = pv->HandlingCategory();
                // Help is shown when the vehicle is within 5 of a door (25 is 5 squared), and for
                // one door at most.
                if (dx * dx + dy * dy < 25.0f && category != 3 && category != 5 &&
                    Now() - CGarageManager::lastFullMessageTime >= kFullHelpIntervalMs) {
                    Help("GA_21");
                    CGarageManager::lastFullMessageTime = Now();
                    break;
                }
            }
            return;
        }
        // Runs again each frame, with the door still shut, until every stored car has loaded and
        // been placed.
        if (type == 44 || RestoreStoredCars(table))
            state = STATE_OPENING;
        break;
    }
    case STATE_OPEN: {
        const bool straddled = IsAnyCarStraddlingDoor();
        // The closing distances lie beyond the opening ones, 15 against 10 and 4 against 3.5, so a
        // player on the edge does not make the door swing back and forth. A car at 12 leaves it as
        // it is.
        if ((d > 15.0f || (d > 4.0f && (!pv || IsBicycle(pv)))) && !straddled) {
            state = STATE_CLOSING;
        } else if (pv && CountCarsInside(pv) >= capacity) {
            // With the garage full, the door waits until the player's own vehicle is clear of the
            // box by 0.25.
            if (IsEntityEntirelyOutside(pv, 0.25f))
                state = STATE_CLOSING;
        } else if (d > 70.0f) {
            state = STATE_CLOSING;
            RemoveOneStraddlingCar();
        }
        break;
    }
    case STATE_CLOSING: {
        const bool shut = StepDoorClosing();
        // Tested before the shut result, so even on the frame the door shuts, a player in the way
        // reopens it and nothing is stored or deleted around him.
        if (!PlayerEntirelyOutside(*this, 0.0f)) {
            state = STATE_OPENING;
        } else if (shut) {
            state = STATE_CLOSED;
            if (type != 44)
                StoreCarsInside(table, CGarageManager::kStoreSlots);
        }
        break;
    }
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Bomb shops

void CGarage::UpdateBombShop()
{
    // A visit runs from open through closing, a two-second wait and opening to serviced, which
    // holds until the player has left.
    CPedEntity* ped = CGarageManager::PlayerPed();
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_OPEN:
        // The stopped-inside test comes first because the kinds are read through pv. Kinds 9 and
        // 10 are ignored without a message.
        if (IsPlayerCarStoppedInside() && pv->vehicleKind != 9 && pv->vehicleKind != 10) {
            if ((pv->bombState & 7u) != 0) {
                Message("GA_5");
                Sound(17);
                // Going to serviced also after a refusal keeps the message and sound from
                // repeating every frame while the car stands there.
                state = STATE_SERVICED;
            } else if (!CGarageManager::freeBombs && Money() < kBombPrice) {
                Message("GA_4");
                Sound(14);
                state = STATE_SERVICED;
            } else {
                state = STATE_CLOSING;
                SetPadDisabled(true);
                // Controls and pursuit stay held back until the door is more than half open again,
                // in the opening state below.
                SetBackOff(true);
            }
        }
        break;
    case STATE_CLOSING:
        // Requested while the door is still moving, to give the model time to load before the
        // closed state needs it.
        if (type == 4)
            CResourceStreamer::RequestResource(kDetonatorModel, 2);
        PushCarsOutOfDoorway(pv);
        if (StepDoorClosing()) {
            state = STATE_CLOSED;
            timer = Now() + 2000;
        }
        break;
    case STATE_CLOSED: {
        if (Now() <= timer)
            return;
        // Type 4 stays shut past the two seconds until the model is loaded. Nothing has been
        // charged or fitted by then, so waiting here has no side effects.
        if (type == 4) {
            CResourceStreamer::RequestResource(kDetonatorModel, 2);
            if (CResourceStreamer::GetRecord(kDetonatorModel).state != RESSTATE_LOADED)
                return;
        }
        Sound(16 + type);
        state = STATE_OPENING;
        if (!CGarageManager::freeBombs)
            Pay(kBombPrice);
        if (pv && (pv->physicsClass == 0 || pv->physicsClass == 9)) {
            // Types 2, 3 and 4 store 1, 2 and 3 in the low three bits and leave the upper bits
            // alone. A nonzero value there is what the open state reads as already fitted.
            pv->bombState = static_cast<uint8_t>((pv->bombState & ~7u) | static_cast<uint8_t>(type - 1));
            CVehicleEntity::Track(pv->bombOwner, ped);
            if (type == 4 && ped) {
                const int32_t slot = ped->ReceiveWeapon(40, 1);
                ped->weapons[slot].state = CWeaponInstance::STATE_READY;
                ped->currentSlot = static_cast<uint8_t>(slot);
                // If a weapon type is pending it is replaced as well, so the earlier choice does
                // not displace the one just given.
                if (ped->pendingWeaponType != CPedEntity::kNoWeaponType)
                    ped->pendingWeaponType = 40;
            }
        }
        CStatTracker::AddValue(127, 10.0f);
        static const char* const kFitted[3] = {"GA_6", "GA_7", "GA_8"};
        // The index is within 0 to 2 because UpdateByType sends just types 2, 3 and 4 here.
        Help(kFitted[type - 2]);
        break;
    }
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_SERVICED;
        if (door > 0.5f) {
            SetPadDisabled(false);
            SetBackOff(false);
        }
        break;
    case STATE_SERVICED:
        if (PlayerEntirelyOutside(*this, 0.0f))
            state = STATE_OPEN;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Respray

void CGarage::UpdateRespray(int32_t index)
{
    // At a height of 950 or more the shop stands still in whatever state it is in.
    if (CGarageManager::PlayerPosition().z >= 950.0f)
        return;
    // Disabling stops new visits and the respray itself; a door already moving still finishes.
    if ((state == STATE_CLOSED || state == STATE_OPEN) && CGarageManager::respraysDisabled)
        return;
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_OPEN:
        if (IsPlayerCarStoppedInside()) {
            const int32_t m = pv->m_modelIndex;
            const bool excluded = m == 407 || m == 416 || m == 431 || m == 437;
            // Health below 250, police models, bicycles and the listed models are refused with a
            // message and no charge.
            if (pv->health >= 250.0f && !pv->IsPoliceModel() && !IsBicycle(pv) && !excluded) {
                // A balance of exactly 100 is enough.
                if (Money() > kResprayPrice - 1 || CGarageManager::freeResprays) {
                    state = STATE_CLOSING;
                    SetPadDisabled(true);
                    pv->dirtLevel = 0.0f;
                } else {
                    Message("GA_3");
                    Sound(14);
                    state = STATE_SERVICED;
                }
            } else {
                Message(IsBicycle(pv) ? "GA_1B" : "GA_1");
                Sound(15);
                state = STATE_SERVICED;
            }
            SetBackOff(true);
            // Every open respray shop runs this each frame, but the back-off flag is shared.
            // Recording the index lets just the shop that last set the flag clear it, so a distant
            // shop cannot cancel it.
            CGarageManager::resprayIndex = index;
        } else if (!PlayerEntirelyOutside(*this, 0.0f)) {
            SetBackOff(true);
            CGarageManager::resprayIndex = index;
        } else if (CGarageManager::resprayIndex == index) {
            SetBackOff(false);
        }
        // 64 is 8 squared: pursuers are held off once the player's vehicle is within 8 of the box.
        if (pv && GroundDistanceSqToBox(pv->GetPosition().x, pv->GetPosition().y) < 64.0f)
            HoldOffPursuers(*this);
        break;
    case STATE_CLOSING:
        PushCarsOutOfDoorway(pv);
        if (StepDoorClosing()) {
            state = STATE_CLOSED;
            Sound(16);
            timer = Now() + 2000;
            // The running value of stat 176 is added to stat 177 and starts again from zero, once
            // per closing.
            CStatTracker::AddValue(177, CStatTracker::ReadValue(176));
            CStatTracker::WriteValue(176, 0.0f);
        }
        if (pv) {
            // Zeroed on every frame of the closing, so the timer cannot run on before Respray
            // repairs the vehicle.
            if (float* burn = BurnTimer(pv))
                *burn = 0.0f;
            pv->vehicleFlags |= kVehResprayClosing;
        }
        HoldOffPursuers(*this);
        break;
    case STATE_CLOSED:
        // Respray sets the state to opening, so it runs once per visit.
        if (Now() > timer)
            Respray();
        break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_SERVICED;
        if (door > 0.5f) {
            SetPadDisabled(false);
            SetBackOff(false);
        }
        break;
    case STATE_SERVICED:
        if (PlayerEntirelyOutside(*this, 0.0f))
            state = STATE_OPEN;
        break;
    default: break;
    }
}

// Repairs and repaints the player's vehicle behind the closed door, then settles the price. What
// was wrong is noted before it is put right, since the charge depends on it.
void CGarage::Respray()
{
    state = STATE_OPENING;
    bool suspended = false;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (wanted && wanted->level != 0) {
        wanted->Suspend();
        suspended = true;
    }
    bool damaged = false, repainted = false;
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    if (pv && (pv->physicsClass == 0 || pv->physicsClass == 9)) {
        // Read before health is raised. A vehicle at 980 does not count as damaged, one at 900
        // does.
        damaged = pv->health < 970.0f;
        // Raises health to 1000 but never lowers a higher value.
        pv->health = std::max(pv->health, 1000.0f);
        if (float* burn = BurnTimer(pv))
            *burn = 0.0f;
        pv->Repair();
        CStatTracker::AddValue(138, 1.0f);
        CPlacementMatrix& m = pv->GetFullMatrix();
        // An overturned vehicle is put upright by negating right and up together. That is a half
        // turn about forward, so its heading stays; negating one alone would mirror the matrix.
        if (m.up.z < 0.0f) {
            m.right = m.right * -1.0f;
            m.up = m.up * -1.0f;
        }
        // Vehicles marked against repainting or showing a variant (index 0 or more) keep their
        // colours.
        if (!(pv->vehicleFlags & kVehNoRepaint) && pv->CurrentVariantIndex() < 0) {
            uint8_t old[4];
            std::copy(pv->colours, pv->colours + 4, old);
            if (auto* def = static_cast<CVehicleModelDef*>(pv->GetModel()))
                def->ChooseColours(&pv->colours[0], &pv->colours[1], &pv->colours[2], &pv->colours[3], 1);
            pv->SetCurrentVariant(-1);
            // The choice can come out the same as before, so the colours are compared; without a
            // real change there is no smoke and no repaint message.
            repainted = !std::equal(old, old + 4, pv->colours);
        }
        if (repainted) {
            if (CFxEffectInstance* smoke = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE)) {
                // The mask keeps the index within 0 to 127; colour 130 would read entry 2.
                const uint8_t* rgb = CVehicleColourTable::ms_colours[pv->colours[0] & 127];
                const CFxParticleParams tint(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 0.7f, 1.0f, 0.4f,
                                             1.0f);
                // Ten puffs in the new first colour, scattered up to 3 either way on the ground
                // plane around the vehicle.
                for (int32_t i = 0; i < 10; ++i) {
                    const CVec3 at = pv->GetPosition() + CVec3(RandomIn(-3.0f, 3.0f),
                                                               RandomIn(-3.0f, 3.0f), 0.0f);
                    smoke->EmitParticle(at, CVec3(0.0f, 0.0f, RandomIn(0.0f, 0.05f)), tint, 0, 0.0f, 1.2f,
                                        0.6f, 0.0f);
                }
            }
        }
        pv->dirtLevel = 0.0f;
        pv->vehicleFlags &= ~kVehResprayClosing;
    }
    if (flags & FLAG_SHOWS_GA_22) {
        Message("GA_22");
    } else if ((!suspended && !damaged) || CGarageManager::freeResprays) {
        if (repainted)
            Message(RandomIn(0.0f, 1.0f) < 0.5f ? "GA_15" : "GA_16");
    } else {
        Pay(kResprayPrice);
        CStatTracker::AddValue(16, static_cast<float>(kResprayPrice));
        // When both apply, the wanted-level message takes precedence over the repair one.
        Message(suspended ? "GA_2" : "GA_XX");
    }
    flags |= FLAG_SERVICED;
    if (pv)
        pv->vehicleFlags |= kVehResprayed;
}

// ---------------------------------------------------------------------------------------------------------------
// Delivery garages

void CGarage::CloseWithTarget()
{
    SetPadDisabled(true);
    SetBackOff(true);
    // Cleared because an earlier empty closing may have left it set, and FinishDeliveryClose would
    // then ignore the target.
    flags = static_cast<uint8_t>(flags & ~FLAG_CLOSED_WITHOUT_TARGET);
    state = STATE_CLOSING;
}

void CGarage::CloseWithoutTarget()
{
    // The player is taken to be away from the delivery, so controls and pursuit are not touched.
    state = STATE_CLOSING;
    flags |= FLAG_CLOSED_WITHOUT_TARGET;
}

// The closing of types 1, 14 and 21: a shut door on the target ends the delivery.
void CGarage::FinishDeliveryClose(bool keepVehicle)
{
    PushCarsOutOfDoorway(targetVehicle);
    if (!StepDoorClosing())
        return;
    // The flag is tested before the target, so a door closed without delivery leaves the target
    // set and the garage can open for it again.
    if (flags & FLAG_CLOSED_WITHOUT_TARGET) {
        state = STATE_CLOSED;
    } else if (targetVehicle) {
        state = STATE_CLOSED_WITH_VEHICLE;
        // Copied first because SetTarget clears the member. Dropping the target before deletion
        // also means the garage does not hold a pointer to a deleted vehicle.
        CVehicleEntity* target = targetVehicle;
        SetTarget(nullptr);
        if (keepVehicle)
            timer = Now() + 2000;
        else
            garage::DeleteVehicle(target);
    } else {
        state = STATE_CLOSED;
    }
    // Released after every closing; where nothing was held this has no effect.
    SetPadDisabled(false);
    SetBackOff(false);
}

void CGarage::UpdateDeliveryType1()
{
    // The player drives the target in, gets out and walks clear. The door then shuts and the
    // vehicle is deleted, and no case here leaves the closed-with-vehicle state.
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_CLOSED:
        // Equality with a target that is set also proves pv is not null, so its position can be
        // read.
        if (targetVehicle && pv == targetVehicle &&
            GroundDistanceToBox(pv->GetPosition().x, pv->GetPosition().y) < 8.0f)
            state = STATE_OPENING;
        break;
    case STATE_OPEN:
        if (!PlayerNear(*this)) {
            // The check for an abandoned garage runs on one frame in 32. A target touching the
            // garage keeps the door open.
            if ((CFrameClock::frameCounter & 31u) == 0 && (!targetVehicle || !IsEntityTouching(targetVehicle)))
                CloseWithoutTarget();
        } else if (targetVehicle && IsEntityEntirelyInside(targetVehicle, 0.0f) && pv != targetVehicle &&
                   PlayerEntirelyOutside(*this, 2.0f)) {
            CloseWithTarget();
        }
        break;
    case STATE_CLOSING: FinishDeliveryClose(false); break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

void CGarage::UpdateDeliveryKeeping()
{
    // Unlike type 1, the player stays in the target while the door shuts on it, and the vehicle is
    // kept.
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_CLOSED:
        if (targetVehicle && pv == targetVehicle &&
            GroundDistanceToBox(pv->GetPosition().x, pv->GetPosition().y) < 17.0f)
            state = STATE_OPENING;
        break;
    case STATE_OPEN:
        // Losing the target closes the door just as walking away does, and neither counts as a
        // delivery.
        if (!PlayerNear(*this) || !targetVehicle)
            CloseWithoutTarget();
        else if (pv == targetVehicle && IsPlayerCarStoppedInside() && !IsAnyCarStraddlingDoor())
            CloseWithTarget();
        break;
    case STATE_CLOSING: FinishDeliveryClose(true); break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    case STATE_CLOSED_WITH_VEHICLE:
        // Type 21 stays shut with its vehicle; type 14 opens again once the timer has passed.
        if (type == 14 && Now() > timer)
            state = STATE_OPENING;
        break;
    default: break;
    }
}

void CGarage::UpdateDeliveryType20()
{
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_CLOSED:
        if (targetVehicle && pv == targetVehicle &&
            GroundDistanceToBox(pv->GetPosition().x, pv->GetPosition().y) < 8.0f)
            state = STATE_OPENING;
        break;
    case STATE_OPEN:
        // The door closes just when the player is far and the target wholly outside. Closing makes
        // no delivery and leaves the target set.
        if (!PlayerNear(*this) && targetVehicle && IsEntityEntirelyOutside(targetVehicle, 0.0f))
            CloseWithoutTarget();
        break;
    case STATE_CLOSING:
        PushCarsOutOfDoorway(targetVehicle);
        if (StepDoorClosing())
            state = STATE_CLOSED;
        break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

void CGarage::UpdateDeliveryType23()
{
    // There is no case for the closed state, so opening has to be ordered from elsewhere.
    switch (state) {
    case STATE_OPEN:
        if (targetVehicle && IsEntityEntirelyInside(targetVehicle, 0.0f) && !IsAnyCarStraddlingDoor() &&
            PlayerEntirelyOutside(*this, 0.0f)) {
            // Controls are held until the door is shut. The target is neither cleared nor deleted
            // here.
            SetPadDisabled(true);
            flags = static_cast<uint8_t>(flags & ~FLAG_CLOSED_WITHOUT_TARGET);
            state = STATE_CLOSING;
        }
        break;
    case STATE_CLOSING:
        if (StepDoorClosing()) {
            state = STATE_CLOSED;
            SetPadDisabled(false);
        }
        break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Vehicle-class garages and plain doors

bool CGarage::IsPlayerVehicleOfClass() const
{
    const CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    if (!pv || !pv->handling)
        return false;
    // The class bits: the high half of the handling category byte.
    const uint32_t bits = static_cast<uint32_t>(pv->handling->CategoryByte() >> 4);
    // A category byte of 0x20 gives bits 2 and fits type 36; 0x40 gives 4 and fits type 37. Type
    // 38 takes vehicles with neither bit, such as 0x10.
    if (type == 36)
        return (bits & 2u) != 0;
    if (type == 37)
        return (bits & 4u) != 0;
    return (bits & 6u) == 0;
}

void CGarage::UpdateClassGarage()
{
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_CLOSED:
        // The class test must stay first: it is false without a vehicle, which is what allows pv
        // to be read after it.
        if (IsPlayerVehicleOfClass() && GroundDistanceToBox(pv->GetPosition().x, pv->GetPosition().y) < 8.0f)
            state = STATE_OPENING;
        break;
    case STATE_OPEN:
        if (!PlayerNear(*this) && (CFrameClock::frameCounter & 31u) == 0) {
            // Once the player is far, a vehicle touching the garage still keeps it open; this is
            // tested on one frame in 32.
            const bool keep = (IsPlayerVehicleOfClass() && IsEntityTouching(pv)) || IsAnyOtherCarTouching(nullptr);
            if (!keep)
                CloseWithoutTarget();
        }
        break;
    case STATE_CLOSING:
        PushCarsOutOfDoorway(pv);
        if (StepDoorClosing())
            state = STATE_CLOSED;
        break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

// The grid search uses the garage's axis-aligned bounds, which can be wider than a turned garage,
// so each of up to 16 candidates is then tested against the garage itself.
bool CGarage::AnythingTouchingInBox() const
{
    CWorldEntity* found[16];
    int16_t count = 0;
    CWorldGrid::GatherInBox(CVec3(minX, minY, bottomZ), CVec3(maxX, maxY, topZ), &count, 16, found, false, true, true,
                            false, false);
    for (int32_t i = 0; i < count; ++i)
        if (IsEntityTouching(found[i]))
            return true;
    return false;
}

void CGarage::UpdateType11()
{
    // Stays open while something touches it and closes when clear. Once shut it has no way to open
    // from here.
    switch (state) {
    case STATE_OPEN:
        if (!AnythingTouchingInBox())
            state = STATE_CLOSING;
        break;
    case STATE_CLOSING:
        if (StepDoorClosing())
            state = STATE_CLOSED;
        // Runs after the door step and overrides it, so something entering on the very frame the
        // door shuts still reopens it.
        if (AnythingTouchingInBox())
            state = STATE_OPENING;
        break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

void CGarage::UpdateType43()
{
    CVehicleEntity* pv = CGarageManager::PlayerVehicle();
    switch (state) {
    case STATE_OPEN:
        // Either a nearby player or a car touching the garage is enough to keep it open.
        if (!PlayerNear(*this) && !IsAnyOtherCarTouching(nullptr))
            state = STATE_CLOSING;
        break;
    case STATE_CLOSING:
        PushCarsOutOfDoorway(pv);
        if (StepDoorClosing())
            state = STATE_CLOSED;
        break;
    case STATE_OPENING:
        if (StepDoorOpening())
            state = STATE_OPEN;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Impound garages

void CGarage::UpdateImpound()
{
    // No door is moved here: the state follows the player's distance and height, and cars appear
    // or are stored as it changes.
    const CVec3 p = CGarageManager::PlayerPosition();
    const float dSq = GroundDistanceSqToBox(p.x, p.y);
    // The player must be above the floor and more than 2 below the top, so passing over or under
    // the garage does not bring its cars out.
    const bool level = p.z < topZ - 2.0f && p.z > bottomZ;
    const int32_t table = StoreTableOfType(type);
    if (state == STATE_CLOSED) {
        if (level && dSq < 3600.0f) {
            // Positions are written into the snapshots first, because restoring places each car
            // from them. If a model is still loading, the garage stays closed and tries again next
            // frame.
            LineUpImpoundedCars(table);
            if (RestoreImpoundedCars(table))
                state = STATE_OPEN;
        }
    } else if (state == STATE_OPEN || state == STATE_CLOSING) {
        // Cars come out within 60 (3600 is 60 squared) and go back beyond 65 (4225), so a player
        // at 62 changes nothing. Leaving the height range or a closing state set elsewhere stores
        // them at once.
        if (!(level && dSq <= 4225.0f && state != STATE_CLOSING)) {
            state = STATE_CLOSED;
            StoreImpoundedCars(table, 3);
        }
    }
}

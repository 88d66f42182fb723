/*
 * Lets the player skip a drive: an offer is recorded, taken with a touch button, and carried out
 * behind a faded screen. Update moves state on from an offer through kSkipping to kArriving or
 * kArrived, and startTime changes meaning with it: the moment of the offer first, later the time a
 * wait ends. The pad's skip bit is set from Take until the arrival is over or Cancel runs, so a
 * path that leaves those states must release it.
 */
#include "Code/gameplay/TripSkip.h"

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"

namespace {

constexpr float kTripSkipPi = 3.14159265358979f;
constexpr float kFadeBackSeconds = 0.5f;
constexpr float kTakeFadeSeconds = 0.5f;
constexpr float kArriveFadeSeconds = 1.5f;
constexpr int32_t kArriveHoldMs = 1500;
constexpr int32_t kSkipWidget = 41;

int32_t NowMs() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

void ReleasePad()
{
    // Clears just this one bit, so other reasons for disabling the pad stay in force.
    if (CControlPad* pad = CControlPad::ForPlayer(0))
        pad->disableFlags = static_cast<uint16_t>(pad->disableFlags & ~CTripSkip::kPadSkipBit);
}

void HoldPad()
{
    if (CControlPad* pad = CControlPad::ForPlayer(0))
        pad->disableFlags = static_cast<uint16_t>(pad->disableFlags | CTripSkip::kPadSkipBit);
}

// Moves the player, or the vehicle it drives, to the destination.
void MoveToDestination()
{
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return;
    const CVec3& to = CTripSkip::destination;
    const float radians = CTripSkip::heading * kTripSkipPi / 180.0f;
    CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr;
    if (vehicle) {
        // Done before the move, while the destination can still be cleared for the arriving
        // vehicle.
        CScriptEngine::RemoveBlockersAt(to, vehicle);
        vehicle->SetPosition(to);
        vehicle->PlaceAt(to.x, to.y, to.z);
        vehicle->SetHeading(radians);
        vehicle->WritePlacementToRenderObject();
        // physicsClass decides which cast is valid; other classes stay at the height they were
        // given.
        if (vehicle->physicsClass == 9)
            static_cast<CMotorbikeEntity*>(vehicle)->SettleOnGround();
        else if (vehicle->physicsClass == 0)
            static_cast<CCarEntity*>(vehicle)->SettleOnGround();
        // Read after SetHeading, so the vehicle rolls off in its new direction, at 0.4 per
        // fiftieth of a second, or 20 units per second.
        if (vehicle->m_matrix)
            vehicle->moveSpeed = vehicle->m_matrix->forward * 0.4f;
        CGameCamera::alignBehindTarget = true;
        CGameCamera::alignHeading = vehicle->GetHeading() - kTripSkipPi / 2.0f;
    } else {
        CScriptEngine::RemoveBlockersAt(to, ped);
        // On foot the destination's z and heading are not used: the ped goes one unit above the
        // ground found there, which is why Update loads the area first.
        ped->Teleport(to.x, to.y, CWorldGrid::GroundHeightAt(to.x, to.y) + 1.0f);
    }
}

} // namespace

void CTripSkip::Offer(bool vehicleOnly, CVehicleEntity* vehicle, bool withoutFade, float x, float y, float z,
                      float headingDegrees)
{
    // Must run before state is overwritten, because Cancel looks at the old state to decide
    // whether a skip under way needs its fade undone.
    Cancel(0);
    state = vehicleOnly ? kVehicleOffer : kOffered;
    destination = CVec3(x, y, z);
    heading = headingDegrees;
    startTime = NowMs();
    // Null lets a vehicle of any accepted kind take the offer.
    TrackRef(requiredVehicle, vehicle);
    noFade = withoutFade ? 1 : 0;
}

void CTripSkip::Cancel(int32_t keepVehicleOffer)
{
    if (state == kVehicleOffer && keepVehicleOffer != 0)
        return;
    // Only in this state has the screen been faded out with no fade back started yet.
    if (state == kSkipping) {
        CGameCamera::SetFadeTint(0, 0, 0);
        CGameCamera::StartFade(1, kFadeBackSeconds);
    }
    state = kNone;
    ReleasePad();
}

bool CTripSkip::IsAvailable()
{
    if (currentArea != 0 || CGameCamera::IsFadeActive())
        return false;
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return false;
    if ((state == kOffered || state == kVehicleOffer) && ped->IsInVehicle() && ped->vehicle) {
        const CVehicleEntity* vehicle = ped->vehicle;
        if (requiredVehicle && requiredVehicle != vehicle)
            return false;
        const int32_t kind = vehicle->vehicleKind;
        return kind == 0 || kind == 1 || kind == 2 || kind == 9 || kind == 10;
    }
    // Without a vehicle the skip is open only to a swimming ped, and only under kVehicleOffer; a
    // plain kOffered needs a vehicle.
    return state == kVehicleOffer && ped->mind && ped->mind->SwimTask() != nullptr;
}

bool CTripSkip::TakeArrival()
{
    if (state != kArrived)
        return false;
    // Cleared on reading, so one arrival is reported once. Only skips made without the fade reach
    // kArrived.
    state = kNone;
    return true;
}

void CTripSkip::Take()
{
    if (!IsAvailable())
        return;
    CGameCamera::SetFadeTint(0, 0, 0);
    CGameCamera::StartFade(0, kTakeFadeSeconds);
    HoldPad();
    state = kSkipping;
    // Lies in the future: taken at 10000, the move waits until the clock is past 10500, when the
    // fade has had its time.
    startTime = NowMs() + static_cast<int32_t>(kTakeFadeSeconds * 1000.0f);
}

void CTripSkip::Update()
{
    const int32_t now = NowMs();
    // Only the plain offer lapses near the destination, measured flat without height; a
    // kVehicleOffer ends by time or Cancel.
    if (state == kOffered) {
        const CVec3 at = CPlayerRecord::GetPosition(-1);
        const float dx = at.x - destination.x, dy = at.y - destination.y;
        if (std::sqrt(dx * dx + dy * dy) < kLapseDistance)
            state = kNone;
    }
    if ((state == kOffered || state == kVehicleOffer) && now > startTime + static_cast<int32_t>(kOfferTimeMs))
        state = kNone;
    // The skip button shows while the skip is available (the query enables it) and takes the offer.
    if (IsAvailable() && CTouchControls::IsWidgetReleased(kSkipWidget, nullptr, 3))
        Take();
    // Cannot run in the same call as Take, whose startTime is still half a second ahead.
    if (state == kSkipping && now > startTime) {
        CFrameClock::BeginLongOperation();
        CResourceStreamer::LoadCollisionAndPlacementNow(destination);
        CResourceStreamer::LoadAroundPointNow(destination);
        // Read before the move, since the clock is advanced by the distance from the old position.
        const CVec3 from = CPlayerRecord::GetPosition(-1);
        const float m = std::sqrt((from.x - destination.x) * (from.x - destination.x) +
                                  (from.y - destination.y) * (from.y - destination.y));
        MoveToDestination();
        startTime = NowMs() + kArriveHoldMs;
        CFrameClock::EndLongOperation();
        CTwoPlayerGame::AdvanceClock(TripMinutes(m));
        // No fade back is started here; kArrived waits for TakeArrival, and the pad is given back
        // at once.
        if (noFade) {
            state = kArrived;
            ReleasePad();
        } else {
            CGameCamera::SetFadeTint(0, 0, 0);
            CGameCamera::StartFade(1, kArriveFadeSeconds);
            state = kArriving;
        }
        return;
    }
    // With the fade, the pad stays held for 1500 ms after the move, as long as the fade itself
    // lasts.
    if (state == kArriving && now > startTime) {
        state = kNone;
        ReleasePad();
    }
}

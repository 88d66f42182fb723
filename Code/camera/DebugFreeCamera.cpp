#include <algorithm>
#include <cmath>

#include "Code/Core/PlayerRecord.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {

const CVec3 kFreeCameraStart(796.0f, -937.0f, 40.0f);
constexpr float kFreeCameraNearClip = 0.3f;
constexpr float kFreeCameraFov = 70.0f;
constexpr float kPitchPerStick = kPi / 180.0f / 50.0f;
constexpr float kHeadingPerStick = 0.02617994f / 19.0f;
constexpr float kPitchLimit = 1.5620697f;
constexpr float kSpeedStep = 0.1f;
constexpr float kSpeedLimit = 70.0f;
constexpr float kLowestZ = -450.0f;
constexpr int32_t kMoveButton = 3;
constexpr int32_t kFasterButton = 10;
constexpr int32_t kSlowerButton = 12;
// The world grid: 120 x 120 sectors of 50 units centred on the origin, of which sectors 5 to 115 are kept.
constexpr float kSectorSize = 50.0f;
constexpr float kGridCentre = 60.0f;
constexpr float kLowSector = 5.0f;
constexpr float kHighSector = 115.0f;
constexpr double kEdge = (kHighSector - kGridCentre) * kSectorSize;   // 2750

bool PastHighEdge(float v) { return v / kSectorSize + kGridCentre > kHighSector; }
bool PastLowEdge(float v) { return v / kSectorSize + kGridCentre < kLowSector; }

// From here on every float is a whole number, so the walk below ends exactly on the edge.
constexpr float kWholeFloats = 16777216.0f;

// Brings a coordinate back inside the kept sectors by whole units: the value the walk one unit at a time ends on,
// with all but the last steps taken at once, so that a position too far out for single precision to step still
// ends. Below 2^24 the arithmetic in double is exact.
float KeepInGrid(float v)
{
    if (PastHighEdge(v)) {
        if (v >= kWholeFloats)
            return static_cast<float>(kEdge);
        const double steps = std::max(std::floor(static_cast<double>(v) - kEdge) - 1.0, 0.0);
        v = static_cast<float>(static_cast<double>(v) - steps);
        while (PastHighEdge(v))
            v -= 1.0f;
    } else if (PastLowEdge(v)) {
        if (v <= -kWholeFloats)
            return static_cast<float>(-kEdge);
        const double steps = std::max(std::floor(-kEdge - static_cast<double>(v)) - 1.0, 0.0);
        v = static_cast<float>(static_cast<double>(v) + steps);
        while (PastLowEdge(v))
            v += 1.0f;
    }
    return v;
}

bool Held(const CPadInputState& state, int32_t button) { return state.Button[button] != 0; }

} // namespace

void CCameraView::ProcessDebugFreeCamera()
{
    if (resetPending) {
        source = kFreeCameraStart;
        CGameCamera::ReleaseEntity(targetEntity);
        resetPending = false;
    }
    if (CGameCamera::sceneCamera)
        SgCameraSetNearClip(CGameCamera::sceneCamera, kFreeCameraNearClip);
    fov = kFreeCameraFov;

    const CControlPad* pad = CControlPad::ForPlayer(1);
    pitch += static_cast<float>(pad->currentState.LeftStickY) * kPitchPerStick;
    heading += static_cast<float>(pad->currentState.LeftStickX) * kHeadingPerStick;

    const CVec3 lookAt = targetEntity ? targetEntity->GetPosition() : source;

    const bool pitchBelow = pitch < -kPitchLimit;
    pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
    if (pitchBelow) {
        freeCameraSpeed = std::clamp(freeCameraSpeed, -kSpeedLimit, kSpeedLimit);
    } else if (Held(pad->currentState, kFasterButton)) {
        freeCameraSpeed = std::clamp(freeCameraSpeed + kSpeedStep, -kSpeedLimit, kSpeedLimit);
    } else if (Held(pad->currentState, kSlowerButton)) {
        freeCameraSpeed = std::clamp(freeCameraSpeed - kSpeedStep, -kSpeedLimit, kSpeedLimit);
    } else {
        freeCameraSpeed = 0.0f;
    }

    front = lookAt - source;
    if (front.x == 0.0f && front.y == 0.0f && front.z == 0.0f)
        front = CVec3(1.0f, 0.0f, 0.0f);
    front.MakeUnit();
    source = source + front * freeCameraSpeed;
    source.z = std::max(source.z, kLowestZ);

    if (Held(pad->currentState, kMoveButton) && !Held(pad->previousState, kMoveButton)) {
        if (CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, true))
            vehicle->PlaceAt(source.x, source.y, source.z);
        else if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
            ped->SetPosition(source);
    }

    source.x = KeepInGrid(source.x);
    source.y = KeepInGrid(source.y);
    RebuildUp();
}

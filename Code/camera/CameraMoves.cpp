/*
 * Plays timed moves of the camera's position, look-at point and field of view, and a random
 * hand-held shake. A Start method stores the end points and the start and end times in game
 * milliseconds; the matching Process method interpolates while the end time has not passed. The
 * moves only produce values and active flags, whereas ProcessHandheldShake changes the active
 * view's front and up directly. Each shaker keeps its own offsets and velocities from call to
 * call.
 */
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "OS/IOSViewController.h"

namespace {

float Now() { return static_cast<float>(CFrameClock::gameTimeMs); }

// The fraction of a move at now; a move without length is at its end at once.
float MoveFraction(float start, float end, bool ease)
{
    float t = end > start ? (Now() - start) / (end - start) : 1.0f;
    // Half a sine wave replaces the straight line, slow at both ends. A t of 0 stays 0, 0.25
    // becomes about 0.15, 0.5 stays 0.5 and 1 stays 1.
    if (ease)
        t = (std::sin((270.0f - 180.0f * t) * 3.14159265f / 180.0f) + 1.0f) * 0.5f;
    return t;
}

struct GeneratorTuning {
    float limitZ;
    int32_t kickChance;
    float kickSize;
};
// Row i tunes shaker i + 1; shaker 0 keeps its default values.
constexpr GeneratorTuning kTuning[5] = {
    {0.01f, 15, 0.001f}, {0.04f, 20, 0.001f}, {0.01f, 10, 0.0005f}, {0.01f, 20, 0.002f}, {0.01f, 2, 0.003f},
};

} // namespace

// The destination comes before the origin here and in StartLookAtMove, while StartFovMove takes
// ease first and then from before to.
void CGameCamera::StartPositionMove(const CVec3& to, const CVec3& from, bool ease, float durationMs)
{
    positionMoveStart = Now();
    positionMoveEnd = Now() + durationMs;
    positionMoveFrom = from;
    positionMoveTo = to;
    positionMoveEase = ease;
}

void CGameCamera::StartLookAtMove(const CVec3& to, const CVec3& from, bool ease, float durationMs)
{
    lookAtMoveStart = Now();
    lookAtMoveEnd = Now() + durationMs;
    lookAtMoveFrom = from;
    lookAtMoveTo = to;
    lookAtMoveEase = ease;
}

void CGameCamera::StartFovMove(bool ease, float from, float to, float durationMs)
{
    fovMoveStart = Now();
    fovMoveEnd = Now() + durationMs;
    fovMoveFrom = from;
    fovMoveTo = to;
    fovMoveEase = ease;
}

void CGameCamera::StartHandheldShake(int32_t generator, float durationMs, float strength)
{
    // A refused generator leaves a running shake as it was.
    if (generator < 0 || generator >= kHandheldShakerCount) {
        OsLogFormat("Camera: hand-held shake generator %d refused", generator);
        return;
    }
    handheldStrength = strength;
    handheldRecord = generator;
    handheldStart = Now();
    handheldEnd = Now() + durationMs;
}

void CGameCamera::ResetScriptedMoves()
{
    // Game time is never negative, so an end time of -1 makes the Process methods treat the move
    // as over.
    positionMoveStart = positionMoveEnd = -1.0f;
    lookAtMoveStart = lookAtMoveEnd = -1.0f;
    fovMoveStart = fovMoveEnd = -1.0f;
    handheldStart = handheldEnd = -1.0f;
    fovMoveFrom = fovMoveTo = 0.0f;
    positionMoveEase = lookAtMoveEase = fovMoveEase = true;
    positionMoveActive = lookAtMoveActive = fovMoveActive = false;
    positionMoveHold = lookAtMoveHold = fovMoveHold = false;
}

// The active flag is only raised here, and ResetScriptedMoves clears it. After the end a held move
// keeps the last value that was computed.
void CGameCamera::ProcessPositionMove()
{
    if (positionMoveEnd >= Now()) {
        positionMoveActive = true;
        const float t = MoveFraction(positionMoveStart, positionMoveEnd, positionMoveEase);
        positionMoveValue = positionMoveFrom + (positionMoveTo - positionMoveFrom) * t;
    } else if (positionMoveHold) {
        positionMoveActive = true;
    }
}

void CGameCamera::ProcessLookAtMove()
{
    if (lookAtMoveEnd >= Now()) {
        lookAtMoveActive = true;
        const float t = MoveFraction(lookAtMoveStart, lookAtMoveEnd, lookAtMoveEase);
        lookAtMoveValue = lookAtMoveFrom + (lookAtMoveTo - lookAtMoveFrom) * t;
    } else if (lookAtMoveHold) {
        lookAtMoveActive = true;
    }
}

void CGameCamera::ProcessFovMove()
{
    if (fovMoveEnd >= Now()) {
        fovMoveActive = true;
        const float t = MoveFraction(fovMoveStart, fovMoveEnd, fovMoveEase);
        fovMoveValue = fovMoveFrom + (fovMoveTo - fovMoveFrom) * t;
    } else if (fovMoveHold) {
        fovMoveActive = true;
    }
}

void CGameCamera::ProcessHandheldShake()
{
    // Done once, on the first call. Reset overwrites a whole shaker with defaults, so the tuning
    // has to be written after it.
    if (!handheldTuned) {
        for (HandheldShaker& g : handheldShakers)
            g.Reset();
        for (int32_t i = 0; i < 5; ++i) {
            HandheldShaker& g = handheldShakers[i + 1];
            g.limit[2] = kTuning[i].limitZ;
            g.kickChance = kTuning[i].kickChance;
            g.kickSize = kTuning[i].kickSize;
        }
        handheldTuned = true;
    }
    if (handheldRecord < 0 || handheldRecord >= kHandheldShakerCount)
        return;
    HandheldShaker& g = handheldShakers[handheldRecord];
    g.Update(handheldStrength);
    CCameraView& view = ActiveView();
    view.front = MultiplyDirectionTransposed(view.front, g.rotation);
    view.front.MakeUnit();
    // Rolls the picture by tilting up sideways, using the second offset as the angle. The offsets
    // are stored without strength, so it is applied again here.
    const float a = g.offset[1] * handheldStrength;
    view.up = CVec3(std::sin(a), 0.0f, std::cos(a));
    // Makes up perpendicular to front again. The second pass first tips an exactly vertical front
    // a little, so that it has a horizontal part.
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (pass == 1 && view.front.x == 0.0f && view.front.y == 0.0f) {
            view.front.x = 0.0001f;
            view.front.y = 0.0001f;
        }
        CVec3 right = CVec3::Cross(view.front, view.up);
        right.MakeUnit();
        view.up = CVec3::Cross(right, view.front);
    }
}

void HandheldShaker::Reset()
{
    *this = HandheldShaker();
    // Small random starting speeds keep the shakers from all moving alike.
    velocity[0] = 0.0002f * GameRandomUnit();
    velocity[1] = 0.0002f * GameRandomUnit();
    velocity[2] = 0.0001f * GameRandomUnit();
    rotation.MakeIdentity();
}

void HandheldShaker::Update(float strength)
{
    const float ms = static_cast<float>(static_cast<int32_t>(CFrameClock::timeStepRaw / 50.0f * 1000.0f));
    // Frame length in units of 33.333 ms: a 20 ms frame gives 0.6.
    const float n = ms / 33.333f;
    for (int32_t i = 0; i < 3; ++i) {
        // The pull grows from pushBase at the centre to pushRange at the limit, and is multiplied
        // by damping while the offset is still moving outwards.
        float g = pushBase + std::fabs(offset[i] / limit[i]) * (pushRange - pushBase);
        if ((offset[i] > 0.0f && velocity[i] > 0.0f) || (offset[i] < 0.0f && velocity[i] < 0.0f))
            g *= damping[i];
        const float push = g * accel[i] * GameRandomUnit();
        // The push is directed against the offset, which makes it swing around zero.
        velocity[i] += offset[i] > 0.0f ? -push : push;
    }
    // A smaller kickChance kicks more often. With 20 and a 20 ms frame k is 12, so r is one of
    // 0..10 and a kick comes about once in 11 frames. Below a k of 3, r cannot reach 1 and there
    // is no kick.
    const int32_t k = static_cast<int32_t>(n * static_cast<float>(kickChance));
    const float draw = static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f;
    const int32_t r = static_cast<int32_t>(draw * static_cast<float>(k - 1));
    if (r == 1)
        for (float& v : velocity)
            v += kickSize * (2.0f * GameRandomUnit() - 1.0f);
    for (int32_t i = 0; i < 3; ++i) {
        offset[i] += n * velocity[i];
        // Only the offset is clamped; the velocity is kept, and the pull towards the centre has to
        // turn it round.
        if (offset[i] > limit[i])
            offset[i] = limit[i];
        else if (offset[i] < -limit[i])
            offset[i] = -limit[i];
    }
    rotation.MakeRotationXYZ(offset[0] * strength, offset[1] * strength, offset[2] * strength);
}

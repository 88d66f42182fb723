/*
 * Loads a cutscene's camera path from text and turns it into the view's position, target, roll and
 * field of view at each update. Four tracks are held as flat float arrays: the key count, then
 * keys that start with a time in seconds. Tracks 0 to 3 are field of view, roll, position and
 * target. UpdateCamera advances the elapsed time and one cursor per track, and the evaluators
 * blend between the key at the cursor and the one before. The game camera shares these arrays, so
 * it is handed the pointers again after they change.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/CutscenePlayer.h"

namespace {

// A scalar key is time, value, incoming control, outgoing control; a point key has the same order
// with three floats for each of the last three parts.
constexpr int32_t kStride[CCutscenePlayer::NUM_TRACKS] = {4, 4, 10, 10};
constexpr int32_t kMaxFileSize = 1 << 20;

int32_t KeyCount(int32_t track) { return static_cast<int32_t>(CCutscenePlayer::cameraTracks[track][0]); }
// Index of the last key's time: 3 keys of 4 floats give 1 + 2 * 4 = 9.
int32_t LastKey(int32_t track) { return 1 + (KeyCount(track) - 1) * kStride[track]; }

// Splits a key line into floats; false when a value does not read or there are more than the track takes.
bool ReadKeyLine(const char* line, float* out, int32_t expected)
{
    // strtok_r writes into its input, hence the copy; the line must not be longer than
    // MAX_PATH_LINE.
    char copy[CCutscenePlayer::MAX_PATH_LINE + 1];
    std::strcpy(copy, line);
    int32_t n = 0;
    char* save = nullptr;
    for (char* tok = strtok_r(copy, ", \t", &save); tok; tok = strtok_r(nullptr, ", \t", &save)) {
        char* end = nullptr;
        float v = std::strtof(tok, &end);
        if (end == tok || *end != '\0' || n >= expected)
            return false;
        out[n++] = v;
    }
    return n == expected;
}

// Moves the cursor as the pair (previous, current) requires and returns the blend factor at t.
float PairFactor(int32_t track, float t, int32_t& prev, int32_t& cur)
{
    const float* tr = CCutscenePlayer::cameraTracks[track];
    const int32_t s = kStride[track];
    const int32_t last = LastKey(track);
    int32_t& cursor = CCutscenePlayer::cameraCursors[track];
    // A cursor of 0 is not placed yet; it goes to the second key, or to the only one.
    if (cursor < 1)
        cursor = 1 + s <= last ? 1 + s : last;
    const float lastTime = tr[last] * 1000.0f;
    // A pair at most 32 ms apart is stepped over: with keys at 2.00 s and 2.02 s the cursor moves
    // on one key if there is one. This can put the pair ahead of t, so the factor is clamped at
    // the end.
    if (t < lastTime && cursor > last) {
        cursor = last;
    } else if (cursor <= last && cursor - s >= 1 && (tr[cursor] - tr[cursor - s]) * 1000.0f <= 32.0f) {
        cursor = cursor + s <= last ? cursor + s : last;
    }
    if (cursor > last)
        cursor = last;
    cur = cursor;
    prev = cursor - s >= 1 ? cursor - s : cursor;
    if (t > lastTime)
        return 1.0f;
    const float span = (tr[cur] - tr[prev]) * 1000.0f;
    if (span <= 0.0f)
        return 1.0f;
    // At t = 1500 between keys at 1 s and 3 s this is 500 / 2000 = 0.25.
    float f = (t - tr[prev] * 1000.0f) / span;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

float Bezier(float p0, float c0, float c1, float p1, float f)
{
    const float g = 1.0f - f;
    return g * g * g * p0 + 3.0f * f * g * g * c0 + 3.0f * f * f * g * c1 + f * f * f * p1;
}

// The game camera reads the tracks as its cutscene key tables.
void HandTracksToCamera()
{
    for (int32_t k = 0; k < CCutscenePlayer::NUM_TRACKS; ++k)
        CGameCamera::cutsceneSplines[k] = CCutscenePlayer::cameraTracks[k];
}

} // namespace

void CCutscenePlayer::FreeCameraPath()
{
    for (float*& t : cameraTracks) {
        delete[] t;
        t = nullptr;
    }
    // Passes on the nulls, so the camera keeps no pointer to a freed array.
    HandTracksToCamera();
    CGameCamera::cutsceneCameraStarted = false;
}

bool CCutscenePlayer::ParseCameraPath(const char* text, size_t length)
{
    FreeCameraPath();
    int32_t track = 0, keysLeft = 0, written = 0;
    bool expectCount = true;
    size_t pos = 0;
    while (pos < length && track < NUM_TRACKS) {
        size_t end = pos;
        while (end < length && text[end] != '\n' && text[end] != '\0')
            ++end;
        size_t n = end - pos;
        if (n > 0 && text[pos + n - 1] == '\r')
            --n;
        if (n > MAX_PATH_LINE) {
            FreeCameraPath();
            return false;
        }
        char line[MAX_PATH_LINE + 1];
        std::memcpy(line, text + pos, n);
        line[n] = '\0';
        pos = end + 1;
        if (n == 0 || line[0] == '#')
            continue;
        if (keysLeft > 0) {
            const int32_t s = kStride[track];
            if (!ReadKeyLine(line, cameraTracks[track] + 1 + written * s, s)) {
                FreeCameraPath();
                return false;
            }
            ++written;
            if (--keysLeft == 0)
                ++track;
            continue;
        }
        // After a track's last key, lines are skipped until one starts with ';'; only then is the
        // next count read.
        if (!expectCount) {
            if (line[0] == ';')
                expectCount = true;
            continue;
        }
        char* endPtr = nullptr;
        long count = std::strtol(line, &endPtr, 10);
        if (endPtr == line)
            continue;
        if (count < 1 || count > MAX_PATH_KEYS) {
            FreeCameraPath();
            return false;
        }
        // One float for the count plus the keys: 3 keys of 10 floats need 31.
        cameraTracks[track] = new float[static_cast<size_t>(count) * kStride[track] + 1]();
        cameraTracks[track][0] = static_cast<float>(count);
        keysLeft = static_cast<int32_t>(count);
        written = 0;
        expectCount = false;
    }
    // The track number advances only after its last key, so this also catches a text that ends
    // inside a track.
    if (track < NUM_TRACKS) {
        FreeCameraPath();
        return false;
    }
    HandTracksToCamera();
    return true;
}

bool CCutscenePlayer::ReadCameraPath(const char* fileName)
{
    FreeCameraPath();
    OsFile* file = CFileAccess::Open(fileName, "rb");
    if (!file)
        return false;
    const int32_t size = CFileAccess::GetSize(file);
    bool ok = false;
    if (size > 0 && size <= kMaxFileSize) {
        std::vector<char> text(static_cast<size_t>(size));
        if (CFileAccess::ReadBytes(file, text.data(), size) == size)
            ok = ParseCameraPath(text.data(), text.size());
    }
    CFileAccess::Close(file);
    return ok;
}

float CCutscenePlayer::EvaluateScalarTrack(int32_t track, float timeMs)
{
    int32_t prev, cur;
    const float f = PairFactor(track, timeMs, prev, cur);
    const float* tr = cameraTracks[track];
    const float p0 = tr[prev + 1], c0 = tr[prev + 3], c1 = tr[cur + 2], p1 = tr[cur + 1];
    // An outgoing control equal to the value marks a straight segment, and the next key's incoming
    // control is then ignored: 70 to 50 at 0.25 gives 65.
    if (c0 == p0)
        return p0 + f * (p1 - p0);
    return Bezier(p0, c0, c1, p1, f);
}

CVec3 CCutscenePlayer::EvaluatePointTrack(int32_t track, float timeMs)
{
    int32_t prev, cur;
    const float f = PairFactor(track, timeMs, prev, cur);
    const float* tr = cameraTracks[track];
    const float* p0 = tr + prev + 1;
    const float* c0 = tr + prev + 7;
    const float* c1 = tr + cur + 4;
    const float* p1 = tr + cur + 1;
    float r[3];
    const bool linear = p0[0] == c0[0] && p0[1] == c0[1] && p0[2] == c0[2];
    for (int32_t k = 0; k < 3; ++k)
        r[k] = linear ? p0[k] + f * (p1[k] - p0[k]) : Bezier(p0[k], c0[k], c1[k], p1[k], f);
    return CVec3(r[0], r[1], r[2]) + CGameCamera::cutsceneOffset;
}

void CCutscenePlayer::UpdateCamera(CCameraView& view, float timeStep)
{
    if (CGameCamera::cutsceneCameraStopped)
        return;
    for (float* t : cameraTracks)
        if (!t)
            return;
    if (!CGameCamera::cutsceneCameraStarted) {
        view.cutsceneElapsed = 0.0f;
        // The last key of the position track alone sets the length, whatever the other tracks
        // hold.
        view.cutsceneDuration = static_cast<uint32_t>(cameraTracks[2][LastKey(2)] * 1000.0f);
        CGameCamera::cutsceneCameraStarted = true;
        for (int32_t k = 0; k < NUM_TRACKS; ++k)
            cameraCursors[k] = 1 + kStride[k] <= LastKey(k) ? 1 + kStride[k] : LastKey(k);
        view.fov = cameraTracks[0][2];
    } else {
        // A time step of 1 counts as 20 ms.
        view.cutsceneElapsed += timeStep / 50.0f * 1000.0f;
    }
    const float elapsed = view.cutsceneElapsed;
    const float end = static_cast<float>(view.cutsceneDuration);
    CVec3 position, target;
    float roll;
    if (elapsed < end) {
        CGameCamera::cutsceneProgress = elapsed / end;
        for (int32_t k = 0; k < NUM_TRACKS; ++k) {
            const float* tr = cameraTracks[k];
            // The cursor may run one key past the end; PairFactor pulls it back.
            while (cameraCursors[k] <= LastKey(k) && (tr[cameraCursors[k]] - tr[1]) * 1000.0f <= elapsed)
                cameraCursors[k] += kStride[k];
        }
        position = EvaluatePointTrack(2, elapsed);
        target = EvaluatePointTrack(3, elapsed);
        roll = EvaluateScalarTrack(1, elapsed);
        view.fov = EvaluateScalarTrack(0, elapsed);
    } else {
        // This is repeated at each call after the end, because the cursors are zeroed again below.
        for (int32_t k = 0; k < NUM_TRACKS; ++k)
            cameraCursors[k] = LastKey(k);
        position = EvaluatePointTrack(2, elapsed);
        target = EvaluatePointTrack(3, elapsed);
        roll = EvaluateScalarTrack(1, elapsed);
        view.fov = EvaluateScalarTrack(0, elapsed);
        CGameCamera::cutsceneProgress = 1.0f;
        for (int32_t& c : cameraCursors)
            c = 0;
    }
    // The quarter turn makes a roll of 0 point the hint along +z: cos 90° = 0, sin 90° = 1.
    const float a = roll * 3.14159265358979f / 180.0f + 3.14159265358979f / 2.0f;
    const CVec3 upHint(std::cos(a), 0.0f, std::sin(a));
    CVec3 front = target - position;
    front.MakeUnit();
    // The hint need not be at right angles to front; crossing twice gives an up that is. With
    // front along +y and the hint along +z, right is -x and up is +z.
    const CVec3 right = CVec3::Cross(upHint, front);
    CVec3 up = CVec3::Cross(front, right);
    up.MakeUnit();
    view.source = position;
    view.target = target;
    view.front = front;
    view.up = up;
}

// Mode 17: the view follows the cutscene's camera path.
void CCameraView::ProcessCutsceneView(const CVec3&, float, float, float)
{
    CCutscenePlayer::UpdateCamera(*this, CFrameClock::timeStep);
}

float CCutscenePlayer::CameraEndMs()
{
    // LastKey reads the track, so the null test has to come first.
    if (!cameraTracks[2])
        return 0.0f;
    return cameraTracks[2][LastKey(2)] * 1000.0f;
}

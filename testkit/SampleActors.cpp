#include "testkit/SampleActors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <strings.h>

#include "Code/Core/MathConstants.h"
#include "Code/scene/AnimLibrary.h"
#include "testkit/BoxMesh.h"
#include "testkit/Rng.h"

namespace testkit {

namespace {

// The animation group of the bare-fisted fight (its strikes, block, hits and stance), whose clips the ped file holds.
constexpr const char* kBareFistGroup = "melee_1";

// ---- quaternions -------------------------------------------------------------------------------------------------

using Quat = std::array<float, 4>;   // x, y, z, w

Quat AxisAngle(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// a then b applied to a vector: b x a.
Quat Then(const Quat& a, const Quat& b)
{
    return {b[3] * a[0] + b[0] * a[3] + b[1] * a[2] - b[2] * a[1],
            b[3] * a[1] - b[0] * a[2] + b[1] * a[3] + b[2] * a[0],
            b[3] * a[2] + b[0] * a[1] - b[1] * a[0] + b[2] * a[3],
            b[3] * a[3] - b[0] * a[0] - b[1] * a[1] - b[2] * a[2]};
}

// ---- the pose model of the clips -------------------------------------------------------------------------------

// Joint angles in radians. Limb swings turn about x: positive swings a hanging limb forward (+y). Arms also lift
// sideways by `armOut`.
struct Pose {
    float lThigh = 0, rThigh = 0, lCalf = 0, rCalf = 0, lFoot = 0, rFoot = 0;
    float lArm = 0, rArm = 0, lFore = 0, rFore = 0, armOut = 0.08f;
    float lean = 0, head = 0, turn = 0;
    float rootX = 0, rootY = 0, rootZ = 0;
};

Pose Mix(const Pose& a, const Pose& b, float f)
{
    auto m = [f](float x, float y) { return x + (y - x) * f; };
    Pose p;
    p.lThigh = m(a.lThigh, b.lThigh);
    p.rThigh = m(a.rThigh, b.rThigh);
    p.lCalf = m(a.lCalf, b.lCalf);
    p.rCalf = m(a.rCalf, b.rCalf);
    p.lFoot = m(a.lFoot, b.lFoot);
    p.rFoot = m(a.rFoot, b.rFoot);
    p.lArm = m(a.lArm, b.lArm);
    p.rArm = m(a.rArm, b.rArm);
    p.lFore = m(a.lFore, b.lFore);
    p.rFore = m(a.rFore, b.rFore);
    p.armOut = m(a.armOut, b.armOut);
    p.lean = m(a.lean, b.lean);
    p.head = m(a.head, b.head);
    p.turn = m(a.turn, b.turn);
    p.rootX = m(a.rootX, b.rootX);
    p.rootY = m(a.rootY, b.rootY);
    p.rootZ = m(a.rootZ, b.rootZ);
    return p;
}

// A stepping cycle: legs swing by `legs`, knees bend by `knees` on the forward swing, arms swing opposite by `arms`.
Pose Stride(float phase, float legs, float knees, float arms, float lean, float bob)
{
    const float s = std::sin(phase), c = std::cos(phase);
    Pose p;
    p.lThigh = legs * s;
    p.rThigh = -legs * s;
    p.lCalf = -knees * std::max(0.0f, c);
    p.rCalf = -knees * std::max(0.0f, -c);
    p.lArm = -arms * s;
    p.rArm = arms * s;
    p.lFore = p.rFore = 0.25f + arms * 0.5f;
    p.lean = lean;
    p.rootZ = bob * std::cos(2.0f * phase);
    return p;
}

Pose Standing(float t)
{
    Pose p;
    p.lFore = p.rFore = 0.12f;
    p.rootZ = 0.006f * std::sin(t * kPi);   // breathing
    p.head = 0.04f * std::sin(t * kPi * 0.5f);
    return p;
}

Pose Seated(float arms)
{
    Pose p;
    p.lThigh = p.rThigh = 1.45f;
    p.lCalf = p.rCalf = -1.45f;
    p.lArm = p.rArm = arms;
    p.lFore = p.rFore = 0.6f;
    p.lean = -0.1f;
    return p;
}

// Bones the clips move, by name; the rest keep their rest pose.
enum Animated { A_ROOT, A_SPINE1, A_HEAD, A_LARM, A_LFORE, A_RARM, A_RFORE, A_LTHIGH, A_LCALF, A_LFOOT, A_RTHIGH,
                A_RCALF, A_RFOOT, A_COUNT };
const int32_t kAnimatedBoneIds[A_COUNT] = {0, 3, 5, 32, 33, 22, 23, 41, 42, 43, 51, 52, 53};

Quat BoneRotation(const Pose& p, int a)
{
    switch (a) {
    case A_ROOT: return AxisAngle(0, 0, 1, p.turn);
    case A_SPINE1: return AxisAngle(1, 0, 0, p.lean);
    case A_HEAD: return AxisAngle(0, 0, 1, p.head);
    case A_LARM: return Then(AxisAngle(1, 0, 0, p.lArm), AxisAngle(0, 1, 0, p.armOut));
    case A_RARM: return Then(AxisAngle(1, 0, 0, p.rArm), AxisAngle(0, 1, 0, -p.armOut));
    case A_LFORE: return AxisAngle(1, 0, 0, p.lFore);
    case A_RFORE: return AxisAngle(1, 0, 0, p.rFore);
    case A_LTHIGH: return AxisAngle(1, 0, 0, p.lThigh);
    case A_RTHIGH: return AxisAngle(1, 0, 0, p.rThigh);
    case A_LCALF: return AxisAngle(1, 0, 0, p.lCalf);
    case A_RCALF: return AxisAngle(1, 0, 0, p.rCalf);
    case A_LFOOT: return AxisAngle(1, 0, 0, p.lFoot);
    default: return AxisAngle(1, 0, 0, p.rFoot);
    }
}

const char* BoneName(int32_t id)
{
    for (const SamplePedBone& b : SamplePedBones())
        if (b.id == id)
            return b.name;
    return "";
}

// A clip sampled from a pose function at `keys` + 1 evenly spaced times (the last equal to the length). The root
// carries translation: its forward position grows with the stride, so a looping clip moves the ped on.
AnimFileClip SampleClip(std::string_view name, float length, float stride, int keys,
                        const std::function<Pose(float)>& pose)
{
    AnimFileClip clip;
    clip.name = name;
    std::vector<Pose> poses;
    for (int k = 0; k <= keys; k++)
        poses.push_back(pose(length * static_cast<float>(k) / static_cast<float>(keys)));
    for (int a = 0; a < A_COUNT; a++) {
        AnimFileSequence s;
        s.bone = BoneName(kAnimatedBoneIds[a]);
        s.boneId = kAnimatedBoneIds[a];
        const bool root = a == A_ROOT;
        s.keyType = root ? 2 : 1;
        std::vector<ClipKeyRecord> records;
        for (int k = 0; k <= keys; k++) {
            const float t = length * static_cast<float>(k) / static_cast<float>(keys);
            const Quat q = BoneRotation(poses[static_cast<size_t>(k)], a);
            const float forward = stride * static_cast<float>(k) / static_cast<float>(keys);
            const Pose& at = poses[static_cast<size_t>(k)];
            records.push_back({q, t, {at.rootX, forward + at.rootY, at.rootZ}});
        }
        s.rawKeys = ClipKeyData(records, root, false);
        clip.sequences.push_back(s);
    }
    return clip;
}

// The clip names own their storage: AnimFileClip keeps views.
std::vector<std::string>& ClipNameStore()
{
    static std::vector<std::string> names;
    return names;
}

// The standard car group's entry and exit clips by id, 351 to 390: the rear doors play the front doors' clips and
// the ids the group has no clip for are empty.
const char* const kCarClipNames[] = {
    "CAR_align_LHS",     "CAR_align_RHS",     "CAR_alignHI_LHS",   "CAR_alignHI_RHS",   "CAR_open_LHS",
    "CAR_open_RHS",      "CAR_open_LHS",      "CAR_open_RHS",      "CAR_getin_LHS",     "CAR_getin_RHS",
    "CAR_getin_LHS",     "CAR_getin_RHS",     "",                  "CAR_pullout_LHS",   "CAR_pullout_RHS",
    "",                  "CAR_closedoor_LHS", "CAR_closedoor_RHS", "CAR_closedoor_LHS", "CAR_closedoor_RHS",
    "CAR_shuffle_RHS",   "CAR_shuffle_RHS",   "CAR_getout_LHS",    "CAR_getout_RHS",    "CAR_getout_LHS",
    "CAR_getout_RHS",    "",                  "CAR_jackedLHS",     "CAR_jackedRHS",     "CAR_close_LHS",
    "CAR_close_RHS",     "CAR_close_LHS",     "CAR_close_RHS",     "CAR_rollout_LHS",   "CAR_rollout_RHS",
    "CAR_rolldoor",      "CAR_fallout_LHS",   "CAR_fallout_RHS",   "CAR_doorlocked_LHS", "CAR_doorlocked_RHS"};

struct ClipSpec {
    std::string name;
    float length, stride;
    int keys;
    std::function<Pose(float)> pose;
};

std::vector<ClipSpec> ClipSpecs()
{
    const float kTau = 2.0f * kPi;
    auto cycle = [kTau](float length, float legs, float knees, float arms, float lean, float bob) {
        return [=](float t) { return Stride(t / length * kTau, legs, knees, arms, lean, bob); };
    };
    std::vector<ClipSpec> specs;
    // Movement, in the default group's and the player group's names.
    const struct {
        const char* civilian;
        const char* player;
        float length, stride, legs, knees, arms, lean, bob;
    } kMoves[] = {
        {"Walk_civi", "player_walk", 1.0f, 1.4f, 0.45f, 0.5f, 0.35f, 0.04f, 0.02f},
        {"run_civi", "player_run", 0.7f, 2.8f, 0.7f, 1.1f, 0.6f, 0.15f, 0.04f},
        {"sprint_panic", "player_sprint", 0.5f, 3.1f, 0.9f, 1.4f, 0.9f, 0.25f, 0.05f},
    };
    for (const auto& m : kMoves)
        for (const char* name : {m.civilian, m.player})
            specs.push_back({name, m.length, m.stride, 16, cycle(m.length, m.legs, m.knees, m.arms, m.lean, m.bob)});
    for (const char* name : {"idle_stance", "player_idle"})
        specs.push_back({name, 2.0f, 0.0f, 8, Standing});
    // Starting and stopping: half a step.
    for (const char* name : {"walk_start", "player_start"})
        specs.push_back({name, 0.5f, 0.5f, 8, [](float t) { return Stride(t / 0.5f * kPi, 0.35f, 0.4f, 0.25f, 0, 0); }});
    for (const char* name : {"run_stop", "run_stopR"}) {
        const float side = name[8] == 'R' ? -1.0f : 1.0f;
        specs.push_back({name, 0.6f, 0.6f, 8, [side](float t) {
                             Pose p = Stride(side * kPi * 0.5f, 0.5f * (1.0f - t / 0.6f), 0.4f, 0.4f, 0.1f, 0);
                             p.lean = 0.15f * (1.0f - t / 0.6f);
                             return p;
                         }});
    }
    for (const char* name : {"roadcross", "player_cross"})
        specs.push_back({name, 1.5f, 0.0f, 6, [](float t) {
                             Pose p = Standing(t);
                             p.head = 0.6f * std::sin(t / 1.5f * 2.0f * kPi);
                             return p;
                         }});
    specs.push_back({"idle_tired", 1.5f, 0.0f, 6, [](float t) {
                         Pose p = Standing(t);
                         p.lean = 0.35f + 0.05f * std::sin(t / 1.5f * 2.0f * kPi);
                         return p;
                     }});
    // Landing after a drop: knees bent on touching down, then straight again.
    for (const char* name : {"FALL_land", "JUMP_land"})
        specs.push_back({name, 0.4f, 0.0f, 4, [](float t) {
                             const float bend = 0.5f * (1.0f - std::clamp(t / 0.4f, 0.0f, 1.0f));
                             Pose p = Standing(t);
                             p.lThigh = p.rThigh = bend;
                             p.lCalf = p.rCalf = -2.0f * bend;
                             p.lean = 0.5f * bend;
                             p.rootZ = -0.15f * bend;
                             return p;
                         }});
    for (const char* name : {"Turn_L", "Turn_R"}) {
        const float side = name[5] == 'L' ? 1.0f : -1.0f;
        specs.push_back({name, 1.0f, 0.0f, 8, [side](float t) {
                             Pose p = Stride(t * 2.0f * kPi, 0.15f, 0.2f, 0.05f, 0, 0);
                             p.turn = side * 0.3f * std::sin(t * kPi);
                             return p;
                         }});
    }
    // Sitting in a car and steering.
    for (const char* name : {"CAR_sit", "CAR_Lsit", "CAR_sitp", "CAR_sitpLO"})
        specs.push_back({name, 1.0f, 0.0f, 2, [](float) { return Seated(0.2f); }});
    for (const char* name : {"Drive_L", "Drive_R", "CAR_LB"}) {
        const float side = name[6] == 'L' ? 1.0f : name[6] == 'R' ? -1.0f : 0.0f;
        specs.push_back({name, 1.0f, 0.0f, 2, [side](float) {
                             Pose p = Seated(0.9f);
                             p.lArm += 0.25f * side;
                             p.rArm -= 0.25f * side;
                             p.turn = 0.12f * side;
                             return p;
                         }});
    }
    // Entry and exit, by the clip's place in the group (animation id 351 + index): standing at the door reaching for
    // it, sitting down, sitting, getting up. The root carries the body between the door and the seat: a get-in clip
    // ends kSampleCarGetIn away from where it started (x mirrored for the right-hand clips), a clip played in the seat
    // holds that offset and a getting-out clip brings it back to zero, so that the placement, which stands the ped at
    // the seat less that offset, shows the body on the seat. A clip two ids share is written once, with the motion of
    // the first; the right-hand clips end in "RHS".
    std::vector<std::string_view> written;
    for (size_t i = 0; i < std::size(kCarClipNames); i++) {
        const std::string_view name = kCarClipNames[i];
        if (name.empty() || std::find(written.begin(), written.end(), name) != written.end())
            continue;
        written.push_back(name);
        const int id = 351 + static_cast<int>(i);
        const bool sitDown = id >= 359 && id <= 363;
        const bool seated = (id >= 367 && id <= 372) || id == 386;
        const bool standUp = (id >= 373 && id <= 379) || id == 384 || id == 385 || id == 387 || id == 388;
        const float side = name.ends_with("RHS") ? -1.0f : 1.0f;
        const float length = sitDown || standUp ? 1.0f : 0.8f;
        specs.push_back({std::string(name), length, 0.0f, 8, [=](float t) {
                             const float f = std::clamp(t / length, 0.0f, 1.0f);
                             // How far the body is on its way into the seat.
                             float in = 0.0f;
                             Pose p = Standing(t);
                             (side > 0 ? p.rArm : p.lArm) = 1.2f * std::sin(f * kPi);
                             if (sitDown) {
                                 in = f;
                                 p = Mix(Standing(t), Seated(0.9f), f);
                             } else if (standUp) {
                                 in = 1.0f - f;
                                 p = Mix(Seated(0.9f), Standing(t), f);
                             } else if (seated) {
                                 in = 1.0f;
                                 p = Seated(0.9f);
                                 (side > 0 ? p.lArm : p.rArm) = 0.9f + 0.6f * std::sin(f * kPi);
                             }
                             p.rootX = side * kSampleCarGetIn[0] * in;
                             p.rootY = kSampleCarGetIn[1] * in;
                             p.rootZ += kSampleCarGetIn[2] * in;
                             return p;
                         }});
    }
    // Every other clip of the default group the walkers are given, and of the bare-fisted fight whose group reads this
    // file too: standing still, so that the file lacks none (a punch plays out instead of waiting for a clip).
    auto addStanding = [&specs](const CAnimGroupDef* group) {
        for (int32_t k = 0; group && k < group->animCount && group->names; ++k) {
            const std::string name(group->names[k], strnlen(group->names[k], CAnimLibrary::kAnimNameSize));
            const bool known = name.empty() || std::any_of(specs.begin(), specs.end(), [&](const ClipSpec& c) {
                                   return strcasecmp(c.name.c_str(), name.c_str()) == 0;
                               });
            if (!known)
                specs.push_back({name, 1.0f, 0.0f, 2, Standing});
        }
    };
    addStanding(CAnimLibrary::GetGroupDefinition(0));
    for (int32_t g = 1; g < CAnimLibrary::GroupCount(); ++g)
        if (const CAnimGroupDef* group = CAnimLibrary::GetGroupDefinition(g);
            group && strcasecmp(group->name, kBareFistGroup) == 0)
            addStanding(group);
    return specs;
}

void PixelsBand(std::vector<uint8_t>& p, uint32_t size, uint32_t y0, uint32_t y1, const uint8_t rgb[3], SeededRng& rng,
                uint8_t alpha = 255)
{
    for (uint32_t y = y0; y < y1 && y < size; y++)
        for (uint32_t x = 0; x < size; x++) {
            uint8_t* px = &p[(static_cast<size_t>(y) * size + x) * 4];
            const int noise = rng.Range(-10, 10);
            for (int c = 0; c < 3; c++)
                px[c] = static_cast<uint8_t>(std::clamp(rgb[c] + noise, 0, 255));
            px[3] = alpha;
        }
}

// The ped body: boxes in the rest pose, each on one bone, each showing one band of the ped texture.
enum PedBand { SHIRT, TROUSERS, SKIN, SHOES };
struct PedBox {
    int32_t bone;
    float lo[3], hi[3];
    PedBand band;
};

const std::vector<PedBox>& PedBoxes()
{
    static const std::vector<PedBox> boxes = {
        {1, {-0.17f, -0.1f, -0.12f}, {0.17f, 0.1f, 0.1f}, TROUSERS},
        {2, {-0.16f, -0.1f, 0.1f}, {0.16f, 0.1f, 0.3f}, SHIRT},
        {3, {-0.19f, -0.11f, 0.3f}, {0.19f, 0.11f, 0.56f}, SHIRT},
        {4, {-0.05f, -0.05f, 0.55f}, {0.05f, 0.05f, 0.62f}, SKIN},
        {5, {-0.09f, -0.1f, 0.6f}, {0.09f, 0.1f, 0.86f}, SKIN},
        {32, {-0.27f, -0.05f, 0.27f}, {-0.17f, 0.05f, 0.55f}, SHIRT},
        {33, {-0.26f, -0.045f, 0.02f}, {-0.18f, 0.045f, 0.27f}, SKIN},
        {34, {-0.25f, -0.04f, -0.1f}, {-0.19f, 0.04f, 0.02f}, SKIN},
        {22, {0.17f, -0.05f, 0.27f}, {0.27f, 0.05f, 0.55f}, SHIRT},
        {23, {0.18f, -0.045f, 0.02f}, {0.26f, 0.045f, 0.27f}, SKIN},
        {24, {0.19f, -0.04f, -0.1f}, {0.25f, 0.04f, 0.02f}, SKIN},
        {41, {-0.17f, -0.08f, -0.5f}, {-0.03f, 0.08f, -0.05f}, TROUSERS},
        {42, {-0.16f, -0.07f, -0.92f}, {-0.04f, 0.07f, -0.5f}, TROUSERS},
        {43, {-0.16f, -0.06f, -1.0f}, {-0.04f, 0.16f, -0.9f}, SHOES},
        {51, {0.03f, -0.08f, -0.5f}, {0.17f, 0.08f, -0.05f}, TROUSERS},
        {52, {0.04f, -0.07f, -0.92f}, {0.16f, 0.07f, -0.5f}, TROUSERS},
        {53, {0.04f, -0.06f, -1.0f}, {0.16f, 0.16f, -0.9f}, SHOES},
    };
    return boxes;
}

// The texture rectangle (u0, v0, u1, v1) of a band: four bands from the top.
void PedBoxBand(PedBand band, float (&uv)[4])
{
    uv[0] = 0.1f;
    uv[2] = 0.9f;
    uv[1] = static_cast<float>(band) * 0.25f + 0.05f;
    uv[3] = static_cast<float>(band) * 0.25f + 0.2f;
}

} // namespace

// ---- ped skeleton and model ------------------------------------------------------------------------------------

const std::vector<SamplePedBone>& SamplePedBones()
{
    // Metres; x to the ped's right, y forward, z up. The pelvis is at the model's origin.
    static const std::vector<SamplePedBone> bones = {
        {0, "Root", -1, 0, 0, 0},
        {1, "Pelvis", 0, 0, 0, 0},
        {2, "Spine", 1, 0, 0, 0.1f},
        {3, "Spine1", 2, 0, 0, 0.25f},
        {4, "Neck", 3, 0, 0, 0.23f},
        {5, "Head", 4, 0, 0, 0.1f},
        {6, "L Brow", 5, -0.04f, 0.1f, 0.1f},
        {7, "R Brow", 5, 0.04f, 0.1f, 0.1f},
        {8, "Jaw", 5, 0, 0.05f, 0},
        {31, "Bip01 L Clavicle", 3, -0.05f, 0, 0.18f},
        {32, "L UpperArm", 9, -0.17f, 0, 0},
        {33, "L Forearm", 10, 0, 0, -0.28f},
        {34, "L Hand", 11, 0, 0, -0.25f},
        {35, "L Fingers", 12, 0, 0, -0.08f},
        {36, "L Finger01", 13, 0, 0, -0.03f},
        {302, "L Breast", 9, -0.17f, 0, 0},
        {21, "Bip01 R Clavicle", 3, 0.05f, 0, 0.18f},
        {22, "R UpperArm", 16, 0.17f, 0, 0},
        {23, "R Forearm", 17, 0, 0, -0.28f},
        {24, "R Hand", 18, 0, 0, -0.25f},
        {25, "R Fingers", 19, 0, 0, -0.08f},
        {26, "R Finger01", 20, 0, 0, -0.03f},
        {301, "R Breast", 16, 0.17f, 0, 0},
        {201, "Belly", 2, 0, 0.08f, 0.05f},
        {41, "L Thigh", 1, -0.1f, 0, -0.05f},
        {42, "L Calf", 24, 0, 0, -0.45f},
        {43, "L Foot", 25, 0, 0, -0.42f},
        {44, "L Toe", 26, 0, 0.12f, -0.06f},
        {51, "R Thigh", 1, 0.1f, 0, -0.05f},
        {52, "R Calf", 28, 0, 0, -0.45f},
        {53, "R Foot", 29, 0, 0, -0.42f},
        {54, "R Toe", 30, 0, 0.12f, -0.06f},
    };
    return bones;
}

void SamplePedBonePosition(size_t bone, float out[3])
{
    const std::vector<SamplePedBone>& bones = SamplePedBones();
    out[0] = out[1] = out[2] = 0.0f;
    for (int32_t i = static_cast<int32_t>(bone); i >= 0; i = bones[static_cast<size_t>(i)].parent) {
        out[0] += bones[static_cast<size_t>(i)].x;
        out[1] += bones[static_cast<size_t>(i)].y;
        out[2] += bones[static_cast<size_t>(i)].z;
    }
}

const std::vector<SamplePed>& SamplePeds()
{
    static const std::vector<SamplePed> peds = {
        {0, "null", "PLAYER1", "PLAYER", "player", {40, 60, 150}, {50, 50, 60}, {200, 160, 120}},
        {7, "smp_walker_a", "CIVMALE", "STREET_MALE", "default", {180, 40, 40}, {60, 70, 110}, {190, 150, 110}},
        {9, "smp_walker_b", "CIVFEMALE", "STREET_FEMALE", "default", {230, 200, 60}, {40, 40, 40}, {120, 85, 60}},
        {10, "smp_walker_c", "CIVMALE", "STREET_MALE", "default", {60, 150, 80}, {110, 90, 60}, {220, 180, 140}},
        {11, "smp_walker_d", "CIVFEMALE", "STREET_FEMALE", "default", {200, 90, 180}, {70, 60, 100}, {160, 110, 80}},
    };
    return peds;
}

const SamplePed& SamplePlayerLook() { return SamplePeds()[0]; }

ClumpRecord SamplePedClump(const std::string& name, const std::string& texture)
{
    const std::vector<SamplePedBone>& bones = SamplePedBones();
    ClumpRecord c;
    c.frames = {FrameRecord{}};
    c.frameNames = {name};
    c.frameExtensions = {{}};

    // A frame per bone; the root bone's frame holds the hierarchy: depth-first, a node pushes its parent when a
    // sibling follows it and pops back when it has no children.
    AnimHierarchyRecord hierarchy;
    hierarchy.nodeId = bones[0].id;
    for (size_t i = 0; i < bones.size(); i++) {
        const SamplePedBone& b = bones[i];
        c.frames.push_back(FrameAt(b.parent + 1, b.x, b.y, b.z));
        c.frameNames.push_back(b.name);
        bool hasChildren = false, lastChild = true;
        for (size_t j = i + 1; j < bones.size(); j++) {
            hasChildren |= bones[j].parent == static_cast<int32_t>(i);
            if (b.parent >= 0 && bones[j].parent == b.parent)
                lastChild = false;
        }
        hierarchy.nodes.push_back({b.id, static_cast<int32_t>(i), (lastChild ? 0 : 2) | (hasChildren ? 0 : 1)});
    }
    for (size_t i = 0; i < bones.size(); i++) {
        AnimHierarchyRecord own;
        own.nodeId = bones[i].id;
        ChunkWriter h;
        AnimHierarchyChunk(h, i == 0 ? hierarchy : own);
        c.frameExtensions.push_back(h.Take());
    }

    // The body: boxes in the rest pose, each on one bone.
    auto indexOf = [&](int32_t id) {
        for (size_t i = 0; i < bones.size(); i++)
            if (bones[i].id == id)
                return static_cast<uint8_t>(i);
        return static_cast<uint8_t>(0);
    };
    BoxMesh mesh;
    for (const PedBox& p : PedBoxes()) {
        float uv[4];
        PedBoxBand(p.band, uv);
        mesh.Box(p.lo, p.hi, uv, 0, indexOf(p.bone));
    }
    GeometryRecord g = mesh.Build({{texture, {255, 255, 255, 255}}});

    SkinRecord skin;
    skin.bones = static_cast<uint8_t>(bones.size());
    for (uint8_t b : mesh.vertexBone)
        if (std::find(skin.usedBones.begin(), skin.usedBones.end(), b) == skin.usedBones.end())
            skin.usedBones.push_back(b);
    std::sort(skin.usedBones.begin(), skin.usedBones.end());
    for (uint8_t b : mesh.vertexBone) {
        skin.vertexBones.push_back(b);
        skin.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    // The rest pose turns no bone, so each inverse bone matrix is a plain move back from the bone's position.
    for (size_t i = 0; i < bones.size(); i++) {
        float at[3];
        SamplePedBonePosition(i, at);
        skin.inverseMatrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -at[0] + 0.0f, -at[1] + 0.0f,
                                        -at[2] + 0.0f, 1});
    }
    g.extension = SkinExtensionEntry(skin);
    c.geometries = {g};
    c.atomics = {AtomicRecord{}};
    return c;
}

std::vector<uint8_t> SamplePedTexturePixels(const SamplePed& look, uint32_t size, uint64_t seed)
{
    SeededRng rng(seed ^ static_cast<uint64_t>(look.id + 1) * 0x9E3779B97F4A7C15ULL);
    std::vector<uint8_t> p(static_cast<size_t>(size) * size * 4);
    const uint8_t shoes[3] = {35, 30, 28};
    const uint8_t* bands[4] = {look.shirt, look.trousers, look.skin, shoes};
    for (uint32_t b = 0; b < 4; b++)
        PixelsBand(p, size, b * size / 4, (b + 1) * size / 4, bands[b], rng);
    return p;
}

std::vector<std::pair<std::string, PlayerPartRecord>> SamplePlayerParts()
{
    struct Part {
        const char* name;
        std::vector<int32_t> bones;
    };
    const Part parts[] = {{"torso", {2, 3, 32, 22}},
                          {"head", {4, 5}},
                          {"hands", {33, 34, 23, 24}},
                          {"legs", {1, 41, 42, 51, 52}},
                          {"feet", {43, 53}}};
    std::vector<std::pair<std::string, PlayerPartRecord>> out;
    for (const Part& part : parts) {
        BoxMesh mesh;
        for (const PedBox& box : PedBoxes()) {
            const auto at = std::find(part.bones.begin(), part.bones.end(), box.bone);
            if (at == part.bones.end())
                continue;
            float uv[4];
            PedBoxBand(box.band, uv);
            mesh.Box(box.lo, box.hi, uv, 0, static_cast<uint8_t>(at - part.bones.begin()));
        }
        PlayerPartRecord record;
        record.boneIds = part.bones;
        record.triangles = mesh.triangles;
        PlayerPartShape shape;
        shape.positions = mesh.vertices;
        shape.normals = mesh.normals;
        shape.uvs = mesh.uvs;
        for (const uint8_t bone : mesh.vertexBone) {
            shape.bones.push_back(bone);
            shape.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
        }
        record.normal = record.fat = record.ripped = shape;
        out.push_back({part.name, record});
    }
    return out;
}

std::vector<SampleClipInfo> SamplePedClipInfos()
{
    std::vector<SampleClipInfo> out;
    std::vector<std::string>& names = ClipNameStore();
    const std::vector<ClipSpec> specs = ClipSpecs();
    if (names.size() != specs.size()) {
        names.clear();
        for (const ClipSpec& s : specs)
            names.push_back(s.name);
    }
    for (size_t i = 0; i < specs.size(); i++)
        out.push_back({names[i].c_str(), specs[i].length, specs[i].stride});
    return out;
}

std::vector<AnimFileClip> SamplePedClips()
{
    const std::vector<SampleClipInfo> infos = SamplePedClipInfos();
    const std::vector<ClipSpec> specs = ClipSpecs();
    std::vector<AnimFileClip> clips;
    for (size_t i = 0; i < specs.size(); i++)
        clips.push_back(SampleClip(infos[i].name, specs[i].length, specs[i].stride, specs[i].keys, specs[i].pose));
    return clips;
}

std::vector<uint8_t> SamplePedAnimationFile() { return PackedAnimFile(true, "ped", SamplePedClips()); }

// ---- the car -----------------------------------------------------------------------------------------------------

const SampleCar& SampleCarModel()
{
    static const SampleCar car = {400, "smp_car", "CAR000", "SMPCAR", 0.9f, 2.2f, 0.35f};
    return car;
}

ClumpRecord SampleCarClump(const std::string& texture)
{
    const SampleCar& car = SampleCarModel();
    const float w = car.halfWidth, l = car.halfLength, r = car.wheelRadius;
    const float wheelX = w - 0.12f, wheelY = l - 0.8f, wheelZ = -0.35f;
    ClumpRecord c;
    c.frames = {FrameRecord{}};
    c.frameNames = {car.name};
    // Materials: paint in the first colour's marker, the bumpers in the second's, glass, tyres, lights. All use
    // bands of the one car texture.
    const std::vector<std::pair<std::string, std::array<uint8_t, 4>>> materials = {
        {texture, {60, 255, 0, 255}}, {texture, {255, 0, 175, 255}}, {texture, {255, 255, 255, 160}},
        {texture, {255, 255, 255, 255}}};
    enum { PAINT, TRIM, GLASS, TYRE };
    const float bandUv[4][4] = {{0.1f, 0.05f, 0.9f, 0.2f}, {0.1f, 0.05f, 0.9f, 0.2f}, {0.1f, 0.3f, 0.9f, 0.45f},
                                {0.1f, 0.55f, 0.9f, 0.7f}};
    auto part = [&](const std::string& name, int32_t parent, float x, float y, float z,
                    const std::vector<std::array<float, 7>>& boxes) {
        const int32_t frame = static_cast<int32_t>(c.frames.size());
        c.frames.push_back(FrameAt(parent, x, y, z));
        c.frameNames.push_back(name);
        if (boxes.empty())
            return frame;
        BoxMesh mesh;
        for (const std::array<float, 7>& b : boxes) {
            const float lo[3] = {b[0], b[1], b[2]}, hi[3] = {b[3], b[4], b[5]};
            const int material = static_cast<int>(b[6]);
            mesh.Box(lo, hi, bandUv[material], static_cast<int16_t>(material));
        }
        c.geometries.push_back(mesh.Build(materials));
        c.geometries.back().flags |= 0x40;   // the material colours (the paint) tint the texture
        AtomicRecord a;
        a.frame = frame;
        a.geometry = static_cast<int32_t>(c.geometries.size() - 1);
        c.atomics.push_back(a);
        return frame;
    };
    auto dummy = [&](const std::string& name, float x, float y, float z) { return part(name, 0, x, y, z, {}); };
    const float P = PAINT, T = TRIM, G = GLASS, Y = TYRE;
    // The body: the lower hull and the cabin.
    part("chassis", 0, 0, 0, 0,
         {{-w, -l + 0.15f, -0.4f, w, l - 0.15f, 0.3f, P}, {-w + 0.08f, -1.1f, 0.3f, w - 0.08f, 0.5f, 0.85f, P},
          {-w + 0.1f, 0.5f, 0.3f, w - 0.1f, 0.55f, 0.8f, G}});
    // Wheels: the front right one holds the model wheel; the others get copies.
    const int32_t rf = dummy("wheel_rf_dummy", wheelX, wheelY, wheelZ);
    part("wheel", rf, 0, 0, 0, {{-0.12f, -r, -r, 0.12f, r, r, Y}});
    dummy("wheel_rb_dummy", wheelX, -wheelY, wheelZ);
    dummy("wheel_lf_dummy", -wheelX, wheelY, wheelZ);
    dummy("wheel_lb_dummy", -wheelX, -wheelY, wheelZ);
    // Opening parts, each a dummy at its hinge with an intact panel below it.
    const int32_t doorRight = dummy("door_rf_dummy", w, 0.45f, -0.05f);
    part("door_rf_ok", doorRight, 0, 0, 0, {{-0.04f, -1.1f, -0.3f, 0.04f, 0.0f, 0.35f, P}});
    const int32_t doorLeft = dummy("door_lf_dummy", -w, 0.45f, -0.05f);
    part("door_lf_ok", doorLeft, 0, 0, 0, {{-0.04f, -1.1f, -0.3f, 0.04f, 0.0f, 0.35f, P}});
    const int32_t bonnet = dummy("bonnet_dummy", 0, 0.55f, 0.3f);
    part("bonnet_ok", bonnet, 0, 0, 0, {{-w + 0.05f, 0.0f, 0.0f, w - 0.05f, l - 0.7f, 0.04f, P}});
    const int32_t boot = dummy("boot_dummy", 0, -1.1f, 0.3f);
    part("boot_ok", boot, 0, 0, 0, {{-w + 0.05f, -(l - 1.25f), 0.0f, w - 0.05f, 0.0f, 0.04f, P}});
    const int32_t front = dummy("bump_front_dummy", 0, l - 0.15f, -0.25f);
    part("bump_front_ok", front, 0, 0, 0, {{-w, 0.0f, -0.12f, w, 0.15f, 0.1f, T}});
    const int32_t rear = dummy("bump_rear_dummy", 0, -l + 0.15f, -0.25f);
    part("bump_rear_ok", rear, 0, 0, 0, {{-w, -0.15f, -0.12f, w, 0.0f, 0.1f, T}});
    (void)G;
    // Positions the vehicle code asks for. The seats are the right-hand ones; the left-hand seats mirror them.
    dummy("ped_frontseat", 0.4f, -0.15f, -0.05f);
    dummy("ped_backseat", 0.4f, -0.95f, -0.05f);
    dummy("headlights", w - 0.25f, l - 0.05f, 0.05f);
    dummy("taillights", w - 0.25f, -l + 0.05f, 0.1f);
    dummy("exhaust", 0.5f, -l, -0.4f);
    dummy("engine", 0, l - 0.6f, 0.1f);
    dummy("petrolcap", w, -1.3f, 0.15f);
    // The body's collision comes inside the model, as a vehicle's does.
    c.extension = ExtensionEntry(kClumpCollisionId, WriteCollisionChunk(SampleCarCollision(), 2));
    return c;
}

ColModel SampleCarCollision()
{
    const SampleCar& car = SampleCarModel();
    ColModel c;
    c.name = car.name;
    c.modelId = static_cast<uint16_t>(car.id);
    ColBox hull{-car.halfWidth, -car.halfLength, -0.4f, car.halfWidth, car.halfLength, 0.3f};
    ColBox cabin{-car.halfWidth + 0.08f, -1.1f, 0.3f, car.halfWidth - 0.08f, 0.5f, 0.85f};
    hull.surface = cabin.surface = 63;
    c.boxes = {hull, cabin};
    // The body as spheres, since those are what meets buildings: two rows of five along the hull, reaching its
    // sides and ends, and two in the cabin.
    for (float x : {-car.halfWidth + 0.4f, car.halfWidth - 0.4f})
        for (float y : {-1.8f, -0.9f, 0.0f, 0.9f, 1.8f})
            c.spheres.push_back({x, y * car.halfLength / 2.2f, -0.05f, 0.4f, 63});
    for (float y : {-0.65f, 0.05f})
        c.spheres.push_back({0.0f, y, 0.45f, 0.4f, 63});
    // The wheels' suspension lines, from the top of each wheel's travel to below its tyre.
    const float wheelX = car.halfWidth - 0.12f, wheelY = car.halfLength - 0.8f;
    for (float y : {wheelY, -wheelY})
        for (float x : {-wheelX, wheelX})
            c.lines.push_back({x, y, 0.0f, x, y, -0.35f - car.wheelRadius});
    c.boxMin[0] = -car.halfWidth;
    c.boxMin[1] = -car.halfLength;
    c.boxMin[2] = -0.35f - car.wheelRadius;
    c.boxMax[0] = car.halfWidth;
    c.boxMax[1] = car.halfLength;
    c.boxMax[2] = 0.85f;
    float r2 = 0;
    for (int i = 0; i < 3; i++) {
        c.centre[i] = (c.boxMin[i] + c.boxMax[i]) * 0.5f;
        r2 += (c.boxMax[i] - c.boxMin[i]) * (c.boxMax[i] - c.boxMin[i]) * 0.25f;
    }
    c.radius = std::sqrt(r2);
    return c;
}

std::vector<uint8_t> SampleCarTexturePixels(uint32_t size, uint64_t seed)
{
    SeededRng rng(seed ^ 0xCA5ULL);
    std::vector<uint8_t> p(static_cast<size_t>(size) * size * 4);
    // Paint (light, so the colour table's colour shows), glass, tyre, lights.
    const uint8_t paint[3] = {235, 235, 235}, glass[3] = {70, 90, 120}, tyre[3] = {25, 25, 28},
                  lights[3] = {250, 240, 200};
    PixelsBand(p, size, 0, size / 4, paint, rng);
    PixelsBand(p, size, size / 4, size / 2, glass, rng, 180);
    PixelsBand(p, size, size / 2, size * 3 / 4, tyre, rng);
    PixelsBand(p, size, size * 3 / 4, size, lights, rng);
    return p;
}

} // namespace testkit

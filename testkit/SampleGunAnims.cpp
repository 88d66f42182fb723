#include "testkit/SampleGunAnims.h"

#include <array>
#include <cmath>
#include <string>

#include "testkit/SampleActors.h"

namespace testkit {

namespace {

using GunQuat = std::array<float, 4>;   // x, y, z, w

GunQuat GunAboutX(float angle) { return {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)}; }

const char* GunBoneNamed(int32_t id)
{
    for (const SamplePedBone& b : SamplePedBones())
        if (b.id == id)
            return b.name;
    return "";
}

// The weapon data's standard gun row times (frames at 30 a second): loop start 10, fire 12, loop end 25.
constexpr float kGunLoopStart = 10.0f / 30.0f;
constexpr float kGunFireTime = 12.0f / 30.0f;
constexpr float kGunLoopEnd = 25.0f / 30.0f;
constexpr float kGunArmLevel = 1.5f;   // the right arm raised from hanging to pointing ahead
constexpr float kGunKick = 0.35f;      // the recoil lifts it a little more

// A clip of rotation keys for the right upper arm (bone 22) and forearm (bone 23), at the given times.
AnimFileClip GunArmClip(const char* name, const std::vector<float>& times, const std::vector<float>& arm,
                     const std::vector<float>& fore)
{
    AnimFileClip clip;
    clip.name = name;
    const int32_t bones[2] = {22, 23};
    for (int32_t b = 0; b < 2; b++) {
        AnimFileSequence s;
        s.bone = GunBoneNamed(bones[b]);
        s.boneId = bones[b];
        s.keyType = 1;
        std::vector<ClipKeyRecord> keys;
        for (size_t k = 0; k < times.size(); k++)
            keys.push_back({GunAboutX(b == 0 ? arm[k] : fore[k]), times[k], {0.0f, 0.0f, 0.0f}});
        s.rawKeys = ClipKeyData(keys, false, false);
        clip.sequences.push_back(s);
    }
    return clip;
}

} // namespace

std::vector<AnimFileClip> SampleGunClips()
{
    // Raised by the loop start, the kick right after the fire time, level again before the loop end, lowered after.
    const std::vector<float> fireTimes = {0.0f, kGunLoopStart, kGunFireTime + 0.05f, kGunFireTime + 0.2f, kGunLoopEnd,
                                          kSampleGunClipLength};
    const std::vector<float> fireArm = {0.3f,         kGunArmLevel, kGunArmLevel + kGunKick,
                                        kGunArmLevel, kGunArmLevel,        kGunArmLevel};
    const std::vector<float> fireFore = {0.2f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> reloadTimes = {0.0f, 0.3f, 0.7f, kSampleGunClipLength};
    const std::vector<float> reloadArm = {kGunArmLevel, 0.6f, 0.6f, kGunArmLevel};
    const std::vector<float> reloadFore = {0.0f, 1.2f, 1.2f, 0.0f};
    return {GunArmClip("colt45_fire", fireTimes, fireArm, fireFore),
            GunArmClip("colt45_crouchfire", fireTimes, fireArm, fireFore),
            GunArmClip("colt45_reload", reloadTimes, reloadArm, reloadFore),
            GunArmClip("colt45_crouchreload", reloadTimes, reloadArm, reloadFore)};
}

std::vector<uint8_t> SampleGunAnimationFile() { return PackedAnimFile(true, kSampleGunBlock, SampleGunClips()); }

} // namespace testkit

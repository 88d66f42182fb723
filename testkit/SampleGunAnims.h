#pragma once
#include <cstdint>
#include <vector>

#include "testkit/AnimWriter.h"

namespace testkit {

// The pistol's animation block "colt45" ("colt45.ifp" in the archive): the fire, crouched fire, reload and crouched
// reload clips of the weapon animation rows, named after the group's first eight characters ("colt45_fire", ...).
// The fire clips raise the right arm level and kick it up at the fire time of the weapon data's gun line, loop
// between its loop start and end, and run on past the end; the reload clips drop the arm and raise it again.
constexpr const char* kSampleGunBlock = "colt45";
constexpr float kSampleGunClipLength = 1.0f;

std::vector<AnimFileClip> SampleGunClips();
std::vector<uint8_t> SampleGunAnimationFile();

} // namespace testkit

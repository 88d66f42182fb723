#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testkit/AnimWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/OutfitWriter.h"

namespace testkit {

// The people and the car of the sample world: a skinned ped model on the ped skeleton (the player's and the street
// peds' share it), the ped animation file with the movement, standing, turning, sitting and car entry and exit clips
// the animation groups name, and a car model with the frames the vehicle models name. Everything is made from
// boxes; the same calls give the same bytes.

// One bone of the ped skeleton: its id and name as the animation code knows them, its parent (index into the list,
// -1 for the root) and its rest offset from the parent (the rest pose turns no bone).
struct SamplePedBone {
    int32_t id;
    const char* name;
    int32_t parent;
    float x, y, z;
};
// Depth-first order: every bone follows its parent, children in order.
const std::vector<SamplePedBone>& SamplePedBones();
// The bone's rest position in model space (the model's origin is the ped's centre, the feet 1 m below it).
void SamplePedBonePosition(size_t bone, float out[3]);

struct SamplePed {
    int32_t id;
    const char* name;         // model name; the archive holds "<name>.dff" and its texture "smp_<name>"
    const char* pedType;
    const char* stats;
    const char* animGroup;
    uint8_t shirt[3], trousers[3], skin[3];
};
// The player's definition (id 0, no model file of its own: the script binds the "player" model file to it), then the
// street peds; the first street ped has id 7, the model the animation groups bind their bones to.
const std::vector<SamplePed>& SamplePeds();
constexpr const char* kSamplePlayerModel = "player";
constexpr int32_t kSampleReferencePed = 7;
// The player model's look (the "player" file's texture is "smp_player").
const SamplePed& SamplePlayerLook();

// The skinned ped clump: a root frame named `name`, a frame per bone (the root bone's frame carries the whole bone
// hierarchy), and one atomic of boxes, each box hanging from one bone with full weight, textured with `texture`.
ClumpRecord SamplePedClump(const std::string& name, const std::string& texture);
// The ped texture's pixels (RGBA, size x size): four bands from the top, shirt, trousers, skin and shoes.
std::vector<uint8_t> SamplePedTexturePixels(const SamplePed& look, uint32_t size, uint64_t seed);
// The player's body as the outfit builder puts it together: the default part models "torso" (chest and upper arms),
// "head" (neck and head), "hands" (forearms and hands), "legs" (hips and legs) and "feet" (shoes), between them the
// boxes of the ped clump, each part on the ped skeleton's bones it hangs from. The three shapes of a part are alike.
// Every part shows the bands of the player's ped texture, which the player database holds as
// kSamplePlayerPartTextures.
std::vector<std::pair<std::string, PlayerPartRecord>> SamplePlayerParts();
// The model ids the level defines for the outfit builder's part models (one a model slot, ten in all).
constexpr int32_t kSamplePlayerPartModel = 384;
constexpr const char* kSamplePlayerPartTextures[] = {"player_torso_torso", "player_face_face", "player_legs_legs",
                                                     "player_feet_feet"};

// Ped animation clips, block "ped". Movement clips move the root bone forward (+y) by their stride.
struct SampleClipInfo {
    const char* name;
    float length;   // seconds
    float stride;   // metres the root moves over one play; 0 for standing clips
};
std::vector<SampleClipInfo> SamplePedClipInfos();
// The root's way through a left-hand get-in clip of the car group, in the ped's frame (x to his right): from the
// standing door point to the seat. Right-hand clips mirror x; clips played in the seat hold it, getting-out clips
// bring it back to zero.
constexpr float kSampleCarGetIn[3] = {0.7f, 0.0f, -0.35f};
std::vector<AnimFileClip> SamplePedClips();
std::vector<uint8_t> SamplePedAnimationFile();

// The car.
struct SampleCar {
    int32_t id;
    const char* name;
    const char* handling;
    const char* gameName;
    float halfWidth, halfLength;   // body footprint
    float wheelRadius;
};
const SampleCar& SampleCarModel();
ClumpRecord SampleCarClump(const std::string& texture);
ColModel SampleCarCollision();
std::vector<uint8_t> SampleCarTexturePixels(uint32_t size, uint64_t seed);

} // namespace testkit

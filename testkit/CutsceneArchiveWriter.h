#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The cut-scene archive ("ANIM\CUTS.IMG"): for each cut-scene its script "<NAME>.CUT", its animation block
// "<NAME>.IFP" and its camera path "<NAME>.DAT"; an empty part is left out of the archive.
namespace testkit {

struct CutsceneFiles {
    std::string name;
    std::string script;
    std::vector<uint8_t> anims;
    std::string cameraPath;
};

// A camera path of `keys` keys (at least 1) over `seconds`: the field of view, roll, position and target tracks,
// the camera moving along x while it looks at a point ahead of it.
std::string CutsceneCameraPath(int32_t keys, float seconds);

std::vector<uint8_t> CutsceneArchive(const std::vector<CutsceneFiles>& cutscenes);

} // namespace testkit

// The cut-scene archive ("ANIM\CUTS.IMG"): a cut-scene loaded from it as the game loads one, its directory, script
// (objects, texts, effects, attachments, removals, offset), animation block and camera path; the path then read back
// along its length, and the cut-scene cleared.
#include <cstdint>

#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/streaming/ResourceStreamer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        if (!fuzz::WorldStarted())
            return false;
        CAnimLibrary::StaticInit();
        CAnimLibrary::Initialise();
        return true;
    }();
    if (!started)
        return 0;
    fuzz::WriteDataFile("anim/CUTS.IMG", data, size);
    CGameCamera::Init();
    CCutscenePlayer::Initialise();
    CCutscenePlayer::StartLoading("FUZZ");
    // The game reads the animations and the path once the objects' models are in.
    if (CCutscenePlayer::stage == 1)
        CCutscenePlayer::LoadAnimsAndPath();
    if (CCutscenePlayer::cameraPathPresent) {
        const float end = CCutscenePlayer::CameraEndMs();
        for (int32_t i = 0; i <= 4; ++i) {
            const float t = end * static_cast<float>(i) / 4.0f;
            CCutscenePlayer::EvaluateScalarTrack(0, t);
            CCutscenePlayer::EvaluateScalarTrack(1, t);
            CCutscenePlayer::EvaluatePointTrack(2, t);
            CCutscenePlayer::EvaluatePointTrack(3, t);
        }
    }
    CCutscenePlayer::ClearCutscene();
    CPlayerRecord::Get(0).Clear();
    CResourceStreamer::CancelAllRequests();
    fuzz::RemoveListedEntities();
    fuzz::ResetWorld(fuzz::WORLD_MODELS);
    return 0;
}

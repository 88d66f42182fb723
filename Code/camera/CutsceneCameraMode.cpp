#include "Code/camera/CutsceneCameraMode.h"

#include "Code/scene/CutscenePlayer.h"

// INTERIM: mode 17 takes the offset and starts the path from its first key.
void CCutsceneCameraMode::Start(const CVec3& cutsceneOffset)
{
    offset = cutsceneOffset;
    mode = 17;
    CCutscenePlayer::cameraOffset = cutsceneOffset;
    CCutscenePlayer::cameraSkip = 0;
    CCutscenePlayer::RestartCamera();
}

// INTERIM: the mode-17 step of the camera update.
void CCutsceneCameraMode::Step(float timeStep)
{
    if (mode == 17)
        CCutscenePlayer::UpdateCamera(timeStep);
}

// INTERIM: back to the player's view.
void CCutsceneCameraMode::RestoreToPlayer() { mode = 0; }

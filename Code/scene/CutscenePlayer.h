#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// What the cutscene camera path hands the game camera each step.
struct CCutsceneCameraPose {
    CVec3 source;
    CVec3 lookAt;
    CVec3 front;
    CVec3 right;
    CVec3 up;
    float fieldOfView;
};

struct CCutscenePlayer {
    // INTERIM: the cutscene player's state (2 while a cutscene runs) and its clean-up; no cutscene ever runs.
    inline static int32_t state = 0;
    inline static uint8_t cutsceneRunning = 0;
    inline static uint8_t pauseWorld = 0;   // the cutscene's pause byte
    // The cutscene's entities; one is updated only while its animation record is set.
    inline static CWorldEntity* entities[50] = {};
    inline static void* animRecords[50] = {};
    // INTERIM: the end of a cutscene; nothing to end yet.
    static void FinishCutscene() {}
    // INTERIM: per-frame cutscene update; no cutscene is loaded.
    static void Update() {}

    // Camera path: four tracks (field of view, roll, position, target); element 0 of each is the key count.
    enum { NUM_TRACKS = 4, MAX_PATH_LINE = 255, MAX_PATH_KEYS = 4096 };
    inline static float* cameraTracks[NUM_TRACKS] = {};
    inline static float cameraElapsedMs = 0.0f;
    inline static float cameraEndMs = 0.0f;
    inline static uint8_t cameraStarted = 0;
    inline static int32_t cameraCursors[NUM_TRACKS] = {};
    inline static float cameraFov = 70.0f;
    inline static float cameraProgress = 0.0f;
    // Set by a skip, cleared by the start of the camera's cutscene mode.
    inline static uint8_t cameraSkip = 0;
    // The cutscene's world offset, added to the 3-D tracks.
    inline static CVec3 cameraOffset{0.0f, 0.0f, 0.0f};
    inline static CCutsceneCameraPose cameraPose{};

    // Reads "%s.DAT" camera path text; false (and no tracks) on a malformed or unreadable file.
    static bool ReadCameraPath(const char* fileName);
    static bool ParseCameraPath(const char* text, size_t length);
    static void FreeCameraPath();
    // The camera's cutscene-mode step; timeStep in 1/50-second units.
    static void UpdateCamera(float timeStep);
    // Starts the path again from its first key on the next step.
    static void RestartCamera() { cameraStarted = 0; }
    static float EvaluateScalarTrack(int32_t track, float timeMs);
    static CVec3 EvaluatePointTrack(int32_t track, float timeMs);
};

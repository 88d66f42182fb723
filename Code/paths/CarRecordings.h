#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;
struct SgStream;

// One registered recording: its number and, while loaded, its frame block.
struct CCarRecordingEntry {
    int32_t number = 0;
    uint8_t* frames = nullptr;
    int32_t size = 0;   // bytes of whole frames
    uint8_t users = 0;  // playback slots using the entry
};

// A vehicle replaying a recording.
struct CCarPlaybackSlot {
    CVehicleEntity* vehicle = nullptr;   // tracked
    const uint8_t* frames = nullptr;
    int32_t frameOffset = 0;             // the frame at or before `time`
    int32_t size = 0;
    float time = 0.0f;                   // ms
    float speed = 1.0f;
    bool active = false;
    bool loop = false;
    bool paused = false;
    bool steeredByAI = false;
    int32_t entry = 0;
};

// Recorded drives: streamed frame blocks shared by every vehicle that plays them, and 16 playback slots that move
// their vehicles frame by frame or hand them to the AI driving step (mission 34).
class CCarRecordings {
public:
    static constexpr int32_t kMaxEntries = 475;
    static constexpr int32_t kSlotCount = 16;
    static constexpr int32_t kFrameSize = 32;
    static constexpr int32_t kUnnamedNumber = 850;

    inline static CCarRecordingEntry entries[kMaxEntries];
    inline static int32_t entryCount = 0;
    inline static CCarPlaybackSlot slots[kSlotCount];

    // Frame fields, read in place from a 32-byte frame.
    static uint32_t FrameTime(const uint8_t* frame);
    static CVec3 FrameVelocity(const uint8_t* frame);   // world units per frame
    static CVec3 FrameRight(const uint8_t* frame);
    static CVec3 FrameForward(const uint8_t* frame);
    static CVec3 FramePosition(const uint8_t* frame);

    static void Init();
    static void ResetPlayback();
    // The index of a new entry for an archive name ("carrec%d", "CARREC%d", else number 850); -1 once the table is
    // full.
    static int32_t RegisterRecording(const char* name);
    // Reads the frames of entry `index` (at most `size` bytes) and closes the stream.
    static bool LoadRecording(SgStream* stream, int32_t index, int32_t size);
    static void RequestRecording(int32_t number);
    static bool IsRecordingLoaded(int32_t number);
    static void ReleaseIfUnused(int32_t number);
    static void ReleaseUnused();
    static void FreeAll();

    static void StartPlayback(CVehicleEntity* vehicle, int32_t number, bool steeredByAI, bool loop);
    static void StopPlayback(CVehicleEntity* vehicle);
    static void StopPlaybackSlot(int32_t slot);
    static bool IsPlayingBack(const CVehicleEntity* vehicle);
    static void SetPlaybackSpeed(CVehicleEntity* vehicle, float speed);
    static void PausePlayback(CVehicleEntity* vehicle);
    static void ResumePlayback(CVehicleEntity* vehicle);
    static void SwitchToAI(CVehicleEntity* vehicle);
    static void SkipToEndAndStop(CVehicleEntity* vehicle);
    static void SkipDistance(CVehicleEntity* vehicle, float distance);
    static void Update();

    static void ApplyFrame(CVehicleEntity* vehicle, const uint8_t* frame, bool stopped);
    static void BlendTowardsFrame(CVehicleEntity* vehicle, const uint8_t* frame, float f);

    // Whether a slot (0-15) is in use, and whether the AI steers its vehicle.
    static bool IsPlaybackRunning(int32_t slot);
    static bool IsSlotAiSteered(int32_t slot);
    // The entry of the first with that number, entry 0 when none has it.
    static int32_t FindEntry(int32_t number);
    // The offset of the slot's frame nearest (3-D) to the vehicle.
    static int32_t NearestFrameOffset(const CCarPlaybackSlot& slot, const CVehicleEntity* vehicle);
};

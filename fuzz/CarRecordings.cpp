// Recorded drives (the "carrec<n>.rrr" resources of the archives): the input is a recording, loaded as the
// streamer hands it over; then two cars play it back frame by frame (one looping, one at speed), skip along it both
// ways, hand over to the AI and jump to its end, as missions drive them.
#include <cstdint>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/paths/CarRecordings.h"
#include "Code/scene/SgStream.h"
#include "Code/vehicles/CarEntity.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Frames(int32_t count, uint32_t frameMs)
{
    for (int32_t i = 0; i < count; ++i) {
        CFrameClock::history[3] = CFrameClock::gameTimeMs;
        CFrameClock::gameTimeMs += 4 * frameMs;
        CCarRecordings::Update();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EntityPoolsCreated();
    if (!fuzz::SceneStarted(false))
        return 0;
    CCarRecordings::Init();
    const int32_t index = CCarRecordings::RegisterRecording("carrec7.rrr");
    std::vector<uint8_t> bytes(data, data + size);
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
        return 0;
    CCarRecordings::LoadRecording(&stream, index, static_cast<int32_t>(size));
    const CCarRecordingEntry& entry = CCarRecordings::entries[index];
    if (entry.size < 0 || entry.size % CCarRecordings::kFrameSize != 0 || static_cast<size_t>(entry.size) > size)
        __builtin_trap();

    CFrameClock::gameTimeMs = 100000;
    CCarEntity* looping = new CCarEntity(400, 2, false);
    CCarEntity* fast = new CCarEntity(400, 2, false);
    looping->EnsureMatrix();
    fast->EnsureMatrix();
    CCarRecordings::StartPlayback(looping, 7, false, true);
    CCarRecordings::StartPlayback(fast, 7, false, false);
    CCarRecordings::SetPlaybackSpeed(fast, 40.0f);
    Frames(6, 20);
    CCarRecordings::SkipDistance(looping, 25.0f);
    CCarRecordings::PausePlayback(looping);
    Frames(2, 20);
    CCarRecordings::ResumePlayback(looping);
    CCarRecordings::SkipDistance(looping, -10.0f);
    Frames(6, 100);
    CCarRecordings::SwitchToAI(looping);
    CCarRecordings::SkipDistance(looping, 5.0f);
    Frames(1, 20);
    CCarRecordings::SkipToEndAndStop(looping);
    CCarRecordings::StartPlayback(looping, 7, true, false);
    CCarRecordings::StopPlayback(looping);
    CCarRecordings::FreeAll();
    for (int32_t s = 0; s < CCarRecordings::kSlotCount; ++s)
        if (CCarRecordings::IsPlaybackRunning(s))
            __builtin_trap();
    delete looping;
    delete fast;
    CCarRecordings::Init();
    fuzz::RemoveListedEntities();
    return 0;
}

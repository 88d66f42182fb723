// The sound list's frame: 300 active world sounds ranked onto the 24 sound channels of the device on an OpenAL
// loopback device, with the device's mix and service, against a plain pass that only advances the same 300 play
// positions. Arg 0: a still listener (the channels keep their sounds); arg 1: a turning listener (channels change
// hands every few frames). The counters also give the C++ allocations per frame.
#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/FrameClock.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "tests/Code/audio/BankFixtures.h"
#include "tests/Code/audio/StreamFixtures.h"

namespace {

// Atomic because operator new can be called from any thread, the audio library's included.
std::atomic<int64_t> g_allocations{0};

} // namespace

// Replaces the global operator for the whole program, not just for this benchmark. The default
// array form calls it too, so new[] is counted as well. Calls to malloc that do not pass through
// new are not.
void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, which would look like a failure here, so at least one
    // byte is asked for.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Must match the malloc above; the sized form below does the same and ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int32_t kSounds = 300;
// 20 frames of 33 ms, so a batch stands for 660 ms of play.
constexpr int32_t kFramesPerBatch = 20;
constexpr int32_t kFrameMs = 33;
constexpr int16_t kSlot = 2;

// The loopback call is an extension, so it is looked up by name. Where it is absent the result is
// null.
void* OpenLoopback()
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

// Mixes on demand in place of a playing device, so it needs an open loopback device. samples must
// not exceed the 22050 floats of out; the largest request here is 22050 * 33 * 20 / 1000 = 14553.
void RenderLoopback(int32_t samples)
{
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    static std::vector<float> out(22050);
    render(static_cast<ALCdevice*>(CAudioDevice::alDevice), out.data(), samples);
}

void PlaceCamera(float heading)
{
    CPlacementMatrix& m = CGameCamera::cameraMatrix;
    // Heading 0 looks along +y with +x to the right, and a growing heading turns the listener to
    // the right.
    m.forward = CVec3(std::sin(heading), std::cos(heading), 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.right = CVec3::Cross(m.forward, m.up);
    m.position = CVec3(0.0f, 0.0f, 0.0f);
}

void BM_SoundListFrame(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    testkit::TempFolders folders;
    folders.Install();
    StreamFixture stream;
    stream.packs = {"P"};
    stream.tracks = {{0, 1}};
    stream.Write(folders);
    BankFixture().Write(folders);
    // Pairs of name and value, ended by 0. Mono float fits the buffer in RenderLoopback. The list
    // is static because the hook holds a pointer to it.
    static const int32_t kAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                          ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    CAudioDevice::ResetState();
    // The hooks must be set before Initialise, which opens the device.
    CAlDeviceHooks::openDevice = &OpenLoopback;
    CAlDeviceHooks::extraContextAttributes = kAttributes;
    if (!CAudioDevice::Initialise() || CAudioDevice::AllocateChannelGroup(1) != 0) {
        state.SkipWithError("no loopback audio device");
        return;
    }
    // Four looping sounds of 1 to 4 seconds.
    BankSlotState& slot = CAudioDevice::bankLoader->slots[kSlot];
    slot.Clear();
    std::vector<int16_t> pcm(22050 * 4);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
    for (int32_t s = 0; s < 4; ++s) {
        LoadedSound sound;
        // The size is in bytes: 44100 is one second of 16-bit mono at 22050 Hz. The fourth sound
        // takes 176400 bytes, the whole of pcm.
        sound.buffer = new CAlBuffer(pcm.data(), static_cast<uint32_t>(44100 * (s + 1)), 22050, 1);
        sound.rate = 22050;
        sound.lengthMs = 1000 * (s + 1);
        sound.loopStart = 0;
        sound.loopRate = 22050;
        slot.Append(sound);
    }
    slot.bank = 0;
    slot.singleSound = 0xffff;

    // The clock and camera are globals, so they get fixed values: no pause, normal speed and a
    // known view, whatever ran before.
    CFrameClock::gameTimeMs = 1000;
    CFrameClock::frameCounter = 1;
    CFrameClock::userPause = 0;
    CFrameClock::codePause = 0;
    CFrameClock::timeScale = 1.0f;
    CGameCamera::activeView = 0;
    CGameCamera::views[0].mode = 4;
    float heading = 0.0f;
    PlaceCamera(heading);

    auto* list = new CSoundList;
    if (!list->Initialise()) {
        state.SkipWithError("no channel group");
        return;
    }
    // Sounds on a ring of 2..100 units, some priority, some Doppler; the plain pass keeps its own positions.
    std::vector<int16_t> plainPosition(kSounds), plainLength(kSounds);
    std::vector<float> plainSpeed(kSounds);
    for (int32_t i = 0; i < kSounds; ++i) {
        // The large angle step sends sounds with neighbouring indices in quite different
        // directions, so near and far ones lie all round the listener.
        const float angle = static_cast<float>(i) * 2.39996f;
        const float radius = 2.0f + static_cast<float>(i % 50) * 2.0f;
        CSoundInstance scratch;
        const uint16_t flags = (i % 7 == 0) ? SOUND_PRIORITY : 0;
        // Start positions run from 0 to 897 ms, inside the shortest sound of 1000 ms, so no sound
        // starts past its end.
        scratch.Init(kSlot, static_cast<int16_t>(i % 4), nullptr, 0, flags, static_cast<int16_t>(i * 3), radius * std::cos(angle),
                     radius * std::sin(angle), 0.0f, -static_cast<float>(i % 13), 1.0f, 1.0f, (i % 3 == 0) ? 1.0f : 0.0f,
                     0.0f);
        list->AddSound(scratch);
        plainPosition[static_cast<size_t>(i)] = static_cast<int16_t>(i * 3);
        plainLength[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * (i % 4 + 1));
        plainSpeed[static_cast<size_t>(i)] = 1.0f;
    }
    // Time moves on before Update, so each call sees 33 ms gone and a new frame number. When
    // turning, 0.05 radians a frame makes a full circle in about 126 frames.
    auto frame = [&] {
        CFrameClock::gameTimeMs += kFrameMs;
        ++CFrameClock::frameCounter;
        if (turning) {
            heading += 0.05f;
            PlaceCamera(heading);
        }
        list->Update();
    };
    // Ten untimed frames let the first handing out of channels pass before the measurement.
    for (int i = 0; i < 10; ++i) {
        frame();
        RenderLoopback(22050 * kFrameMs / 1000);
    }

    int64_t subjectFrames = 0, subjectAllocations = 0;
    int32_t sink = 0;
    bench::AgainstBaseline(
        state, kFramesPerBatch,
        [&] {
            // The difference is taken round the frames alone, so allocations of the set-up and the
            // baseline stay out of the figure.
            const int64_t before = g_allocations.load(std::memory_order_relaxed);
            for (int32_t f = 0; f < kFramesPerBatch; ++f)
                frame();
            subjectAllocations += g_allocations.load(std::memory_order_relaxed) - before;
            subjectFrames += kFramesPerBatch;
        },
        [&] {
            for (int32_t f = 0; f < kFramesPerBatch; ++f) {
                for (size_t i = 0; i < plainPosition.size(); ++i) {
                    int32_t p = static_cast<int16_t>(
                        static_cast<int32_t>(plainPosition[i] + plainSpeed[i] * static_cast<float>(kFrameMs)));
                    // Wraps like a looping sound: 990 + 33 = 1023 becomes 23 at a length of 1000.
                    // The largest sum, 3999 + 33, still fits 16 bits.
                    if (p >= plainLength[i])
                        p %= plainLength[i];
                    plainPosition[i] = static_cast<int16_t>(p);
                }
                benchmark::DoNotOptimize(plainPosition.data());
                sink += plainPosition[static_cast<size_t>(f)];
            }
        },
        [&] { RenderLoopback(22050 * kFrameMs * kFramesPerBatch / 1000); });
    benchmark::DoNotOptimize(sink);
    int32_t active = 0, onChannel = 0;
    for (const CSoundInstance& s : list->entries) {
        active += s.active;
        onChannel += s.onChannel;
    }
    state.counters["active"] = active;
    state.counters["on channels"] = onChannel;
    // Guards the division for a run in which no batch was executed.
    state.counters["allocs/frame"] =
        subjectFrames ? static_cast<double>(subjectAllocations) / static_cast<double>(subjectFrames) : 0.0;
    // All 300 loop, so a lower count means that the list had less to rank than the benchmark
    // claims.
    if (active != kSounds)
        state.SkipWithError("sounds ended during the run");
    // The list goes before the device whose channels it uses, and the hooks are cleared so that a
    // later Initialise does not open the loopback device by accident.
    delete list;
    CAudioDevice::Shutdown();
    CAlDeviceHooks::openDevice = nullptr;
    CAlDeviceHooks::extraContextAttributes = nullptr;
    CAudioDevice::ResetState();
}
BENCHMARK(BM_SoundListFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

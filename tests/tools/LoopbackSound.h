#pragma once
// The game's sound device on OpenAL Soft's loopback device, for the whole-game child runs: sources advance only when
// the test renders, so what plays (and when each sound ends) follows the frames, not the machine's speed.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <vector>

#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "testkit/Headless.h"

namespace loopback_sound {

inline void* Open()
{
    testkit::UseNullSoundDevice();
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

// Stereo float at the game's rate, plain panning (no HRTF) and no limiter.
inline constexpr int32_t kStereoAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                                ALC_FLOAT_SOFT, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                                                ALC_FALSE, 0};

// The device opens on the loopback device from now on (until Release).
inline void Use()
{
    CAlDeviceHooks::openDevice = Open;
    CAlDeviceHooks::extraContextAttributes = kStereoAttributes;
}
inline void Release()
{
    CAlDeviceHooks::openDevice = nullptr;
    CAlDeviceHooks::extraContextAttributes = nullptr;
}

// Renders `frames` stereo sample frames of the open device's mix (interleaved left, right); none when the device is
// not open.
inline std::vector<float> Render(int32_t frames)
{
    auto* device = static_cast<ALCdevice*>(CAudioDevice::alDevice);
    if (!device)
        return {};
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    std::vector<float> out(2 * static_cast<size_t>(frames));
    render(device, out.data(), frames);
    return out;
}

} // namespace loopback_sound

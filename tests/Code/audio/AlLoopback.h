#pragma once
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "testkit/Headless.h"

// An OpenAL loopback device mixing mono float samples at 22050 Hz: sources advance only when a test renders, and
// what they played is read from the mix.
struct AlLoopback {
    static ALCdevice* Open()
    {
        testkit::UseNullSoundDevice();
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        return open ? open(nullptr) : nullptr;
    }
    static void* OpenForDevice() { return Open(); }
    // Mono float output without the limiter, so a mono sample reaches the mix exactly scaled by the gains.
    static const int32_t* Attributes()
    {
        static const int32_t kAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                              ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        return kAttributes;
    }
    static std::vector<float> Render(ALCdevice* device, int32_t samples)
    {
        static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        std::vector<float> out(static_cast<size_t>(samples));
        render(device, out.data(), samples);
        return out;
    }
};

// A context of its own on a loopback device, listener gain 1, for the tests of the OpenAL layer alone.
class AlLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = AlLoopback::Open();
        ASSERT_NE(m_device, nullptr);
        const ALCint attributes[] = {ALC_FREQUENCY, 22050, ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        m_context = alcCreateContext(m_device, attributes);
        ASSERT_NE(m_context, nullptr);
        alcMakeContextCurrent(m_context);
        alDistanceModel(AL_NONE);
        CAlObject::CreateTrashMutex();
    }
    void TearDown() override
    {
        CAlObject::ServiceFrame();
        EXPECT_EQ(CAlSource::LiveSourceCount(), 0u);
        CAlObject::DestroyTrashMutex();
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
    }
    std::vector<float> Render(int32_t samples) { return AlLoopback::Render(m_device, samples); }

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

// 16-bit mono PCM of a rising ramp whose every sample differs, starting at `first`.
inline std::vector<int16_t> Ramp(size_t samples, int16_t first, int16_t step = 7)
{
    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(first + static_cast<int32_t>(i) * step);
    return pcm;
}

// The audio device opened on a loopback device from a clean state, and put back afterwards.
inline void UseLoopbackAudioDevice()
{
    CAudioDevice::ResetState();
    CAlDeviceHooks::openDevice = &AlLoopback::OpenForDevice;
    CAlDeviceHooks::extraContextAttributes = AlLoopback::Attributes();
}
inline void ReleaseLoopbackAudioDevice()
{
    CAudioDevice::Shutdown();
    CAlDeviceHooks::openDevice = nullptr;
    CAlDeviceHooks::extraContextAttributes = nullptr;
    CAudioDevice::ResetState();
}

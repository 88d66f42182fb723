#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AlLoopback.h"
#include "BankFixtures.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/TrackedRef.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/EventVolumeTable.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "StreamFixtures.h"

// The device on a loopback device with 43 bank slots, its stream group taken, the shared sound list on the 24 sound
// channels and an event volume table of the given entries (all others 0). Banks are placed into slots by hand.
class AudioEmitterTest : public ::testing::Test {
protected:
    static constexpr int32_t kSlots = 43;

    void SetUp() override
    {
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::realTimeMs = 500000;
        CFrameClock::frameCounter = 1;
        CFrameClock::userPause = 0;
        CFrameClock::codePause = 0;
        CFrameClock::timeScale = 1.0f;
        CPlacementMatrix& m = CGameCamera::cameraMatrix;
        m.forward = CVec3(0.0f, 1.0f, 0.0f);
        m.up = CVec3(0.0f, 0.0f, 1.0f);
        m.right = CVec3::Cross(m.forward, m.up);
        m.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::activeView = 0;
        CGameCamera::views[0].mode = 4;
        CGameCamera::cutThisFrame = false;
        CTrackedRefStore::Init();
        UseLoopbackAudioDevice();
        m_folders.Install();
        StreamFixture stream;
        stream.packs = {"P"};
        stream.tracks = {{0, 1}};
        stream.Write(m_folders);
        BankFixture bank;
        bank.slots = kSlots;
        bank.Write(m_folders);
        ASSERT_TRUE(CAudioDevice::Initialise());
        ASSERT_EQ(CAudioDevice::AllocateChannelGroup(1), 0);
        ASSERT_TRUE(List().Initialise());
    }
    void TearDown() override
    {
        List().StopAll();
        List().Update();
        List().Free();
        List().channelBase = -1;
        CEventVolumeTable::Free();
        ReleaseLoopbackAudioDevice();
        CFrameClock::gameTimeMs = 0;
        CFrameClock::realTimeMs = 0;
    }
    static CSoundList& List() { return CSoundList::Get(); }

    // The table with `entries` (event, dB) set.
    void WriteEventVolumes(const std::vector<std::pair<int32_t, int8_t>>& entries, size_t size = CEventVolumeTable::kSize)
    {
        std::vector<uint8_t> bytes(size, 0);
        for (const auto& [event, db] : entries)
            if (static_cast<size_t>(event) < size)
                bytes[static_cast<size_t>(event)] = static_cast<uint8_t>(db);
        m_folders.WriteData("AUDIO/CONFIG/EVENTVOL.DAT", bytes);
    }
    void LoadEventVolumes(const std::vector<std::pair<int32_t, int8_t>>& entries)
    {
        WriteEventVolumes(entries);
        ASSERT_TRUE(CEventVolumeTable::Load());
    }

    // `count` one-second sounds of a whole bank in a slot, looping from their middle where `loopingMask` has their
    // bit.
    static void PlaceBank(int32_t slot, int32_t bank, int32_t count, uint64_t loopingMask = ~0ull)
    {
        BankSlotState& state = CAudioDevice::bankLoader->slots[slot];
        state.Clear();
        const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
        for (int32_t i = 0; i < count; ++i) {
            const bool loops = i < 64 && ((loopingMask >> i) & 1u);
            LoadedSound s;
            s.buffer = loops ? new CAlBuffer(pcm.data(), 22050, pcm.data() + 11025, 22050, 22050, 1)
                             : new CAlBuffer(pcm.data(), 44100, 22050, 1);
            s.rate = 22050;
            s.lengthMs = 1000;
            s.loopStart = loops ? 11025 : -1;
            s.loopRate = 22050;
            state.Append(s);
        }
        state.bank = static_cast<int16_t>(bank);
        state.singleSound = 0xffff;
    }
    static void EmptySlot(int32_t slot)
    {
        BankSlotState& state = CAudioDevice::bankLoader->slots[slot];
        state.Clear();
        state.bank = -1;
    }

    // One game frame of `ms` played by the loopback device (game time stands while paused), then the sound list's
    // update.
    void Frame(int32_t ms = 20)
    {
        AlLoopback::Render(static_cast<ALCdevice*>(CAudioDevice::alDevice), ms * 22050 / 1000);
        if (!CFrameClock::IsPaused())
            CFrameClock::gameTimeMs += static_cast<uint32_t>(ms);
        CFrameClock::realTimeMs += static_cast<uint32_t>(ms);
        ++CFrameClock::frameCounter;
        List().Update();
    }
    // The active entries of an emitter, in list order.
    static std::vector<CSoundInstance*> SoundsOf(const CSoundEmitter* emitter)
    {
        std::vector<CSoundInstance*> out;
        for (CSoundInstance& s : List().entries)
            if (s.active && !s.stopRequested && s.emitter == emitter)
                out.push_back(&s);
        return out;
    }

    testkit::TempFolders m_folders;
};

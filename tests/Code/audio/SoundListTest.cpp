/*
 * Checks how game sounds are placed on the device's channels and how those left over run on
 * virtually, along with the rolloff, direction, Doppler and slow-motion calculations behind their
 * volume and speed. The fixture takes one channel for streams, gives the other 24 to a sound list
 * and fills a bank slot by hand. A test adds sounds and then steps through frames: each frame
 * optionally renders audio, advances the global clocks and runs the list's Update, which ranks the
 * sounds, moves them between channels and informs their emitters. Camera and clocks are globals,
 * so helpers set them to known values before use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "AlLoopback.h"
#include "BankFixtures.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundChannel.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "StreamFixtures.h"

namespace {

// The camera at `at` with the given forward axis (level), in view mode 4, no cut this frame.
void PlaceCamera(const CVec3& at, const CVec3& forward)
{
    // Right is derived as forward x up, so a camera looking along +y has +x to its right. The cut
    // flag is cleared because a cut switches off the Doppler factor, which would hide changes of
    // pitch.
    CPlacementMatrix& m = CGameCamera::cameraMatrix;
    m.forward = forward;
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.right = CVec3::Cross(forward, m.up);
    m.position = at;
    CGameCamera::activeView = 0;
    CGameCamera::views[0].mode = 4;
    CGameCamera::cutThisFrame = false;
}

// The clocks are statics shared by all tests. Game time and real time start far apart, at 1000 and
// 50000, so a position computed from the wrong clock would be off by a large amount.
void ResetClock()
{
    CFrameClock::gameTimeMs = 1000;
    CFrameClock::realTimeMs = 50000;
    CFrameClock::frameCounter = 1;
    CFrameClock::userPause = 0;
    CFrameClock::codePause = 0;
    CFrameClock::timeScale = 1.0f;
}

TEST(SoundRolloffTest, FallsThroughItsRowsToSilenceAt128Units)
{
    // The level comes from rows 0.1 units wide, so 10.0 and 10.05 give the same value, as do 127.9
    // and 127.99. Up to 5 units nothing is lost, and from 128 units on the result is -100 dB. A
    // negative distance counts as no distance.
    const std::pair<float, float> rows[] = {{0.0f, 0.0f},      {4.95f, 0.0f},    {5.0f, -0.38f},    {10.0f, -14.57f},
                                            {10.05f, -14.57f}, {50.0f, -55.42f}, {100.0f, -76.37f}, {125.0f, -83.54f},
                                            {127.9f, -84.29f}, {127.99f, -84.29f}, {128.0f, -100.0f}, {5000.0f, -100.0f},
                                            {-3.0f, 0.0f}};
    for (const auto& [distance, db] : rows)
        EXPECT_NEAR(AudioDistanceRolloff(distance), db, 0.005f) << distance;
    float previous = 0.0f;
    // The added 0.01 keeps each sample inside its 0.1 row, away from the edge where float rounding
    // could pick the neighbour. From 5 units up to 128 every row must be strictly quieter than the
    // one before; outside that range the level is flat, so equal values pass.
    for (int i = 0; i < 1290; ++i) {
        const float db = AudioDistanceRolloff(static_cast<float>(i) / 10.0f + 0.01f);
        EXPECT_LE(db, previous) << i;
        if (i >= 50 && i < 1280) {
            EXPECT_LT(db, previous) << i;
        }
        previous = db;
    }
}

TEST(SoundListenerTest, DirectionDopplerAndSlowMotionFactors)
{
    ResetClock();
    PlaceCamera(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 1.0f, 0.0f));
    // Direction loss over the forward component of the listener-relative vector.
    const std::pair<CVec3, float> directions[] = {
        {CVec3(0.0f, 10.0f, 0.0f), 0.0f},       {CVec3(1.0f, 1.0f, 0.0f), 0.0f},   // c = 0.7071
        {CVec3(1.0f, 0.0f, 0.0f), -3.0f},       {CVec3(0.0f, -4.0f, 0.0f), -6.0f},
        {CVec3(1.0f, -1.0f, 0.0f), -6.0f},      {CVec3(0.0f, 0.0f, 0.0f), -3.0f},  // zero counts as (1, 0, 0)
        {CVec3(0.866f, -0.5f, 0.0f), (0.707f + 0.5f) / 1.414f * -6.0f}};
    for (const auto& [offset, db] : directions)
        EXPECT_NEAR(AudioDirectionLoss(offset), db, 0.01f) << offset.x << "," << offset.y;

    struct DopplerCase {
        int32_t prevTime, time;
        float prevDistance, distance, scale;
        bool cut;
        float factor;
    };
    // The factor is 340 / (340 + v), where v is the change of distance per second times the scale.
    // From 10 to 11 units in 100 ms v is 10, which gives 340 / 350. Speeds are held within 35
    // either way, but a change as fast as 340 units/s counts as a jump and leaves the pitch alone.
    const DopplerCase doppler[] = {
        {1000, 1100, 10.0f, 11.0f, 1.0f, false, 340.0f / 350.0f},    // receding at 10 units/s
        {1000, 1100, 11.0f, 10.0f, 1.0f, false, 340.0f / 330.0f},    // approaching
        {1000, 1100, 10.0f, 10.0f, 1.0f, false, 1.0f},               // no change of distance
        {1000, 1000, 10.0f, 11.0f, 1.0f, false, 1.0f},               // no time between
        {1000, 1100, 10.0f, 11.0f, 0.0f, false, 1.0f},               // no Doppler
        {1000, 1100, 10.0f, 11.0f, 1.0f, true, 1.0f},                // the camera changed mode
        {1000, 1100, 10.0f, 20.0f, 1.0f, false, 340.0f / 375.0f},    // 100 units/s clamped to 35
        {1000, 1100, 20.0f, 10.0f, 1.0f, false, 340.0f / 305.0f},    // -100 clamped to -35
        {1000, 1100, 10.0f, 44.0f, 1.0f, false, 1.0f},               // 340 units/s
        {1000, 1100, 10.0f, 13.0f, 0.5f, false, 340.0f / 355.0f},    // scaled 30 -> 15
    };
    for (const DopplerCase& c : doppler) {
        CGameCamera::cutThisFrame = c.cut;
        EXPECT_NEAR(AudioDopplerFactor(c.prevTime, c.time, c.prevDistance, c.distance, c.scale), c.factor, 1e-5f)
            << c.prevDistance << "->" << c.distance;
    }
    CGameCamera::cutThisFrame = false;

    struct SlowCase {
        float timeScale;
        uint16_t flags;
        int16_t mode;
        float factor;
    };
    // The factor is a fixed half as soon as time runs slower than normal, not the time scale
    // itself: 0.99 and 0.0 both give 0.5. Flag 0x0010 and view mode 46 each exempt a sound and
    // keep it at 1.
    const SlowCase slow[] = {{1.0f, 0, 4, 1.0f},   {0.5f, 0, 4, 0.5f},   {0.99f, 0x0001, 4, 0.5f},
                             {0.5f, 0x0010, 4, 1.0f}, {0.5f, 0, 46, 1.0f}, {0.0f, 0, 16, 0.5f}};
    for (const SlowCase& c : slow) {
        CFrameClock::timeScale = c.timeScale;
        CGameCamera::views[0].mode = c.mode;
        EXPECT_EQ(AudioSlowMotionFactor(c.flags), c.factor) << c.timeScale << " " << c.flags << " " << c.mode;
    }
    // Time scale and view mode are globals, so the last row's values would otherwise slow down
    // whatever runs next.
    ResetClock();
    CGameCamera::views[0].mode = 4;
}

TEST(SoundListenerTest, ListenerMovesTowardsThePlayerOrBackInTheCloseViews)
{
    // The ped created further down needs the entity pools, matrix links and tracked references to
    // exist. They are taken down after the ped has been deleted, as its destructor may still use
    // them.
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        r.Clear();
    CPlayerRecord::currentPlayer = 0;

    // Camera at (10, 0, 0) looking along -x: right is +y, up +z.
    PlaceCamera(CVec3(10.0f, 0.0f, 0.0f), CVec3(-1.0f, 0.0f, 0.0f));
    const CVec3 point(0.0f, 3.0f, 2.0f);
    // The point and the camera stay fixed, so only the forward component may change between the
    // calls. A positive shift moves the listener ahead and makes it smaller: a shift of 0.5 turns
    // 10 into 9.5.
    auto expectOffset = [&](float forwardShift, const char* what) {
        // r = point - (camera + forward x shift): forward = 10 - shift, right (+y) = 3, up = 2.
        const CVec3 o = AudioListenerOffset(point);
        EXPECT_NEAR(o.x, -3.0f, 1e-4f) << what;
        EXPECT_NEAR(o.y, 10.0f - forwardShift, 1e-4f) << what;
        EXPECT_NEAR(o.z, 2.0f, 1e-4f) << what;
    };
    expectOffset(0.0f, "no player: the camera itself");

    CPedEntity* player = new CPedEntity(0);
    CPlayerRecord::ms_players[0].ped = player;
    // The listener moves forward by the ped's distance less 0.5, held between 0 and 0.5: 0.3 gives
    // nothing, 0.8 gives 0.3, and both 1.0 and 6.0 give 0.5.
    const std::pair<float, float> shifts[] = {{0.3f, 0.0f}, {0.5f, 0.0f}, {0.8f, 0.3f}, {1.0f, 0.5f}, {6.0f, 0.5f}};
    for (const auto& [pedDistance, shift] : shifts) {
        // The ped is put above the camera and not in front of it, which shows that its distance
        // sets the size of the shift while the camera's forward axis sets the direction.
        player->SetPosition(CVec3(10.0f, 0.0f, pedDistance));
        expectOffset(shift, "ped distance");
    }
    // In these modes the listener sits 2 units behind the camera, so the forward component becomes
    // 12. The ped is still 6 units away, which would give a shift of 0.5 in the ordinary view.
    for (int16_t mode : {7, 8, 16}) {
        CGameCamera::views[0].mode = mode;
        expectOffset(-2.0f, "close view");
    }
    CGameCamera::views[0].mode = 4;

    // The player record is emptied before the ped is deleted, so it does not point at freed memory
    // at any time.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        r.Clear();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}

// Records every call it gets.
class RecordingEmitter : public CSoundEmitter {
public:
    // The position is in milliseconds, and -1 reports that the sound has ended. The stored
    // pointers refer to entries of the list and are compared only by address, so they remain
    // usable in checks after a sound has finished.
    void UpdateSound(CSoundInstance* sound, int16_t position) override { calls.emplace_back(sound, position); }
    std::vector<std::pair<CSoundInstance*, int16_t>> calls;
};

constexpr int16_t kSlot = 2;
constexpr int16_t kLong = 0;      // 1000 ms
constexpr int16_t kShort = 1;     // 150 ms
constexpr int16_t kLooping = 2;   // 1000 ms, looping from 500 ms

// The device on a loopback device with its stream group taken, a sound list on the 24 sound channels, and bank slot
// 2 holding the three sounds above.
class SoundListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetClock();
        PlaceCamera(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 1.0f, 0.0f));
        CTrackedRefStore::Init();
        UseLoopbackAudioDevice();
        m_folders.Install();
        StreamFixture stream;
        stream.packs = {"P"};
        stream.tracks = {{0, 1}};
        stream.Write(m_folders);
        BankFixture().Write(m_folders);
        ASSERT_TRUE(CAudioDevice::Initialise());
        // The stream group must be taken first. It gets channel 0, so the list's group starts at
        // channel 1, and the list's channel k is device channel 1 + k throughout the tests.
        ASSERT_EQ(CAudioDevice::AllocateChannelGroup(1), 0);

        // The slot is filled directly and not through a bank request, so the sounds are present at
        // once and no test has to wait for loading.
        BankSlotState& slot = CAudioDevice::bankLoader->slots[kSlot];
        slot.Clear();
        const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
        slot.Append(Sound(new CAlBuffer(pcm.data(), 44100, 22050, 1), 1000, -1));
        // 3308 samples at 22050 Hz last 150 ms, and the size is given in bytes, two per sample.
        slot.Append(Sound(new CAlBuffer(pcm.data(), 3308 * 2, 22050, 1), 150, -1));
        // This buffer is made of two parts of 11025 samples each, an intro and a loop part. The
        // loop start of 11025 samples at 22050 Hz is therefore the 500 ms that the wrap test
        // expects.
        slot.Append(Sound(new CAlBuffer(pcm.data(), 22050, pcm.data() + 11025, 22050, 22050, 1), 1000, 11025));
        slot.bank = 0;
        // 0xffff marks the slot as holding a whole bank. With another value it would answer for
        // one sound number only.
        slot.singleSound = 0xffff;

        m_list = std::make_unique<CSoundList>();
        ASSERT_TRUE(m_list->Initialise());
        ASSERT_EQ(m_list->channelBase, 1);
        ASSERT_EQ(m_list->channelCount, 24);
    }
    void TearDown() override
    {
        // The list plays on channels of the device, so it is destroyed while they still exist.
        m_list.reset();
        ReleaseLoopbackAudioDevice();
        ResetClock();
    }
    // A fresh device and list for the next row of a table.
    void Restart()
    {
        // The test framework runs SetUp once per test, so a table test repeats the pair itself.
        // Entries and channels then count from 0 again in each row, which the expected indices
        // rely on.
        TearDown();
        SetUp();
    }
    static LoadedSound Sound(CAlBuffer* buffer, int32_t lengthMs, int32_t loopStart)
    {
        LoadedSound s;
        s.buffer = buffer;
        s.rate = 22050;
        s.lengthMs = lengthMs;
        s.loopStart = loopStart;
        s.loopRate = 22050;
        return s;
    }

    // A listener-relative sound unless other flags say otherwise.
    CSoundInstance* Add(int16_t sound, float db, uint16_t flags = SOUND_LISTENER_RELATIVE, uint8_t delay = 0,
                        CSoundEmitter* emitter = nullptr, int32_t event = -1)
    {
        // The request is only a template that AddSound turns into an entry of the list. The event
        // number is not among the arguments of Init and is set separately; the returned pointer is
        // null when the list is full.
        CSoundInstance scratch;
        scratch.Init(kSlot, sound, emitter, delay, flags, 0, 0.0f, 0.0f, 0.0f, db, 1.0f, 1.0f, 0.0f, 0.0f);
        scratch.eventId = event;
        return m_list->AddSound(scratch);
    }
    // One game frame of `ms`, the loopback device playing that long first when `render` is set.
    void Frame(int32_t ms = 100, bool render = false)
    {
        // Audio is rendered before Update, so the list sees channels that have already played for
        // this frame. 100 ms ask for 2205 sample frames. Without rendering, the channels stand
        // still and only virtual sounds move, by the clock.
        if (render)
            AlLoopback::Render(static_cast<ALCdevice*>(CAudioDevice::alDevice), ms * 22050 / 1000);
        // A pause holds game time only. Real time and the frame counter continue, which lets
        // sounds marked to run while paused advance.
        if (!CFrameClock::IsPaused())
            CFrameClock::gameTimeMs += static_cast<uint32_t>(ms);
        CFrameClock::realTimeMs += static_cast<uint32_t>(ms);
        ++CFrameClock::frameCounter;
        m_list->Update();
    }
    // The position in the array identifies a sound both in channelEntry and in the device's entry
    // tables. The pointer must come from this list's own array.
    int32_t Index(const CSoundInstance* s) const { return static_cast<int32_t>(s - m_list->entries); }
    // The list's channel holding the sound, -1 none.
    int32_t ChannelOf(const CSoundInstance* s) const
    {
        for (int32_t k = 0; k < m_list->channelCount; ++k)
            if (m_list->channelEntry[k] == Index(s))
                return k;
        return -1;
    }
    static CSoundChannel* DeviceChannel(int32_t k) { return static_cast<CSoundChannel*>(CAudioDevice::channels[1 + k]); }
    // The 24 channels filled by long sounds from `loudest` down in 1 dB steps.
    std::vector<CSoundInstance*> Fill(float loudest, int32_t n = 24, uint16_t flags = SOUND_LISTENER_RELATIVE)
    {
        // Each sound is 1 dB quieter than the one before, so the ranking has no ties and the last
        // one added is the quietest. Starting at -1, 24 sounds reach down to -24 dB.
        std::vector<CSoundInstance*> added;
        for (int32_t i = 0; i < n; ++i)
            added.push_back(Add(kLong, loudest - static_cast<float>(i), flags));
        return added;
    }

    testkit::TempFolders m_folders;
    std::unique_ptr<CSoundList> m_list;
};

TEST_F(SoundListTest, InitialiseTakesTheFreeChannelsOrFails)
{
    EXPECT_EQ(CAudioDevice::GetFreeChannelCount(), 0);
    for (int32_t k = 0; k < 24; ++k)
        EXPECT_EQ(m_list->channelEntry[k], -1);
    // The list took its clock base from the game time in SetUp, not from the real time of 50000.
    EXPECT_EQ(m_list->clockBase, 1000);

    // Ten free channels are not enough; none at all leaves no group.
    CSoundList none;
    // The fixture's list already holds all 24 channels, so a second list finds none. The device's
    // counters are then changed by hand to reach the other refusals, and restored at the end
    // because they are statics.
    EXPECT_FALSE(none.Initialise());
    CAudioDevice::freeChannels = 10;
    EXPECT_FALSE(none.Initialise());
    CAudioDevice::freeChannels = 11;
    // Enough channels are free now, so the refusal has another cause: index 25, which follows the
    // 1 + 24 channels already handed out, is marked as in use and no group can start there.
    CAudioDevice::groupSize[25] = 5;
    EXPECT_FALSE(none.Initialise()) << "no room for another group";
    EXPECT_EQ(none.channelBase, -1);
    CAudioDevice::groupSize[25] = 0;
    CAudioDevice::freeChannels = 0;
}

TEST_F(SoundListTest, AddSoundFillsThreeHundredEntriesAndMovesTheEntity)
{
    // The entity counts the tracked pointers that refer to it. The count staying at 1 across
    // AddSound shows that the reference is handed over and not duplicated.
    auto* entity = new CWorldEntity;
    RecordingEmitter emitter;
    emitter.scratch.Init(kSlot, kLong, &emitter, 0, 0, 0, 0.0f, 0.0f, 0.0f, -3.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    emitter.scratch.AttachEntity(entity);
    EXPECT_EQ(entity->CountTrackedPointers(), 1);
    CSoundInstance* first = m_list->AddSound(emitter.scratch);
    ASSERT_EQ(first, &m_list->entries[0]);
    EXPECT_EQ(first->entity, entity);
    EXPECT_EQ(emitter.scratch.entity, nullptr) << "the reference moves to the entry";
    EXPECT_EQ(entity->CountTrackedPointers(), 1);
    EXPECT_EQ(first->active, 1);
    EXPECT_EQ(first->processed, 0);
    EXPECT_EQ(first->currentSpeed, 1.0f);
    // Adding a sound also registers its bank slot and sound number with the device under the
    // entry's index. The list needs this to obtain the length and loop point of virtual sounds.
    EXPECT_EQ(CAudioDevice::entrySlot[0], kSlot);
    EXPECT_EQ(CAudioDevice::entrySound[0], kLong);

    // Free entries are handed out from the lowest index. The sounds are not updated here, so all
    // of them stay in place until the list is full.
    for (int32_t i = 1; i < 300; ++i)
        ASSERT_EQ(Add(kLong, -50.0f), &m_list->entries[i]);
    emitter.scratch.AttachEntity(entity);
    EXPECT_EQ(m_list->AddSound(emitter.scratch), nullptr) << "the 301st is refused";
    EXPECT_EQ(emitter.scratch.entity, entity) << "a refused request keeps its reference";

    // Destroying the entity clears both references to it, the one in the entry and the one left in
    // the refused request. Neither has to be detached by hand first.
    delete entity;
    EXPECT_EQ(first->entity, nullptr);
    EXPECT_EQ(emitter.scratch.entity, nullptr);

    // A speed variance below the speed spreads the speed once.
    m_list->entries[5].active = 0;
    CSoundInstance varied;
    varied.Init(kSlot, kLong, nullptr, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.25f);
    CSoundInstance* v = m_list->AddSound(varied);
    ASSERT_EQ(v, &m_list->entries[5]);
    EXPECT_GE(v->currentSpeed, 0.75f);
    EXPECT_LE(v->currentSpeed, 1.25f);
}

TEST_F(SoundListTest, RankingPlacesPriorityAndLoudnessInInsertionOrder)
{
    struct Sound {
        float db;
        uint16_t flags;
    };
    constexpr uint16_t P = SOUND_PRIORITY | SOUND_LISTENER_RELATIVE, N = SOUND_LISTENER_RELATIVE;
    struct Case {
        const char* what;
        std::vector<Sound> sounds;       // in entry order
        std::vector<int32_t> channels;   // entry on each channel from the first
    };
    // The ranking is not a plain sort, because sounds are inserted in entry order and a newcomer
    // climbs past those it beats. A priority sound at -20 passes an earlier plain one at -10, yet
    // a plain one at -10 also passes an earlier priority one at -20. The outcome thus depends on
    // which was added first.
    const Case cases[] = {
        {"a quiet priority sound passes a louder one", {{-10, N}, {-20, P}}, {1, 0}},
        {"a louder later sound passes a quiet priority one", {{-20, P}, {-10, N}}, {1, 0}},
        {"same flag: the louder first", {{-20, P}, {-10, P}}, {1, 0}},
        {"same flag: the louder first, either order", {{-10, P}, {-20, P}}, {0, 1}},
        {"equal levels: the later first", {{-10, N}, {-10, N}}, {1, 0}},
        {"a priority sound climbs over every plain one", {{-10, N}, {-20, N}, {-30, P}}, {2, 0, 1}},
        {"it stops below a louder priority sound", {{-5, P}, {-10, N}, {-30, P}}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        Restart();
        for (const Sound& s : c.sounds)
            Add(kLong, s.db, s.flags);
        Frame();
        // All channels are free on the first frame, so they are filled in rank order and the
        // channel number shows the rank.
        for (size_t k = 0; k < c.channels.size(); ++k)
            EXPECT_EQ(m_list->channelEntry[k], c.channels[k]) << c.what << ", channel " << k;
    }
}

TEST_F(SoundListTest, TwentyFiveOnTwentyFourLeavesTheQuietestVirtualUntilAChannelFrees)
{
    // One short sound, 23 long ones from -2 to -24 dB and one at -40 dB make 25 sounds for 24
    // channels. The short one is the loudest, so it gets channel 0, the channel that becomes free
    // later.
    CSoundInstance* shortSound = Add(kShort, -1.0f);
    std::vector<CSoundInstance*> fill = Fill(-2.0f, 23);
    CSoundInstance* quiet = Add(kLong, -40.0f);
    Frame(100, true);
    EXPECT_EQ(ChannelOf(shortSound), 0);
    EXPECT_EQ(ChannelOf(quiet), -1);
    EXPECT_EQ(quiet->onChannel, 0);
    EXPECT_EQ(quiet->playPosition, 0) << "not advanced before its first update";
    for (CSoundInstance* s : fill)
        EXPECT_GE(ChannelOf(s), 1);

    Frame(100, true);
    EXPECT_EQ(quiet->playPosition, 100);
    EXPECT_EQ(quiet->length, 1000);
    EXPECT_NEAR(shortSound->playPosition, 100, 2);
    // The short sound runs out (the device sees it a frame later); its channel goes to the virtual sound, which
    // starts there at the position it has reached.
    int32_t frames = 2;
    // The virtual sound stands at 0, 100, 200 and 300 ms on frames 1 to 4. The short one has
    // played 100 ms by frame 2 and runs out during frame 3, and its channel is given away on frame
    // 4. The limit of 6 keeps the loop finite if that does not happen.
    while (frames < 6 && ChannelOf(quiet) < 0) {
        Frame(100, true);
        ++frames;
    }
    ASSERT_EQ(ChannelOf(quiet), 0);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(quiet->onChannel, 1);
    EXPECT_EQ(quiet->playPosition, 300);
    EXPECT_EQ(shortSound->active, 0);
    // The channel has to start 300 ms into the sound and not at its beginning, otherwise the
    // listener would hear it jump back when it regains a channel.
    EXPECT_NEAR(DeviceChannel(0)->GetPositionMs(), 300, 1);
    for (const int16_t expected : {400, 500}) {
        Frame(100, true);
        EXPECT_NEAR(quiet->playPosition, expected, 2) << "now read from the channel";
    }
}

TEST_F(SoundListTest, AKeeperStaysOnItsChannelOverLouderSounds)
{
    // The keeper is far quieter than everything added later. It gets a frame of its own first
    // because the flag protects a channel already held, and on an empty list it is certain to get
    // one.
    CSoundInstance* keeper = Add(kLong, -60.0f, SOUND_LISTENER_RELATIVE | SOUND_KEEPS_CHANNEL);
    Frame();
    ASSERT_EQ(ChannelOf(keeper), 0);
    std::vector<CSoundInstance*> fill = Fill(-1.0f);
    Frame();
    EXPECT_EQ(ChannelOf(keeper), 0);
    for (size_t i = 0; i < 23; ++i)
        EXPECT_GE(ChannelOf(fill[i]), 1) << i;
    EXPECT_EQ(ChannelOf(fill[23]), -1) << "the quietest of the others runs virtually";

    // A sound that is not a keeper loses its channel to a louder one.
    CSoundInstance* loud = Add(kLong, 0.0f);
    Frame();
    EXPECT_GE(ChannelOf(loud), 1);
    EXPECT_EQ(ChannelOf(fill[22]), -1);
    EXPECT_EQ(fill[22]->onChannel, 0);
    EXPECT_EQ(ChannelOf(keeper), 0);
}

TEST_F(SoundListTest, AVirtualLoopingSoundWrapsAtItsLoopPoint)
{
    // The 24 louder sounds keep all channels occupied and are not rendered, so they do not end and
    // the looping sound stays virtual for the whole test.
    Fill(-1.0f);
    CSoundInstance* loop = Add(kLooping, -40.0f);
    std::vector<int16_t> positions;
    for (int i = 0; i < 6; ++i) {
        Frame(300);
        positions.push_back(loop->playPosition);
    }
    EXPECT_EQ(m_list->entryLoop[Index(loop)], 500);
    // Past its length of 1000 ms the position returns to the loop part: 900 + 300 = 1200 becomes
    // 500 + 200 = 700. The next step reaches exactly 1000, which already wraps and gives 500.
    EXPECT_EQ(positions, (std::vector<int16_t>{0, 300, 600, 900, 700, 500}));
    EXPECT_EQ(loop->active, 1);
    EXPECT_EQ(ChannelOf(loop), -1);
}

TEST_F(SoundListTest, PausedAndRealTimeClocksHoldAllButTheSoundsThatRunWhilePaused)
{
    constexpr uint16_t R = SOUND_LISTENER_RELATIVE | SOUND_RUNS_WHILE_PAUSED;
    // The sounds on the channels carry the flag as well, so a pause does not silence them. They
    // keep their channels, and the two quiet sounds remain virtual and can be followed by the
    // clock alone.
    std::vector<CSoundInstance*> fill = Fill(-1.0f, 24, R);
    CSoundInstance* runs = Add(kLong, -40.0f, R);
    CSoundInstance* held = Add(kLong, -41.0f);
    Frame();   // game 1100
    Frame();
    EXPECT_EQ(runs->playPosition, 100);
    EXPECT_EQ(held->playPosition, 100);

    struct Step {
        const char* what;
        bool pause, realTime;
        int16_t runs, held;   // virtual positions after the frame
    };
    // A switch of clocks starts a new base, so the two clocks are not subtracted from each other.
    // In the last two menu steps game time runs on unseen from 1300 to 1500; on return it is 1600,
    // and both sounds advance by the full 300 ms, from 400 to 700 and from 200 to 500.
    const Step steps[] = {
        {"the switch to real time counts nothing", true, false, 100, 100},
        {"paused: only the sound that runs while paused advances", true, false, 200, 100},
        {"back on the game clock, the pause does not count", false, false, 300, 200},
        {"the menus' real-time clock", false, true, 300, 200},
        {"real time again", false, true, 400, 200},
        {"game clock again: the game time since the switch counts", false, false, 700, 500},
    };
    for (const Step& s : steps) {
        CFrameClock::userPause = s.pause ? 1 : 0;
        m_list->SetRealTimeClock(s.realTime);
        Frame();
        EXPECT_EQ(runs->playPosition, s.runs) << s.what;
        EXPECT_EQ(held->playPosition, s.held) << s.what;
        EXPECT_EQ(m_list->onRealTime, (s.pause || s.realTime) ? 1 : 0) << s.what;
        for (size_t i = 0; i < fill.size(); ++i) {
            const int32_t k = ChannelOf(fill[i]);
            ASSERT_GE(k, 0) << s.what;
            // The channels of flagged sounds must show normal speed and their own volume in every
            // step, whichever clock is in use.
            EXPECT_EQ(CAudioDevice::speed[1 + k], 1.0f) << s.what;
            EXPECT_EQ(CAudioDevice::volumeDb[1 + k], -1.0f - static_cast<float>(i)) << s.what;
        }
    }
}

TEST_F(SoundListTest, PausedChannelsFallSilentAndStandStill)
{
    // There are two ways onto the real-time clock, a user pause and SetRealTimeClock. Both must
    // treat the channels alike, so the same checks run for each.
    for (const bool realTime : {false, true}) {
        Restart();
        CSoundInstance* runs = Add(kLong, -2.0f, SOUND_LISTENER_RELATIVE | SOUND_RUNS_WHILE_PAUSED);
        CSoundInstance* held = Add(kLong, -3.0f);
        Frame();
        // ChannelOf returns -1 for a sound without a channel, which the added 1 turns into 0, the
        // stream's channel. The checks for a value above 0 catch that case.
        const int32_t r = 1 + ChannelOf(runs), h = 1 + ChannelOf(held);
        ASSERT_GT(r, 0);
        ASSERT_GT(h, 0);
        EXPECT_EQ(CAudioDevice::volumeDb[h], -3.0f);
        EXPECT_EQ(CAudioDevice::speed[h], 1.0f);
        CFrameClock::userPause = realTime ? 0 : 1;
        m_list->SetRealTimeClock(realTime);
        Frame();
        // The held sound is not taken off its channel: silence at -100 dB and a speed of 0 keep
        // its place until time goes on.
        EXPECT_EQ(CAudioDevice::volumeDb[h], -100.0f) << realTime;
        EXPECT_EQ(CAudioDevice::speed[h], 0.0f) << realTime;
        EXPECT_EQ(CAudioDevice::volumeDb[r], -2.0f) << realTime;
        EXPECT_EQ(CAudioDevice::speed[r], 1.0f) << realTime;
        CFrameClock::userPause = 0;
    }
}

TEST_F(SoundListTest, AStartDelayWaitsItsFramesAndTheQueriesFollowTheSound)
{
    RecordingEmitter emitter;
    CSoundInstance* delayed = Add(kLong, -3.0f, SOUND_LISTENER_RELATIVE, 3, &emitter, 145);
    // The answer has three values: 0 for no such sound, 1 for one that is requested but has not
    // started, and 2 for one that plays. A null emitter is not a wildcard and finds nothing here.
    EXPECT_EQ(m_list->IsEventPlaying(145, &emitter), 1) << "requested this frame";
    EXPECT_EQ(m_list->IsEventPlaying(145, nullptr), 0);
    EXPECT_EQ(m_list->IsEventPlaying(146, &emitter), 0);
    EXPECT_EQ(m_list->IsBankSlotPlaying(kSlot), 1);
    // A delay of 3 is counted down by one on each of three updates. Only the update that finds it
    // at 0 lets the sound compete for a channel, which is why it starts on the fourth.
    for (int update = 1; update <= 3; ++update) {
        Frame();
        EXPECT_EQ(ChannelOf(delayed), -1) << update;
        EXPECT_EQ(delayed->playPosition, 0) << "a waiting sound does not advance";
    }
    Frame();
    EXPECT_EQ(ChannelOf(delayed), 0) << "the fourth update";
    EXPECT_EQ(m_list->IsEventPlaying(145, &emitter), 2);
    EXPECT_EQ(m_list->IsBankSlotPlaying(kSlot), 2);
    EXPECT_EQ(m_list->IsEventPlayingOn(145, &emitter, nullptr), 2);

    // Stopping by event marks the sound and detaches its emitter at once, but the entry stays in
    // use until later updates have ended it on its channel. The slot therefore counts as playing
    // until then.
    m_list->StopEvent(145, &emitter);
    EXPECT_EQ(delayed->stopRequested, 1);
    EXPECT_EQ(delayed->emitter, nullptr);
    Frame();
    Frame();
    EXPECT_EQ(delayed->active, 0);
    EXPECT_EQ(m_list->IsBankSlotPlaying(kSlot), 0);

    // While paused a waiting sound keeps its delay.
    CSoundInstance* later = Add(kLong, -3.0f, SOUND_LISTENER_RELATIVE, 1);
    CFrameClock::userPause = 1;
    Frame();
    Frame();
    EXPECT_EQ(later->startDelay, 1);
    CFrameClock::userPause = 0;
    // The first update after the pause takes the delay from 1 to 0 without starting the sound; the
    // next one starts it.
    Frame();
    EXPECT_EQ(later->startDelay, 0);
    EXPECT_EQ(ChannelOf(later), -1);
    Frame();
    EXPECT_GE(ChannelOf(later), 0);
}

TEST_F(SoundListTest, EmittersHearOfTheirSoundsAndFollowingSoundsStopWithTheirEntity)
{
    RecordingEmitter emitter;
    // A virtual sound that ends, with updates for its emitter.
    Fill(-1.0f);
    // The flag asks for a call to the emitter on each update. The calls carry 0, then 100, and
    // then -1, because 200 ms would lie past the 150 ms length. After that the entry is free and
    // no further call follows.
    CSoundInstance* ending = Add(kShort, -40.0f, SOUND_LISTENER_RELATIVE | SOUND_EMITTER_UPDATES, 0, &emitter);
    Frame();
    ASSERT_EQ(emitter.calls.size(), 1u);
    EXPECT_EQ(emitter.calls[0], std::make_pair(ending, int16_t{0}));
    Frame();
    EXPECT_EQ(emitter.calls.back(), std::make_pair(ending, int16_t{100}));
    Frame();
    ASSERT_EQ(emitter.calls.size(), 3u);
    EXPECT_EQ(emitter.calls.back(), std::make_pair(ending, int16_t{-1})) << "150 ms ran out";
    EXPECT_EQ(ending->active, 0);
    EXPECT_EQ(ending->playPosition, 0);
    Frame();
    EXPECT_EQ(emitter.calls.size(), 3u);

    // A world sound following an entity takes its position every frame and stops once it is destroyed.
    m_list->StopAll();
    // The stopped sounds need these frames to end and release their channels. The log is cleared
    // afterwards, so that only calls for the next sound remain.
    Frame();
    Frame();
    emitter.calls.clear();
    auto* entity = new CWorldEntity;
    entity->SetPosition(CVec3(0.0f, 3.0f, 0.0f));
    emitter.scratch.Init(kSlot, kLong, &emitter, 0, SOUND_FOLLOWS_ENTITY | SOUND_EMITTER_UPDATES, 0, 0.0f, 3.0f, 0.0f,
                         -3.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    emitter.scratch.AttachEntity(entity);
    CSoundInstance* follower = m_list->AddSound(emitter.scratch);
    ASSERT_NE(follower, nullptr);
    Frame(100, true);
    ASSERT_GE(ChannelOf(follower), 0);
    // At 3 units, straight ahead, neither distance nor direction takes anything away, so the
    // sound's own -3 dB remain. At 10 units the rolloff adds -14.57 dB.
    EXPECT_NEAR(follower->currentVolume, -3.0f, 1e-4f);
    entity->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
    Frame(100, true);
    EXPECT_EQ(follower->position, CVec3(0.0f, 10.0f, 0.0f));
    EXPECT_NEAR(follower->currentVolume, -3.0f - 14.57f, 0.01f);
    delete entity;
    EXPECT_EQ(follower->entity, nullptr);
    // Deleting the entity only clears the reference. The next update finds a following sound
    // without its entity and requests the stop, and the frames after it end the sound and report
    // -1 to the emitter.
    Frame(100, true);
    EXPECT_EQ(follower->stopRequested, 1);
    Frame(100, true);
    Frame(100, true);
    EXPECT_EQ(follower->active, 0);
    EXPECT_EQ(emitter.calls.back(), std::make_pair(follower, int16_t{-1}));
}

TEST_F(SoundListTest, WorldSoundsTakeRolloffDirectionDopplerAndSlowMotionOnTheirChannel)
{
    struct Case {
        const char* what;
        CVec3 start, moved;    // world positions on the two frames
        float distanceScale, doppler, timeScale;
        uint16_t flags;
        float db, pitch;       // on the second frame
    };
    // The levels add up from the sound's own -3 dB. A scale of 5 makes 50 units count as 10, so
    // that row matches the one before it. Beside the listener 3 dB are lost and behind it 6 dB,
    // while past 128 units the -100 dB give -103.
    const Case cases[] = {
        {"near and ahead", {0, 3, 0}, {0, 3, 0}, 1.0f, 0.0f, 1.0f, 0, -3.0f, 1.0f},
        {"10 units ahead", {0, 10, 0}, {0, 10, 0}, 1.0f, 0.0f, 1.0f, 0, -3.0f - 14.57f, 1.0f},
        {"50 units, scale 5", {0, 50, 0}, {0, 50, 0}, 5.0f, 0.0f, 1.0f, 0, -3.0f - 14.57f, 1.0f},
        {"behind", {0, -3, 0}, {0, -3, 0}, 1.0f, 0.0f, 1.0f, 0, -9.0f, 1.0f},
        {"beside", {3, 0, 0}, {3, 0, 0}, 1.0f, 0.0f, 1.0f, 0, -6.0f, 1.0f},
        {"past 128 units", {0, 200, 0}, {0, 200, 0}, 1.0f, 0.0f, 1.0f, 0, -103.0f, 1.0f},
        {"listener-relative", {0, -200, 0}, {0, -200, 0}, 1.0f, 1.0f, 1.0f, SOUND_LISTENER_RELATIVE, -3.0f, 1.0f},
        {"receding 10 units/s", {0, 3, 0}, {0, 4, 0}, 1.0f, 1.0f, 1.0f, 0, -3.0f, 340.0f / 350.0f},
        {"slow motion", {0, 3, 0}, {0, 3, 0}, 1.0f, 0.0f, 0.5f, 0, -3.0f, 0.5f},
        {"slow motion, runs at full speed", {0, 3, 0}, {0, 3, 0}, 1.0f, 0.0f, 0.5f, SOUND_RUNS_WHILE_PAUSED, -3.0f,
         1.0f},
    };
    for (const Case& c : cases) {
        Restart();
        // The time scale is set after Restart, which resets the clocks to normal speed.
        CFrameClock::timeScale = c.timeScale;
        auto* entity = new CWorldEntity;
        entity->SetPosition(c.start);
        CSoundInstance scratch;
        scratch.Init(kSlot, kLong, nullptr, 0, static_cast<uint16_t>(c.flags | SOUND_FOLLOWS_ENTITY), 0, c.start.x,
                     c.start.y, c.start.z, -3.0f, c.distanceScale, 1.0f, c.doppler, 0.0f);
        scratch.AttachEntity(entity);
        CSoundInstance* s = m_list->AddSound(scratch);
        Frame();
        entity->SetPosition(c.moved);
        // Two frames are needed because Doppler compares the distance with that of the previous
        // frame. Moving from 3 to 4 units within 100 ms is 10 units/s and gives 340 / 350.
        Frame();
        const int32_t k = ChannelOf(s);
        ASSERT_GE(k, 0) << c.what;
        EXPECT_NEAR(s->currentVolume, c.db, 0.01f) << c.what;
        EXPECT_NEAR(CAudioDevice::speed[1 + k], c.pitch, 1e-5f) << c.what;
        ALfloat at[3] = {};
        alGetSource3f(DeviceChannel(k)->source->sourceName, AL_POSITION, &at[0], &at[1], &at[2]);
        // A listener-relative sound passes its position on unchanged. A world sound is first
        // converted to the listener's axes, so the expected position differs by flag.
        const CVec3 expected = (c.flags & SOUND_LISTENER_RELATIVE) ? c.moved : AudioListenerOffset(c.moved);
        EXPECT_NEAR(at[0], expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(at[1], expected.y, 1e-4f) << c.what;
        delete entity;
    }
}

TEST_F(SoundListTest, StopsReachTheirSoundsAndDetachOnlyWhenAsked)
{
    RecordingEmitter a, b;
    auto* entity = new CWorldEntity;
    // All three sounds share event 150 and differ in emitter and entity, so each of the following
    // stops can be seen to reach its own target and leave the others alone.
    CSoundInstance* onEntity = Add(kLong, -3.0f, SOUND_LISTENER_RELATIVE | SOUND_EMITTER_UPDATES, 0, &a, 150);
    onEntity->AttachEntity(entity);
    CSoundInstance* plain = Add(kLong, -3.0f, SOUND_LISTENER_RELATIVE | SOUND_EMITTER_UPDATES, 0, &a, 150);
    CSoundInstance* other = Add(kLong, -3.0f, SOUND_LISTENER_RELATIVE | SOUND_EMITTER_UPDATES, 0, &b, 150);
    EXPECT_EQ(m_list->IsEventPlayingOn(150, &a, entity), 1);
    // This narrows the stop to one emitter and one entity. It also cuts every tie: entity, emitter
    // and the flag for updates, so the emitter gets no call when the sound ends.
    m_list->StopEventOn(150, &a, entity);
    EXPECT_EQ(onEntity->stopRequested, 1);
    EXPECT_EQ(onEntity->entity, nullptr);
    EXPECT_EQ(onEntity->emitter, nullptr);
    EXPECT_EQ(onEntity->flags & SOUND_EMITTER_UPDATES, 0);
    EXPECT_EQ(plain->stopRequested, 0);

    // With false the emitter stays attached and still receives the final -1, which the checks on
    // the call logs below depend on.
    m_list->StopEmitter(&a, false);
    EXPECT_EQ(plain->stopRequested, 1);
    EXPECT_EQ(plain->emitter, &a) << "kept without detach";
    EXPECT_EQ(other->stopRequested, 0);
    // A stop by slot ignores the emitter, so it reaches the sound of the second emitter too.
    m_list->StopBankSlot(kSlot, false);
    EXPECT_EQ(other->stopRequested, 1);
    EXPECT_EQ(other->emitter, &b);
    EXPECT_EQ(entity->CountTrackedPointers(), 0);
    delete entity;

    // Stopped before their first update they still take a channel once; the stop ends them from there.
    for (int i = 0; i < 3; ++i)
        Frame();
    for (CSoundInstance* s : {onEntity, plain, other})
        EXPECT_EQ(s->active, 0);
    EXPECT_EQ(a.calls.back(), std::make_pair(plain, int16_t{-1}));
    EXPECT_EQ(b.calls.back(), std::make_pair(other, int16_t{-1}));
    for (const auto& call : a.calls)
        EXPECT_NE(call.first, onEntity) << "detached";

    // With detach the emitter hears nothing more.
    RecordingEmitter c;
    CSoundInstance* detached = Add(kLong, -3.0f, SOUND_LISTENER_RELATIVE | SOUND_EMITTER_UPDATES, 0, &c, 151);
    Frame();
    c.calls.clear();
    // The sound has been on a channel for a frame and the log was emptied just before. With detach
    // not even its end is reported, so an emitter can be destroyed without being called later.
    m_list->StopBankSlot(kSlot, true);
    EXPECT_EQ(detached->emitter, nullptr);
    Frame();
    Frame();
    EXPECT_EQ(detached->active, 0);
    EXPECT_TRUE(c.calls.empty());
}

TEST_F(SoundListTest, ChannelFlagsFollowTheSoundFlags)
{
    // Most flags map to one channel flag each. 0x0010 alone gives nothing, but together with
    // 0x0001 it adds 0x200, and the bits in 0x008e have no channel flag. All thirteen bits
    // together therefore give 0x3df.
    const std::pair<uint16_t, int32_t> rows[] = {
        {0x0001, 0x001}, {0x0200, 0x002}, {0x0100, 0x004}, {0x0020, 0x008}, {0x0040, 0x010},
        {0x0400, 0x040}, {0x0800, 0x080}, {0x1000, 0x100}, {0x0011, 0x201}, {0x0010, 0x000},
        {0x008e, 0x000}, {0x1fff, 0x3df}};
    for (const auto& [sound, channel] : rows)
        EXPECT_EQ(CSoundList::ChannelFlags(sound), channel) << std::hex << sound;

    // A start given as a percentage reaches the device as one, and becomes ms once the sound has run.
    Fill(-1.0f);
    CSoundInstance scratch;
    scratch.Init(kSlot, kLong, nullptr, 0, SOUND_LISTENER_RELATIVE | SOUND_START_PERCENT, 40, 0.0f, 0.0f, 0.0f, -50.0f,
                 1.0f, 1.0f, 0.0f, 0.0f);
    CSoundInstance* percent = m_list->AddSound(scratch);
    Frame();
    // The stored position is still the percentage at this stage, not 40 ms. The second frame turns
    // it into 400 ms and adds 100, and clears the flag in the same step, or the 500 would be taken
    // for a percentage on the next update.
    EXPECT_EQ(percent->playPosition, 40);
    Frame();
    EXPECT_EQ(percent->flags & SOUND_START_PERCENT, 0);
    EXPECT_EQ(percent->playPosition, 500) << "40 % of 1000 ms, then 100 ms on";
}

} // namespace

/*
 * Drives the loop pair and the door, explosion and effect emitters through their public calls,
 * then checks the sound instances each one owns. Every test first places banks in slots, and the
 * event-driven tests also load event volumes, because the expected sounds and levels come from
 * that setup. Events or a start call create the sounds, Frame() advances the clocks and lets the
 * emitters update them, and SoundsOf() gives the instances belonging to one owner. Expected
 * volumes are sums in dB of the loaded event volume, the offset passed with the event and a fixed
 * step per layer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/audio/DoorSoundEmitter.h"
#include "Code/audio/EffectSoundEmitter.h"
#include "Code/audio/ExplosionSoundEmitter.h"
#include "Code/audio/LoopPairSound.h"
#include "Code/worldfx/FxCore.h"

namespace {

using WorldSoundEmittersTest = AudioEmitterTest;

// An event of -2 matches any event id. Only the first match is returned, so two sounds sharing an
// index need their own scan, as the explosion test does for index 1.
CSoundInstance* Find(const std::vector<CSoundInstance*>& sounds, int16_t index, int32_t event = -2)
{
    for (CSoundInstance* s : sounds)
        if (s->soundIndex == index && (event == -2 || s->eventId == event))
            return s;
    return nullptr;
}

TEST_F(WorldSoundEmittersTest, LoopPairSwapsAtRandomIntervalsKeepingTheAudibleVolume)
{
    PlaceBank(0, 59, 4);
    CLoopPairSound pair;
    int owner = 0;
    // Sound 2 becomes A and sound 1 becomes B. 200 and 650 bound the swap interval in ms; -1 asks
    // for a random start offset for A, while 30 fixes B's.
    pair.Init(0, 2, 1, &owner, 200, 650, -1, 30);
    pair.Start(0x015B, 0.0f, 1.0f, 0.0f, -5.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(pair.playingA, nullptr);
    ASSERT_NE(pair.playingB, nullptr);
    EXPECT_EQ(pair.playingA->soundIndex, 2);
    EXPECT_EQ(pair.playingB->soundIndex, 1);
    EXPECT_EQ(pair.playingA->flags, 0x015B | SOUND_EMITTER_UPDATES | SOUND_START_PERCENT);
    EXPECT_EQ(pair.playingA->volume, -5.0f);
    EXPECT_EQ(pair.playingB->volume, -100.0f);
    EXPECT_EQ(pair.playingB->playPosition, 30);
    EXPECT_GE(pair.nextSwapTime, CFrameClock::realTimeMs + 200);
    EXPECT_LE(pair.nextSwapTime, CFrameClock::realTimeMs + 650);

    // A random start offset is drawn anew at every start; a fixed one stays.
    std::set<int16_t> starts;
    for (int i = 0; i < 12; ++i) {
        pair.Start(0x015B, 0.0f, 1.0f, 0.0f, -5.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_GE(pair.playingA->playPosition, 0);
        EXPECT_LE(pair.playingA->playPosition, 99);
        EXPECT_EQ(pair.playingB->playPosition, 30);
        starts.insert(pair.playingA->playPosition);
    }
    // A fixed offset would leave one entry in the set. The bound is kept far below the 12 draws so
    // that repeated values don't fail the test.
    EXPECT_GT(starts.size(), 3u);
    Frame();
    EXPECT_EQ(SoundsOf(&pair).size(), 2u) << "a restart leaves only the new pair";

    // The swap runs on real time, also while paused (the pause menu's pair runs while paused); the silent sound takes
    // the audible one's volume.
    CFrameClock::userPause = 1;
    const uint32_t gameTime = CFrameClock::gameTimeMs;
    int32_t swaps = 0;
    uint32_t lastSwap = CFrameClock::realTimeMs;
    uint8_t audible = pair.aAudible;
    for (int frame = 0; frame < 250; ++frame) {
        // The change is made before the frame runs, so frame 100 itself must already show -7 on
        // the audible sound and still -100 on the silent one.
        if (frame == 100)
            pair.SetVolumeAndPosition(1.0f, 2.0f, 0.0f, -7.0f, 1.0f);
        Frame();
        const float expected = frame >= 100 ? -7.0f : -5.0f;
        CSoundInstance* loud = pair.aAudible ? pair.playingA : pair.playingB;
        CSoundInstance* quiet = pair.aAudible ? pair.playingB : pair.playingA;
        ASSERT_TRUE(loud && quiet) << frame;
        ASSERT_EQ(loud->volume, expected) << frame;
        ASSERT_EQ(quiet->volume, -100.0f) << frame;
        if (pair.aAudible != audible) {
            const uint32_t gap = CFrameClock::realTimeMs - lastSwap;
            // The first swap is not measured, because lastSwap then holds the time the loop began
            // and not the time of a swap.
            if (swaps > 0) {
                EXPECT_GE(gap, 200u);
                // A swap is only noticed on a frame step, so the gap may overshoot the drawn
                // interval by up to 20 ms.
                EXPECT_LE(gap, 650u + 20u);
            }
            lastSwap = CFrameClock::realTimeMs;
            audible = pair.aAudible;
            ++swaps;
        }
    }
    EXPECT_EQ(CFrameClock::gameTimeMs, gameTime);
    // Seven swaps at the longest accepted gap of 670 ms take 4690 ms, so the 250 frames must cover
    // that much real time if the interval or the frame length is changed.
    EXPECT_GE(swaps, 7);
    EXPECT_EQ(pair.playingA->position.x, 1.0f);
    EXPECT_EQ(pair.playingB->position.x, 1.0f);
    CFrameClock::userPause = 0;

    pair.Stop();
    EXPECT_EQ(pair.active, 0);
    EXPECT_EQ(pair.playingA, nullptr);
    Frame();
    EXPECT_TRUE(SoundsOf(&pair).empty());
}

TEST_F(WorldSoundEmittersTest, DoorClunksLoopAndStopByTheirTimes)
{
    PlaceBank(31, 51, 3, 0b001);   // the running loop loops; the clunks and the swing end
    LoadEventVolumes({{159, -3}, {160, -4}, {161, -5}, {162, -6}});
    CDoorSoundEmitter door;
    const CVec3 at(0.0f, 10.0f, 0.0f);

    // The offset of 1 is added to the event's -3, giving the loop -2. The speed of 1.25 reaches
    // the loop only; the start clunk keeps its own 0.79.
    door.OnEvent(159, at, 1.0f, 1.25f);
    auto sounds = SoundsOf(&door);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(Find(sounds, 2, 159)->speed, 0.79f);
    EXPECT_EQ(Find(sounds, 0, 159)->speed, 1.25f);
    EXPECT_EQ(Find(sounds, 0, 159)->volume, -2.0f);
    EXPECT_EQ(Find(sounds, 0, 159)->distanceScale, 2.0f);
    EXPECT_EQ(Find(sounds, 0, 159)->flags, SOUND_EMITTER_UPDATES);
    Frame();
    door.OnEvent(159, at, 1.0f, 1.25f);   // raised every step while it opens
    EXPECT_EQ(SoundsOf(&door).size(), 2u);

    // Fully open: the loop gives way to the stop clunk.
    Frame();
    door.OnEvent(160, at, 0.0f, 1.0f);
    sounds = SoundsOf(&door);
    // One sound left means that the start clunk of event 159 is gone as well as the loop.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->eventId, 160);
    EXPECT_EQ(sounds[0]->speed, 1.0f);
    EXPECT_EQ(sounds[0]->volume, -4.0f);

    // Opening again within 300 ms of the last event skips the start clunk; later it is back.
    Frame(100);
    door.OnEvent(159, at, 0.0f, 1.0f);
    sounds = SoundsOf(&door);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->soundIndex, 0);
    door.OnEvent(162, at, 0.0f, 1.0f);   // not closing: nothing
    EXPECT_EQ(SoundsOf(&door).size(), 1u);
    door.Reset();
    EXPECT_TRUE(SoundsOf(&door).empty());
    // 400 ms passes the 300 ms limit, so the closing event brings its start clunk along with the
    // loop.
    Frame(400);
    door.OnEvent(161, at, 0.0f, 1.0f);
    sounds = SoundsOf(&door);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(Find(sounds, 2, 161)->speed, 1.0f);

    // A closing loop that hears nothing for 10 s ends with its stop clunk at speed 0.79.
    for (int i = 0; i < 19; ++i)
        Frame(500);
    ASSERT_NE(Find(SoundsOf(&door), 0, 161), nullptr) << "still running after 9.5 s";
    // The first of these frames lands on exactly 10000 ms of silence and the second on 10500, so
    // the check holds whether or not the limit itself counts as expired.
    Frame(500);
    Frame(500);
    sounds = SoundsOf(&door);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->eventId, 162);
    EXPECT_EQ(sounds[0]->soundIndex, 2);
    EXPECT_EQ(sounds[0]->speed, 0.79f);
    EXPECT_EQ(sounds[0]->volume, -6.0f);

    // Without its bank the door plays nothing.
    EmptySlot(31);
    // Clearing the old sounds and waiting past 300 ms leaves the empty slot as the only reason for
    // silence.
    door.Reset();
    Frame(400);
    door.OnEvent(159, at, 0.0f, 1.0f);
    EXPECT_TRUE(SoundsOf(&door).empty());
}

TEST_F(WorldSoundEmittersTest, ExplosionsCycleTheirPitchWithADistantStereoLayer)
{
    PlaceBank(4, 52, 5, 0);
    LoadEventVolumes({{129, 5}});
    CExplosionSoundEmitter explosion;
    const CVec3 at(0.0f, 60.0f, 0.0f);
    // The fourth entry repeats the first to show that the cycle of three pitches wraps.
    const float pitches[] = {1.0f, 0.88f, 1.12f, 1.0f};
    for (const float p : pitches) {
        explosion.OnEvent(129, at, -2.0f);
        auto sounds = SoundsOf(&explosion);
        ASSERT_EQ(sounds.size(), 5u);
        const struct {
            int16_t sound;
            float distanceScale;
        } layers[] = {{4, 2.0f}, {3, 4.0f}, {2, 7.5f}};
        for (const auto& layer : layers) {
            const CSoundInstance* s = Find(sounds, layer.sound);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->speed, p);
            EXPECT_EQ(s->volume, 3.0f);
            EXPECT_EQ(s->distanceScale, layer.distanceScale);
            EXPECT_EQ(s->speedVariance, 0.06f);
            EXPECT_EQ(s->flags, SOUND_EMITTER_UPDATES);
        }
        std::vector<CSoundInstance*> distant;
        for (CSoundInstance* s : sounds)
            if (s->soundIndex == 1)
                distant.push_back(s);
        ASSERT_EQ(distant.size(), 2u);
        EXPECT_EQ(distant[0]->position.x, -1.0f);
        EXPECT_EQ(distant[1]->position.x, 1.0f);
        EXPECT_EQ(distant[0]->flags, 0x1405);
        EXPECT_EQ(distant[0]->distanceScale, 12.0f);
        // The distant pair sits at x = -1 and 1 instead of at the explosion, so its distance loss
        // is part of the volume: 60 units over a scale of 12 gives the rolloff at 5. The leading 3
        // is the event's 5 plus the offset of -2, and each of the two sounds is a further 3 dB
        // down.
        EXPECT_NEAR(distant[0]->volume, 3.0f + AudioDistanceRolloff(5.0f) - 3.0f, 1e-5f);
        const float high = p * 1.18921f;
        // Which side gets the higher pitch is not fixed, so both orders pass.
        EXPECT_TRUE((distant[0]->speed == high && distant[1]->speed == p) ||
                    (distant[0]->speed == p && distant[1]->speed == high));
        // 1.0 occurs twice in the table, so the address picks out the first round; p has to stay a
        // reference for this to work.
        if (p == 1.0f && &p == &pitches[0]) {
            // Loud layers fall by 1 dB a frame once they play, down to 0.
            std::vector<float> seen;
            for (int i = 0; i < 6; ++i) {
                Frame();
                seen.push_back(Find(SoundsOf(&explosion), 4)->volume);
            }
            EXPECT_EQ(seen.back(), 0.0f);
            EXPECT_GE(seen.front(), 1.0f);
        }
        // Without this the next round would count the previous explosion's sounds among its five.
        List().StopEmitter(&explosion, true);
        Frame();
    }
    EmptySlot(4);
    explosion.OnEvent(129, at, 0.0f);
    EXPECT_TRUE(SoundsOf(&explosion).empty());
}

TEST_F(WorldSoundEmittersTest, FireCrackleRisesThenFadesWhileTheLoopGoesOn)
{
    PlaceBank(4, 52, 1);
    PlaceBank(19, 138, 27);
    LoadEventVolumes({{131, 4}});
    CFxEffectInstance fx;
    fx.playState = 0;
    CEffectSoundEmitter emitter;
    // The counter is static and shared by all effect emitters, so it is reset to make the 1.08 and
    // 1.0 below independent of earlier tests.
    CEffectSoundEmitter::pitchCounter = 0;
    emitter.OnEvent(131, CVec3(0.0f, 5.0f, 0.0f));
    EXPECT_TRUE(SoundsOf(&emitter).empty()) << "no effect bound";
    emitter.Init(&fx);
    emitter.OnEvent(131, CVec3(0.0f, 5.0f, 0.0f));
    auto sounds = SoundsOf(&emitter);
    ASSERT_EQ(sounds.size(), 2u);
    ASSERT_NE(emitter.mainLoop, nullptr);
    EXPECT_EQ(emitter.mainLoop->bankSlot, 4);
    EXPECT_EQ(emitter.mainLoop->speed, 1.08f);
    EXPECT_EQ(emitter.mainLoop->volume, 4.0f);
    CSoundInstance* crackle = Find(sounds, 26);
    ASSERT_NE(crackle, nullptr);
    EXPECT_EQ(crackle->bankSlot, 19);
    // The crackle starts 17 dB under the loop: 4 - 17 = -13.
    EXPECT_EQ(crackle->volume, -13.0f);
    EXPECT_NEAR(crackle->speed, 1.08f * 0.6f, 1e-6f);
    EXPECT_EQ(crackle->eventId, 1);
    emitter.OnEvent(131, CVec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(SoundsOf(&emitter).size(), 2u) << "one loop per effect";

    // The sounds follow the effect; the crackle climbs 2 dB a frame to 7, then falls 0.75 dB a frame to -30.
    fx.local.pos.x = 3.0f;
    std::vector<float> volumes;
    // Ten steps of 2 dB lead from -13 to 7 and fifty of 0.75 dB from 7 to -30.5, about 60 frames.
    // The cap of 80 only ends the loop if the crackle never stops.
    for (int i = 0; i < 80 && Find(SoundsOf(&emitter), 26); ++i) {
        Frame();
        if (const CSoundInstance* c = Find(SoundsOf(&emitter), 26))
            volumes.push_back(c->volume);
    }
    ASSERT_GT(volumes.size(), 20u);
    EXPECT_EQ(emitter.mainLoop->position.x, 3.0f);
    // The strict comparison keeps the first of equal maxima, so a crackle that lingered at 7 would
    // fail the falling check.
    size_t peak = 0;
    for (size_t i = 1; i < volumes.size(); ++i)
        if (volumes[i] > volumes[peak])
            peak = i;
    EXPECT_EQ(volumes[peak], 7.0f);
    for (size_t i = 1; i <= peak; ++i)
        EXPECT_EQ(volumes[i] - volumes[i - 1], 2.0f) << i;
    for (size_t i = peak + 1; i < volumes.size(); ++i)
        EXPECT_FLOAT_EQ(volumes[i - 1] - volumes[i], 0.75f) << i;
    EXPECT_LE(volumes.back(), -30.0f);
    EXPECT_GT(volumes.back(), -31.0f);
    Frame();
    sounds = SoundsOf(&emitter);
    ASSERT_EQ(sounds.size(), 1u) << "the crackle has stopped, the fire goes on";
    EXPECT_EQ(sounds[0], emitter.mainLoop);

    // The next fire takes the next pitch step.
    CEffectSoundEmitter second;
    // Bound to the same effect, this emitter still gets a loop of its own: the limit of one
    // applies per emitter. Event 130 also draws on the same pitch counter as 131.
    second.Init(&fx);
    second.OnEvent(130, CVec3(0.0f, 5.0f, 0.0f));
    ASSERT_NE(second.mainLoop, nullptr);
    EXPECT_EQ(second.mainLoop->speed, 1.0f);

    emitter.Stop();
    // Stop also unbinds the effect, so the emitter needs Init again before it will react to
    // events.
    EXPECT_EQ(emitter.mainLoop, nullptr);
    EXPECT_EQ(emitter.effect, nullptr);
    EXPECT_TRUE(SoundsOf(&emitter).empty());
}

TEST_F(WorldSoundEmittersTest, WaterLoopsFadeWhenTheirEffectEnds)
{
    PlaceBank(2, 39, 4);
    PlaceBank(0, 59, 1);
    LoadEventVolumes({{137, -6}});
    CFxEffectInstance fx;
    fx.playState = 0;
    CEffectSoundEmitter emitter;
    emitter.Init(&fx);
    for (int32_t silent : {138, 139, 140})
        emitter.OnEvent(silent, CVec3(0.0f, 5.0f, 0.0f));
    EXPECT_TRUE(SoundsOf(&emitter).empty());
    emitter.OnEvent(137, CVec3(0.0f, 5.0f, 0.0f));
    ASSERT_NE(emitter.mainLoop, nullptr);
    ASSERT_NE(emitter.secondLayer, nullptr);
    EXPECT_EQ(emitter.mainLoop->soundIndex, 3);
    EXPECT_EQ(emitter.mainLoop->volume, -6.0f);
    EXPECT_EQ(emitter.mainLoop->speed, 0.75f);
    EXPECT_EQ(emitter.mainLoop->dopplerScale, 0.6f);
    EXPECT_EQ(emitter.secondLayer->bankSlot, 0);
    // The second layer lies 20 dB over the main loop: -6 + 20 = 14.
    EXPECT_EQ(emitter.secondLayer->volume, 14.0f);
    EXPECT_EQ(emitter.secondLayer->speed, 1.78f);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(emitter.mainLoop->volume, -6.0f);
    EXPECT_EQ(emitter.secondLayer->volume, 14.0f);
    // Leaving play state 0 starts the fade. In four frames the main loop loses 1 dB each, from -6
    // to -10, while the second layer drops all the way from 14 to -100.
    fx.playState = 1;
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(emitter.mainLoop->volume, -10.0f);
    EXPECT_EQ(emitter.secondLayer->volume, -100.0f);
}

} // namespace

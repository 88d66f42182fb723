/*
 * Checks how loud noises and shots are at a distance and which peds they concern. Most tests build
 * an event directly and ask it about a ped through ConcernsPed, without posting it to a queue. The
 * answer depends on the kind of ped, its distance and facing, walls, the seat it occupies, the
 * script's hearing range and the event the ped is already answering. The last test compares events
 * with each other to see which one takes precedence.
 */
#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/script/ScriptEngine.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

class NoiseEventsTest : public ::testing::Test, protected PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CFrameClock::gameTimeMs = 100000;
        // A negative value stands for no range set by the script, so a mission ped falls back on
        // its own perception range. The value is static, and a test that raises it relies on this
        // reset for the next one.
        CScriptEngine::shotHearingRange = -1.0f;
    }
    void TearDown() override
    {
        for (CWorldEntity* e : entities)
            if (CPedEntity* ped = AsPed(e); ped && ped->mind) {
                // A test may plant an event it allocated itself as the one being answered. It is
                // freed here and the pointer cleared before the world goes, so nothing reaches the
                // freed event during teardown.
                delete ped->mind->responder.currentEvent;
                ped->mind->responder.currentEvent = nullptr;
            }
        CGlobalEventQueue::Flush();
        TearDownWorld();
    }
    // A shot toward -y from a muzzle clear of the shooter.
    static CEventShotFired Shot(CPedEntity* shooter, bool silenced)
    {
        const CVec3 at = shooter->GetPosition() + CVec3(0, -2, 0);
        return CEventShotFired(shooter, silenced, at, at + CVec3(0, -10, 0));
    }
};

// The heard level is the source level less 20 * log10(distance) and less 0.01 per unit. For 60 dB
// at 10 units that is 60 - 20 - 0.1 = 39.9, and at 100 units 60 - 40 - 1 = 19. Distances below 1
// count as 1, so the level stays finite at the source.
TEST_F(NoiseEventsTest, LevelsFallWithDistanceAndAddAsPowers)
{
    CPedEntity* maker = Ped(4, CVec3(0, 0, 0));
    const CEventNoise noise(maker, 60.0f);
    const struct {
        float distance;
        float heard;
    } levels[] = {{0.0f, 59.99f}, {1.0f, 59.99f}, {10.0f, 39.9f}, {100.0f, 19.0f}};
    for (const auto& c : levels)
        EXPECT_NEAR(CEvent::HeardLevelAt(noise, nullptr, CVec3(c.distance, 0, 0)), c.heard, 1e-3f) << c.distance;
    // The second argument restricts the query to one source, and null accepts any. A noise from
    // someone else gives 0.
    EXPECT_EQ(CEvent::HeardLevelAt(noise, Ped(4, CVec3(5, 0, 0)), CVec3(1, 0, 0)), 0.0f) << "another source";
    EXPECT_NEAR(CEvent::HeardLevelAt(noise, maker, CVec3(10, 0, 0)), 39.9f, 1e-3f);

    // Without a source a shot counts as 1000 units away; a silenced one is not heard at all.
    const CEventShotFired sourceless(nullptr, false, CVec3(0, 0, 0), CVec3(1, 0, 0));
    // 160 dB at 1000 units: 160 - 60 - 10 = 90.
    EXPECT_NEAR(CEvent::HeardLevelAt(sourceless, nullptr, CVec3(0, 0, 0)), 90.0f, 1e-3f);
    EXPECT_EQ(CEvent::HeardLevelAt(Shot(maker, true), nullptr, CVec3(2, 0, 0)), 0.0f);
    EXPECT_EQ(CEventShotLine(maker, CVec3(), CVec3(1, 0, 0), false).SoundLevel(), 160.0f);

    // AddDecibels returns the increase and not the new total. Two equal levels add 10 * log10(2) =
    // 3.0103, and 40 on top of 50 adds 10 * log10(1.1) = 0.4139.
    const struct {
        float total, level, grows;
    } sums[] = {{60.0f, 60.0f, 3.0103f}, {60.0f, 0.0f, 0.0f}, {0.0f, 42.0f, 42.0f}, {50.0f, 40.0f, 0.4139f}};
    for (const auto& c : sums)
        EXPECT_NEAR(AddDecibels(c.total, c.level), c.grows, 1e-3f) << c.total << " + " << c.level;
}

TEST_F(NoiseEventsTest, ANoiseConcernsLivingNonPlayersThatHearItAtThirtyDecibels)
{
    CPedEntity* maker = Ped(4, CVec3(0, 0, 0));
    const CEventNoise noise(maker, 40.0f);
    // At 3.1 units 40 dB falls to about 30.14, just enough; at 3.2 it is about 29.87 and goes
    // unheard.
    EXPECT_TRUE(noise.ConcernsPed(Ped(4, CVec3(3.1f, 0, 0))));
    EXPECT_FALSE(noise.ConcernsPed(Ped(4, CVec3(3.2f, 0, 0))));
    EXPECT_FALSE(noise.ConcernsPed(Ped(0, CVec3(1, 0, 0)))) << "a player";
    EXPECT_FALSE(CEventNoise(nullptr, 90.0f).ConcernsPed(Ped(4, CVec3(1, 0, 0)))) << "no source";
}

TEST_F(NoiseEventsTest, ANoiseLikeTheOneBeingAnsweredIsIgnored)
{
    CPedEntity* maker = Ped(4, CVec3(0, 0, 0));
    CPedEntity* other = Ped(4, CVec3(0, 1, 0));
    // At 5 units a 50 dB noise still arrives at about 36 dB, so where a case is ignored it is
    // because of the event being answered and not because the noise is too faint.
    CPedEntity* hearer = Ped(4, CVec3(5, 0, 0));
    CEventNoise* answered = new CEventNoise(maker, 50.0f);
    hearer->mind->responder.currentEvent = answered;

    // A repeat from the same source passes if it is about 3 dB louder, or if it is both at least
    // 2000 ms later and at least 1 unit away. Time alone or movement alone is not enough.
    struct Case {
        const char* what;
        CWorldEntity* source;
        float level;
        int32_t later;
        CVec3 at;
        bool concerns;
    } cases[] = {
        {"same noise again", maker, 50.0f, 0, CVec3(0, 0, 0), false},
        {"2.9 dB louder", maker, 52.9f, 0, CVec3(0, 0, 0), false},
        {"3 dB louder", maker, 53.1f, 0, CVec3(0, 0, 0), true},
        {"another source", other, 50.0f, 0, CVec3(0, 0, 0), true},
        {"2000 ms later, same place", maker, 50.0f, 2000, CVec3(0, 0, 0), false},
        {"1999 ms later, 2 units away", maker, 50.0f, 1999, CVec3(0, 0, 2), false},
        {"2000 ms later, 1 unit away", maker, 50.0f, 2000, CVec3(0, 0, 1), true},
    };
    for (const Case& c : cases) {
        CEventNoise noise(c.source, c.level);
        noise.time = answered->time + c.later;
        noise.position = c.at;
        EXPECT_EQ(noise.ConcernsPed(hearer), c.concerns) << c.what;
    }
}

TEST_F(NoiseEventsTest, ShotsAreHeardInRangeAndSilencedOnesOnlyInFrontWithAClearLine)
{
    CPedEntity* shooter = Ped(4, CVec3(0, 0, 0));
    // Peds face +y.
    EXPECT_TRUE(Shot(shooter, false).ConcernsPed(Ped(4, CVec3(0, -44, 0)))) << "behind, loud";
    // The range is measured from the shooter and not from the muzzle: this ped is 46 units from
    // the shooter but only 44 from the muzzle, and does not hear the shot.
    EXPECT_FALSE(Shot(shooter, false).ConcernsPed(Ped(4, CVec3(0, -46, 0)))) << "beyond 45";
    EXPECT_TRUE(Shot(shooter, true).ConcernsPed(Ped(4, CVec3(0, -20, 0)))) << "silenced, in front";
    EXPECT_FALSE(Shot(shooter, true).ConcernsPed(Ped(4, CVec3(0, 20, 0)))) << "silenced, behind";
    EXPECT_FALSE(Shot(shooter, false).ConcernsPed(shooter)) << "the shooter";
    EXPECT_FALSE(Shot(shooter, false).ConcernsPed(Ped(0, CVec3(0, 5, 0)))) << "a player";
    EXPECT_FALSE(CEventShotFired(nullptr, false, CVec3(), CVec3(1, 0, 0)).ConcernsPed(Ped(4, CVec3(0, 5, 0))));

    CPedEntity* walled = Ped(4, CVec3(0, -10, 0));
    // The wall is added only now, because it would also block the silenced shot that the ped at y
    // = -20 has to notice above.
    Building(BoxModel(CVec3(-3, -0.5f, -3), CVec3(3, 0.5f, 3)), CVec3(0, -5, 0));
    EXPECT_FALSE(Shot(shooter, true).ConcernsPed(walled)) << "silenced, blocked";
    EXPECT_TRUE(Shot(shooter, false).ConcernsPed(walled)) << "loud, blocked";

    // A mission ped hears over the script's range, else over its own perception.
    CPedEntity* mission = Ped(4, CVec3(60, 0, 0));
    mission->creatorKind = PED_CREATOR_MISSION;
    // At 60 units the ped is past the usual 45 but within its perception of 70. A script range of
    // 50 then replaces the 70 and leaves it out.
    mission->mind->perceptionRange = 70.0f;
    mission->mind->sightRange = 20.0f;
    EXPECT_TRUE(Shot(shooter, false).ConcernsPed(mission));
    CScriptEngine::shotHearingRange = 50.0f;
    EXPECT_FALSE(Shot(shooter, false).ConcernsPed(mission));
}

// The passenger is 5 units from the shooter, well within hearing, so the driver alone makes the
// difference. The seat links are written by hand and undone by hand before the world is torn down.
TEST_F(NoiseEventsTest, APassengerOfADrivenCarIgnoresShots)
{
    CPedEntity* shooter = Ped(4, CVec3(0, 0, 0));
    CPedEntity* passenger = Ped(4, CVec3(0, -5, 0));
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(30, 30, 0));
    car->maxPassengers = 1;
    car->passengers[0] = passenger;
    passenger->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    passenger->vehicle = car;
    EXPECT_TRUE(Shot(shooter, false).ConcernsPed(passenger)) << "no driver";
    car->driver = Ped(4, CVec3(0, -6, 0));
    EXPECT_FALSE(Shot(shooter, false).ConcernsPed(passenger));
    car->driver = nullptr;
    car->passengers[0] = nullptr;
    passenger->vehicle = nullptr;
    passenger->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

TEST_F(NoiseEventsTest, AShotLineConcernsPedsBesideTheLineAheadOfItsStart)
{
    CPedEntity* shooter = Ped(4, CVec3(0, 0, 0));
    const CEventShotLine line(shooter, CVec3(0, 0, 0), CVec3(10, 0, 0), false);
    // The line is tested in plan view and has no far end: the ped at x = 30 is past the end at 10
    // and 8 units up, yet only 1 unit to the side. The limit to the side is 2 units, and a ped
    // behind the start is left out.
    const struct {
        CVec3 at;
        bool concerns;
    } cases[] = {
        {CVec3(5, 1.9f, 0), true}, {CVec3(5, 2.1f, 0), false}, {CVec3(30, -1, 8), true}, {CVec3(-1, 0, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line.ConcernsPed(Ped(4, c.at)), c.concerns) << c.at.x << ", " << c.at.y;
    EXPECT_FALSE(line.ConcernsPed(Ped(0, CVec3(5, 0, 0)))) << "a player";
}

TEST_F(NoiseEventsTest, APlayerShotOutranksAnotherPedsShot)
{
    CPedEntity* player = Ped(0, CVec3(0, 0, 0));
    CPedEntity* other = Ped(4, CVec3(5, 0, 0));
    EXPECT_TRUE(Shot(player, false).Outranks(Shot(other, false)));
    EXPECT_FALSE(Shot(other, false).Outranks(Shot(player, false)));
    // A tie is not a win, so a shot of equal rank does not displace the one already there.
    EXPECT_FALSE(Shot(other, false).Outranks(Shot(other, false))) << "same rank, same type";
    EXPECT_TRUE(Shot(player, false).IsPlayerCrime());
    EXPECT_FALSE(Shot(other, false).IsPlayerCrime());
    // Against another type the priority decides: 35 is below the shot line's 36.
    EXPECT_FALSE(Shot(player, false).Outranks(CEventShotLine(other, CVec3(), CVec3(1, 0, 0), false)));
}

} // namespace

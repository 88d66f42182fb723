/*
 * Makes peds speak and has vehicles strike them, then reads the outcome from logs and fields: the
 * line said, the hurt event queued, the car's sounds, health, speeds, crimes and the pad's rumble.
 * The strike fixture builds on the speech fixture, because a struck ped answers with a line and
 * needs a voice for it. A strike test sets the car's speed and the ped's place relative to the
 * car, then calls OnStruckByVehicle directly, so no collision pass is involved. Settings, pads and
 * player records are global state that has to be prepared before the strike.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameStats.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/Core/MobileSettings.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/input/ControlPad.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/vehicles/HandlingData.h"
#include "PedTestWorld.h"
#include "testkit/SpeechLog.h"
#include "testkit/VehicleSoundLog.h"
#include "testkit/WantedWatch.h"
#include "Code/gameplay/WantedState.h"

namespace {

// The weapon type of the hurt event queued for the ped, -1 without one.
int32_t HurtWeapon(const CPedEntity* ped)
{
    // The cast is unchecked and holds as long as type 9 is carried by CEventHurt. One event is
    // looked at, so the callers strike a fresh ped each time.
    const CEvent* hurt = ped->mind->eventQueue.FindByType(9);
    return hurt ? static_cast<const CEventHurt*>(hurt)->weaponType : -1;
}

class PedSpeechTest : public ::testing::Test, public PedTestWorld {
protected:
    // A member, so it is constructed before SetUp builds the world and is still there when
    // TearDown takes it down.
    SpeechLog speech;
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }
};

TEST_F(PedSpeechTest, SpeakSendsContextLinesAndRefusesContextZero)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    SpeechLog::Voice(ped);
    EXPECT_EQ(ped->Speak(0), -1);
    EXPECT_EQ(SpeechLog::Said(ped), -1);
    EXPECT_GE(ped->Speak(92, 3000), 0);
    EXPECT_EQ(SpeechLog::Said(ped), 92);
    // The emitter holds an index into a table shared by all emitters. The slot stores an absolute
    // game time, so the delay of 3000 is added to the clock.
    const SpeechSlot& slot = CPedVoiceEmitter::speechSlots[ped->voiceEmitter.speechSlot];
    EXPECT_EQ(slot.startTime, CFrameClock::gameTimeMs + 3000) << "the delay reaches the slot";
    EXPECT_GE(ped->Speak(342), 0) << "a pain line cuts the line";
    EXPECT_EQ(SpeechLog::Said(ped), 342);
    // The context travels as 16 bits.
    SpeechLog::Hush();
    // 0x10000 + 157 is 65693; without bit 16 it is 157 again.
    ped->Speak(0x10000 + 157);
    EXPECT_EQ(SpeechLog::Said(ped), 157);
}

TEST_F(PedSpeechTest, InactiveEmitterIsSilentAndIgnoresMutes)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->voiceEmitter.Detach();
    // Set by hand, so that the silence expected below comes from the detached emitter and not from
    // an idle one.
    ped->voiceEmitter.speaking = 1;
    ped->voiceEmitter.voiceType = 0;
    EXPECT_FALSE(ped->IsSpeaking());
    EXPECT_FALSE(ped->HasVoiceLineFor169());
    // A mute asked of a detached emitter is dropped, not kept for later: both flags stay 0.
    ped->MuteSpeech(true);
    ped->MuteAmbientSpeech(true);
    EXPECT_EQ(ped->voiceEmitter.muted, 0);
    EXPECT_EQ(ped->voiceEmitter.mutedAll, 0);
    EXPECT_LT(ped->Speak(5), 0);

    SpeechLog::Voice(ped);
    EXPECT_TRUE(ped->IsSpeaking());
    EXPECT_TRUE(ped->HasVoiceLineFor169());
    // The argument decides whether the current line is cut, not whether the mute takes hold: false
    // sets the flag and lets the line run on.
    ped->MuteSpeech(false);
    EXPECT_EQ(ped->voiceEmitter.muted, 1);
    EXPECT_TRUE(ped->IsSpeaking()) << "muted without the cut";
    ped->MuteAmbientSpeech(true);
    EXPECT_EQ(ped->voiceEmitter.mutedAll, 1);
    EXPECT_FALSE(ped->IsSpeaking()) << "cut";
    // The two mutes have separate flags and separate undo calls, so it takes both calls to bring
    // the sum to 0.
    ped->UnmuteSpeech();
    ped->UnmuteAmbientSpeech();
    EXPECT_EQ(ped->voiceEmitter.muted + ped->voiceEmitter.mutedAll, 0);
    ped->voiceEmitter.voiceType = 6;
    EXPECT_FALSE(ped->HasVoiceLineFor169());
}

TEST_F(PedSpeechTest, RemoveBodyPartMarksOnlyWithGoreOnAndAFrame)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    CAnimBoneSlot slot{};
    ped->bodyPartFrames[2] = &slot;
    const uint8_t savedGore = CContentOptions::goreAllowed;
    CContentOptions::goreAllowed = 0;
    // Part 2 has a frame here, so the gore option alone stops the removal. The refusals are tried
    // before the success, because a flag already set would hide them.
    ped->RemoveBodyPart(2);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_BODY_PART_REMOVED));
    CContentOptions::goreAllowed = 1;
    ped->RemoveBodyPart(3);   // no frame for that part
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_BODY_PART_REMOVED));
    ped->RemoveBodyPart(2);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_BODY_PART_REMOVED));
    EXPECT_EQ(ped->removedBodyPart, 2);
    // The slot is a local while the ped lasts until TearDown, so the pointer has to go before this
    // function returns.
    ped->bodyPartFrames[2] = nullptr;
    CContentOptions::goreAllowed = savedGore;
}

class PedStrikeTest : public PedSpeechTest {
protected:
    VehicleSoundLog sounds;
    CVehicleEntity* car = nullptr;
    int32_t savedVibration = 0;

    void SetUp() override
    {
        PedSpeechTest::SetUp();
        // An empty first key means the table has not been filled yet. This has to come before the
        // FindRow calls, which look up a row by its key.
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        savedVibration = CMobileSettings::rows[CMobileSettings::FindRow("MOB_VIB")].value;
        CMobileSettings::rows[CMobileSettings::FindRow("MOB_VIB")].value = 1;
        CCutscenePlayer::cutsceneRunning = 0;
        CControlPad::ResetAll();
        CCrimeReporter::Reset();
        CContentOptions::goreAllowed = 1;
        // A car 2 wide, 5 long, 1.5 high, facing +y.
        car = Vehicle(BoxModel(CVec3(-1, -2.5f, 0), CVec3(1, 2.5f, 1.5f)), CVec3(0, 0, 0));
        // The mass enters the expected numbers of the rumble and push-back tests, so changing it
        // changes those too.
        car->m_mass = 1500.0f;
        car->m_turnMass = 3000.0f;
        car->soundEmitter.Initialise(car);
    }
    void TearDown() override
    {
        CMobileSettings::rows[CMobileSettings::FindRow("MOB_VIB")].value = savedVibration;
        sounds.Clear();
        // The emitter is ended while the car still exists; the base TearDown, which takes the
        // world down, comes last.
        car->soundEmitter.Terminate();
        CControlPad::ResetAll();
        PedSpeechTest::TearDown();
    }
    // Earlier peds' lines are ended so that every struck ped finds a free speech slot.
    CPedEntity* StruckPed(int32_t type, const CVec3& at)
    {
        SpeechLog::Hush();
        CPedEntity* p = Ped(type, at);
        SpeechLog::Voice(p);
        return p;
    }
    // What the car played: 119 the hit, 122 the run-over pair (thud and crunch), -1 nothing.
    int32_t StrikeSound() const
    {
        const std::vector<VehicleSoundLog::Sound> s = sounds.Sounds();
        if (s.empty())
            return -1;
        // One sound must match in event, bank slot and index. The run-over pair is matched by
        // order, and its second sound may be any of nine, 20 to 28.
        if (s.size() == 1 && s[0].eventId == 119 && s[0].bankSlot == 2 && s[0].soundIndex == 29)
            return 119;
        if (s.size() == 2 && s[0].bankSlot == 2 && s[0].soundIndex == 31 && s[1].bankSlot == 2 &&
            s[1].soundIndex >= 20 && s[1].soundIndex <= 28)
            return 122;
        // Any other mix gives a value that no test expects, so an extra or wrong sound fails
        // instead of passing for silence.
        return -2;
    }
};

TEST_F(PedStrikeTest, ImpulseThresholdsByPlayerAndNormal)
{
    struct Case {
        const char* what;
        int32_t type;
        float impulse;
        float normalZ;
        float damage;      // 0 no hit; a player takes a third of it
        int32_t speech;
    };
    // The rows close in on the limits. With a level normal a player is hurt somewhere between 8
    // and 11, another ped between 5 and 7, and the hard hit starts between 12 and 13 for the ped
    // but not for the player. A normal of -0.9 lets an impulse of 4 hurt the player.
    const Case cases[] = {
        {"player at 13: only the soft hit", 0, 13.0f, 0.0f, 30.0f * 0.33f, 345},
        {"player at 11: soft hit", 0, 11.0f, 0.0f, 30.0f * 0.33f, 345},
        {"player at 8: nothing", 0, 8.0f, 0.0f, 0.0f, -1},
        {"player at 4 pressed from above", 0, 4.0f, -0.9f, 30.0f * 0.33f, 345},
        {"ped at 13: hard hit", 4, 13.0f, 0.0f, 1000.0f, 342},
        {"ped at 12: soft hit", 4, 12.0f, 0.0f, 30.0f, 345},
        {"ped at 7: soft hit", 4, 7.0f, 0.0f, 30.0f, 345},
        {"ped at 5: nothing", 4, 5.0f, 0.0f, 0.0f, -1},
    };
    car->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* ped = StruckPed(c.type, CVec3(0, 3, 0.5f));
        // Enough health to outlast the hard hit's 1000, so the whole damage can be read off: 2000
        // - 1000. A player's soft hit is 30 x 0.33 = 9.9.
        ped->health = 2000.0f;
        ped->m_damageNormal = CVec3(0.0f, 0.0f, c.normalZ);
        ped->OnStruckByVehicle(car, false, c.impulse);
        EXPECT_NEAR(2000.0f - ped->health, c.damage, 1e-3f);
        EXPECT_EQ(SpeechLog::Said(ped), c.speech);
        EXPECT_EQ(ped->mind->hitByVehicleThisFrame, c.damage > 0.0f ? 1 : 0);
    }
}

TEST_F(PedStrikeTest, HardHitByHowTheVehicleMet)
{
    struct Case {
        const char* what;
        CVec3 at;              // the ped relative to the car
        CVec3 carSpeed;
        uint8_t kind;
        uint8_t handlingFlags;
        int32_t weapon;
        float speedShare;      // share of the car's speed the ped takes; -1 keeps the ped's own speed
        int32_t sound;
    };
    // The car ends at x = 1 and y = 2.5. A ped at (1.5, 0) is beside it and takes 0.9 x 0.3 = 0.27
    // of speed with weapon 50; at y = 2.4, just behind the front edge, the ped keeps its own speed
    // and gets weapon 49. The last two rows stand in front, where the kind or the handling flag
    // picks the outcome.
    const Case cases[] = {
        {"backing into the ped", CVec3(0, -3, 0.5f), CVec3(0, -0.3f, 0), 0, 0, 49, -1.0f, 119},
        {"side, taken along", CVec3(1.5f, 0, 0.5f), CVec3(0, 0.3f, 0), 0, 0, 50, 0.9f, 119},
        {"side near the front", CVec3(1.5f, 2.4f, 0.5f), CVec3(0, 0.3f, 0), 0, 0, 49, -1.0f, 119},
        {"train", CVec3(0, 3, 0.5f), CVec3(0, 0.3f, 0), 6, 0, 50, 0.9f, 119},
        {"run over by handling", CVec3(0, 3, 0.5f), CVec3(0, 0.3f, 0), 0, 0x8, 50, 0.9f, 119},
    };
    CCarHandling handling{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car->vehicleKind = c.kind;
        handling.handlingFlags = c.handlingFlags;
        car->handling = &handling;
        // A strike pushes back on the car, so its speeds are set anew and no case inherits the
        // motion left by the last.
        car->moveSpeed = c.carSpeed;
        car->turnSpeed = CVec3(0, 0, 0);
        sounds.Clear();
        CPedEntity* ped = StruckPed(4, c.at);
        // A small speed unlike the car's, so that a kept speed can be told from a taken one.
        ped->moveSpeed = CVec3(0.01f, 0.02f, 0.0f);
        ped->OnStruckByVehicle(car, false, 20.0f);
        EXPECT_EQ(HurtWeapon(ped), c.weapon);
        if (c.speedShare < 0.0f) {
            EXPECT_FLOAT_EQ(ped->moveSpeed.x, 0.01f);
            EXPECT_FLOAT_EQ(ped->moveSpeed.y, 0.02f);
        } else {
            EXPECT_FLOAT_EQ(ped->moveSpeed.y, c.carSpeed.y * c.speedShare);
            EXPECT_FLOAT_EQ(ped->moveSpeed.z, 0.0f);
        }
        EXPECT_EQ(StrikeSound(), c.sound);
        EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_THROWN_BY_VEHICLE));
        EXPECT_FLOAT_EQ(ped->health, 0.0f) << "1000 of damage kills";
    }
    // The handling data is a local and the car outlives it until TearDown.
    car->handling = nullptr;
}

TEST_F(PedStrikeTest, ThrownOverTheBonnetFliesUpAndMarksTheThrow)
{
    // A seed whose first draw is neither a run-over roll (1) nor, with the ped above the bonnet line, a low one.
    uint32_t seed = 1;
    for (;; ++seed) {
        GameRandomSeed(seed);
        if ((GameRandom() & 3) != 1)
            break;
    }
    // The trial draw has moved the generator on; seeding again puts the accepted number first once
    // more.
    GameRandomSeed(seed);
    car->moveSpeed = CVec3(0, 0.5f, 0);
    CPedEntity* ped = StruckPed(4, CVec3(0, 3, 0.5f));
    ped->OnStruckByVehicle(car, false, 20.0f);
    EXPECT_EQ(HurtWeapon(ped), 49);
    EXPECT_EQ(StrikeSound(), 122);
    EXPECT_GT(ped->moveSpeed.z, 0.0f);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_THROWN_BY_VEHICLE));
}

TEST_F(PedStrikeTest, CrimeAgainstTheDriverByVictim)
{
    // The player drives: the crimes go to the player's wanted state.
    CWantedState wanted;
    // The record points at a local from here on, so the old pointer must be put back before the
    // test returns.
    CWantedState* savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;
    CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    CPedEntity* driver = Ped(0, CVec3(0, 0, 1));
    car->driver = driver;
    car->moveSpeed = CVec3(0, -0.3f, 0);
    for (int32_t type : {6, 4}) {
        CPedEntity* ped = StruckPed(type, CVec3(0, -3, 0.5f));
        ped->OnStruckByVehicle(car, false, 20.0f);
        // Both strikes queue into the same wanted state, so the newest entry is the one to check:
        // 11 for a victim of type 6, 10 for type 4.
        EXPECT_EQ(testkit::LastQueuedKind(wanted), type == 6 ? 11 : 10);
        EXPECT_EQ(wanted.crimes[testkit::QueuedCrimeCount(wanted) - 1].victim, ped);
    }
    car->driver = nullptr;
    CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
}

TEST_F(PedStrikeTest, ExclusionsLeaveThePedAlone)
{
    car->moveSpeed = CVec3(0, 0.3f, 0);
    CVehicleEntity* boat = Vehicle(BoxModel(CVec3(-1, -3, 0), CVec3(1, 3, 1)), CVec3(10, 0, 0));
    // Physics class 5 is what makes this one a boat to the strike code; the truck has the same
    // shape and keeps the class it was made with.
    boat->physicsClass = 5;
    CVehicleEntity* truck = Vehicle(BoxModel(CVec3(-1, -3, 0), CVec3(1, 3, 1)), CVec3(20, 0, 0));

    CPedEntity* onBoat = StruckPed(4, CVec3(0, 3, 0.5f));
    onBoat->SetGroundEntity(boat);
    // An impulse of 30 is far above the hard-hit limit, so unchanged health can only come from the
    // exclusion.
    onBoat->OnStruckByVehicle(car, false, 30.0f);
    EXPECT_FLOAT_EQ(onBoat->health, 100.0f);

    CPedEntity* playerOnTruck = StruckPed(0, CVec3(0, 3, 0.5f));
    playerOnTruck->SetGroundEntity(truck);
    playerOnTruck->OnStruckByVehicle(car, false, 30.0f);
    EXPECT_FLOAT_EQ(playerOnTruck->health, 100.0f);

    // The counterpart of the case before: standing on a truck spares a player but not another ped.
    CPedEntity* pedOnTruck = StruckPed(4, CVec3(0, 3, 0.5f));
    pedOnTruck->SetGroundEntity(truck);
    pedOnTruck->OnStruckByVehicle(car, false, 30.0f);
    EXPECT_LT(pedOnTruck->health, 100.0f);

    // Sitting in the boat that hits.
    CPedEntity* passenger = StruckPed(4, CVec3(10, 0, 0.5f));
    passenger->SetVehicle(boat);
    passenger->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    boat->moveSpeed = CVec3(0, 0.3f, 0);
    passenger->OnStruckByVehicle(boat, false, 30.0f);
    EXPECT_FLOAT_EQ(passenger->health, 100.0f);
    passenger->SetVehicle(nullptr);
}

TEST_F(PedStrikeTest, RumbleForThePlayersVehicleStaysInRange)
{
    CPedEntity* player = Ped(0, CVec3(0, 0, 1));
    player->SetVehicle(car);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPlayerRecord::ms_players[0].ped = player;
    car->driver = player;
    struct Case {
        float speed;
        uint8_t strength;
    };
    // strength = min(speed x 100 x 2000 / mass + 80, 250), duration 40000 / strength
    const Case cases[] = {{0.0f, 80}, {0.3f, 120}, {2.0f, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CControlPad::ResetAll();
        car->moveSpeed = CVec3(0, -c.speed, 0);
        CPedEntity* ped = StruckPed(4, CVec3(0, -3, 0.5f));
        ped->OnStruckByVehicle(car, false, 20.0f);
        CControlPad* pad = CControlPad::ForPlayer(0);
        EXPECT_EQ(pad->rumbleStrength, c.strength);
        // The pad keeps half of the asked duration.
        EXPECT_EQ(pad->rumbleDuration, 40000 / c.strength / 2);
    }
    EXPECT_EQ(40000 / 250, 160);
    car->driver = nullptr;
    player->SetVehicle(nullptr);
    CPlayerRecord::ms_players[0].ped = nullptr;
}

TEST_F(PedStrikeTest, VehicleTakesTheImpulseBack)
{
    car->moveSpeed = CVec3(0, 0.3f, 0);
    const CVec3 before = car->moveSpeed;
    CPedEntity* ped = StruckPed(4, CVec3(0, 3, 0));
    ped->OnStruckByVehicle(car, false, 7.0f);   // soft hit
    // n = (0, 1, 0); k = 0.3 x -0.5 x 1500 x 1500/1600; n.z lowered by 0.2 (not thrown).
    const float k = 0.3f * -0.5f * 1500.0f * (1500.0f / 1600.0f);
    // k is about -210.9, so the car loses about 0.141 of its forward speed; the lowered normal
    // turns a fifth of that into about 0.028 upwards.
    EXPECT_NEAR(car->moveSpeed.y - before.y, k / 1500.0f, 1e-5f);
    EXPECT_NEAR(car->moveSpeed.z - before.z, -0.2f * k / 1500.0f, 1e-5f);
    // The soft hit gave the ped three quarters of the car's speed, flat.
    EXPECT_FLOAT_EQ(ped->moveSpeed.y, 0.225f);
    EXPECT_FLOAT_EQ(ped->moveSpeed.z, 0.0f);
}

} // namespace

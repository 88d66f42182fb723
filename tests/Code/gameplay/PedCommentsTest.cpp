/*
 * Plays out the remarks that passers-by make to the player by moving the game clock and calling
 * CPedToPlayerConversation::Update frame by frame. The exchange starts in STATE_LOOKING and goes
 * to STATE_REMARKED when a ped speaks. The player's answer, or a time limit, leads back to
 * STATE_LOOKING, in some cases by way of STATE_TURNED_DOWN and STATE_CLOSING. While it lasts, the
 * ped is muted and the player's audio conversation is claimed. This state is static, so tests and
 * table rows end the exchange and clear the remark time before going on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/audio/PedConversation.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/PedToPlayerConversation.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/SpeechLog.h"

namespace {

// Half a turn. Heading 0 faces +y, so a ped ahead of the player with this heading looks back at
// the player.
constexpr float kPcFacingBack = 3.1415927f;
// Peds of this type greet with remark types 8 and 9, which are answered differently from the
// compliments and insults of the other types.
constexpr int32_t kPcGangType = 7;
constexpr int32_t kPcNoButton = -1;
// Indices into the pad's Button array for the two answers.
constexpr int32_t kPcNo = 6;
constexpr int32_t kPcYes = 7;

using PcTalk = CPedToPlayerConversation;

// The player at the origin facing +y in slot 0 of the ped pool, every ped on screen, the clock at 100 s and
// player 0's pad released; the remark state, the statistics and the audio claim are put back after.
class PedCommentTest : public ::testing::Test {
protected:
    SpeechLog speech;
    // Belongs to the fixture while the static player record points to it, so TearDown clears that
    // pointer before the fixture goes away.
    CWantedState wanted;
    CPedEntity* player = nullptr;
    // TearDown deletes what is listed here. A test that deletes a ped itself has to erase it from
    // the list first, or it would be deleted twice.
    std::vector<CPedEntity*> peds;

    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        // Must be the first ped created: that gives it slot 0 and puts the first passer-by in slot
        // 1.
        player = Ped(0, CVec3(0, 0, 0), 0.0f);
        player->creatorKind = PED_CREATOR_OWNED;
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
        // With the camera at the origin this keeps the peds in view; one case shrinks the radius
        // to 1 to put a ped three units away off screen.
        CGameCamera::SetSphereTestRadius(100.0f);
        CStatTracker::Init();
        CConversations::Init();
        ResetTalk();
        Release();
        GameRandomSeed(1234);
        CFrameClock::gameTimeMs = 100000;
    }
    void TearDown() override
    {
        // Ends the exchange while the peds it may refer to still exist. The pools go last, after
        // the peds have been deleted.
        ResetTalk();
        player->playerData = nullptr;
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        for (CPedEntity* p : peds)
            delete p;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CConversations::Init();
        CGangWarManager::enabled = 0;
        CGameCamera::SetSphereTestRadius(0.0f);
        CStatTracker::Init();
        Release();
        CFrameClock::gameTimeMs = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }

    // The search position and the last vehicle are put back separately from Reset, so that a
    // test's search begins from index 0 with no car remembered.
    static void ResetTalk()
    {
        PcTalk::Reset();
        PcTalk::scanIndex = 0;
        UntrackRef(PcTalk::lastVehicle);
        CPedConversation::EndPlayerConversation();
    }
    CPedEntity* Ped(int32_t type, const CVec3& at, float heading)
    {
        CPedEntity* p = new CPedEntity(type);
        p->SetPosition(at);
        p->SetHeading(heading);
        SpeechLog::Voice(p);
        peds.push_back(p);
        return p;
    }
    // A street ped three units ahead of the player, facing it.
    CPedEntity* Passer(int32_t type = kPcGangType) { return Ped(type, CVec3(0, 3, 0), kPcFacingBack); }
    // Clears the previous state as well as the current one, so the next button that Step sets is a
    // new press and not one still held.
    static void Release()
    {
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->previousState = {};
        pad->currentState = {};
        pad->disableFlags = 0;
    }
    // The clock moves before Update, so Update sees the new time, and Step(0) runs another frame
    // at the same time. A button lasts for this one frame.
    static void Step(uint32_t ms, int32_t button = kPcNoButton)
    {
        CFrameClock::gameTimeMs += ms;
        if (button >= 0)
            CControlPad::ForPlayer(0)->currentState.Button[button] = 255;
        PcTalk::Update();
        Release();
    }
    // Frames until the ped remarks with the type (other remarks are ended and forgotten); false after 3000 frames.
    static bool RemarkOfType(const CPedEntity* by, int32_t type)
    {
        SpeechLog::Hush();
        // 3000 frames of 20 ms are one minute of game time. A case that expects no remark runs
        // through the whole of it.
        for (int32_t frame = 0; frame < 3000; ++frame) {
            Step(20);
            if (PcTalk::state != PcTalk::STATE_REMARKED)
                continue;
            if (PcTalk::ped == by && PcTalk::remarkType == type)
                return true;
            // Ends a remark of the wrong type and sets its time to 0. With the clock at 100000 or
            // later that lifts the 30 s gap, so the next frame may try again. The hush is needed
            // too, since a ped that is still speaking makes no remark.
            PcTalk::End();
            PcTalk::lastRemarkTime = 0;
            SpeechLog::Hush();
        }
        return false;
    }
};

// What blocks a remark: the 30 s since the last one, driving, a wanted level, a scripted conversation in any state
// but idle, gang wars, a ped behind the player or turned away, distance, a ped that is not a street ped, runs a
// brain, is off screen, has no line or cannot speak now.
TEST_F(PedCommentTest, RemarksAreGatedByThePlayerAndThePed)
{
    CPedEntity* passer = Passer();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool remarks;
    };
    // Two rows come in pairs that fix a limit: the gap must be more than 30000 ms, and 6.9 units
    // is near enough while 7.0 is not. The two conversation rows use different slots and states,
    // since a busy slot blocks remarks whichever of the two it is.
    const Case cases[] = {
        {"as placed", [] {}, true},
        {"last remark 30000 ms ago", [] { PcTalk::lastRemarkTime = 100000 - 30000; }, false},
        {"last remark 30001 ms ago", [] { PcTalk::lastRemarkTime = 100000 - 30001; }, true},
        {"player driving", [&] { player->SetPedFlag(PED_FLAG_IN_VEHICLE, true); }, false},
        {"player wanted", [&] { wanted.level = 1; }, false},
        {"a conversation answered", [] { CConversations::slots[5].state = CConversation::STATE_ANSWERED; }, false},
        {"a conversation unanswered", [] { CConversations::slots[13].state = CConversation::STATE_UNANSWERED; },
         false},
        {"gang wars on", [] { CGangWarManager::enabled = 1; }, false},
        {"ped behind the player", [&] { passer->SetPosition(CVec3(0, -3, 0)); passer->SetHeading(0.0f); }, false},
        {"ped turned away", [&] { passer->SetHeading(0.0f); }, false},
        {"player turned away", [&] { player->SetHeading(kPcFacingBack); }, false},
        {"6.9 away", [&] { passer->SetPosition(CVec3(0, 6.9f, 0)); }, true},
        {"7.0 away", [&] { passer->SetPosition(CVec3(0, 7.0f, 0)); }, false},
        {"mission ped", [&] { passer->creatorKind = PED_CREATOR_MISSION; }, false},
        {"ped runs a brain", [&] { passer->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, true); }, false},
        {"off screen", [] { CGameCamera::SetSphereTestRadius(1.0f); }, false},
        {"voice without remarks", [&] { passer->voiceEmitter.voiceType = 4; }, false},
        {"ped speaking", [&] { passer->voiceEmitter.speaking = 1; }, false},
        {"ped in a vehicle", [&] { passer->SetPedFlag(PED_FLAG_IN_VEHICLE, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back for each row, because the two remark-time rows are worked out from 100000.
        CFrameClock::gameTimeMs = 100000;
        SpeechLog::Hush();
        c.change();
        PcTalk::Update();
        if (c.remarks) {
            EXPECT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
            EXPECT_EQ(PcTalk::ped, passer);
            EXPECT_EQ(PcTalk::positive, 1);
            EXPECT_EQ(PcTalk::lastRemarkTime, 100000);
            EXPECT_EQ(SpeechLog::Said(passer), PcTalk::remarkType == 8 ? 251 : 252);
            EXPECT_EQ(passer->voiceEmitter.muted, 1);
            EXPECT_TRUE(CPedConversation::ms_player.active);
        } else {
            EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
            EXPECT_FALSE(CPedConversation::ms_player.active);
        }
        // End gives up the claim and unmutes the ped, and Reset forgets the remark time. The
        // search goes back to 0 because a row gets a single Update, which must reach slot 1. What
        // follows undoes whatever the row changed.
        PcTalk::End();
        PcTalk::Reset();
        PcTalk::scanIndex = 0;
        EXPECT_FALSE(CPedConversation::ms_player.active);
        EXPECT_EQ(passer->voiceEmitter.muted, 0);
        passer->SetPosition(CVec3(0, 3, 0));
        passer->SetHeading(kPcFacingBack);
        player->SetHeading(0.0f);
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        passer->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        passer->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, false);
        passer->creatorKind = PED_CREATOR_RANDOM;
        passer->voiceEmitter.voiceType = 0;
        passer->voiceEmitter.speaking = 0;
        wanted.level = 0;
        CConversations::Init();
        CGangWarManager::enabled = 0;
        CGameCamera::SetSphereTestRadius(100.0f);
    }
}

// Two remarks are at least 30 s apart counted from the start of the first, however long the exchange lasted.
TEST_F(PedCommentTest, RemarksAreThirtySecondsApart)
{
    CPedEntity* passer = Passer();
    Step(0);
    ASSERT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
    // Answering a gang greeting ends the exchange at once, here at 100100, yet the gap still
    // counts from 100000.
    Step(100, kPcNo);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    PcTalk::scanIndex = 0;
    SpeechLog::Hush();   // the remark has been said
    // Now 130000, exactly 30000 ms after the remark, which is not enough. One more millisecond is.
    Step(29900);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    Step(1);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
    EXPECT_EQ(PcTalk::ped, passer);
    EXPECT_EQ(PcTalk::lastRemarkTime, 130001);
}

// The search looks at eight pool slots a frame, resumes after the last one tried and wraps at the pool's end.
TEST_F(PedCommentTest, TheSearchTriesEightSlotsAFrame)
{
    // These nine fill slots 1 to 9 and are passed over as mission peds, which leaves the usable
    // one in slot 10.
    for (int32_t i = 0; i < 9; ++i)
        Passer()->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* passer = Passer();
    ASSERT_EQ(CEntityPools::ms_pedPool->IndexOf(passer), 10);

    Step(0);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    // scanIndex is the last slot tried. Starting from 0, the first frame tries 1 to 8; the second
    // tries 9 and 10 and stops there with a find.
    EXPECT_EQ(PcTalk::scanIndex, 8);
    Step(20);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
    EXPECT_EQ(PcTalk::scanIndex, 10);
    PcTalk::End();
    PcTalk::lastRemarkTime = 0;

    const int32_t size = CEntityPools::ms_pedPool->m_count;
    // From size - 5 the frame tries the last four slots, wraps to 0 and reaches slot 1 as its
    // sixth try, within the limit of eight.
    PcTalk::scanIndex = size - 5;
    // The two peds swap roles, so slot 1 now holds the one that can remark.
    passer->creatorKind = PED_CREATOR_MISSION;
    peds[1]->creatorKind = PED_CREATOR_RANDOM;
    Step(20);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
    EXPECT_EQ(PcTalk::ped, peds[1]);
    EXPECT_EQ(PcTalk::scanIndex, 1);
}

// What the passer-by says follows the remark type and the player's statistics shifted by the ped's seed.
TEST_F(PedCommentTest, TheRemarkFollowsTheStatistics)
{
    // For type 1 the low nine bits of the seed shift the statistic, with 0x100 as no shift. 0x1C9
    // is 201 more, so 300 counts as 501 and draws a compliment; 0x1C8 makes it 500, which is not
    // enough. 0xFFC9 has the same low nine bits as 0x1C9 and gives the same result.
    struct Case {
        const char* what;
        int32_t type;
        std::vector<std::pair<int32_t, float>> stats;
        uint16_t seed;
        int32_t line;   // 0: no remark
        uint8_t positive;
    } cases[] = {
        {"type 1 high", 1, {{66, 1000.0f}}, 0x100, 58, 1},
        {"type 1 low", 1, {{66, 149.0f}}, 0x100, 49, 0},
        {"type 1 middle", 1, {{66, 300.0f}}, 0x100, 0, 0},
        {"type 1 raised by the seed", 1, {{66, 300.0f}}, 0x1C9, 58, 1},
        {"type 1 raised one short", 1, {{66, 300.0f}}, 0x1C8, 0, 0},
        {"type 1 seed bits above 0x1FF ignored", 1, {{66, 300.0f}}, 0xFFC9, 58, 1},
        {"type 3 built", 3, {{23, 600.0f}, {21, 100.0f}}, 0x80, 60, 1},
        {"type 3 heavy", 3, {{23, 600.0f}, {21, 600.0f}}, 0x80, 51, 0},
        {"type 3 neither", 3, {{23, 300.0f}, {21, 300.0f}}, 0x80, 0, 0},
        {"type 4 high", 4, {{66, 701.0f}}, 0x200, 61, 1},
        {"type 5 low", 5, {{25, 299.0f}}, 0x100, 53, 0},
        {"type 2 without an outfit", 2, {{66, 1000.0f}}, 0x100, 0, 0},
        {"type 0 without a vehicle", 0, {}, 0x100, 0, 0},
    };
    CPedEntity* passer = Passer(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStatTracker::Init();
        for (const auto& [id, value] : c.stats)
            CStatTracker::WriteValue(id, value);
        passer->m_random = c.seed;
        // Bit n of the mask stands for remark type n, so the ped has lines for the type under test
        // and not for the other seven.
        SpeechLog::OnlyResponses(static_cast<uint8_t>(1u << c.type));
        SpeechLog::Hush();
        const bool remarked = RemarkOfType(passer, c.type);
        // A row without a line must come out of RemarkOfType as false, after the full 3000 frames.
        EXPECT_EQ(remarked, c.line != 0);
        if (remarked) {
            EXPECT_EQ(SpeechLog::Said(passer), c.line);
            EXPECT_EQ(PcTalk::positive, c.positive);
        }
        PcTalk::End();
        PcTalk::lastRemarkTime = 0;
    }
}

// The vehicle remark looks at the car the player last sat in: its class and health, and how far it is from the ped.
TEST_F(PedCommentTest, TheVehicleRemarkLooksAtTheLastCar)
{
    // Health has to be above 800 for the compliment: 801 passes and 800 does not. The ped stands
    // at (0, 3, 0), so the near car is 2 units from it and the far one 20.
    struct Case {
        const char* what;
        uint8_t vehicleClass;
        float health;
        CVec3 at;
        int32_t line;
    } cases[] = {
        {"a fine car", 2, 801.0f, CVec3(2, 3, 0), 57},
        {"a fine car, damaged", 9, 800.0f, CVec3(2, 3, 0), 0},
        {"a poor car", 4, 1000.0f, CVec3(2, 3, 0), 48},
        {"a plain car", 0, 1000.0f, CVec3(2, 3, 0), 0},
        {"a fine car far off", 3, 1000.0f, CVec3(0, 23, 0), 0},
    };
    CModelDefStore::AddVehicle(400);
    auto* car = new CVehicleEntity;
    car->SetModelIndexOnly(400);
    CPedEntity* passer = Passer(4);
    SpeechLog::OnlyResponses(static_cast<uint8_t>(1u << 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The class belongs to the model definition, while health and position belong to the car
        // itself.
        static_cast<CVehicleModelDef*>(CModelDefStore::Get(400))->vehicleClass = c.vehicleClass;
        car->health = c.health;
        car->SetPosition(c.at);
        // The player sits in the car for one Update so that it is remembered as lastVehicle.
        // Driving blocks remarks, so the player is taken out again before the wait for one.
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        player->vehicle = car;
        PcTalk::Update();
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        player->vehicle = nullptr;
        EXPECT_EQ(PcTalk::lastVehicle, car);
        SpeechLog::Hush();
        const bool remarked = RemarkOfType(passer, 0);
        EXPECT_EQ(remarked, c.line != 0);
        if (remarked) {
            EXPECT_EQ(SpeechLog::Said(passer), c.line);
        }
        PcTalk::End();
        PcTalk::lastRemarkTime = 0;
    }
    delete car;
    // lastVehicle is a tracked reference, which is cleared when the car is deleted and does not
    // keep the old address.
    EXPECT_EQ(PcTalk::lastVehicle, nullptr);
    CModelDefStore::Clear();
}

// The player's answer: the reply lines for compliments, insults and gang greetings, and where the exchange goes.
TEST_F(PedCommentTest, ThePlayersAnswerPlaysTheReplies)
{
    // Gang greetings end with either answer. For the others, turning down a compliment leads to
    // STATE_TURNED_DOWN, and the remaining answers go straight to STATE_CLOSING. The ped type
    // changes the player's line for a "no", but not the state that follows.
    struct Case {
        const char* what;
        int32_t pedType;
        int32_t remark;
        float stat66;   // for type 1: 1000 compliments, 100 insults
        int32_t button;
        int32_t playerLine;
        int32_t stateAfter;
    } cases[] = {
        {"gang greeting 8, yes", kPcGangType, 8, 0.0f, kPcYes, 236, PcTalk::STATE_LOOKING},
        {"gang greeting 9, yes", kPcGangType, 9, 0.0f, kPcYes, 107, PcTalk::STATE_LOOKING},
        {"gang greeting 8, no", kPcGangType, 8, 0.0f, kPcNo, 235, PcTalk::STATE_LOOKING},
        {"gang greeting 9, no", kPcGangType, 9, 0.0f, kPcNo, 106, PcTalk::STATE_LOOKING},
        {"compliment, yes", 4, 1, 1000.0f, kPcYes, 130, PcTalk::STATE_CLOSING},
        {"compliment, no", 4, 1, 1000.0f, kPcNo, 132, PcTalk::STATE_TURNED_DOWN},
        {"compliment from a rough ped, no", 22, 1, 1000.0f, kPcNo, 131, PcTalk::STATE_TURNED_DOWN},
        {"insult, yes", 4, 1, 100.0f, kPcYes, 132, PcTalk::STATE_CLOSING},
        {"insult, no", 4, 1, 100.0f, kPcNo, 136, PcTalk::STATE_CLOSING},
        {"insult from a rough ped, no", 5, 1, 100.0f, kPcNo, 135, PcTalk::STATE_CLOSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* passer = Passer(c.pedType);
        passer->m_random = 0x100;
        // The eight-bit mask covers types 0 to 7, so the gang greetings 8 and 9 still come through
        // in the rows that wait for them.
        SpeechLog::OnlyResponses(static_cast<uint8_t>(1u << 1));
        CStatTracker::WriteValue(66, c.stat66);
        ASSERT_TRUE(RemarkOfType(passer, c.remark));
        SpeechLog::Hush();
        Step(100, c.button);
        EXPECT_EQ(SpeechLog::Said(player), c.playerLine);
        EXPECT_EQ(PcTalk::state, c.stateAfter);
        // The audio claim lasts as long as the exchange does: it is gone once the state is
        // STATE_LOOKING and held in the other two.
        EXPECT_EQ(CPedConversation::ms_player.active != 0, c.stateAfter != PcTalk::STATE_LOOKING);
        PcTalk::End();
        PcTalk::lastRemarkTime = 0;
        // Taken off the list before the delete so that TearDown does not free it again. Removing
        // the ped also leaves the next row's passer-by as the one ped that can remark.
        std::erase(peds, passer);
        delete passer;
    }
}

// A turned-down compliment: the ped answers once 3000 ms have passed and it is silent, the exchange closes 2500 ms
// later and the ped may chatter again. An unanswered remark ends after 4000 ms; a ped that is gone ends it at once.
TEST_F(PedCommentTest, TheExchangeRunsOutOnItsClock)
{
    CPedEntity* passer = Passer(4);
    passer->m_random = 0x100;
    SpeechLog::OnlyResponses(static_cast<uint8_t>(1u << 1));
    CStatTracker::WriteValue(66, 1000.0f);
    ASSERT_TRUE(RemarkOfType(passer, 1));
    Step(100, kPcNo);
    ASSERT_EQ(PcTalk::state, PcTalk::STATE_TURNED_DOWN);
    // The next step relies on this: the ped's own remark is what holds the state once the 3000 ms
    // are up.
    ASSERT_TRUE(passer->IsSpeaking()) << "the remark";
    Step(3000);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_TURNED_DOWN);
    SpeechLog::Hush(passer);
    // No time passes in this frame, so the silence alone moves the exchange on.
    Step(0);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_CLOSING);
    EXPECT_EQ(SpeechLog::Said(passer), -1) << "the retort (133) is not forced, and the ped is muted since its remark";
    // The limit has to be exceeded: at exactly 2500 ms the exchange is still closing, and one
    // millisecond more ends it. The 4000 ms limit of an unanswered remark below works the same
    // way.
    Step(2500);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_CLOSING);
    Step(1);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    EXPECT_EQ(passer->voiceEmitter.muted, 0);
    EXPECT_FALSE(CPedConversation::ms_player.active);

    PcTalk::lastRemarkTime = 0;
    ASSERT_TRUE(RemarkOfType(passer, 1));
    Step(4000);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
    Step(1);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    EXPECT_EQ(passer->voiceEmitter.muted, 0);
    EXPECT_FALSE(CPedConversation::ms_player.active);

    PcTalk::lastRemarkTime = 0;
    ASSERT_TRUE(RemarkOfType(passer, 1));
    // The ped disappears in the middle of the exchange, and the next Update has to notice, end the
    // exchange and release the claim without it.
    std::erase(peds, passer);
    delete passer;
    Step(20);
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    EXPECT_FALSE(CPedConversation::ms_player.active);

    // A reset forgets the last remark and releases the claim.
    Passer();
    // The time of the last remark has not been set to 0 this time, so the clock has to move past
    // the 30 s gap.
    Step(30001);
    ASSERT_EQ(PcTalk::state, PcTalk::STATE_REMARKED);
    PcTalk::Reset();
    EXPECT_EQ(PcTalk::state, PcTalk::STATE_LOOKING);
    EXPECT_EQ(PcTalk::ped, nullptr);
    EXPECT_EQ(PcTalk::lastRemarkTime, 0);
    EXPECT_FALSE(CPedConversation::ms_player.active);
}

} // namespace

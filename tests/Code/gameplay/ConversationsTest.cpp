#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "testkit/MissionAudioLog.h"
#include "testkit/SpeechLog.h"

namespace {

constexpr float kConvFacingBack = 3.1415927f;

// The player at the origin facing +y, standing still, and a mission ped two units ahead facing it; the clock at
// 100 s, player 0's pad released. Everything the conversations write is put back after.
class ConversationTest : public ::testing::Test {
public:
    SpeechLog speech;
    CWantedState wanted;
    CPedEntity* player = nullptr;
    CPedEntity* ped = nullptr;
    std::vector<CPedEntity*> peds;

    void SetUp() override
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        player = Ped(0, CVec3(0, 0, 0), 0.0f);
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        ped = Ped(4, CVec3(0, 2, 0), kConvFacingBack);
        ped->creatorKind = PED_CREATOR_MISSION;
        CFrameClock::gameTimeMs = 100000;
        CConversations::Init();
        CScreenMessages::Init();
        Release();
        ResetAudio();
    }
    void TearDown() override
    {
        player->playerData = nullptr;
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        for (CPedEntity* p : peds)
            delete p;
        CConversations::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        Release();
        ResetAudio();
        CScreenMessages::Init();
        CFrameClock::gameTimeMs = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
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
    static void ResetAudio() { CAudioSystem::script.Reset(); }
    static void Press(int32_t button)
    {
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->previousState = {};
        pad->currentState = {};
        pad->currentState.Button[button] = 255;
    }
    static void Release()
    {
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->previousState = {};
        pad->currentState = {};
        pad->disableFlags = 0;
    }
    // Runs one update at now + ms with the button (6 no, 7 yes, -1 none) going down in that frame.
    static void Step(uint32_t ms, int32_t button = -1)
    {
        CFrameClock::gameTimeMs += ms;
        if (button >= 0)
            Press(button);
        CConversations::Update();
        Release();
    }
    // A greeting node with a yes branch to "SURE" and a no branch to "NOPE", both terminal.
    void BuildGreeting(CPedEntity* who, int32_t pedLine = 11)
    {
        CConversations::StartSettingUp(who);
        CConversations::AddNode("greet", "sure", "nope", pedLine, 21, 22);
        CConversations::AddNode("sure", nullptr, nullptr, 12, 0, 0);
        CConversations::AddNode("nope", nullptr, nullptr, 13, 0, 0);
        CConversations::FinishSettingUp(false);
    }
    static const CConversation& Slot(int32_t i) { return CConversations::slots[i]; }
    static int32_t FreeNodes()
    {
        int32_t n = 0;
        for (const CConversationNode& node : CConversations::nodes)
            n += node.name[0] == 0;
        return n;
    }
    static bool At(const char* name, const CPedEntity* who)
    {
        char buffer[9] = {};
        std::snprintf(buffer, sizeof buffer, "%s", name);
        return CConversations::IsAtNode(buffer, who);
    }
    // The key of a brief record in use, empty for a free one.
    static std::string Brief(int32_t i)
    {
        return CScreenMessages::briefs[i].text ? CScreenMessages::briefs[i].key : "";
    }
};

// Names keep six characters in upper case, branches are linked by name (missing names link nothing) and the tree
// starts at the first node; a second conversation takes the next free slot and nodes.
TEST_F(ConversationTest, SetUpLinksNodesByTheirCutUpperCaseNames)
{
    CConversations::StartSettingUp(ped);
    CConversations::AddNode("question1", "answered", "unknown", 5, 6, 7);
    CConversations::AddNode("answered_later", nullptr, "question", -4, 8, 9);
    EXPECT_EQ(CConversations::building, 1);
    CConversations::FinishSettingUp(true);
    EXPECT_EQ(CConversations::building, 0);
    EXPECT_EQ(CConversations::pendingCount, 0);

    const CConversation& c = Slot(0);
    ASSERT_EQ(c.ped, ped);
    EXPECT_EQ(c.startNode, 0);
    EXPECT_EQ(c.currentNode, 0);
    EXPECT_EQ(c.enabled, 1);
    EXPECT_EQ(c.silent, 1);
    EXPECT_EQ(c.state, CConversation::STATE_IDLE);
    EXPECT_EQ(c.stepTime, 100000);

    const CConversationNode& first = CConversations::nodes[0];
    EXPECT_STREQ(first.name, "QUESTI");
    EXPECT_EQ(first.yesNext, 1);   // "ANSWER" is the cut name of the second node
    EXPECT_EQ(first.noNext, -1);
    EXPECT_EQ(first.pedLine, 5);
    const CConversationNode& second = CConversations::nodes[1];
    EXPECT_STREQ(second.name, "ANSWER");
    EXPECT_EQ(second.yesNext, -1);
    EXPECT_EQ(second.noNext, 0);   // "question" upper-cased names the first node
    EXPECT_EQ(second.pedLine, -4);
    EXPECT_EQ(second.noLine, 9);

    CPedEntity* other = Ped(4, CVec3(10, 0, 0), 0.0f);
    BuildGreeting(other);
    EXPECT_EQ(Slot(1).ped, other);
    EXPECT_EQ(Slot(1).startNode, 2);
    EXPECT_EQ(CConversations::nodes[2].yesNext, 3);
    EXPECT_EQ(CConversations::nodes[2].noNext, 4);
    EXPECT_EQ(FreeNodes(), CConversations::kNodes - 5);

    EXPECT_TRUE(At("questi", ped));
    EXPECT_FALSE(At("QUESTION", ped));
    EXPECT_TRUE(At("GREET", other));
    EXPECT_FALSE(At("GREET", player));
}

// A set-up that cannot be built is refused whole: the pending list is emptied and no slot or node is taken.
TEST_F(ConversationTest, AnOverFullSetUpIsRefused)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;   // fills slots or nodes first
        CPedEntity* (*who)(ConversationTest&);
        int32_t nodes;
        bool built;
    };
    auto fillSlots = [this](int32_t conversations, int32_t nodesEach) {
        for (int32_t i = 0; i < conversations; ++i) {
            CConversations::StartSettingUp(Ped(4, CVec3(20.0f + i, 0, 0), 0.0f));
            for (int32_t n = 0; n < nodesEach; ++n)
                CConversations::AddNode(("N" + std::to_string(n)).c_str(), nullptr, nullptr, 0, 0, 0);
            CConversations::FinishSettingUp(false);
        }
    };
    auto thePed = [](ConversationTest& t) { return t.ped; };
    const Case cases[] = {
        {"twelve nodes fit", [] {}, thePed, 12, true},
        {"a thirteenth node refuses", [] {}, thePed, 13, false},
        {"no nodes", [] {}, thePed, 0, false},
        {"no ped", [] {}, [](ConversationTest&) -> CPedEntity* { return nullptr; }, 2, false},
        {"every slot taken", [&] { fillSlots(CConversations::kSlots, 1); }, thePed, 1, false},
        {"48 nodes used, 3 wanted", [&] { fillSlots(4, 12); }, thePed, 3, false},
        {"48 nodes used, 2 wanted", [&] { fillSlots(4, 12); }, thePed, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConversations::Init();
        c.prepare();
        const int32_t freeBefore = FreeNodes();
        int32_t usedBefore = 0;
        for (const CConversation& s : CConversations::slots)
            usedBefore += s.ped != nullptr;

        CConversations::StartSettingUp(c.who(*this));
        for (int32_t n = 0; n < c.nodes; ++n)
            CConversations::AddNode(("Q" + std::to_string(n)).c_str(), nullptr, nullptr, 0, 0, 0);
        CConversations::FinishSettingUp(false);

        EXPECT_EQ(CConversations::building, 0);
        EXPECT_EQ(CConversations::pendingCount, 0);
        int32_t usedAfter = 0;
        for (const CConversation& s : CConversations::slots)
            usedAfter += s.ped != nullptr;
        EXPECT_EQ(usedAfter, usedBefore + (c.built ? 1 : 0));
        EXPECT_EQ(FreeNodes(), freeBefore - (c.built ? c.nodes : 0));
        EXPECT_EQ(CConversations::CanConverseWithPed(ped, false), c.built);
    }
}

// Branches that lead back to earlier nodes (and a node leading to itself) are freed once each, and only the removed
// ped's tree goes; destroying a ped removes its conversation too.
TEST_F(ConversationTest, RemovingACyclicTreeFreesEachNodeOnce)
{
    CPedEntity* other = Ped(4, CVec3(10, 0, 0), 0.0f);
    BuildGreeting(other);
    CConversations::StartSettingUp(ped);
    CConversations::AddNode("A", "B", "A", 1, 0, 0);
    CConversations::AddNode("B", "C", "A", 2, 0, 0);
    CConversations::AddNode("C", "B", "C", 3, 0, 0);
    CConversations::FinishSettingUp(false);
    ASSERT_EQ(Slot(1).ped, ped);
    EXPECT_EQ(CConversations::nodes[5].yesNext, 4);
    EXPECT_EQ(FreeNodes(), CConversations::kNodes - 6);

    CConversations::RemoveForPed(ped);
    EXPECT_EQ(Slot(1).ped, nullptr);
    EXPECT_EQ(Slot(1).startNode, -1);
    EXPECT_EQ(FreeNodes(), CConversations::kNodes - 3);
    for (int32_t n = 3; n < 6; ++n) {
        EXPECT_EQ(CConversations::nodes[n].yesNext, -1);
        EXPECT_EQ(CConversations::nodes[n].pedLine, 0);
    }
    EXPECT_STREQ(CConversations::nodes[0].name, "GREET");
    EXPECT_FALSE(At("A", ped));

    std::erase(peds, other);
    delete other;
    EXPECT_EQ(Slot(0).ped, nullptr);
    EXPECT_EQ(FreeNodes(), CConversations::kNodes);
}

// Asking shows and speaks the question; an answer counts only 400 ms after the question; the answer key gets "Y"
// or "N", the next question is queued, the player speaks the answer line and the node is not reported until the
// next question is asked, 4000 ms later or at a further press; a terminal node ends unanswered.
TEST_F(ConversationTest, QuestionsAndAnswersFollowTheTimes)
{
    BuildGreeting(ped);
    Step(0);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    EXPECT_EQ(Brief(0), "GREET");
    EXPECT_EQ(CScreenMessages::briefs[0].callerValue, 1);
    EXPECT_EQ(SpeechLog::Said(ped), 11);
    EXPECT_TRUE(At("greet", ped));

    Step(400, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    EXPECT_EQ(Slot(0).currentNode, 0);

    Step(1, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ANSWERED);
    EXPECT_EQ(Brief(0), "GREETY");
    EXPECT_EQ(CScreenMessages::briefs[0].callerValue, 3);
    EXPECT_EQ(Brief(1), "SURE");
    EXPECT_EQ(SpeechLog::Said(player), 21);
    EXPECT_FALSE(At("SURE", ped));
    EXPECT_FALSE(At("GREET", ped));

    Step(4000);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ANSWERED);
    SpeechLog::Hush();
    Step(1);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    EXPECT_EQ(SpeechLog::Said(ped), 12);
    EXPECT_TRUE(At("SURE", ped));

    // The terminal node takes no answer and ends unanswered.
    Step(500, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    Step(3501);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_UNANSWERED);
    for (int32_t i = 0; i < 4; ++i)
        Step(5000, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_UNANSWERED);

    // A further press skips the wait for the next question; silent conversations show no text.
    CConversations::RemoveForPed(ped);
    CConversations::StartSettingUp(ped);
    CConversations::AddNode("greet", "sure", "nope", 11, 21, 22);
    CConversations::AddNode("nope", nullptr, nullptr, 13, 0, 0);
    CConversations::FinishSettingUp(true);
    CScreenMessages::Init();
    Step(20000);
    SpeechLog::Hush();
    Step(401, 6);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ANSWERED);
    EXPECT_EQ(SpeechLog::Said(player), 22);
    Step(1, 6);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    EXPECT_TRUE(At("NOPE", ped));
    EXPECT_EQ(Brief(0), "");
}

// Walking away resets the state; coming back within 10 s resumes without asking again (an answer is still taken),
// coming back later asks again.
TEST_F(ConversationTest, WalkingAwayAndComingBack)
{
    BuildGreeting(ped);
    Step(0);
    SpeechLog::Hush();
    const int32_t asked = SpeechLog::Lines();

    player->SetPosition(CVec3(0, -2.5f, 0));
    Step(1000);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_IDLE);
    player->SetPosition(CVec3(0, 0, 0));
    Step(9000);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_IDLE);
    EXPECT_EQ(SpeechLog::Lines(), asked);
    Step(100, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ANSWERED);
    EXPECT_EQ(Slot(0).currentNode, 1);

    Step(4001);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    const int32_t second = SpeechLog::Lines();
    player->SetPosition(CVec3(0, -2.5f, 0));
    Step(100);
    Step(10000);
    SpeechLog::Hush();
    player->SetPosition(CVec3(0, 0, 0));
    Step(1);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    EXPECT_EQ(SpeechLog::Lines(), second + 1);
}

// A negative line loads its mission sound into slot 0 on the speaker; until it has loaded and finished playing no
// conversation updates, so no second answer is taken.
TEST_F(ConversationTest, AMissionAudioLineHoldsEveryConversation)
{
    MissionAudioLog audio;
    BuildGreeting(ped, -2077);
    Step(0);
    EXPECT_EQ(CAudioSystem::GetMissionAudioId(0), 2077);
    EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(0), &ped->GetPosition()) << "the line follows the speaker";
    EXPECT_EQ(CConversations::missionAudioState, CConversations::AUDIO_LOADING);

    Step(1000, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
    EXPECT_TRUE(audio.Sounds().empty());

    audio.PlaceLine(0, 2077);
    Step(0, 7);
    ASSERT_EQ(audio.Sounds().size(), 1u);
    EXPECT_EQ(audio.Sounds()[0]->soundIndex, 77);
    EXPECT_EQ(CConversations::missionAudioState, CConversations::AUDIO_PLAYING);
    Step(5000, 7);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);

    audio.EndAll();
    Step(0, 7);
    EXPECT_EQ(CConversations::missionAudioState, CConversations::AUDIO_NONE);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ANSWERED);
}

// Whether the player and the ped can talk: distance, facing, standing still, recent damage by the player, the
// strict rules (wanted level, followers), vehicles, move states, and busy non-mission peds.
TEST_F(ConversationTest, CanConverseNeedsBothToFaceAndStandStill)
{
    BuildGreeting(ped);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool strict;
        bool can;
    };
    const Case cases[] = {
        {"as placed", [] {}, true, true},
        {"4.0 away", [&] { ped->SetPosition(CVec3(0, 4.0f, 0)); }, false, true},
        {"beyond 4.0", [&] { ped->SetPosition(CVec3(0, 4.01f, 0)); }, false, false},
        {"both facing +y", [&] { ped->SetHeading(0.0f); }, false, false},
        {"side by side", [&] { ped->SetHeading(1.6f); }, false, true},
        {"player walking", [&] { player->moveSpeed = CVec3(0.008f, 0.008f, 0); }, false, false},
        {"player falling", [&] { player->moveSpeed = CVec3(0, 0, -0.5f); }, false, true},
        {"hit by the player 5999 ms ago",
         [&] {
             ped->SetDamageEntity(player);
             ped->lastDamageTime = 100000 - 5999;
         },
         false, false},
        {"hit by the player 6000 ms ago",
         [&] {
             ped->SetDamageEntity(player);
             ped->lastDamageTime = 100000 - 6000;
         },
         false, true},
        {"hit by someone else just now",
         [&] {
             ped->SetDamageEntity(peds.back());
             ped->lastDamageTime = 100000;
         },
         false, true},
        {"wanted, not strict", [&] { wanted.level = 1; }, false, true},
        {"wanted, strict", [&] { wanted.level = 1; }, true, false},
        {"ped in a vehicle", [&] { ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true); }, false, false},
        {"player in a vehicle", [&] { player->SetPedFlag(PED_FLAG_IN_VEHICLE, true); }, false, false},
        {"ped move state 6", [&] { ped->currentMoveState = 6; }, false, false},
        {"ped move state 4", [&] { ped->currentMoveState = 4; }, false, true},
        {"street ped about to chat",
         [&] {
             ped->creatorKind = PED_CREATOR_RANDOM;
             ped->mind->eventQueue.Post(CEventTalkPartner(0, player), 0);
         },
         false, false},
        {"mission ped about to chat", [&] { ped->mind->eventQueue.Post(CEventTalkPartner(0, player), 0); }, false,
         true},
    };
    Ped(4, CVec3(30, 0, 0), 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(CConversations::CanConverseWithPed(ped, c.strict), c.can);
        ped->SetPosition(CVec3(0, 2, 0));
        ped->SetHeading(kConvFacingBack);
        player->moveSpeed = CVec3(0, 0, 0);
        UntrackRef(ped->lastDamageSource);
        wanted.level = 0;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        ped->currentMoveState = 0;
        ped->creatorKind = PED_CREATOR_MISSION;
        ped->mind->eventQueue.FlushAll(false);
    }
    EXPECT_FALSE(CConversations::CanConverseWithPed(player, false));

    // A switched-off conversation neither asks nor keeps its state.
    CConversations::SetEnabled(ped, false);
    Step(0);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_IDLE);
    CConversations::SetEnabled(ped, true);
    Step(0);
    EXPECT_EQ(Slot(0).state, CConversation::STATE_ASKED);
}

} // namespace

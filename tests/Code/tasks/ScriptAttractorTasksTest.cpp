#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Code/ai/AttractorPoint.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ScriptAttractorTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// A list step that runs for a number of frames (for ever when negative) and ends on the frame after it is asked to.
class ListStep : public CTaskSimple {
public:
    ListStep(int32_t stepType, int32_t frames) : type(stepType), finishOn(frames) {}
    CTask* Duplicate() const override { return new ListStep(type, finishOn); }
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override
    {
        asked = true;
        return true;
    }
    bool Perform(CPedEntity* ped) override
    {
        auto& seen = log[ped];
        if (seen.empty() || seen.back() != type)
            seen.push_back(type);
        return asked || (finishOn >= 0 && ++performed >= finishOn);
    }
    // Per ped, the step types in the order they ran, each change once (a frame may run several).
    inline static std::map<const CPedEntity*, std::vector<int32_t>> log;
    int32_t type;
    int32_t finishOn;
    int32_t performed = 0;
    bool asked = false;
};

// Own lists, meet and exchange lists are told apart by the type of their one step.
constexpr int32_t kOwnStep = 9100;   // + effect index
constexpr int32_t kMeetA = 9201, kExchangeA = 9202, kMeetB = 9205, kExchangeB = 9206;

class ScriptAttractorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        runners.reserve(8);
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
        List(50, kMeetA, 3);
        List(51, kExchangeA, 3);
        List(55, kMeetB, 3);
        List(56, kExchangeB, 3);
    }
    void TearDown() override { Reset(); }

    // The runners' tasks go before their points; the effects are emptied.
    void Reset()
    {
        for (Runner& r : runners) {
            r.ped->mind->taskManager.AssignPrimary(nullptr, 3);
            CAttractorRegistry::Instance().Deregister(r.ped, r.point);
        }
        runners.clear();
        ListStep::log.clear();
        for (CScriptEffectEntry& e : CScriptEffectTable::entries)
            e = CScriptEffectEntry{};
    }

    static void List(int32_t entry, int32_t stepType, int32_t frames)
    {
        CScriptTaskListTable::entries[entry].Clear();
        CScriptTaskListTable::entries[entry].AddStep(new ListStep(stepType, frames));
    }
    // Effect i runs list i (one step of type kOwnStep + i) as its own list.
    static void OwnList(int32_t effect, int32_t frames, uint8_t repeat)
    {
        List(effect, kOwnStep + effect, frames);
        CScriptEffectTable::entries[effect].inUse = 1;
        CScriptEffectTable::entries[effect].taskListEntry = effect;
        CScriptEffectTable::entries[effect].repeatFlag = repeat;
    }
    // A slot of the effect pairing with the partner effect through the shared meet and exchange lists.
    static CScriptPairSlot& Slot(int32_t effect, int32_t slot, int32_t partnerEffect, int32_t followA, int32_t followB,
                                 uint8_t interrupt)
    {
        CScriptPairRecord& r = CScriptEffectTable::entries[effect].pairRecord;
        r.count += 1;
        r.slots[slot] = CScriptPairSlot{{0, 50, 51, followA, partnerEffect, 55, 56, followB}, interrupt};
        return r.slots[slot];
    }

    struct Runner {
        CPedEntity* ped;
        const C2dEffect* effect;
        CAttractorPoint* point;   // the registry's; gone once the ped leaves it
    };
    // A ped at the front of a linked attractor (kind 7) at script effect i.
    Runner& AddRunner(int32_t effect)
    {
        C2dEffect& e = CScriptEffectTable::entries[effect].effect;
        e.type = 3;
        e.data[testkit::kAttractorKindByte] = 7;
        CPedEntity* ped = world.AddPed();
        CAttractorPoint* point = CAttractorRegistry::Instance().Register(ped, &e, nullptr, 4);
        EXPECT_TRUE(point && CAttractorRegistry::Instance().PedArrived(ped, point));
        runners.push_back(Runner{ped, &e, point});
        return runners.back();
    }
    // Whether the ped is still at the front of its attractor.
    static bool AtFront(const Runner& r)
    {
        return CAttractorRegistry::Instance().FrontPedAt(r.effect, nullptr) == r.ped;
    }
    static void Start(Runner& r)
    {
        r.ped->mind->taskManager.AssignPrimary(new CTaskComplexScriptAttractor(r.point), 3);
    }
    static CTaskComplexScriptAttractor* Controller(const Runner& r)
    {
        return static_cast<CTaskComplexScriptAttractor*>(r.ped->mind->taskManager.GetPrimary(3));
    }
    static int32_t Leaf(const Runner& r)
    {
        const CTask* t = r.ped->mind->taskManager.GetPrimary(3);
        while (t && t->GetChild())
            t = t->GetChild();
        return t ? t->GetTypeId() : -1;
    }
    // The steps each runner ran over the frames, each change once.
    std::vector<std::vector<int32_t>> Run(int32_t frames)
    {
        world.Frames(frames);
        std::vector<std::vector<int32_t>> seen;
        for (const Runner& r : runners)
            seen.push_back(ListStep::log[r.ped]);
        return seen;
    }

    TaskTestWorld world;
    std::vector<Runner> runners;
};

TEST_F(ScriptAttractorTest, FirstSearcherTakesRoleAAndBothRunTheirListsInTurn)
{
    OwnList(0, -1, 1);
    OwnList(1, -1, 1);
    Slot(0, 0, 1, 1, 1, 1);
    Slot(1, 0, 0, 1, 1, 1);
    Runner& a = AddRunner(0);
    Runner& b = AddRunner(1);
    Start(a);
    Start(b);
    Controller(b)->FindPartner(b.ped);
    // The ped that searched first is role A; the other, already paired, finds nobody.
    CTaskComplexScriptAttractor* ta = Controller(a);
    CTaskComplexScriptAttractor* tb = Controller(b);
    EXPECT_EQ(tb->partner, a.ped);
    EXPECT_EQ(tb->roleFlag, 1);
    EXPECT_EQ(ta->partner, b.ped);
    EXPECT_EQ(ta->roleFlag, 0);
    EXPECT_EQ(ta->pairSlot, &CScriptEffectTable::entries[1].pairRecord.slots[0]);
    ta->FindPartner(a.ped);
    EXPECT_EQ(ta->roleFlag, 0);
    EXPECT_EQ(tb->partner, a.ped);

    // The own lists are endless: the interrupt flag cuts them short; after the exchange both go back to them.
    const auto seen = Run(40);
    const std::vector<int32_t> roleB = {kOwnStep + 0, kMeetB, kExchangeB, kOwnStep + 0};
    const std::vector<int32_t> roleA = {kOwnStep + 1, kMeetA, kExchangeA, kOwnStep + 1};
    ASSERT_GE(seen[0].size(), 4u);
    ASSERT_GE(seen[1].size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(seen[0].begin(), seen[0].begin() + 4), roleB);
    EXPECT_EQ(std::vector<int32_t>(seen[1].begin(), seen[1].begin() + 4), roleA);
    // Follow-up 1 keeps both at the attractor, free to pair again.
    EXPECT_TRUE(AtFront(a));
    EXPECT_TRUE(AtFront(b));
    EXPECT_GT(seen[1].size(), 4u) << "role A pairs again after going back to its own list";
}

TEST_F(ScriptAttractorTest, OwnListRunIsCutShortOnlyWithTheInterruptFlag)
{
    for (uint8_t interrupt : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(interrupt);
        Reset();
        OwnList(0, 20, 1);
        OwnList(1, -1, 1);
        Slot(0, 0, 1, 2, 2, interrupt);
        Runner& a = AddRunner(0);
        Runner& b = AddRunner(1);
        Start(b);
        Start(a);
        int32_t ownFramesPaired = 0;
        for (int32_t f = 0; f < 40 && Leaf(a) != kMeetA; ++f) {
            world.Frame();
            if (Leaf(a) == kOwnStep && Controller(a)->partner)
                ++ownFramesPaired;
        }
        // Paired from the first supervision on; without the flag the own list still runs its 20 frames.
        EXPECT_EQ(Leaf(a), kMeetA);
        EXPECT_EQ(Controller(a)->partner, b.ped);
        if (interrupt)
            EXPECT_LE(ownFramesPaired, 2);
        else
            EXPECT_GE(ownFramesPaired, 17);
    }
}

TEST_F(ScriptAttractorTest, RoleAAlternatesItsSlotsOnSuccessivePairings)
{
    OwnList(0, 2, 1);
    OwnList(1, -1, 1);
    OwnList(2, -1, 1);
    // Role A's exchange outlasts role B's, so the last partner is free again when role A searches.
    List(51, kExchangeA, 6);
    Slot(0, 0, 1, 1, 1, 1);
    Slot(0, 1, 2, 1, 1, 1);
    Runner& a = AddRunner(0);
    Runner& b = AddRunner(1);
    Runner& c = AddRunner(2);
    Start(a);
    Start(b);
    Start(c);
    std::vector<CPedEntity*> partners;
    for (int32_t f = 0; f < 200 && partners.size() < 4; ++f) {
        world.Frame();
        CPedEntity* p = Controller(a)->partner;
        if (p && (partners.empty() || partners.back() != p))
            partners.push_back(p);
    }
    EXPECT_EQ(partners, (std::vector<CPedEntity*>{b.ped, c.ped, b.ped, c.ped}));
}

TEST_F(ScriptAttractorTest, FollowUpDecidesWhetherThePedStaysLeavesOrEnds)
{
    struct Case {
        int32_t followUp;
        std::vector<int32_t> steps;
        bool taskLives;
        bool stillQueued;
    } cases[] = {
        {1, {kOwnStep, kMeetA, kExchangeA, kOwnStep}, true, true},   // own list again
        {0, {kOwnStep, kMeetA, kExchangeA}, false, false},           // leaves the attractor
        {7, {kOwnStep, kMeetA, kExchangeA}, false, true},            // ends without leaving
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.followUp);
        Reset();
        OwnList(0, 1, 1);
        OwnList(1, -1, 1);
        Slot(0, 0, 1, c.followUp, 1, 1);
        Runner& a = AddRunner(0);
        Runner& b = AddRunner(1);
        Start(b);
        Start(a);
        for (int32_t f = 0; f < 40 && ListStep::log[a.ped].size() < 4 && Controller(a); ++f)
            world.Frame();
        const std::vector<int32_t>& steps = ListStep::log[a.ped];
        EXPECT_EQ(std::vector<int32_t>(steps.begin(), steps.begin() + std::min(steps.size(), c.steps.size())),
                  c.steps);
        EXPECT_EQ(Controller(a) != nullptr, c.taskLives);
        EXPECT_EQ(AtFront(a), c.stillQueued);
    }
}

TEST_F(ScriptAttractorTest, UnpairedOwnListRepeatsOrReleasesThePed)
{
    struct Case {
        int32_t listEntry;   // of effect 0
        uint8_t repeat;
        bool taskLives;
    } cases[] = {
        {0, 1, true},
        {0, 0, false},
        // Entries outside the table, or none, make no child; such a list is never repeated.
        {-1, 1, false},
        {64, 1, false},
        {-7, 0, false},
        {3, 1, false},   // an empty entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listEntry);
        Reset();
        OwnList(0, 2, c.repeat);
        CScriptTaskListTable::entries[3].Clear();
        CScriptEffectTable::entries[0].taskListEntry = c.listEntry;
        Runner& a = AddRunner(0);
        Start(a);
        world.Frames(10);
        EXPECT_EQ(Controller(a) != nullptr, c.taskLives);
        EXPECT_EQ(AtFront(a), c.taskLives);
    }
}

TEST_F(ScriptAttractorTest, PartnerSearchSkipsUnusableSlotsAndPartners)
{
    OwnList(0, -1, 1);
    OwnList(1, -1, 1);
    OwnList(2, -1, 1);
    Runner& a = AddRunner(0);
    Runner& b = AddRunner(1);
    Start(a);
    Start(b);
    CTaskComplexScriptAttractor* ta = Controller(a);
    struct Case {
        const char* what;
        CScriptPairSlot slot;
        int32_t count;
        bool pairs;
    } cases[] = {
        {"set up", {{0, 50, 51, 1, 1, 55, 56, 1}, 0}, 1, true},
        {"no slots counted", {{0, 50, 51, 1, 1, 55, 56, 1}, 0}, 0, false},
        {"slot not set up", {{-1, 50, 51, 1, 1, 55, 56, 1}, 0}, 1, false},
        {"no partner effect", {{0, 50, 51, 1, -1, 55, 56, 1}, 0}, 1, false},
        {"partner effect out of range", {{0, 50, 51, 1, 64, 55, 56, 1}, 0}, 1, false},
        {"nobody at the partner effect", {{0, 50, 51, 1, 2, 55, 56, 1}, 0}, 1, false},
        {"own effect", {{0, 50, 51, 1, 0, 55, 56, 1}, 0}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptPairRecord& r = CScriptEffectTable::entries[0].pairRecord;
        r = CScriptPairRecord{};
        r.count = c.count;
        r.slots[2] = c.slot;
        ta->slotIndex = 3;   // the search wraps round to slot 2
        ta->FindPartner(a.ped);
        EXPECT_EQ(ta->partner != nullptr, c.pairs);
        if (ta->partner) {
            EXPECT_EQ(ta->slotIndex, 2);
            UntrackRef(ta->partner);
            UntrackRef(Controller(b)->partner);
        }
    }
}

TEST_F(ScriptAttractorTest, PartnerThatStopsItsTaskEndsTheMeetAndSendsThePedBack)
{
    OwnList(0, -1, 1);
    OwnList(1, -1, 1);
    List(50, kMeetA, -1);
    List(55, kMeetB, -1);
    Slot(0, 0, 1, 1, 1, 1);
    Runner& a = AddRunner(0);
    Runner& b = AddRunner(1);
    Start(b);
    Start(a);
    for (int32_t f = 0; f < 10 && Leaf(a) != kMeetA; ++f)
        world.Frame();
    ASSERT_EQ(Leaf(a), kMeetA);
    // Role A waits in its endless meet until the partner meets too; the partner gives up its task instead.
    b.ped->mind->taskManager.AssignPrimary(nullptr, 3);
    world.Frames(3);
    EXPECT_EQ(Leaf(a), kOwnStep);
    EXPECT_EQ(Controller(a)->partner, nullptr);
    EXPECT_EQ(Controller(a)->pairSlot, nullptr);
}

TEST_F(ScriptAttractorTest, ChildrenAndCopies)
{
    OwnList(0, -1, 1);
    Runner& a = AddRunner(0);
    const CScriptPairSlot& slot = Slot(0, 0, 1, 1, 1, 0);
    CTaskComplexScriptAttractor task(a.point);
    task.roleFlag = 1;
    task.pairSlot = &slot;
    task.slotIndex = 2;
    std::unique_ptr<CTask> meet(task.BuildChild(248, a.ped));
    std::unique_ptr<CTask> exchange(task.BuildChild(247, a.ped));
    ASSERT_TRUE(meet && exchange);
    EXPECT_EQ(static_cast<CTaskComplexScriptAttractorMeet*>(meet.get())->roleFlag, 1);
    EXPECT_EQ(static_cast<CTaskComplexScriptAttractorExchange*>(exchange.get())->pairSlot, &slot);
    EXPECT_EQ(task.BuildChild(246, a.ped), nullptr);

    std::unique_ptr<CTask> copy(task.Duplicate());
    auto* c = static_cast<CTaskComplexScriptAttractor*>(copy.get());
    EXPECT_EQ(c->attractor, a.point);
    EXPECT_EQ(c->roleFlag, 0);
    EXPECT_EQ(c->pairSlot, nullptr);
    EXPECT_EQ(c->slotIndex, 0);

    std::unique_ptr<CTask> own(task.BuildChild(249, a.ped));
    EXPECT_EQ(own->GetTypeId(), 249);
    EXPECT_EQ(task.roleFlag, 0);
    EXPECT_EQ(task.pairSlot, nullptr);
    EXPECT_EQ(task.BuildChild(1302, a.ped), nullptr);
    EXPECT_FALSE(AtFront(a));
}

} // namespace

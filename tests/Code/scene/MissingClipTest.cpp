// Clips the data lacks: an animation started without its clip plays nothing and, unless it loops, finishes at its
// first update as a clip at its end does, so that nobody waits for it for ever; a clip of no length does the same.
// The first start of each missing clip tells the log which clip of which group is missing and what the player
// cannot do without it; a group whose block is not in the data at all lacks its clips too, one still to be streamed
// in lacks nothing yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClipUses.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgSkin.h"
#include "OS/OsLog.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "tests/Code/scene/AnimSkeletonFixture.h"

namespace {

constexpr int32_t kGetUp = 112;       // "Getup", also ids 113 and 114
constexpr int32_t kShuffle = 41;      // "FightSH_FWD", looping
constexpr int32_t kJumpLand = 119;    // "JUMP_land", of no length here
constexpr int32_t kRunStop = 6;       // "run_stop", there

std::mutex g_logLock;
std::vector<std::string> g_log;
void KeepLog(const char* text, void*)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.emplace_back(text);
}

int g_finishes = 0;
void CountFinish(CAnimBlendAssociation*, void*) { g_finishes++; }

class MissingClipTest : public AnimSkeletonTest {
protected:
    void SetUp() override
    {
        AnimSkeletonTest::SetUp();
        if (HasFatalFailure())
            return;
        // The default group's clips but the get-up and the forward shuffle; the jump's landing of no length.
        folders.WriteData("ANIM/PED.IFP", testkit::DefaultGroupAnimFile({{kGetUp, -1.0f}, {kShuffle, -1.0f},
                                                                          {kJumpLand, 0.0f}}));
        folders.Install();
        ASSERT_TRUE(CAnimLibrary::Load());
        clump = reinterpret_cast<SgClump*>(skeleton->CreateInstance());
        ASSERT_NE(clump, nullptr);
        AnimClumpInitialise(clump);
        g_finishes = 0;
        g_log.clear();
        OsLogSetSink(KeepLog, nullptr);
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        ReleaseClumpSkinStorage(clump);
        SgClumpDestroy(clump);
        AnimSkeletonTest::TearDown();
    }
    void Update() { AnimClumpUpdate(clump, true, 1.0f / 30.0f); }
    static int Lines(std::initializer_list<const char*> parts)
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        return static_cast<int>(std::count_if(g_log.begin(), g_log.end(), [&](const std::string& line) {
            return std::all_of(parts.begin(), parts.end(),
                               [&](const char* part) { return line.find(part) != std::string::npos; });
        }));
    }

    SgClump* clump = nullptr;
};

TEST_F(MissingClipTest, AStartWithoutItsClipFinishesAtOnceAndIsToldOnce)
{
    CAnimBlendAssociation* getUp = AnimClumpBlendAnimation(clump, 0, kGetUp, 1000.0f);
    ASSERT_NE(getUp, nullptr);
    EXPECT_EQ(getUp->clip, nullptr);
    getUp->SetFinishCallback(CountFinish, nullptr);
    Update();
    EXPECT_EQ(g_finishes, 1) << "finished at its first update";
    EXPECT_FALSE(getUp->flags & ANIM_ASSOC_PLAYING);
    EXPECT_TRUE(getUp->flags & ANIM_ASSOC_DELETE_FADED) << "delete-at-end became delete-once-faded";
    Update();
    EXPECT_EQ(g_finishes, 1) << "once";

    // Started again while it is still there, it finishes again.
    ASSERT_EQ(AnimClumpBlendAnimation(clump, 0, kGetUp, 8.0f), getUp);
    getUp->SetFinishCallback(CountFinish, nullptr);
    Update();
    EXPECT_EQ(g_finishes, 2);
    // The other ids naming the same clip and the association added at full blend finish the same way.
    CAnimBlendAssociation* added = AnimClumpAddAssociation(clump, 0, kGetUp + 1);
    ASSERT_NE(added, nullptr);
    added->SetFinishCallback(CountFinish, nullptr);
    Update();
    EXPECT_EQ(g_finishes, 3);

    // Told once for the clip, with its group, block, file and what the player cannot do without it.
    EXPECT_EQ(Lines({"anim group 0 \"default\"", "animation block \"ped\" (file ANIM\\PED.IFP)", "no clip \"Getup\"",
                     "the player cannot get up after a fall"}),
              1);
    EXPECT_EQ(Lines({"Getup"}), 1);
}

TEST_F(MissingClipTest, ALoopWithoutItsClipStaysAndAClipOfNoLengthFinishesAtOnce)
{
    CAnimBlendAssociation* shuffle = AnimClumpBlendAnimation(clump, 0, kShuffle, 1000.0f);
    ASSERT_NE(shuffle, nullptr);
    shuffle->SetFinishCallback(CountFinish, nullptr);
    for (int i = 0; i < 5; ++i)
        Update();
    EXPECT_EQ(g_finishes, 0) << "a loop does not finish";
    EXPECT_EQ(AnimClumpGetAssociation(clump, kShuffle), shuffle);
    EXPECT_EQ(Lines({"no clip \"FightSH_FWD\"", "the player cannot shuffle in a fight stance"}), 1);
    // (The landing fades the shuffle out: its deletion would call back too.)
    shuffle->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);

    CAnimBlendAssociation* land = AnimClumpBlendAnimation(clump, 0, kJumpLand, 1000.0f);
    ASSERT_NE(land, nullptr);
    ASSERT_NE(land->clip, nullptr);
    EXPECT_EQ(land->clip->length, 0.0f);
    land->SetCurrentTime(0.0f);
    land->SetFinishCallback(CountFinish, nullptr);
    Update();
    EXPECT_EQ(g_finishes, 1) << "the landing of no length finished at once";
    EXPECT_EQ(Lines({"JUMP_land"}), 0) << "a clip of no length is there";

    // A clip the data holds finishes at its end only, and is not told.
    CAnimBlendAssociation* stop = AnimClumpBlendAnimation(clump, 0, kRunStop, 1000.0f);
    stop->SetFinishCallback(CountFinish, nullptr);
    Update();
    EXPECT_EQ(g_finishes, 1);
    EXPECT_FALSE(CAnimLibrary::TellIfClipMissing(0, kRunStop));
}

TEST_F(MissingClipTest, AGroupWhoseBlockIsNotInTheDataLacksItsClipsOneStillToBeReadDoesNot)
{
    // Group 13 "colt45" reads block "colt45", which no archive holds.
    EXPECT_EQ(AnimClumpBlendAnimation(clump, 13, 224, 8.0f), nullptr);
    EXPECT_TRUE(CAnimLibrary::TellIfClipMissing(13, 224));
    EXPECT_EQ(Lines({"anim group 13 \"colt45\"", "the data has no animation block \"colt45\"", "no clip \"colt45_fire\"",
                     "the player cannot fire the guns of this group"}),
              1);
    // Group 19 "shotgun": its block is in an archive and not read yet.
    ASSERT_GE(CAnimLibrary::RegisterBlock("shotgun"), 0);
    EXPECT_FALSE(CAnimLibrary::TellIfClipMissing(19, 224));
    EXPECT_EQ(Lines({"shotgun"}), 0);
}

TEST_F(MissingClipTest, EveryRowOfThePlayersClipsNamesGroupsAndIdsThatExist)
{
    for (int32_t r = 0; r < CAnimClipUses::RowCount(); ++r) {
        const CAnimClipUse& row = CAnimClipUses::Rows()[r];
        ASSERT_LE(row.firstGroup, row.lastGroup) << row.lost;
        ASSERT_LE(row.firstId, row.lastId) << row.lost;
        for (int32_t g = row.firstGroup; g <= row.lastGroup; ++g) {
            const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(g);
            ASSERT_NE(def, nullptr) << g;
            const int32_t first = def->descriptors[0].animId, last = first + def->animCount - 1;
            // Each row's ids lie in each of its groups (the kick and pistol-whip styles hold the last seven only).
            EXPECT_TRUE(row.lastId >= first && row.firstId <= last) << g << " " << first << ".." << last << " " << row.lost;
        }
    }
    EXPECT_STREQ(CAnimClipUses::Lost(33, 214), "strike in this fighting style");
    EXPECT_EQ(CAnimClipUses::Lost(0, 12), nullptr) << "the chat idle is no move of the player's";
}

} // namespace

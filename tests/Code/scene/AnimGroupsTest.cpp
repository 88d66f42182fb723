// The built-in animation groups: every row's templates built over a skinned reference model, their ids and flags,
// and the reference instances released through the skin release step (the sanitizer reports a leaked bone animation).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgSkin.h"
#include "testkit/AnimWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"
#include "tests/Code/scene/AnimSkeletonFixture.h"

namespace {

class AnimGroupsTest : public AnimSkeletonTest {
protected:
    void SetUp() override
    {
        AnimSkeletonTest::SetUp();
        folders.Install();
    }
    static bool Read(std::vector<uint8_t> bytes)
    {
        SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* s = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        const bool ok = CAnimLibrary::ReadAnimFile(s, false, nullptr);
        SgStreamClose(s, nullptr);
        return ok;
    }
};

// Whether an id lies in the range the row's role takes.
bool InRoleRange(int32_t row, int32_t id)
{
    struct Range {
        int32_t firstRow, lastRow, low, high;
    };
    const Range ranges[] = {{1, 1, 192, 193},   {2, 10, 194, 208},  {11, 32, 224, 230}, {33, 45, 214, 223},
                            {46, 53, 239, 310}, {54, 70, 0, 5},     {88, 117, 351, 390}};
    for (const Range& r : ranges)
        if (row >= r.firstRow && row <= r.lastRow)
            return id >= r.low && id <= r.high;
    // Rows 71 to 87.
    return (id >= 231 && id <= 238) || (id >= 311 && id <= 350) || id == 10;
}

TEST_F(AnimGroupsTest, SwimmingAndDriveByRowsTakeTheIdsTheTasksAsk)
{
    // The swim task asks 311..316 of row 71; the drive-by asks 231..238 of row 72 and 231..234 of rows 73 to 75.
    struct Row {
        int32_t row, firstId, count;
        const char* firstName;
    };
    const Row rows[] = {{71, 311, 6, "swim_breast"}, {72, 231, 8, "drivebys_l"}, {73, 231, 4, "bike_dbz_l"},
                        {74, 231, 4, "cop_dbz_l"}, {75, 231, 4, "quad_dbz_l"}};
    for (const Row& r : rows) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(r.row);
        ASSERT_EQ(def->animCount, r.count) << r.row;
        EXPECT_EQ(def->descriptors[0].animId, r.firstId) << r.row;
        EXPECT_EQ(def->descriptors[r.count - 1].animId, r.firstId + r.count - 1) << r.row;
        EXPECT_STREQ(def->names[0], r.firstName) << r.row;
    }
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(71)->names[5], "swim_jump_out");
}

TEST_F(AnimGroupsTest, EveryBuiltInRowBuildsItsTemplatesOverTheReferenceSkeleton)
{
    // One animation file per block, holding the clips of every row that reads it.
    const std::vector<uint8_t> keys = testkit::ClipKeyData({{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f}}},
                                                           false, false);
    std::map<std::string, std::vector<std::string>> blocks;
    for (int32_t row = 0; row < CAnimLibrary::kBuiltInGroupCount; ++row) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(row);
        ASSERT_GT(def->animCount, 0) << row;
        for (int32_t k = 0; k < def->animCount; ++k)
            if (def->names[k][0])
                blocks[def->blockName].push_back(def->names[k]);
    }
    std::vector<std::string> order;
    for (auto& [block, names] : blocks) {
        std::vector<testkit::AnimFileClip> clips;
        for (const std::string& name : names)
            clips.push_back({name, {{"bone", 1, "", 0, -1, {}, keys}}});
        const std::vector<uint8_t> file = testkit::PackedAnimFile(false, block, clips);
        if (block == "ped") {
            folders.WriteData("ANIM/PED.IFP", file);
            continue;
        }
        order.push_back(block);
        ASSERT_TRUE(Read(file)) << block;
    }
    ASSERT_TRUE(CAnimLibrary::Load());
    CAnimLibrary::BuildTemplateGroups();

    for (int32_t row = 1; row < CAnimLibrary::kBuiltInGroupCount; ++row) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(row);
        const CAnimTemplateGroup* group = CAnimLibrary::GetTemplateGroup(row);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->numTemplates, def->animCount) << def->name;
        EXPECT_EQ(group->groupId, row);
        EXPECT_EQ(group->firstAnimId, def->descriptors[0].animId);
        for (int32_t k = 0; k < def->animCount; ++k) {
            const CAnimAssocTemplate& t = group->templates[k];
            if (!def->names[k][0]) {
                // An id the row has no clip for.
                EXPECT_EQ(t.clip, nullptr) << def->name << " " << k;
                continue;
            }
            EXPECT_EQ(t.animId, def->descriptors[k].animId) << def->name << " " << k;
            EXPECT_EQ(t.animId, def->descriptors[0].animId + k) << def->name;
            EXPECT_TRUE(InRoleRange(row, t.animId)) << def->name << " " << t.animId;
            EXPECT_EQ(t.flags & def->descriptors[k].flags, def->descriptors[k].flags) << def->name;
            ASSERT_NE(t.clip, nullptr) << def->name << " " << def->names[k];
            // Bound to the skeleton's bones, except the door row, which has no reference model.
            EXPECT_EQ(t.numBones, row == 1 ? 0 : static_cast<int16_t>(kSkeletonBoneIds.size())) << def->name;
        }
    }
    // Row 1 is the door pair, 192 and 193 with flag 0x8; the vehicle rows take 351 to 390.
    EXPECT_EQ(CAnimLibrary::GetGroupDefinition(1)->descriptors[1].animId, 193);
    EXPECT_EQ(CAnimLibrary::GetGroupDefinition(1)->descriptors[1].flags, 0x8);
    EXPECT_EQ(CAnimLibrary::GetGroupDefinition(117)->descriptors[39].animId, 390);

    // Unloading the streamed blocks takes their template groups; loading again builds them again.
    for (const std::string& block : order)
        CAnimLibrary::RemoveBlock(CAnimLibrary::GetBlockIndex(block.c_str()));
    EXPECT_EQ(CAnimLibrary::GetTemplateGroup(117)->numTemplates, 0);
    EXPECT_EQ(CAnimLibrary::GetTemplateGroup(88)->numTemplates, 40);   // block "ped" stays
}

// The standard car group names its clips by id, the rear doors playing the front doors' clips; the other vehicle rows
// keep the same order under their own tag.
TEST_F(AnimGroupsTest, TheStandardCarGroupBindsEachEntryIdToItsOwnClip)
{
    const struct {
        int32_t id;
        const char* clip;   // "" for an id the group has no clip for
    } kStandard[] = {
        {351, "CAR_align_LHS"},     {352, "CAR_align_RHS"},     {353, "CAR_alignHI_LHS"},   {354, "CAR_alignHI_RHS"},
        {355, "CAR_open_LHS"},      {356, "CAR_open_RHS"},      {357, "CAR_open_LHS"},      {358, "CAR_open_RHS"},
        {359, "CAR_getin_LHS"},     {360, "CAR_getin_RHS"},     {361, "CAR_getin_LHS"},     {362, "CAR_getin_RHS"},
        {363, ""},                  {364, "CAR_pullout_LHS"},   {365, "CAR_pullout_RHS"},   {366, ""},
        {367, "CAR_closedoor_LHS"}, {368, "CAR_closedoor_RHS"}, {369, "CAR_closedoor_LHS"}, {370, "CAR_closedoor_RHS"},
        {371, "CAR_shuffle_RHS"},   {372, "CAR_shuffle_RHS"},   {373, "CAR_getout_LHS"},    {374, "CAR_getout_RHS"},
        {375, "CAR_getout_LHS"},    {376, "CAR_getout_RHS"},    {377, ""},                  {378, "CAR_jackedLHS"},
        {379, "CAR_jackedRHS"},     {380, "CAR_close_LHS"},     {381, "CAR_close_RHS"},     {382, "CAR_close_LHS"},
        {383, "CAR_close_RHS"},     {384, "CAR_rollout_LHS"},   {385, "CAR_rollout_RHS"},   {386, "CAR_rolldoor"},
        {387, "CAR_fallout_LHS"},   {388, "CAR_fallout_RHS"},   {389, "CAR_doorlocked_LHS"}, {390, "CAR_doorlocked_RHS"},
    };
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(88);
    ASSERT_STREQ(def->name, "stdcaramims");
    ASSERT_EQ(def->animCount, 40);
    std::vector<testkit::AnimFileClip> clips;
    const std::vector<uint8_t> keys = testkit::ClipKeyData({{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f}}},
                                                           false, false);
    for (const auto& e : kStandard) {
        EXPECT_STREQ(def->names[e.id - 351], e.clip) << e.id;
        EXPECT_EQ(def->descriptors[e.id - 351].animId, e.id);
        if (e.clip[0])
            clips.push_back({e.clip, {{"bone", 1, "", 0, -1, {}, keys}}});
    }
    EXPECT_EQ(def->descriptors[386 - 351].flags, 0x1c);

    // Bound from block "ped": ids that share a name share the clip; the empty ids have none.
    folders.WriteData("ANIM/PED.IFP", testkit::PackedAnimFile(false, "ped", clips));
    ASSERT_TRUE(CAnimLibrary::Load());
    CAnimLibrary::BuildTemplateGroups();
    const int32_t ped = CAnimLibrary::GetBlockIndex("ped");
    const CAnimTemplateGroup* group = CAnimLibrary::GetTemplateGroup(88);
    ASSERT_EQ(group->numTemplates, 40);
    for (const auto& e : kStandard) {
        const CAnimAssocTemplate& t = group->templates[e.id - 351];
        if (!e.clip[0]) {
            EXPECT_EQ(t.clip, nullptr) << e.id;
            continue;
        }
        EXPECT_EQ(t.animId, e.id);
        ASSERT_NE(t.clip, nullptr) << e.id;
        EXPECT_EQ(t.clip, CAnimLibrary::FindClipInBlock(e.clip, ped)) << e.id;
    }

    // Another vehicle row reading "ped" binds clips of its own, in the same order.
    const CAnimGroupDef* low = CAnimLibrary::GetGroupDefinition(89);
    EXPECT_STREQ(low->names[355 - 351], "lowcaram_open_LHS");
    EXPECT_STREQ(low->names[364 - 351], "lowcaram_pullout_LHS");
    EXPECT_STREQ(low->names[378 - 351], "lowcaram_jackedLHS");
    EXPECT_STREQ(low->names[390 - 351], "lowcaram_doorlocked_RHS");
    EXPECT_STREQ(low->names[363 - 351], "");
    EXPECT_EQ(CAnimLibrary::GetTemplateGroup(89)->templates[355 - 351].clip, nullptr);
}

// Each vehicle row names only the entry ids it holds; the others are empty.
TEST_F(AnimGroupsTest, VehicleRowsNameOnlyTheIdsTheyHold)
{
    const struct {
        int32_t row;
        std::vector<int32_t> held;
    } kRows[] = {
        {91, {351, 352, 353, 354, 364, 365, 366, 387, 388}},
        {92, {359, 360, 361, 362, 363, 373, 374, 375, 376, 377, 384, 385}},
        {97, {359, 360, 361, 362, 373, 374, 375, 376, 377, 384, 385}},
        {101, {357, 358, 361, 362, 369, 370, 375, 376}},
        {102, {351, 355, 359, 367, 373, 386}},
        {104, {355, 356, 357, 359, 360, 361, 364, 365, 367, 369, 373, 374, 375, 378, 379, 380, 382}},
        {108, {351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 364, 365, 367, 368, 369, 370,
               371, 372, 373, 374, 375, 376, 378, 379, 380, 381, 382, 383}},
        {112, {351, 355, 359, 367, 373, 389}},
        {115, {355, 359, 367, 373, 386}},
        {117, {359, 373}},
    };
    for (const auto& r : kRows) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(r.row);
        ASSERT_EQ(def->animCount, 40) << r.row;
        for (int32_t id = 351; id <= 390; ++id) {
            const bool held = std::find(r.held.begin(), r.held.end(), id) != r.held.end();
            EXPECT_EQ(def->names[id - 351][0] != '\0', held) << def->name << " " << id;
        }
    }
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(92)->names[363 - 351], "sportbik_getin_front");
    EXPECT_STREQ(CAnimLibrary::GetGroupDefinition(97)->names[377 - 351], "bmxbikea_getout_back");
}

// A block's own templates: each clip bound over an instance of the model named like it, or left empty.
TEST_F(AnimGroupsTest, ABlocksTemplatesBindOverTheModelNamedLikeEachClip)
{
    const std::vector<uint8_t> keys = testkit::ClipKeyData({{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f}}},
                                                           false, false);
    ASSERT_TRUE(Read(testkit::PackedAnimFile(false, "props", {{"skel", {{"bone", 1, "", 0, -1, {}, keys}}},
                                                              {"nobody", {{"bone", 1, "", 0, -1, {}, keys}}}})));
    CAnimTemplateGroup group;
    group.groupId = 3;
    group.firstAnimId = 100;
    ASSERT_TRUE(group.InitFromBlock("props"));
    ASSERT_EQ(group.numTemplates, 2);
    EXPECT_EQ(group.templates[0].animId, 100);
    EXPECT_EQ(group.templates[0].numBones, static_cast<int16_t>(kSkeletonBoneIds.size()));
    EXPECT_EQ(group.templates[1].animId, -1);
    EXPECT_EQ(group.templates[1].clip, nullptr);
    group.Destroy();
}

} // namespace

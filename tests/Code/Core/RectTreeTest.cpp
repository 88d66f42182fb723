#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/RectTree.h"

namespace {

class RectTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CEntityPools::Create();
        ownsPool = CRectTreeNode::GetPool() == nullptr;   // the collision area tree may already live in it
        CRectTreeNode::InitPool();
        root = new CRectTreeNode(CRectF{-3000, 3000, 3000, -3000}, 3);
    }
    void TearDown() override
    {
        delete root;
        if (ownsPool)
            CRectTreeNode::ShutdownPool();
        CEntityPools::Destroy();
    }
    bool ownsPool = false;
    std::vector<void*> AtPoint(float x, float y)
    {
        CEntityListNode* out = nullptr;
        root->FindAtPoint(CVec2(x, y), out);
        std::vector<void*> items;
        for (CEntityListNode* n = out; n; n = n->next)
            items.push_back(n->item);
        FreeEntityList(out);
        return items;
    }
    CRectTreeNode* root = nullptr;
    int a = 0, b = 0, c = 0;
};

int CountHits(void* query, void* item)
{
    ++static_cast<int*>(query)[2];
    return item ? 7 : 0;
}

} // namespace

TEST_F(RectTreeTest, QuarterSelectionAtTheMidLines)
{
    EXPECT_EQ(root->QuarterOf(0, 0), 1);
    EXPECT_EQ(root->QuarterOf(0, -1), 3);
    EXPECT_EQ(root->QuarterOf(-1, 0), 0);
    EXPECT_EQ(root->QuarterOf(-1, -1), 2);
}

TEST_F(RectTreeTest, BoundaryRectanglesGoToBothNeighbours)
{
    // Right edge exactly on the root's mid x: stored on both sides.
    root->Insert(&a, CRectF{-100, 100, 0, 50});
    EXPECT_EQ(AtPoint(-50, 75).size(), 1u);
    EXPECT_EQ(AtPoint(0.5f, 75).size(), 1u);
    EXPECT_TRUE(AtPoint(800, 75).empty());

    // Outside the root square: stored nowhere.
    root->Insert(&b, CRectF{4000, 4100, 4100, 4000});
    EXPECT_TRUE(AtPoint(2999, 2999).empty());

    // A rectangle spanning two leaves is found twice by a rect query.
    root->Insert(&c, CRectF{-1000, 1000, 1000, 900});
    CEntityListNode* out = nullptr;
    root->FindInRect(CRectF{-10, 950, 10, 940}, out);
    int hits = 0;
    for (CEntityListNode* n = out; n; n = n->next)
        hits += n->item == &c;
    EXPECT_EQ(hits, 2);
    FreeEntityList(out);

    int query[3] = {0, 0, 0};
    float xy[2] = {-50, 75};
    std::memcpy(query, xy, sizeof(xy));
    EXPECT_EQ(root->ForEachAtPoint(query, CountHits), 7);
    EXPECT_EQ(query[2], 1);
}

TEST_F(RectTreeTest, EraseRemovesEveryLeafOccurrence)
{
    root->Insert(&a, CRectF{-2000, 2000, 2000, -2000});
    root->Insert(&b, CRectF{-2000, 2000, 2000, -2000});
    EXPECT_EQ(AtPoint(1500, -1500).size(), 2u);
    root->Erase(&a);
    for (float x : {-1500.0f, 0.0f, 1500.0f})
        for (float y : {-1500.0f, 0.0f, 1500.0f}) {
            std::vector<void*> items = AtPoint(x, y);
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0], &b);
        }
}

TEST_F(RectTreeTest, NodePoolExhaustionFailsCleanly)
{
    // A level-6 tree over the world needs far more than 400 nodes for a full cover.
    const int32_t before = CRectTreeNode::GetPool()->CountInUse();
    CRectTreeNode* deep = new CRectTreeNode(CRectF{-3000, 3000, 3000, -3000}, 6);
    EXPECT_FALSE(deep->Insert(&a, CRectF{-3000, 3000, 3000, -3000}));
    delete deep;
    EXPECT_EQ(CRectTreeNode::GetPool()->CountInUse(), before);   // every node of the failed cover is back
}

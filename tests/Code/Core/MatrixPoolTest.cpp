/*
 * Exercises the fixed pool that lends full matrices to positioned objects. An object starts with a
 * plain placement, position and heading, and takes a pool entry when it needs a tilted matrix or
 * asks for one. When no entry is free, the oldest reclaimable owner is put back to its plain
 * placement, while permanent entries stay put and further permanent requests go to counted
 * overflow matrices. Init must run before and Shutdown after, which the fixture does around each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/PositionedObject.h"

namespace {

class MatrixPoolTest : public ::testing::Test {
protected:
    void SetUp() override { CMatrixLinkPool::Init(); }
    void TearDown() override { CMatrixLinkPool::Shutdown(); }
};

} // namespace

TEST_F(MatrixPoolTest, AdoptingAnUprightMatrixNeedsNoPoolEntry)
{
    CPositionedObject o;
    CPlacementMatrix m;
    m.MakeTranslation(3, 4, 5);
    m.SetHeadingRotation(0.25f);
    o.AdoptMatrix(m);
    EXPECT_FALSE(o.HasPoolMatrix());
    EXPECT_EQ(o.GetPosition().x, 3.0f);
    EXPECT_NEAR(o.GetHeading(), 0.25f, 1e-6f);

    // 0.9999 instead of 1 is enough to count as tilted, so a heading alone can no longer describe
    // the matrix and an entry is taken.
    m.up.z = 0.9999f;
    o.AdoptMatrix(m);
    EXPECT_TRUE(o.HasPoolMatrix());
    EXPECT_EQ(o.m_matrix->up.z, 0.9999f);
    EXPECT_EQ(CMatrixLinkPool::CountFree(), CMatrixLinkPool::kCount - 1);
}

TEST_F(MatrixPoolTest, TheOldestOwnerIsReclaimedWhenThePoolRunsOut)
{
    std::vector<std::unique_ptr<CPositionedObject>> objects;
    for (int i = 0; i < CMatrixLinkPool::kCount; ++i) {
        objects.push_back(std::make_unique<CPositionedObject>());
        objects.back()->EnsureMatrix();
    }
    EXPECT_EQ(CMatrixLinkPool::CountFree(), 0);
    // Entry 0 went to the first object: the pool hands out in index order.
    EXPECT_EQ(objects[0]->GetMatrixLink(), CMatrixLinkPool::Entry(0));

    CPlacementMatrix& first = *objects[0]->m_matrix;
    first.MakeRotationXYZ(0.4f, 0.0f, 1.2f);   // tilted: the tilt is lost on reclaim
    first.SetPositionRow(7, 8, 9);
    // Worked out before the reclaim, because entry 0 then passes to the late object and is reset
    // to the identity.
    float heading = std::atan2(-first.forward.x, first.forward.y);

    CPositionedObject late;
    late.EnsureMatrix();
    EXPECT_FALSE(objects[0]->HasPoolMatrix());
    EXPECT_EQ(objects[0]->GetPosition().x, 7.0f);
    EXPECT_EQ(objects[0]->GetPosition().z, 9.0f);
    EXPECT_FLOAT_EQ(objects[0]->GetHeading(), heading);
    EXPECT_TRUE(objects[1]->HasPoolMatrix());
    EXPECT_EQ(late.GetMatrixLink(), CMatrixLinkPool::Entry(0));
    EXPECT_EQ(late.m_matrix->right.x, 1.0f);
}

TEST_F(MatrixPoolTest, PermanentMatricesAreNeverReclaimed)
{
    CPositionedObject keeper;
    keeper.EnsureMatrix();
    keeper.m_matrix->SetPositionRow(1, 2, 3);
    keeper.EnsurePermanentMatrix();
    EXPECT_EQ(keeper.m_matrix->position.y, 2.0f);   // values kept
    EXPECT_EQ(CMatrixLinkPool::CountPermanent(), 1);

    std::vector<std::unique_ptr<CPositionedObject>> objects;
    // With one entry permanent, kCount - 1 are free, so the last six of these requests each
    // reclaim an older one.
    for (int i = 0; i < CMatrixLinkPool::kCount + 5; ++i) {
        objects.push_back(std::make_unique<CPositionedObject>());
        objects.back()->EnsureMatrix();
    }
    EXPECT_TRUE(keeper.HasPoolMatrix());
    EXPECT_EQ(keeper.m_matrix->position.y, 2.0f);

    // EnsureMatrix on an object with a matrix resets it to the identity.
    keeper.EnsureMatrix();
    EXPECT_EQ(keeper.m_matrix->position.y, 0.0f);
}

TEST_F(MatrixPoolTest, AllPermanentStillGivesEveryCallerAMatrix)
{
    std::vector<std::unique_ptr<CPositionedObject>> objects;
    // Nothing can be reclaimed here, so the three requests beyond kCount must overflow; destroying
    // the owners gives those back too.
    for (int i = 0; i < CMatrixLinkPool::kCount + 3; ++i) {
        objects.push_back(std::make_unique<CPositionedObject>());
        objects.back()->EnsurePermanentMatrix();
        ASSERT_TRUE(objects.back()->HasPoolMatrix());
    }
    EXPECT_EQ(CMatrixLinkPool::CountOverflow(), 3);
    objects.clear();
    EXPECT_EQ(CMatrixLinkPool::CountOverflow(), 0);
    EXPECT_EQ(CMatrixLinkPool::CountFree(), CMatrixLinkPool::kCount);
}

TEST_F(MatrixPoolTest, DestructionReturnsTheEntryAndRectTestsIncludeBounds)
{
    {
        CPositionedObject o;
        o.EnsureMatrix();
        EXPECT_EQ(CMatrixLinkPool::CountReclaimable(), 1);
    }
    EXPECT_EQ(CMatrixLinkPool::CountReclaimable(), 0);
    EXPECT_EQ(CMatrixLinkPool::CountFree(), CMatrixLinkPool::kCount);

    CPositionedObject o;
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {10, 10, true}, {5, 5, true}, {10.01f, 5, false}, {-0.01f, 5, false}};
    for (const Case& c : cases) {
        o.m_placement.position = CVec3(c.x, c.y, 0);
        EXPECT_EQ(o.IsWithinRect(10, 10, 0, 0), c.inside) << c.x << "," << c.y;
    }
    // Here the x and y bounds come low first and the z bounds high first, unlike the rect test's
    // high corner first. A height of 5 lies on the bound and counts as inside, but not with the
    // bound at 4.
    o.m_placement.position = CVec3(1, 1, 5);
    EXPECT_TRUE(o.IsWithinBox(0, 0, 5, 2, 2, 0));
    EXPECT_FALSE(o.IsWithinBox(0, 0, 4, 2, 2, 0));
}

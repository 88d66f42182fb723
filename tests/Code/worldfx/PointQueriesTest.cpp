/*
 * Checks the world queries of CWorldRenderer: whether an entity's model is needed from a point,
 * which models a view or a heading requests, and which entities a view contains. Each test
 * registers its models, opens the archive, places entities and then runs the query. The queries
 * work through static renderer state such as farClip and cameraPosition, which the tests read
 * back. The clock, the camera's distance multiplier and the model table are shared as well, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/scene/SgMatrix.h"
#include "tests/Code/worldfx/WorldScanFixture.h"

namespace {

using R = CWorldRenderer;

class PointQueriesTest : public WorldScanFixture {
protected:
    void TearDown() override
    {
        for (CWorldEntity* e : m_placed) {
            // An entity leaves the grid before it is deleted, so the grid is not left with a
            // pointer to freed memory.
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        m_placed.clear();
        // This entry points at m_timed, a member of the fixture, and would dangle once the fixture
        // is gone.
        CModelDefStore::ms_models[kTimedModel] = nullptr;
        CGameCamera::lodDistanceScale = 1.0f;
        CTimeOfDay::hours = 12;
        WorldScanFixture::TearDown();
    }

    CWorldEntity* Place(int32_t model, float x, float y, bool drawable = false)
    {
        // Recording the entity hands it to TearDown, which removes and deletes it; tests must not
        // delete it themselves.
        CWorldEntity* e = PlaceBuilding(model, x, y, drawable);
        m_placed.push_back(e);
        return e;
    }

    // A view at the origin looking along +y, pitched down by `pitch` radians (up when negative).
    static SgMatrix PitchedView(float pitch)
    {
        // The three axes stay perpendicular at any pitch. At 45 degrees down `at` is (0, 0.71,
        // -0.71) and `up` is (0, 0.71, 0.71), while `right` remains -x.
        SgMatrix m{};
        m.right = {-1.0f, 0.0f, 0.0f};
        m.at = {0.0f, std::cos(pitch), -std::sin(pitch)};
        m.up = {0.0f, std::sin(pitch), std::cos(pitch)};
        m.pos = {0.0f, 0.0f, 0.0f};
        return m;
    }

    static constexpr int32_t kTimedModel = 99;
    TimedTestModel m_timed;
    std::vector<CWorldEntity*> m_placed;
};

TEST_F(PointQueriesTest, AModelIsNeededInItsAreaAndHourWithinItsDrawDistanceAndNeverPastRadiusPlusFar)
{
    Model(100, 100.0f, false);
    Model(101, 2000.0f, false);
    m_timed.drawDistance = 100.0f;
    CModelDefStore::ms_models[kTimedModel] = &m_timed;
    OpenArchive();
    struct Case {
        const char* what;
        int32_t model;
        float distance;
        float far;
        int32_t area;
        int32_t hour;
        float cameraScale;
        bool needed;
    } cases[] = {
        {"within the draw distance", 100, 50, 300, 0, 12, 1.0f, true},
        {"past the draw distance", 100, 150, 300, 0, 12, 1.0f, false},
        {"the camera's multiplier shortens it", 100, 50, 300, 0, 12, 0.4f, false},
        {"past the far distance whatever the draw distance", 101, 350, 300, 0, 12, 1.0f, false},
        {"a longer far distance", 101, 350, 400, 0, 12, 1.0f, true},
        {"another area", 100, 50, 300, 5, 12, 1.0f, false},
        {"area 13 is everywhere", 100, 50, 300, 13, 12, 1.0f, true},
        {"a timed model switched off at noon", kTimedModel, 50, 300, 0, 12, 1.0f, false},
        {"a timed model at night", kTimedModel, 50, 300, 0, 22, 1.0f, true},
    };
    // The multiplier scales the draw distance: 100 * 0.4 = 40, so an entity at 50 is no longer
    // needed. Each pass sets area, hour and multiplier afresh. Entities of earlier passes stay
    // placed but don't matter, as the query is given its entity directly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWorldEntity* e = Place(c.model, 0.0f, c.distance);
        e->m_area = static_cast<uint8_t>(c.area);
        CTimeOfDay::hours = static_cast<uint8_t>(c.hour);
        CGameCamera::lodDistanceScale = c.cameraScale;
        EXPECT_EQ(R::IsModelNeededFrom(e, CVec3(0.0f, 0.0f, 0.0f), c.far), c.needed);
    }
}

TEST_F(PointQueriesTest, RequestsComeFromTheFarCornersTheViewLeansToward)
{
    // Pitched 45 degrees either way, only the far pair of corners reaches 250 ahead; the near pair stops near 100.
    for (int32_t id = 100; id < 104; ++id)
        Model(id, 2000.0f, false);
    OpenArchive();
    struct Case {
        const char* what;
        float pitch;
        int32_t model;
    } cases[] = {
        {"looking down", 0.785398f, 100},
        {"looking up", -0.785398f, 101},
        {"level", 0.0f, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a model of its own. A request made by an earlier view stays on record, so
        // only a fresh id shows that this view made it.
        Place(c.model, 0.0f, 250.0f);
        const SgMatrix view = PitchedView(c.pitch);
        R::RequestModelsInView(&view, 0);
        EXPECT_TRUE(Requested(c.model));
        EXPECT_FLOAT_EQ(R::farClip, 300.0f);
    }
    Place(103, 0.0f, -150.0f);
    const SgMatrix view = PitchedView(0.0f);
    R::RequestModelsInView(&view, 0);
    EXPECT_FALSE(Requested(103)) << "behind the view";
}

TEST_F(PointQueriesTest, AHeadingTurnsTheRequestingView)
{
    for (int32_t id = 100; id < 104; ++id)
        Model(id, 2000.0f, false);
    OpenArchive();
    const float kPi = 3.14159265f;
    const CVec3 from(1000.0f, 500.0f, 20.0f);
    // Heading 0 looks along +y and positive headings turn towards -x, that is (-sin h, cos h). A
    // heading of kPi / 2 gives (-1, 0), hence the model 200 units away at dx = -200.
    const struct {
        float heading;
        float dx, dy;
        int32_t model;
    } ahead[] = {{0.0f, 0, 200, 100}, {kPi, 0, -200, 101}, {kPi / 2, -200, 0, 102}, {-kPi / 2, 200, 0, 103}};
    for (const auto& a : ahead)
        Place(a.model, from.x + a.dx, from.y + a.dy);
    for (const auto& a : ahead) {
        SCOPED_TRACE(a.heading);
        // Drops what the previous heading requested; otherwise the check that only the model ahead
        // is requested would fail from the second pass on.
        for (int32_t id = 100; id < 104; ++id)
            CResourceStreamer::RemoveResource(id);
        R::RequestModelsVisibleFrom(from, 32, a.heading);
        EXPECT_FLOAT_EQ(R::cameraPosition.x, from.x);
        EXPECT_FLOAT_EQ(R::cameraPosition.y, from.y);
        EXPECT_EQ(R::queryRequestFlags, 32);
        for (const auto& other : ahead)
            EXPECT_EQ(Requested(other.model), other.model == a.model) << other.model;
    }
}

// The two modes filter differently. With a view, an undrawn entity counts but one of another area
// does not; without a view, it is the other way round. Each mode therefore finds two of the four
// entities, and the one behind is in neither result.
TEST_F(PointQueriesTest, CollectingWithoutAViewKeepsOnlyDrawnEntitiesInTheCameraViewOfAnyArea)
{
    Model(100, 2000.0f, true);
    OpenArchive();
    CWorldEntity* drawn = Place(100, 0.0f, 40.0f, true);
    CWorldEntity* undrawn = Place(100, 10.0f, 60.0f, false);
    CWorldEntity* elsewhere = Place(100, -10.0f, 70.0f, true);
    elsewhere->m_area = 5;
    Place(100, 0.0f, -150.0f, true);   // behind

    CWorldEntity* found[8] = {};
    const SgMatrix view = PitchedView(0.0f);
    int32_t n = R::CollectEntitiesInView(found, 8, &view, 100.0f);
    // Only the first n entries are results. They are searched rather than compared by position, so
    // the test does not depend on the order of the scan.
    std::vector<CWorldEntity*> got(found, found + n);
    EXPECT_EQ(n, 2);
    EXPECT_NE(std::find(got.begin(), got.end(), drawn), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), undrawn), got.end());

    // Without a view drawing is the only test: a drawn entity of another area counts.
    n = R::CollectEntitiesInView(found, 8, nullptr, 100.0f);
    got.assign(found, found + n);
    EXPECT_EQ(n, 2);
    EXPECT_NE(std::find(got.begin(), got.end(), drawn), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), elsewhere), got.end());
    // The collecting distance of 100 must not remain behind as the renderer's far distance.
    EXPECT_FLOAT_EQ(R::farClip, 300.0f);

    // The array's room bounds what is written.
    EXPECT_EQ(R::CollectEntitiesInView(found, 1, &view, 100.0f), 1);
}

} // namespace

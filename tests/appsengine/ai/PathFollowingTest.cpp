/*
 * Checks how a mover advances along a chain of nodes: spending its distance, changing segments,
 * snapping its position and turning. Route sets up one active segment with two more nodes queued,
 * and RecordingMover writes down which events the delegate receives. updateMoveData advances the
 * distance along the segment and move turns that distance into a position, so the tests drive the
 * two separately. The last test breaks preconditions on purpose and looks for the logged
 * complaints through LogCapture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "appsengine/appsengine/ai/PathFollowing.h"

namespace {

class RecordingMover : public MoveDataDelegate {
public:
    void startPathing() override { calls.push_back("start"); }
    void reachedNextNode() override { calls.push_back("next"); }
    void reachedTargetNode() override { calls.push_back("target"); }
    std::vector<std::string> calls;
};

// Logged lines while alive.
class LogCapture {
public:
    // There is one sink for the whole process and it holds a pointer to this object. The
    // destructor must therefore clear it, or a later log line would reach a dead object, and two
    // captures cannot be alive together.
    LogCapture() { OsLogSetSink(&LogCapture::Sink, this); }
    ~LogCapture() { OsLogSetSink(nullptr, nullptr); }
    bool saw(const std::string& text) const
    {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    // The text is copied into a string, so the captured lines do not depend on the logger's
    // buffer.
    static void Sink(const char* text, void* user) { static_cast<LogCapture*>(user)->lines.emplace_back(text); }
};

// A mover on (10, 10)-(20, 10) with (20, 20) and (20, 25) queued after it.
struct Route {
    // The nodes, the mover and the data are declared below but are already initialised when this
    // body runs. Nodes queued before startNewPath stay in the queue behind the new segment.
    Route()
    {
        data.mDelegate = mover;
        data.addNode(c);
        data.addNode(d);
        PathFollowing::startNewPath(data, a, b);
    }
    std::shared_ptr<Node> a = Node::nodeWithPosition({10, 10}), b = Node::nodeWithPosition({20, 10}),
                          c = Node::nodeWithPosition({20, 20}), d = Node::nodeWithPosition({20, 25});
    std::shared_ptr<RecordingMover> mover = std::make_shared<RecordingMover>();
    MoveData data;
};

} // namespace

TEST(PathFollowingTest, TheBudgetIsSpentOneNodeAtATime)
{
    struct Case {
        float segDistance, budget;
        float segAfter, travelled, remaining;
        bool reached;
    };
    // The segment is 10 long. 6 + 3.5 = 9.5 stays on it, and 6 + 4 = 10 reaches the node exactly.
    // A budget of 26 uses 10 and keeps 16 for the next call, because one update passes at most one
    // node.
    for (const Case& c : {Case{0.0f, 4.0f, 4.0f, 4.0f, 0.0f, false}, Case{6.0f, 3.5f, 9.5f, 3.5f, 0.0f, false},
                          Case{6.0f, 4.0f, 0.0f, 0.0f, 0.0f, true}, Case{0.0f, 26.0f, 0.0f, 0.0f, 16.0f, true}}) {
        Route r;
        r.data.mSegDistance = c.segDistance;
        r.data.mRemainingDistance = c.budget;
        PathFollowing::updateMoveData(r.data);
        EXPECT_FLOAT_EQ(r.data.mSegDistance, c.segAfter) << c.budget;
        EXPECT_FLOAT_EQ(r.data.distanceTravelled, c.travelled) << c.budget;
        EXPECT_FLOAT_EQ(r.data.mRemainingDistance, c.remaining) << c.budget;
        EXPECT_EQ(r.data.mSegA(), c.reached ? r.b : r.a);
        EXPECT_EQ(r.data.mSegB, c.reached ? r.c : r.b);
        EXPECT_EQ(r.mover->calls, c.reached ? std::vector<std::string>{"next"} : std::vector<std::string>{});
        // The direction is still that of the segment from a to b, even when this update has just
        // passed b.
        EXPECT_DOUBLE_EQ(r.data.mNormal.x, 1.0);
    }
}

TEST(PathFollowingTest, TheLastNodeEndsTheRouteOnce)
{
    Route r;
    EXPECT_EQ(r.a->mChild(), r.b);
    EXPECT_EQ(r.b->mParentCell(), r.a);
    r.data.mRemainingDistance = 100.0f;
    // Three updates use up the segments of 10, 10 and 5; the other two show that a finished route
    // neither spends distance nor reports again.
    for (int i = 0; i < 5; ++i)
        PathFollowing::updateMoveData(r.data);
    EXPECT_EQ(r.mover->calls, (std::vector<std::string>{"next", "next", "target"}));
    EXPECT_EQ(r.data.mSegB, nullptr);
    EXPECT_TRUE(r.data.mPathEnded);
    EXPECT_FLOAT_EQ(r.data.mRemainingDistance, 100.0f - 25.0f);
    EXPECT_FLOAT_EQ(r.data.distanceTravelled, 0.0f);
    EXPECT_FLOAT_EQ(r.data.distanceToTravel, 0.0f);
    const Point2d before = r.data.mPosition;
    // Without a next node there is no segment to place the mover on, so its position must stay
    // put.
    PathFollowing::move(r.data);
    EXPECT_EQ(r.data.mPosition, before);
}

TEST(PathFollowingTest, MovingSnapsToWholePoints)
{
    Route r;
    r.data.mSegDistance = 7.6f;
    PathFollowing::move(r.data);
    // 10 + 7.6 = 17.6 along the segment snaps to 18.
    EXPECT_EQ(r.data.mPosition, (Point2d{18.0, 10.0}));
    // The offset is added after the snapping, so halves survive: 18 + 0.5 = 18.5 and 10 - 1 = 9.
    PathFollowing::move(r.data, {0.5, -1.0});
    EXPECT_EQ(r.data.mPosition, (Point2d{18.5, 9.0}));

    // A new destination starts where the mover stands, keeping the distance along.
    auto far = Node::nodeWithPosition({40, 9});
    PathFollowing::changeDestination(r.data, far);
    EXPECT_EQ(r.data.mSegA()->position().getPosition(), (Point2d{18.5, 9.0}));
    EXPECT_EQ(r.data.mSegA()->mChild(), far);
    EXPECT_EQ(far->mParentCell(), r.data.mSegA());
    // The distance is measured from the new start now, so the mover keeps its 7.6 unless
    // resetMoveData is called.
    EXPECT_FLOAT_EQ(r.data.mSegDistance, 7.6f);
    PathFollowing::resetMoveData(r.data);
    EXPECT_FLOAT_EQ(r.data.mSegDistance, 0.0f);
}

TEST(PathFollowingTest, TurningTakesTheShortWayAtTheClampedSpeed)
{
    struct Case {
        float from, speed;
        Point2d direction;
        float heading;
    };
    // Direction (1, 0) is heading 90 and (0, 1) is 180. From 350 the short way to 90 is +100:
    // speed 0.5 covers 50 and wraps to 40. Speed 3 is held to 1 and arrives, -2 is held to 0 and
    // does not turn. A zero direction aims at heading 0, so 10 becomes 5.
    for (const Case& c : {Case{350.0f, 0.5f, {1, 0}, 40.0f}, Case{350.0f, 3.0f, {1, 0}, 90.0f},
                          Case{350.0f, -2.0f, {1, 0}, 350.0f}, Case{90.0f, 1.0f, {0, 1}, 180.0f},
                          Case{10.0f, 0.5f, {0, 0}, 5.0f}}) {
        MoveData data;
        data.mRot = c.from;
        data.mRotSpeed = c.speed;
        PathFollowing::turnToFace(data, c.direction);
        EXPECT_NEAR(data.mRot, c.heading, 1e-3) << c.from << " " << c.speed;
    }
    MoveData data;
    // The target is kept in radians while mRot is in degrees.
    data.mTargetRot = MathHelper::degreesToRadians(90.0f);
    // The tolerance is half a degree with the limit itself excluded, and full turns do not matter:
    // 450.2 counts as 90.2.
    for (const auto& [rot, reached] : std::vector<std::pair<float, bool>>{
             {89.6f, true}, {90.4f, true}, {89.5f, false}, {90.5f, false}, {450.2f, true}}) {
        data.mRot = rot;
        EXPECT_EQ(data.reachTargetAngle(), reached) << rot;
    }
}

TEST(PathFollowingTest, AddingNodesAndBrokenPreconditions)
{
    MoveData data;
    auto mover = std::make_shared<RecordingMover>();
    data.mDelegate = mover;
    auto first = Node::nodeWithPosition({5, 5}), second = Node::nodeWithPosition({6, 6});
    data.addNode(first);
    EXPECT_TRUE(mover->calls.empty());
    data.mPath.clear();
    // Adding to a route that has ended restarts it, which is announced once and clears the flag;
    // the next node joins a running route in silence.
    data.mPathEnded = true;
    data.addNode(first, 0);
    EXPECT_EQ(mover->calls, std::vector<std::string>{"start"});
    EXPECT_FALSE(data.mPathEnded);
    data.addNode(second, 1);
    EXPECT_EQ(mover->calls.size(), 1u);
    EXPECT_EQ(data.mPath.back(), second);

    LogCapture log;
    // A node at (0, 0) is taken as an unset position, so as start or as target it is logged and
    // refused, and no segment is made.
    auto origin = Node::nodeWithPosition({0, 0});
    PathFollowing::startNewPath(data, origin, first);
    EXPECT_TRUE(log.saw("aStartNode is (0,0)"));
    PathFollowing::startNewPath(data, first, origin);
    EXPECT_TRUE(log.saw("aTargetNode is (0,0)"));
    EXPECT_EQ(data.mSegB, nullptr);
    data.setMSegA(nullptr);
    EXPECT_TRUE(log.saw("SegA should not be NULL"));
    // A y of 0 is enough for refusal, whatever the x; the segment start stays null.
    data.setMSegA(Node::nodeWithPosition({4, 0}));
    EXPECT_TRUE(log.saw("SegA y position should be > 0"));
    EXPECT_EQ(data.mSegA(), nullptr);

    PathFollowing::startNewPath(data, first, second);
    // Set directly, past the checks of startNewPath, so that move itself meets the bad node.
    data.mSegB = origin;
    PathFollowing::move(data);
    EXPECT_TRUE(log.saw("SegB is (0,0)"));
    data.mDirection = true;
    PathFollowing::getNextNodeInPath(data);
    EXPECT_TRUE(log.saw("This function has depriciated"));
    // The call logs its message and leaves the segment as it was.
    EXPECT_EQ(data.mSegB, origin);
}

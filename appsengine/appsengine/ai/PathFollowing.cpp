/*
 * Moves a follower along a route, one straight segment from node A to node B at a time. The caller
 * puts a distance budget in mRemainingDistance; updateMoveData spends it on the segment and, on
 * arrival, makes B the new A and takes the next B from the back of mPath. move then turns the
 * distance along the segment into a position, and turnToFace eases the heading. All state lives in
 * MoveData, and a null mSegB means there is nothing to walk. Bad input is logged and the call
 * returns early.
 */
#include "appsengine/appsengine/ai/PathFollowing.h"

#include <cmath>
#include <numbers>

#include "OS/OsLog.h"

namespace {

// Only logs and returns, so each caller has to leave by itself after a failed check.
void FollowerAssertionFailure(const char* method, const void* data, int line, const char* description)
{
    OsLogFormat("*** Assertion failure in %s (%p), %s:%d: %s", method, data, __FILE__, line, description);
}

// Exactly (0, 0) counts as a position that was not set.
bool AtOrigin(const Node& node)
{
    const Point2d p = node.position().getPosition();
    return p.x == 0.0 && p.y == 0.0;
}

// A position that is not a number is no position.
bool HasPosition(const Node& node)
{
    const Point2d p = node.position().getPosition();
    return !std::isnan(p.x) && !std::isnan(p.y);
}

// Both segment nodes present, placed, and off (0, 0); failures are logged.
bool SegmentChecks(const MoveData& data, const char* method, bool positions)
{
    // Neither pointer is tested here, so callers must rule out null first. A NaN position would
    // pass the origin tests below, because NaN equals nothing.
    if (positions && (!HasPosition(*data.mSegA()) || !HasPosition(*data.mSegB))) {
        FollowerAssertionFailure(method, &data, __LINE__, "Position is null");
        return false;
    }
    if (AtOrigin(*data.mSegA())) {
        FollowerAssertionFailure(method, &data, __LINE__, "SegA is (0,0)");
        return false;
    }
    if (AtOrigin(*data.mSegB)) {
        FollowerAssertionFailure(method, &data, __LINE__, "SegB is (0,0)");
        return false;
    }
    return true;
}

} // namespace

MoveData::~MoveData()
{
    mPath.clear();
}

void MoveData::addNode(std::shared_ptr<Node> node)
{
    mPathEnded = false;
    // The path is consumed from the back, so the front is visited last: adding P, Q, R gives [R,
    // Q, P] and P comes next.
    mPath.insert(mPath.begin(), std::move(node));
}

void MoveData::addNode(std::shared_ptr<Node> node, int32_t index)
{
    mPathEnded = false;
    if (index < 0 || static_cast<size_t>(index) > mPath.size()) {
        FollowerAssertionFailure("addNode:atIndex:", this, __LINE__, "index beyond bounds");
        return;
    }
    // Sent before the insertion, so the delegate still sees an empty path. The only index that
    // gets here on an empty path is 0.
    if (mPath.empty() && mDelegate)
        mDelegate->startPathing();
    mPath.insert(mPath.begin() + index, std::move(node));
}

bool MoveData::reachTargetAngle() const
{
    // The target is in radians and the heading in degrees. The wrap makes 359.8 and 0 differ by
    // 0.2, which counts as reached.
    float d = MathHelper::radiansToDegrees(mTargetRot) - mRot;
    while (d > 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return std::fabs(d) < 0.5f;
}

void MoveData::setMSegA(std::shared_ptr<Node> node)
{
    if (!node) {
        FollowerAssertionFailure("setMSegA:", this, __LINE__, "SegA should not be NULL");
        return;
    }
    // A refused node leaves the old segment start in place; callers find out by comparing mSegA
    // afterwards.
    if (node->position().getPosition().y <= 0.0) {
        FollowerAssertionFailure("setMSegA:", this, __LINE__, "SegA y position should be > 0");
        return;
    }
    m_segA = std::move(node);
}

void PathFollowing::startNewPath(MoveData& data, const std::shared_ptr<Node>& startNode,
                                 const std::shared_ptr<Node>& targetNode)
{
    if (AtOrigin(*startNode)) {
        FollowerAssertionFailure("startNewPath:withStartNode:andTargetNode:", &data, __LINE__, "aStartNode is (0,0)");
        return;
    }
    if (AtOrigin(*targetNode)) {
        FollowerAssertionFailure("startNewPath:withStartNode:andTargetNode:", &data, __LINE__,
                                 "aTargetNode is (0,0)");
        return;
    }
    // setMSegA reports nothing, so the comparison below detects a refusal before anything else in
    // the data has changed.
    data.setMSegA(startNode);
    if (data.mSegA() != startNode)
        return;
    data.mSegB = targetNode;
    // These links are weak; the segment pointers in the data are what keep both nodes alive.
    // Queued nodes and the unspent budget are left untouched.
    startNode->setMChild(targetNode);
    targetNode->setMParentCell(startNode);
    data.mSegDistance = 0.0f;
    data.distanceTravelled = 0.0f;
    data.distanceToTravel = 0.0f;
}

MoveData& PathFollowing::updateMoveData(MoveData& data)
{
    if (!data.mSegA() || !data.mSegB || !SegmentChecks(data, "updateMoveData:", true))
        return data;
    const Vector2& a = data.mSegA()->position();
    const Vector2& b = data.mSegB->position();
    const float dx = b.x() - a.x(), dy = b.y() - a.y();
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two nodes at the same point keep the previous direction, which avoids a division by zero.
    if (length > 0.0f)
        data.mNormal = {dx / length, dy / length};
    const float rest = length - data.mSegDistance;
    // A budget that exactly covers the rest counts as arrival. With length 10, 8 already walked
    // and a budget of 5, the rest is 2: the node is passed and 3 stays for the next call.
    if (rest > data.mRemainingDistance) {
        data.mSegDistance += data.mRemainingDistance;
        data.distanceTravelled += data.mRemainingDistance;
        data.mRemainingDistance = 0.0f;
    } else {
        // This may free the old A, so the reference a must not be read from here on.
        data.setMSegA(data.mSegB);
        data.mRemainingDistance -= rest;
        data.mSegDistance = 0.0f;
        getNextNodeInPath(data);
    }
    return data;
}

void PathFollowing::getNextNodeInPath(MoveData& data)
{
    if (data.mDirection) {
        FollowerAssertionFailure("getNextNodeInPath:", &data, __LINE__, "This function has depriciated");
        return;
    }
    if (!data.mPath.empty() && data.mPath.back()) {
        data.mSegB = data.mPath.back();
        data.mPath.pop_back();
        if (data.mDelegate)
            data.mDelegate->reachedNextNode();
        return;
    }
    // Reached when the path is empty or its last entry is null. With no B, updateMoveData and move
    // do nothing until a new target is set.
    data.mSegB = nullptr;
    data.mPathEnded = true;
    data.distanceTravelled = 0.0f;
    data.distanceToTravel = 0.0f;
    if (data.mDelegate)
        data.mDelegate->reachedTargetNode();
}

void PathFollowing::move(MoveData& data)
{
    if (!data.mSegB || !data.mSegA() || !SegmentChecks(data, "move:", false))
        return;
    const Vector2& a = data.mSegA()->position();
    const Vector2& b = data.mSegB->position();
    const float dx = b.x() - a.x(), dy = b.y() - a.y();
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return;
    const float nx = dx / length, ny = dy / length;
    data.mNormal = {nx, ny};
    // From (10, 10) towards (13, 14) the direction is (0.6, 0.8); 3 along it is (1.8, 2.4),
    // rounded to (2, 2), so the mover stands at (12, 12).
    const float alongX = std::round(static_cast<float>(static_cast<double>(nx) * data.mSegDistance));
    const float alongY = std::round(static_cast<float>(static_cast<double>(ny) * data.mSegDistance));
    data.mPosition = {std::round(alongX + a.x()), std::round(alongY + a.y())};
}

void PathFollowing::move(MoveData& data, Point2d offset)
{
    // The shift does not touch the segment, so the next move along it overwrites this position.
    data.mPosition = {data.mPosition.x + offset.x, data.mPosition.y + offset.y};
}

void PathFollowing::turnToFace(MoveData& data, Point2d direction)
{
    data.mPrevRot = std::isnan(data.mRot) ? 0.0f : MathHelper::degreesToRadians(data.mRot);
    // The quarter turn makes direction (0, -1) heading 0 and (1, 0) heading 90 degrees. No
    // direction at all gives 0.
    data.mTargetRot = direction.x == 0.0 && direction.y == 0.0
                          ? 0.0f
                          : static_cast<float>(std::atan2(direction.y, direction.x) + std::numbers::pi / 2.0);
    // Wrapped to the shorter way round: from 350 to 10 degrees the difference -340 becomes 20, and
    // a speed of 0.25 turns 5, to 355.
    double d = static_cast<double>(data.mTargetRot) - data.mPrevRot;
    while (d > std::numbers::pi)
        d -= 2.0 * std::numbers::pi;
    while (d < -std::numbers::pi)
        d += 2.0 * std::numbers::pi;
    const float k = MathHelper::clampf(data.mRotSpeed, 0.0f, 1.0f);
    float heading = MathHelper::radiansToDegrees(static_cast<float>(data.mPrevRot + d * k));
    // NaN fails both comparisons and so ends in the last branch, which resets it.
    if (heading > 360.0f)
        heading -= 360.0f;
    else if (heading < 0.0f)
        heading += 360.0f;
    else if (std::isnan(heading))
        heading = 0.0f;
    data.mRot = heading;
}

void PathFollowing::moveWithRot(MoveData& data, float speed)
{
    (void)speed;
    // Must come first, as it refreshes the mNormal that the turn uses.
    move(data);
    turnToFace(data, data.mNormal);
}

void PathFollowing::changeDestination(MoveData& data, const std::shared_ptr<Node>& node)
{
    if (AtOrigin(*node)) {
        FollowerAssertionFailure("changeDestination::", &data, __LINE__, "aTargetNode is (0,0)");
        return;
    }
    // The links between nodes are weak, so mSegA is the only owner of this start node once the
    // function returns.
    auto start = std::make_shared<Node>(data.mPosition, Size2d{});
    data.setMSegA(start);
    if (data.mSegA() != start)
        return;
    data.mSegB = node;
    data.distanceTravelled = 0.0f;
    data.distanceToTravel = 0.0f;
    start->setMChild(node);
    node->setMParentCell(start);
}

void PathFollowing::resetMoveData(MoveData& data)
{
    data.mSegDistance = 0.0f;
    data.mRemainingDistance = 0.0f;
}

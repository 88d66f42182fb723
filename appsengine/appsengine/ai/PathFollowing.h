#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "appsengine/appsengine/ai/Node.h"

// Hears a mover's progress along its route.
class MoveDataDelegate {
public:
    virtual ~MoveDataDelegate() = default;
    virtual void startPathing() = 0;
    virtual void reachedNextNode() = 0;
    virtual void reachedTargetNode() = 0;
};

// A mover walking a route of nodes. Headings: 0 faces towards smaller y, growing clockwise.
class MoveData {
public:
    MoveData() = default;
    ~MoveData();
    MoveData(const MoveData&) = delete;
    MoveData& operator=(const MoveData&) = delete;

    // Queues the node after every node already queued.
    void addNode(std::shared_ptr<Node> node);
    // Inserts the node at the index (the last entry is visited next); announces a new route on an empty path.
    void addNode(std::shared_ptr<Node> node, int32_t index);
    // Whether the heading is within half a degree of the wanted one.
    bool reachTargetAngle() const;
    const std::shared_ptr<Node>& mSegA() const { return m_segA; }
    // Refuses (and logs) a missing node or one at y <= 0.
    void setMSegA(std::shared_ptr<Node> node);

    float mRemainingDistance = 0.0f;
    float mSegDistance = 0.0f;
    Point2d mPosition;
    // Must stay false: the withdrawn way of finding the next node.
    bool mDirection = false;
    Point2d mNormal;
    float mPrevRot = 0.0f;  // radians
    float mRot = 0.0f;       // degrees
    float mTargetRot = 0.0f; // radians
    float mRotSpeed = 0.0f;
    float distanceTravelled = 0.0f;
    float distanceToTravel = 0.0f;
    std::shared_ptr<Node> mSegB;
    std::shared_ptr<MoveDataDelegate> mDelegate;
    // Nodes still to visit; the last is the next.
    std::vector<std::shared_ptr<Node>> mPath;
    bool ignoreWalkable = false;
    bool mPathEnded = false;

private:
    std::shared_ptr<Node> m_segA;
};

// Advances a mover along its segments.
class PathFollowing {
public:
    static void startNewPath(MoveData& data, const std::shared_ptr<Node>& startNode,
                             const std::shared_ptr<Node>& targetNode);
    // Spends the budget on the current segment; passes at most one node.
    static MoveData& updateMoveData(MoveData& data);
    static void getNextNodeInPath(MoveData& data);
    // Places the mover on its segment, snapped to whole points.
    static void move(MoveData& data);
    static void move(MoveData& data, Point2d offset);
    // Turns the heading by the turning speed's share of the shortest turn towards the direction.
    static void turnToFace(MoveData& data, Point2d direction);
    // The speed argument has no effect.
    static void moveWithRot(MoveData& data, float speed);
    // A new segment from where the mover stands to the node.
    static void changeDestination(MoveData& data, const std::shared_ptr<Node>& node);
    static void resetMoveData(MoveData& data);
};

#pragma once
#include <cstdint>
#include <memory>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/MathHelper.h"

class ZVImage;

// A cell of a path-finding grid and a point of the route a mover walks. Links to other nodes do not own them.
class Node {
public:
    // A node at the point; nodes are always shared.
    static std::shared_ptr<Node> nodeWithPosition(Point2d position);
    // The size is not used.
    Node(Point2d position, Size2d frame);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Walkability, openness and movement cost from the mask pixel under the cell centre (all free without a valid
    // mask); the debug view, if any, turns green or red and joins the parent view.
    void initialize(const ZVImage* mask, UiView* parent);
    // Redraws the debug view.
    void update();
    // Drops the links; the debug view shows allowed, walkable or blocked.
    void resetNode();
    // The debug view's colour, set on the UI thread.
    void setDebugColour(const UiColor& colour);

    const Vector2& position() const { return m_position; }
    void setPosition(const Vector2& position) { m_position = position; }
    std::shared_ptr<Node> mParentCell() const { return m_parentCell.lock(); }
    void setMParentCell(const std::shared_ptr<Node>& node) { m_parentCell = node; }
    std::shared_ptr<Node> mChild() const { return m_child.lock(); }
    void setMChild(const std::shared_ptr<Node>& node) { m_child = node; }
    const std::shared_ptr<UiView>& mView() const { return m_view; }
    void setMView(std::shared_ptr<UiView> view) { m_view = std::move(view); }

    bool mWalkable = false;
    bool mAllowed = false;
    bool mOpen = false;
    Point2d mLocation;
    std::shared_ptr<void> mSceneObject;
    int32_t mGCost = 0;
    int32_t mHCost = 0;
    int32_t mFCost = 0;
    int32_t mMovementCost = 0;

private:
    Vector2 m_position;
    std::weak_ptr<Node> m_parentCell, m_child;
    std::shared_ptr<UiView> m_view;
};

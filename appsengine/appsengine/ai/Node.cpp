/*
 * Builds a path-finding cell from a mask image and keeps its optional debug view in step. Creation
 * stores only the position; initialize then sets walkability, openness and movement cost, and
 * resetNode later clears the links and recolours the view. Each use of the view here is guarded,
 * so a node without one works the same.
 */
#include "appsengine/appsengine/ai/Node.h"

#include "appsengine/appsengine/ZVImage.h"

namespace {
constexpr UiColor kCellGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr UiColor kCellRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr UiColor kCellOrange{1.0f, 0.5f, 0.0f, 1.0f};
} // namespace

std::shared_ptr<Node> Node::nodeWithPosition(Point2d position)
{
    return std::make_shared<Node>(position, Size2d{});
}

Node::Node(Point2d position, Size2d frame) : m_position(position)
{
    (void)frame;
}

Node::~Node()
{
    if (m_view) {
        m_view->setBackgroundColor(UiColor::Clear());
        m_view->removeFromSuperview();
    }
}

void Node::initialize(const ZVImage* mask, UiView* parent)
{
    if (mask && mask->isValid()) {
        const uint64_t bytesPerPixel = mask->bytesPerRow() / mask->width();
        // Byte offset of the pixel, with the centre cut to whole numbers: at 100 bytes a row and 2
        // a pixel, (3.7, 2.2) gives 2 * 100 + 2 * 3 = 206.
        const uint64_t index = static_cast<uint64_t>(static_cast<int64_t>(m_position.getPosition().y)) *
                                   mask->bytesPerRow() +
                               bytesPerPixel * static_cast<uint64_t>(static_cast<int64_t>(m_position.getPosition().x));
        // A centre outside the pixel data (a mask smaller than the grid) is a blocked cell.
        const uint64_t size = mask->bytesPerRow() * mask->height();
        // Two bytes are read, hence index + 1. The sign tests are needed because a negative
        // coordinate wraps in the unsigned arithmetic above.
        const bool inside = mask->mRawData() && m_position.getPosition().x >= 0.0 &&
                            m_position.getPosition().y >= 0.0 && index + 1 < size;
        const uint8_t grey = inside ? mask->mRawData()[index] : 0;
        const uint8_t open = inside ? mask->mRawData()[index + 1] : 0;
        // Brighter is cheaper: grey 255 costs 0, grey 0 costs 255.
        mMovementCost = static_cast<int32_t>((1.0f - static_cast<float>(grey) / 255.0f) * 255.0f);
        mOpen = open != 0;
        mWalkable = grey != 0;
    } else {
        mMovementCost = 0;
        mOpen = true;
        mWalkable = true;
    }
    if (m_view) {
        m_view->setBackgroundColor(mWalkable ? kCellGreen : kCellRed);
        if (parent)
            parent->addSubview(m_view);
    }
}

void Node::update()
{
    if (m_view)
        m_view->setBackgroundColor(m_view->backgroundColor());
}

void Node::resetNode()
{
    // The links are weak, so this frees no node; costs and flags stay as they were.
    m_child.reset();
    m_parentCell.reset();
    if (m_view)
        m_view->setBackgroundColor(mAllowed ? kCellOrange : mWalkable ? kCellGreen : kCellRed);
}

void Node::setDebugColour(const UiColor& colour)
{
    if (m_view)
        m_view->setBackgroundColor(colour);
}

/*
 * Adds a pull-to-refresh header to a table and passes the table's row questions on to a delegate.
 * Scrolling switches between kPull and kRelease by how far the content is pulled; letting go
 * beyond the header's height asks the delegate to refresh and enters kUpdating. That state lasts
 * until didFinishLoading or simulateLoading returns to kPull. setState keeps the label, arrow,
 * spinner and content inset in step, and needs the views made by initWithArrowImageName.
 */
#include "appsengine/appsengine/ui/UIPullDownTableView.h"

#include <numbers>

#include "OS/ui/UiRunLoop.h"

namespace {

constexpr double kInsetAnimation = 0.2;
constexpr float kStatusFont = 12.0f;

// centreDy moves the label from the header's middle. In a header 60 high, -10 and 10 centre two
// labels at 20 and 40; being 20 high, they meet at 30 without overlapping.
std::shared_ptr<UiLabel> HeaderLabel(const UiView& header, float centreDy)
{
    const float hw = header.frame().width, hh = header.frame().height;
    auto label = std::make_shared<UiLabel>(UiRect{0.0f, hh * 0.5f, hw, 20.0f});
    label->setCenter({hw * 0.5f, hh * 0.5f + centreDy});
    label->setAlignment(UiTextAlignment::Center);
    label->setBackgroundColor(UiColor::Clear());
    label->setTextColor(UiColor::Black());
    label->setFontSize(kStatusFont);
    return label;
}

} // namespace

void UIPullDownTableView::initWithArrowImageName(const std::string& imageName)
{
    // Grey above the first row instead of emptiness when pulled past the top.
    const UiRect screen = UiKeyWindowBounds();
    // The window's sides are swapped: for 320 x 480 the view is 480 wide and 320 high, from y =
    // -320 down to 0, where the rows begin.
    auto background = std::make_shared<UiView>(UiRect{0.0f, -screen.width, screen.height, screen.width});
    background->setBackgroundColor({0.9f, 0.9f, 0.9f, 1.0f});
    addSubview(background);

    // Sits directly above the content, out of sight until the table is pulled down or the inset
    // makes room for it.
    m_headerView = std::make_shared<UiView>(UiRect{0.0f, -kHeaderHeight, frame().width, kHeaderHeight});
    m_headerView->setBackgroundColor(UiColor::Clear());
    addSubview(m_headerView);
    const float hh = m_headerView->frame().height;

    m_statusLabel = HeaderLabel(*m_headerView, -10.0f);
    m_headerView->addSubview(m_statusLabel);
    m_lastUpdated = HeaderLabel(*m_headerView, 10.0f);
    m_headerView->addSubview(m_lastUpdated);

    m_activityView = std::make_shared<UiActivityIndicator>(false);
    m_activityView->setCenter({30.0f, hh * 0.5f});
    m_activityView->setHidden(true);
    m_activityView->setTransform(UiTransform::Scaling(0.8f, 0.8f));
    m_headerView->addSubview(m_activityView);

    m_arrow = std::make_shared<UiImageView>(UiImage::Named(imageName));
    // Arrow and spinner share one place, as setState hides one when it shows the other.
    m_arrow->setCenter(m_activityView->center());
    m_headerView->addSubview(m_arrow);

    if (const std::shared_ptr<UiView>& header = tableHeaderView())
        header->setBackgroundColor({0.8f, 0.8f, 0.8f, 1.0f});
    setClipsToBounds(true);
    // Comes last because setState writes to the label, arrow and spinner made above.
    setState(kPull);
}

void UIPullDownTableView::AnimateInset(const UiEdgeInsets& to)
{
    // A newer animation raises the counter, and the older one then stops writing, so two never
    // fight over the inset.
    const uint32_t id = ++m_insetAnimation;
    // Starts from the inset as it is now, so cutting into a running animation causes no jump.
    const UiEdgeInsets from = contentInset();
    std::weak_ptr<UiView> weak = weak_from_this();
    UiAnimate(kInsetAnimation, [this, weak, id, from, to](float t) {
        // The weak pointer is tested first, since reading the counter goes through this, which
        // must still exist.
        if (weak.expired() || id != m_insetAnimation)
            return;
        const auto mix = [t](float a, float b) { return a + (b - a) * t; };
        setContentInset({mix(from.top, to.top), mix(from.left, to.left), mix(from.bottom, to.bottom),
                         mix(from.right, to.right)});
    });
}

void UIPullDownTableView::setState(int32_t state)
{
    // Scrolling calls this again and again; without the test each call in kPull would restart the
    // inset animation.
    if (state == m_currentState)
        return;
    m_currentState = state;
    if (!m_headerView)
        return;
    if (state == kUpdating) {
        m_statusLabel->setText("Updating...");
        // A top inset as high as the header keeps it in view while the data loads.
        AnimateInset({m_headerView->frame().height, 0.0f, 0.0f, 0.0f});
        m_activityView->setHidden(false);
        m_arrow->setHidden(true);
        m_activityView->startAnimating();
    } else if (state == kRelease) {
        m_statusLabel->setText("Release to update...");
        m_arrow->setTransform(UiTransform::Rotation(std::numbers::pi_v<float>));
    } else if (state == kPull) {
        m_statusLabel->setText("Pull down to update...");
        // Closes the room made for the header. This branch undoes both other states, so it can
        // follow either.
        AnimateInset({});
        m_activityView->setHidden(true);
        m_activityView->stopAnimating();
        m_arrow->setTransform(UiTransform::Identity());
        m_arrow->setHidden(false);
        refreshLastUpdated();
    }
}

void UIPullDownTableView::simulateLoading() { setState(kPull); }

void UIPullDownTableView::didFinishLoading()
{
    // The header is put back before the rows are loaded again.
    setState(kPull);
    reloadData();
}

void UIPullDownTableView::scrollViewDidScroll(UiScrollView*)
{
    // While updating, scrolling must not change the state, or the header would close before
    // loading ends.
    if (m_currentState == kUpdating || !m_headerView)
        return;
    // The comparison is strict: with a header 60 high, an offset of -61 gives kRelease and -60
    // still gives kPull.
    setState(contentOffset().y < -m_headerView->frame().height ? kRelease : kPull);
}

void UIPullDownTableView::scrollViewDidEndDragging(UiScrollView*, bool)
{
    // The same depth as for kRelease, read from the offset at the moment of letting go; a shorter
    // pull asks for nothing.
    if (!m_headerView || !(contentOffset().y < -m_headerView->frame().height))
        return;
    if (m_pullDownDelegate)
        m_pullDownDelegate->refreshPullDownView();
    setState(kUpdating);
}

std::shared_ptr<UiView> UIPullDownTableView::tableView(UiTableView* table, int32_t row)
{
    return m_pullDownDelegate ? m_pullDownDelegate->tableView(table, row) : nullptr;
}

float UIPullDownTableView::tableViewHeightForRow(UiTableView* table, int32_t row)
{
    return m_pullDownDelegate ? m_pullDownDelegate->tableViewHeightForRow(table, row) : 0.0f;
}

int32_t UIPullDownTableView::tableViewNumberOfRows(UiTableView* table)
{
    // Without a delegate the table is empty: no rows, and the methods above answer with no view
    // and a height of 0.
    return m_pullDownDelegate ? m_pullDownDelegate->tableViewNumberOfRows(table) : 0;
}

#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "OS/ui/UiControls.h"

class UIPullDownTableView;

// Serves the rows of a pull-down table and refreshes them when the user pulls far enough.
class UIPullDownTableViewDelegate {
public:
    virtual ~UIPullDownTableViewDelegate() = default;
    virtual void refreshPullDownView() = 0;
    virtual std::shared_ptr<UiView> tableView(UiTableView* table, int32_t row) = 0;
    virtual float tableViewHeightForRow(UiTableView* table, int32_t row) = 0;
    virtual int32_t tableViewNumberOfRows(UiTableView* table) = 0;
};

// A table with a pull-to-refresh header above its first row. States: 0 before the header is built, 1 pull,
// 2 release, 3 updating.
class UIPullDownTableView : public UiTableView {
public:
    static constexpr int32_t kPull = 1, kRelease = 2, kUpdating = 3;
    static constexpr float kHeaderHeight = 60.0f;

    // A plain table that hears its own scrolling.
    explicit UIPullDownTableView(const UiRect& frame) : UiTableView(frame) {}

    // Builds the header (background, status and last-update labels, activity indicator, arrow) and enters state 1.
    void initWithArrowImageName(const std::string& imageName);
    void setState(int32_t state);
    void simulateLoading();
    // Back to state 1, then the rows are asked for again.
    void didFinishLoading();
    void refreshLastUpdated() {}

    void scrollViewDidScroll(UiScrollView* view) override;
    void scrollViewDidEndDragging(UiScrollView* view, bool willDecelerate) override;

    std::shared_ptr<UiView> tableView(UiTableView* table, int32_t row) override;
    float tableViewHeightForRow(UiTableView* table, int32_t row) override;
    int32_t tableViewNumberOfRows(UiTableView* table) override;

    UIPullDownTableViewDelegate* pullDownDelegate() const { return m_pullDownDelegate; }
    void setPullDownDelegate(UIPullDownTableViewDelegate* d) { m_pullDownDelegate = d; }

    UiView* mHeaderView() const { return m_headerView.get(); }
    UiLabel* mStatusLabel() const { return m_statusLabel.get(); }
    UiActivityIndicator* mActivityView() const { return m_activityView.get(); }
    UiImageView* mArrow() const { return m_arrow.get(); }
    UiLabel* mLastUpdated() const { return m_lastUpdated.get(); }
    int32_t mCurrentState() const { return m_currentState; }

private:
    void AnimateInset(const UiEdgeInsets& to);

    std::shared_ptr<UiView> m_headerView;
    std::shared_ptr<UiLabel> m_statusLabel;
    std::shared_ptr<UiActivityIndicator> m_activityView;
    std::shared_ptr<UiImageView> m_arrow;
    std::shared_ptr<UiLabel> m_lastUpdated;
    int32_t m_currentState = 0;
    UIPullDownTableViewDelegate* m_pullDownDelegate = nullptr;
    uint32_t m_insetAnimation = 0;
};

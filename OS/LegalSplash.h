#pragma once
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"

class UiFont;

class LegalSplashDelegate {
public:
    virtual ~LegalSplashDelegate() = default;
    virtual void legalSplashDidFinish() = 0;
};

// The legal notices as pages of white text on black, each page for 5 seconds or until a tap; the delegate hears
// once when the sections have run out.
class LegalSplash : public UiViewController {
public:
    static constexpr float kSmallestFontSize = 10.0f, kLargestFontSize = 23.0f;
    // The size a section too tall for a page shrinks to at most.
    static constexpr float kShrinkFloorFontSize = 4.0f;
    static constexpr double kPageSeconds = 5.0;

    LegalSplash(std::vector<std::string> textSections, LegalSplashDelegate* delegate);
    ~LegalSplash() override;

    void viewDidLoad() override;
    void start();
    void nextScreen();
    // Pages the sections take at this font in a text area of that size.
    int32_t pagesWithFont(UiFont& font, UiSize avail) const;
    UiRect availRect();
    UiSize availSize() { return availRect().size(); }

    float fontSize() const { return m_fontSize; }
    int32_t nextTextToDisplay() const { return m_next; }
    bool finished() const { return m_finished; }
    bool prefersHomeIndicatorAutoHidden() const override { return true; }
    int32_t preferredScreenEdgesDeferringSystemGestures() const override { return 15; }

    // Chooses the font size for these sections and text area: the largest size from 10 up to 23 reached before
    // the page count first grows, then smaller while a section does not fit a page.
    static float ChooseFontSize(const std::vector<std::string>& sections, UiSize avail);
    static int32_t CountPages(const std::vector<std::string>& sections, UiFont& font, UiSize avail);

private:
    std::vector<std::string> m_sections;
    LegalSplashDelegate* m_delegate;
    int32_t m_next = 0;
    float m_fontSize = kSmallestFontSize;
    std::shared_ptr<UiTimer> m_timer;
    bool m_finished = false;
};

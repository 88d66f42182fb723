/*
 * Shows a list of text sections as centred pages and tells a delegate when they are used up. start
 * picks one font size for all sections and shows the first page; after that nextScreen runs from a
 * tap or from the page timer. m_next is the first section not yet shown, and nextScreen moves it
 * on by as many sections as fit the page.
 */
#include "OS/LegalSplash.h"

#include <algorithm>

#include "OS/ui/UiFont.h"

LegalSplash::LegalSplash(std::vector<std::string> textSections, LegalSplashDelegate* delegate)
    : m_sections(std::move(textSections)), m_delegate(delegate)
{
    view()->setBackgroundColor(UiColor::Black());
}

LegalSplash::~LegalSplash()
{
    // The timer's callback holds a bare this, so it must not fire once the splash is gone.
    if (m_timer)
        m_timer->invalidate();
}

void LegalSplash::viewDidLoad() { start(); }

// The longer side counts as the width whatever way the frame is turned, with a 5% margin all
// round: a 400 x 800 frame gives x 40, y 20, width 720, height 360.
UiRect LegalSplash::availRect()
{
    const UiRect f = view()->frame();
    const float large = std::max(f.width, f.height), small = std::min(f.width, f.height);
    return {large * 0.05f, small * 0.05f, large * 0.9f, small * 0.9f};
}

// With a height of 100, sections of 60, 50 and 120 count as follows: 60 fits page 1, 50 overflows
// and opens page 2, and 120 adds two, giving 4. An empty list still counts as 1.
int32_t LegalSplash::CountPages(const std::vector<std::string>& sections, UiFont& font, UiSize avail)
{
    int32_t pages = 1;
    float used = 0.0f;
    for (const std::string& s : sections) {
        const float h = font.measure(s, avail.width).height;
        used += h;
        if (avail.height < used) {
            if (h >= avail.height) {
                // One page for the tall section itself and one for whatever follows it.
                pages += 2;
                used = 0.0f;
            } else {
                pages += 1;
                used = h;
            }
        }
    }
    return pages;
}

int32_t LegalSplash::pagesWithFont(UiFont& font, UiSize avail) const { return CountPages(m_sections, font, avail); }

float LegalSplash::ChooseFontSize(const std::vector<std::string>& sections, UiSize avail)
{
    float chosen = kSmallestFontSize;
    int32_t previous = -1;
    for (float size = kSmallestFontSize; size <= kLargestFontSize; size += 1.0f) {
        UiFont* font = UiFont::Get(size);
        if (!font)
            break;
        const int32_t pages = CountPages(sections, *font, avail);
        // With page counts 1, 1, 2 at sizes 10, 11 and 12, the loop stops at 12 and keeps 11.
        if (previous >= 0 && pages > previous)
            break;
        chosen = size;
        previous = pages;
    }
    // A section taller than a page would never be shown: shrink until every section fits.
    const auto allFit = [&](float size) {
        UiFont* font = UiFont::Get(size);
        if (!font)
            return true;
        // Strictly smaller, to match nextScreen, where a section exactly as high as the page
        // already counts as too tall.
        return std::all_of(sections.begin(), sections.end(),
                           [&](const std::string& s) { return font->measure(s, avail.width).height < avail.height; });
    };
    while (chosen > kShrinkFloorFontSize && !allFit(chosen))
        chosen -= 1.0f;
    return chosen;
}

void LegalSplash::start()
{
    m_fontSize = ChooseFontSize(m_sections, availSize());
    view()->setTapAction([this] { nextScreen(); });
    m_finished = false;
    nextScreen();
}

void LegalSplash::nextScreen()
{
    // After a tap the old timer is still pending; left running, it would cut the new page short.
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    view()->removeAllSubviews();
    if (m_next >= int32_t(m_sections.size())) {
        // The tap action stays in place after the last page, so later taps come here again; the
        // flag keeps the delegate from hearing twice.
        if (!m_finished) {
            m_finished = true;
            if (m_delegate)
                m_delegate->legalSplashDidFinish();
        }
        return;
    }
    const UiRect r = availRect();
    UiFont* font = UiFont::Get(m_fontSize);
    std::vector<std::shared_ptr<UiLabel>> labels;
    float sum = 0.0f;
    while (m_next < int32_t(m_sections.size())) {
        const std::string& text = m_sections[size_t(m_next)];
        UiSize size = font ? font->measure(text, r.width) : UiSize{};
        if (sum + size.height >= r.height) {
            if (!labels.empty())
                break;
            // Taller than a page even at the smallest font: shown alone, cut to the page, so the splash ends.
            size.height = r.height;
        }
        auto label = std::make_shared<UiLabel>(UiRect{0.0f, 0.0f, size.width, size.height});
        label->setText(text);
        label->setFontSize(m_fontSize);
        label->setTextColor(UiColor::White());
        label->setBackgroundColor(UiColor::Clear());
        label->setNumberOfLines(0);
        label->setClipsToBounds(true);
        view()->addSubview(label);
        labels.push_back(label);
        sum += size.height;
        ++m_next;
    }
    // Centres the block of labels: with y 20, height 360 and labels adding up to 200, the first
    // one starts at 100.
    float y = r.y + (r.height - sum) / 2.0f;
    for (auto& label : labels) {
        label->setFrame({r.x, y, label->frame().width, label->frame().height});
        y += label->frame().height;
    }
    m_timer = UiScheduleTimer(kPageSeconds, false, [this] { nextScreen(); });
}

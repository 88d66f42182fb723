/*
 * Passes the start of a touch to the delegate, answers its end with a sound, and works out the
 * page from the scroll offset.
 */
#include "appsengine/appsengine/ZVScrollView.h"

#include <cmath>

#include "appsengine/appsengine/audio/ZVAudio.h"

void ZVScrollView::touchesBegan(const std::vector<UiPoint>& touches, const void* event)
{
    if (m_delegate)
        m_delegate->zvScrollViewTouchedsBegan(this, touches, event);
}

void ZVScrollView::touchesEnded(const std::vector<UiPoint>&, const void*)
{
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
}

int32_t ZVScrollView::getPage() const
{
    // With a frame 320 wide, offset 500 gives 1.5625, so page 2.
    const float pages = m_contentOffset.x / frame().width;
    return int32_t(std::lround(pages));
}

/*
 * Queues help texts and statistics notices and shows the front one in a box that fades in, holds
 * and fades out. AddMessage fills the first free record, and Process picks the panel or the
 * standard layout; either one advances the shared state machine in Step and draws from record 0.
 * State, stateTime and the two alphas carry the progress from one frame to the next. Measuring and
 * drawing share one global text renderer, so style, scale and wrap limit must be set before lines
 * are counted or text is drawn.
 */
#include "Code/hud/HelpWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/widgets/ButtonWidgets.h"
#include "Code/hud/widgets/HudWidgets.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "online/ScreenShape.h"

namespace {

constexpr int32_t kHelpSound = 32;
// The standard layout's fitting stops at this share of the starting scale.
constexpr float kSmallestScaleShare = 0.2f;

float ScreenW() { return static_cast<float>(renderWidth); }
float ScreenH() { return static_cast<float>(renderHeight); }

// An unknown name yields the fixed place {0, 0, 10, 10} rather than an error.
CLayoutPosition Position(const char* name)
{
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        if (std::strcmp(CTouchControls::layoutPositionNames[i], name) == 0)
            return CTouchControls::layoutPositions[i];
    return CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f};
}

void EmptyRecord(HelpMessage& m)
{
    // Clearing the first character frees the record, since AddMessage, CountMessages and Step test
    // only that; the rest of the old text stays behind.
    m.messageText[0] = 0;
    m.duration = 0.0f;
    m.statId = 0;
    m.statChange = 0.0f;
    m.statMaximum = 0.0f;
    m.actionCode = 0;
}

void PlayHelpSound() { CAudioSystem::PlayFrontEndSound(kHelpSound, 0.0f, 1.0f); }

} // namespace

CHelpWidget::CHelpWidget(const char* textureName, const CLayoutPosition& layout)
    : CTouchWidget(textureName, layout, WF_LIVE_WHEN_LOCKED, 0)
{
    // Scales the half height from 448 design rows to the screen: 20 on an 896-row screen gives 40.
    // It is taken once, so a later change of renderHeight does not reach it.
    lineUnit = Position("HELP_TEXT").halfHeight * ScreenH() / 448.0f;
    live = this;
}

CHelpWidget::~CHelpWidget()
{
    // If a newer widget has registered itself before this one goes, its pointer must survive.
    if (live == this)
        live = nullptr;
}

CHelpWidget* CHelpWidget::InSlot()
{
    CTouchWidget* w = CTouchControls::GetWidget(kWidgetId);
    // The slot can hold another kind of widget, so the type tag has to match before the cast.
    return w && std::strcmp(w->GetTypeTag(), "Help") == 0 ? static_cast<CHelpWidget*>(w) : nullptr;
}

void CHelpWidget::AddMessage(const uint16_t* text, bool isLong, int32_t statId, int32_t actionCode, float statChange,
                             float statMaximum)
{
    // Records fill from the front, so text in the last one counts as a full queue and the new
    // message is dropped.
    if (!text || messages[kMessages - 1].messageText[0])
        return;
    // Notices skip the duplicate test: their text is just a sign, so changes of two different
    // statistics would look equal.
    if (statId == 0 && IsQueued(text))
        return;
    for (HelpMessage& m : messages) {
        if (m.messageText[0])
            continue;
        WideStrCopyBounded(m.messageText, text, kTextChars);
        m.duration = isLong ? kLongSeconds : kShortSeconds;
        m.statId = static_cast<uint16_t>(statId);
        m.statChange = statChange;
        m.statMaximum = statMaximum;
        m.actionCode = actionCode;
        return;
    }
}

bool CHelpWidget::IsQueued(const uint16_t* text) const
{
    if (!text)
        return false;
    // Record 0 keeps its text until its closing fade is over, so a message on its way out still
    // counts as queued.
    for (const HelpMessage& m : messages)
        if (WideStrEqualN(m.messageText, text, kTextChars))
            return true;
    return false;
}

int32_t CHelpWidget::CountMessages() const
{
    return static_cast<int32_t>(
        std::count_if(std::begin(messages), std::end(messages), [](const HelpMessage& m) { return m.messageText[0]; }));
}

void CHelpWidget::Clear(bool immediate)
{
    // The waiting records go first, so that the shown message finds no successor and closes the
    // box instead of fading to the next.
    for (int32_t i = 1; i < kMessages; ++i)
        EmptyRecord(messages[i]);
    if (!immediate && messages[0].messageText[0]) {
        ClearRecord(0);
        return;
    }
    EmptyRecord(messages[0]);
    stateTime = 0.0f;
    state = HelpIdle;
}

void CHelpWidget::ClearRecord(int32_t index)
{
    if (index < 0 || index >= kMessages)
        return;
    if (index == 0) {
        if (!messages[0].messageText[0])
            return;
        // A shown message jumps to its last 0.125 s: one of 5 s that is 2 s in moves to 4.875. The
        // maximum keeps time from running backwards. A message not yet fully shown gets a duration
        // of 0.125 s instead, which applies once its fade-in ends.
        if (state == HelpShowing)
            stateTime = std::max(stateTime, messages[0].duration - kEndingSeconds);
        else
            messages[0].duration = kEndingSeconds;
        return;
    }
    for (int32_t i = index; i + 1 < kMessages; ++i)
        messages[i] = messages[i + 1];
    EmptyRecord(messages[kMessages - 1]);
}

void CHelpWidget::NotifyAction(int32_t actionCode)
{
    if (!live)
        return;
    // Step clamps the elapsed time to the duration, so a 9 s message already 7 s in ends on the
    // next step, while one 3 s in has 2 s left.
    for (HelpMessage& m : live->messages)
        if (m.actionCode == actionCode)
            m.duration = kShortSeconds;
}

bool CHelpWidget::IsPanelLayout()
{
    if (CInfoFrameWidget::AnyEnabled() || CTouchCaptionButton::AnyEnabled())
        return true;
    for (int32_t id = 0; id < CTouchControls::kWidgetSlots; ++id) {
        const CTouchWidget* w = CTouchControls::widgets[id];
        if (!w || !w->isEnabled)
            continue;
        if (id == 64 || id == 65 || id == 180 || id == 177 || id == 181 || id == 176 || id == 183 || id == 156)
            return true;
    }
    return false;
}

void CHelpWidget::Update()
{
    // Chosen anew on each update, before the base class runs, because a panel can open or close
    // while a message is up.
    layoutRect = Position(IsPanelLayout() ? "HELP_TEXT" : "HELP_TEXT_ALT");
    if (IsExtraTallScreen())
        layoutRect.x += 30.0f;
    CTouchWidget::Update();
}

void CHelpWidget::DrawDebug()
{
    CScreenSprite::DrawRect(screenRect.left, screenRect.bottom, screenRect.right, screenRect.top,
                            {255, 255, 255, 255});
    CScreenSprite::DrawRect(textArea.left, textArea.bottom, textArea.right, textArea.top, {128, 128, 128, 255});
}

void CHelpWidget::ShiftQueue()
{
    for (int32_t i = 0; i + 1 < kMessages; ++i)
        messages[i] = messages[i + 1];
    EmptyRecord(messages[kMessages - 1]);
}

void CHelpWidget::Step(float dt, bool heightReady, bool boxGone)
{
    // The clamp makes the ratio reach exactly 1, which the equality tests below depend on. Steps
    // of 0.1 s give 0.31, 0.62, 0.92 and then 1.
    auto fade = [&] {
        stateTime = std::min(stateTime + dt, kFadeSeconds);
        return std::min(stateTime / kFadeSeconds, 1.0f);
    };
    switch (state) {
    case HelpIdle:
        textAlpha = boxAlpha = 0.0f;
        if (messages[0].messageText[0]) {
            state = HelpFadeIn;
            stateTime = 0.0f;
            PlayHelpSound();
        }
        break;
    case HelpFadeIn:
    case HelpFadeInNext:
        textAlpha = fade();
        // After a change of message the box is already there, so only the text fades in.
        boxAlpha = state == HelpFadeIn ? textAlpha : 1.0f;
        if (textAlpha == 1.0f && heightReady) {
            state = HelpShowing;
            stateTime = 0.0f;
        }
        break;
    case HelpShowing: {
        textAlpha = boxAlpha = 1.0f;
        // Read again on each step, so a duration shortened by NotifyAction or ClearRecord takes
        // effect at once.
        const float duration = messages[0].duration;
        stateTime = std::min(stateTime + dt, duration);
        if (CTouchControls::IsWidgetReleased(kWidgetId, nullptr, 1))
            stateTime = duration;
        if (stateTime == duration) {
            state = messages[1].messageText[0] ? HelpFadeToNext : HelpFadeOut;
            stateTime = 0.0f;
        }
        break;
    }
    case HelpFadeToNext:
        textAlpha = 1.0f - fade();
        boxAlpha = 1.0f;
        // The queue moves up only when the old text is invisible and the box has the next
        // message's height; earlier, the text would be swapped in plain sight.
        if (textAlpha == 0.0f && heightReady) {
            state = HelpFadeInNext;
            stateTime = 0.0f;
            ShiftQueue();
            PlayHelpSound();
        }
        break;
    case HelpFadeOut:
        textAlpha = boxAlpha = 1.0f - fade();
        if (textAlpha == 0.0f && boxGone) {
            state = HelpIdle;
            stateTime = 0.0f;
            // The text is kept until here because the closing fade still draws it.
            messages[0].messageText[0] = 0;
        }
        break;
    default:
        break;
    }
}

void CHelpWidget::TextStyle(float alpha, float scale)
{
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetFullJustify(0);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetShadowOffset(0);
    CTextRenderer::SetTextColour({255, 255, 255, static_cast<uint8_t>(alpha * 255.0f)});
    CTextRenderer::SetTextScale(scale);
}

void CHelpWidget::ApplyMeasureStyle()
{
    const CHelpWidget* help = InSlot();
    TextStyle(1.0f, help ? help->BaseScale() : 1.0f);
}

float CHelpWidget::BaseScale() const
{
    // Measures a line at scale 1 and returns the scale that makes it three quarters of lineUnit:
    // unit 40 and height 20 give 1.5. The renderer is left at scale 1, so callers must set the
    // result themselves.
    CTextRenderer::SetTextScale(1.0f);
    return lineUnit / std::max(CTextRenderer::GetLineHeight(), 1.0f) * 0.75f;
}

void CHelpWidget::Process()
{
    if (IsPanelLayout())
        DrawPanel();
    else
        DrawStandard();
}

void CHelpWidget::DrawStandard()
{
    const float m = std::fabs(screenRect.right - screenRect.left) * 0.025f;
    textArea = {screenRect.left + m, screenRect.bottom - m, screenRect.right - m, screenRect.top + m};
    if (!messages[0].messageText[0])
        return;
    Step(static_cast<float>(CTouchControls::frameTime), true, true);
    // The reference follows record 0, which Step may just have replaced with the next message or
    // emptied at the end of the closing fade, hence the second test.
    const HelpMessage& shown = messages[0];
    if (!shown.messageText[0])
        return;

    const float s0 = BaseScale();
    TextStyle(textAlpha, s0);
    float blockHeight = 0.0f;
    if (shown.statId == 0) {
        CTextRenderer::SetWrapLimit(textArea.right);
        const float inner = std::fabs(textArea.bottom - textArea.top);
        const float smallest = s0 * kSmallestScaleShare;
        float scale = s0;
        int32_t lines = CTextRenderer::CountLines(shown.messageText, textArea.left, textArea.top);
        // A box too small for any text (a hand-edited layout) shows it at the smallest scale.
        while (CTextRenderer::GetLineHeight() * static_cast<float>(lines) >= inner && scale * 0.98f >= smallest) {
            // Each pass shrinks the text by 2% and counts again, as smaller text may wrap into
            // fewer lines. The lower limit of 0.2 ends the loop after 79 passes at most.
            scale *= 0.98f;
            CTextRenderer::SetTextScale(scale);
            lines = CTextRenderer::CountLines(shown.messageText, textArea.left, textArea.top);
        }
        blockHeight = CTextRenderer::GetLineHeight() * static_cast<float>(lines);
    } else {
        // A notice takes two lines, the name above the gauge; the wide wrap limit keeps the name
        // on one line.
        CTextRenderer::SetWrapLimit(ScreenW());
        blockHeight = 2.0f * CTextRenderer::GetLineHeight();
    }
    textArea.bottom = textArea.top + blockHeight;
    screenRect.bottom = textArea.bottom + m;

    const CColourRgba top{0, 0, 0, static_cast<uint8_t>(255.0f * boxAlpha)};
    const CColourRgba bottom{0, 0, 0, static_cast<uint8_t>(128.0f * boxAlpha)};
    CScreenSprite::DrawRectGradient(screenRect.left, screenRect.top, screenRect.right, screenRect.bottom, top, top,
                                    bottom, bottom);
    if (shown.statId == 0)
        CTextRenderer::DrawString(shown.messageText, textArea.left, textArea.top);
    else
        DrawNotice(false, textArea.left, textArea.top, (textArea.top + textArea.bottom) / 2.0f);
}

void CHelpWidget::DrawPanel()
{
    const float width = screenRect.right - screenRect.left;
    float wrap = screenRect.right - 0.0125f * width;
    if (const CTouchWidget* skip = CTouchControls::GetWidget(41); skip && skip->wasEnabled)
        wrap -= skip->screenRect.right - skip->screenRect.left;
    const float s0 = BaseScale();
    TextStyle(textAlpha, s0);
    CTextRenderer::SetWrapLimit(wrap);
    const float x = screenRect.left + 0.0125f * width;
    // While the old text fades out, the lines of the next one are counted, so the box is already
    // moving to the height that message needs.
    const HelpMessage& laidOut = state == HelpFadeToNext ? messages[1] : messages[0];
    const int32_t n = laidOut.messageText[0] ? CTextRenderer::CountLines(laidOut.messageText, x, screenRect.top) : 0;

    // Evaluated once before Step and again after it, because Step may change the state and with it
    // the height to aim for.
    auto target = [&] {
        return state == HelpIdle || state == HelpFadeOut ? 0.0f : static_cast<float>(n) * lineUnit;
    };
    const float dt = static_cast<float>(CTouchControls::frameTime);
    Step(dt, boxHeight == target(), boxHeight == 0.0f);
    // The box moves at most 22.5% of the screen height per second, 243 pixels on a 1080-row
    // screen. The last move is cut to the remaining distance, so the height can meet its target.
    const float maxMove = 0.225f * ScreenH() * dt;
    boxHeight += std::clamp(target() - boxHeight, -maxMove, maxMove);
    screenRect.bottom = screenRect.top + boxHeight;
    if (state == HelpIdle)
        return;

    CScreenSprite::DrawRect(screenRect.left, screenRect.bottom, screenRect.right, screenRect.top,
                            {0, 0, 0, static_cast<uint8_t>(255.0f * boxAlpha)});
    // Step has changed textAlpha since the style was set for measuring.
    TextStyle(textAlpha, s0);
    CTextRenderer::SetWrapLimit(wrap);
    // The text hangs from the bottom edge and moves with it as the box grows. A line takes 1.2
    // times 0.75, or 0.9 of lineUnit, which leaves a little room at the top.
    const float y = screenRect.bottom - 1.2f * CTextRenderer::GetLineHeight() * static_cast<float>(n);
    if (messages[0].statId == 0)
        CTextRenderer::DrawString(messages[0].messageText, x, y);
    else
        DrawNotice(true, x, y, 0.0f);
}

void CHelpWidget::DrawNotice(bool panel, float x, float y, float innerCentreY)
{
    const HelpMessage& notice = messages[0];
    char key[16];
    std::snprintf(key, sizeof key, "STAT%03d", static_cast<int32_t>(notice.statId));
    const uint16_t* name = CTextTable::Lookup(key);
    float nameWidth = CTextRenderer::MeasureWidth(name, 1, 0);
    if (panel) {
        CTextRenderer::DrawString(name, x, y);
    } else {
        const float inner = textArea.right - textArea.left;
        // A name too wide for the box is scaled to fit, and the smaller scale stays in force for
        // the sign as well.
        if (nameWidth > inner) {
            CTextRenderer::SetTextScale(inner / nameWidth * CTextRenderer::current.scaleY);
            nameWidth = inner;
        }
        CTextRenderer::DrawString(name, textArea.left, innerCentreY - 1.1f * CTextRenderer::GetLineHeight());
    }

    float value = 0.0f;
    // This one is not read from the statistics but counted live from the player's squad, 0 without
    // a player or squad.
    if (notice.statId == 336) {
        const auto* player = static_cast<const CPlayerPedEntity*>(CPlayerRecord::GetPed(-1));
        const CPedSquad* squad = player ? player->Squad() : nullptr;
        value = squad ? static_cast<float>(squad->FollowerTotal()) : 0.0f;
    } else {
        value = CStatTracker::ReadValue(notice.statId);
    }

    const float sx = ScreenW() / 640.0f;
    float gx = 0.0f, gy = 0.0f;
    if (panel) {
        gx = x + nameWidth + 5.0f * sx;
        gy = (screenRect.top + screenRect.bottom) / 2.0f - 0.35f * lineUnit;
    } else {
        gx = textArea.left;
        gy = innerCentreY + 0.1f * CTextRenderer::GetLineHeight();
    }
    // At most 75 design units wide, and cut so that 14 units stay free on the right for the sign.
    const float w = std::trunc(std::min(75.0f * sx, screenRect.right - gx - 14.0f * sx));
    const float h = std::trunc(0.7f * lineUnit);
    const uint8_t alpha = static_cast<uint8_t>(255.0f * textAlpha);
    // The sign put into the text by the sender also selects the colour of the change.
    const bool increase = notice.messageText[0] == '+';
    CScreenSprite::DrawPercentBar(w, h, std::trunc(std::max(notice.statChange / notice.statMaximum, 3.0f)), false,
                                  true, CHudColours::GetColourWithAlpha(5, alpha),
                                  CHudColours::GetColourWithAlpha(increase ? 1 : 0, alpha), gx, gy,
                                  std::max(value / notice.statMaximum * 100.0f, 2.0f));
    CTextRenderer::DrawString(notice.messageText, gx + w + 2.0f * sx, gy);
}

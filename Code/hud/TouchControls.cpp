#include "Code/hud/TouchControls.h"

#include "Code/Core/Vec3.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/render/TextureDatabase.h"

namespace {

// The widget a query may ask about: null for an empty slot, or while pad 0's controls are locked for a widget
// without the live-while-locked flag. A positive frame count enables the widget for at least that many frames.
CTouchWidget* Queryable(int32_t widgetId, int32_t frames)
{
    CTouchWidget* w = CTouchControls::GetWidget(widgetId);
    if (!w)
        return nullptr;
    if (CControlPad::ForPlayer(0)->disableFlags != 0 && !(w->flags & WF_LIVE_WHILE_LOCKED))
        return nullptr;
    if (frames > 0) {
        w->enabled = 1;
        if (w->keepAliveFrames < frames)
            w->keepAliveFrames = frames;
    }
    return w;
}

} // namespace

// INTERIM: no widgets exist yet.
bool CTouchControls::AnyPauseBlockingWidget() { return false; }

// INTERIM: no widgets exist yet.
bool CTouchControls::IsPauseTapped() { return false; }

// INTERIM: no widgets exist yet.
void CTouchControls::Update() {}
// INTERIM: no widgets exist yet.
void CTouchControls::UpdateWidgets() {}
// INTERIM: no widgets exist yet.
void CTouchControls::DrawPass(int32_t) {}
// INTERIM: no widgets exist yet.
void CTouchControls::DeleteAll() {}
CTouchWidget* CTouchControls::GetWidget(int32_t widgetId)
{
    return widgetId >= 0 && widgetId < kWidgetSlots ? widgets[widgetId] : nullptr;
}

// INTERIM: the widget's held test and value vector as set.
bool CTouchControls::IsWidgetTouched(int32_t widgetId, CVec2* outVector, int32_t frames)
{
    const CTouchWidget* w = Queryable(widgetId, frames);
    if (!w)
        return false;
    if (outVector) {
        outVector->x = w->valueX;
        outVector->y = w->valueY;
    }
    return w->held != 0;
}

// INTERIM: the widget's released test as set.
bool CTouchControls::IsWidgetReleased(int32_t widgetId, int32_t frames)
{
    const CTouchWidget* w = Queryable(widgetId, frames);
    return w && w->released;
}

// INTERIM: the widget's double-tap test as set; no tap mark is drawn.
bool CTouchControls::IsWidgetDoubleTapped(int32_t widgetId, int32_t, int32_t frames)
{
    const CTouchWidget* w = Queryable(widgetId, frames);
    return w && w->doubleTapped;
}

// INTERIM: the widget's swipe test as set.
bool CTouchControls::IsWidgetSwipedLeft(int32_t widgetId, int32_t frames)
{
    const CTouchWidget* w = Queryable(widgetId, frames);
    return w && w->swipedLeft;
}

// INTERIM: the widget's swipe test as set.
bool CTouchControls::IsWidgetSwipedRight(int32_t widgetId, int32_t frames)
{
    const CTouchWidget* w = Queryable(widgetId, frames);
    return w && w->swipedRight;
}

// INTERIM: the widget's long-press test as set.
bool CTouchControls::IsWidgetLongPressed(int32_t widgetId, int32_t frames)
{
    const CTouchWidget* w = Queryable(widgetId, frames);
    return w && w->longPressed;
}

// INTERIM: no tap times are kept; the reset is counted and the double tap forgotten.
void CTouchControls::ResetTapHistory(int32_t widgetId)
{
    if (CTouchWidget* w = GetWidget(widgetId)) {
        ++w->tapHistoryResets;
        w->doubleTapped = 0;
    }
}

bool CTouchControls::AnySlideInWidgetEnabled()
{
    for (const CTouchWidget* w : widgets)
        if (w && w->IsEnabled() && (w->flags & WF_SHARED_TOUCH))
            return true;
    return false;
}

// INTERIM: only the kind is kept.
void CTouchControls::SetEnterExitIcon(void*, int32_t vehicleKind, uint64_t, int32_t, const void*, int32_t)
{
    enterExitIconKind = vehicleKind;
}

// INTERIM: only the texture database switch; the widgets that look their textures up do not exist yet.
TextureDatabase* CTouchControls::BeginMobileTextures()
{
    TextureDatabase* database = TextureDatabase::GetByName("mobile");
    TextureDatabase::Activate(database);
    return database;
}

// INTERIM: only the texture database switch.
void CTouchControls::EndMobileTextures(TextureDatabase* database)
{
    if (database)
        TextureDatabase::Deactivate(database);
}

// INTERIM: no widget draws its icon yet.
void CTouchControls::DrawWidgetIconInText(const char*, int32_t, float x, float y, float size)
{
    ++textIconCalls;
    textIconX = x;
    textIconY = y;
    textIconSize = size;
}

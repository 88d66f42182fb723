#include "Code/hud/TouchControls.h"

#include "Code/hud/TouchWidget.h"
#include "Code/render/TextureDatabase.h"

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

// INTERIM: the widget's held test as set; no keep-alive, lock gating or value vector yet.
bool CTouchControls::IsWidgetTouched(int32_t widgetId, CVec2*, int32_t)
{
    const CTouchWidget* w = GetWidget(widgetId);
    return w && w->held;
}

// INTERIM: the widget's released test as set; no keep-alive or lock gating yet.
bool CTouchControls::IsWidgetReleased(int32_t widgetId, int32_t)
{
    const CTouchWidget* w = GetWidget(widgetId);
    return w && w->released;
}

// INTERIM: the widget's double-tap test as set; no keep-alive, lock gating or tap mark yet.
bool CTouchControls::IsWidgetDoubleTapped(int32_t widgetId, int32_t, int32_t)
{
    const CTouchWidget* w = GetWidget(widgetId);
    return w && w->doubleTapped;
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

#include "Code/worldfx/ShadowStore.h"

uint8_t CShadowStore::shadowsDisabled = 0;
uint8_t CShadowStore::shadowIntensity = 128;
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::PrepareRender() {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::RenderStatic(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::RenderDynamic(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CShadowStore::Shutdown() {}

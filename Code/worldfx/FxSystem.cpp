#include "Code/worldfx/FxSystem.h"

#include <cstdio>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxInstance.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"

void CFxSystem::BuildEffectMatrix(SgMatrix* out, const CVec3& position, const CVec3& direction)
{
    CVec3 up = direction;
    up.MakeUnit();
    CVec3 right = CVec3::Cross(CVec3(0.0f, 0.0f, -1.0f), up);
    // Straight down or straight up: (0, 0, -1) gives no side axis.
    if (right.x == 0.0f && right.y == 0.0f && right.z == 0.0f)
        right = CVec3::Cross(CVec3(0.0f, 1.0f, 0.0f), up);
    const CVec3 at = CVec3::Cross(right, up);
    out->right = {right.x, right.y, right.z};
    out->up = {up.x, up.y, up.z};
    out->at = {at.x, at.y, at.z};
    out->pos = {position.x, position.y, position.z};
    SgMatrixMarkChanged(out);
}

const char* const CFxSystem::kPreCreatedNames[FX_PRECREATED_COUNT] = {
    "prt_blood", "prt_boatsplash", "prt_bubble", "prt_cardebris", "prt_collisionsmoke", "prt_gunshell",
    "prt_sand", "prt_sand2", "prt_smoke_huge", "prt_smokeII_3_expand", "prt_spark", "prt_spark_2", "prt_splash",
    "prt_wake", "prt_watersplash", "prt_wheeldirt", "prt_glass"};

namespace {

void CreatePreCreated()
{
    for (int32_t i = 0; i < CFxSystem::FX_PRECREATED_COUNT; ++i)
        CFxSystem::preCreatedEffects[i] =
            gFxCore.CreateEffectByName(CFxSystem::kPreCreatedNames[i], CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
}

// Drops every attached entry; with destroy their effects go too.
void DropAttached(bool destroy)
{
    while (CIntrusiveListNode* node = CFxSystem::attachedEffects.PopHead()) {
        CFxSystem::CFxAttachedEffect* entry = reinterpret_cast<CFxSystem::CFxAttachedEffect*>(node);
        if (destroy)
            gFxCore.DestroyEffect(entry->effect);
        delete entry;
    }
}

} // namespace

int32_t CFxSystem::Init()
{
    if (gFxCore.pool.base)
        Shutdown();
    gFxCore.Init();
    if (!gFxCore.LoadFile("models\\effects.fxp"))
        OsLogString("effects: \"models\\effects.fxp\" could not be read; the game runs without effects");
    gFxCore.SetWindSource(&CWeatherSystem::windVector, &CWeatherSystem::wind);
    CreatePreCreated();
    return 1;
}

void CFxSystem::Shutdown()
{
    DropAttached(true);
    for (CFxEffectInstance*& effect : preCreatedEffects) {
        if (effect)
            gFxCore.DestroyEffect(effect);
        effect = nullptr;
    }
    gFxCore.Shutdown();
}

void CFxSystem::Reset()
{
    // The entries go with their effects.
    DropAttached(false);
    gFxCore.DestroyAllEffects();
    CreatePreCreated();
}

void CFxSystem::Update() { gFxCore.Update(CGameCamera::sceneCamera, CFrameClock::timeStep / 50.0f); }

void CFxSystem::Render() { gFxCore.Render(CGameCamera::sceneCamera); }

void CFxSystem::AttachEffectToEntity(CWorldEntity* entity, const char* name, const CVec3& position, SgMatrix* parent)
{
    CFxEffectInstance* effect = gFxCore.CreateEffectByName(name, position, parent, true);
    if (!effect)
        return;
    attachedEffects.AddToHead(&(new CFxAttachedEffect{{}, effect, entity})->links);
    effect->StartPlaying();
}

void CFxSystem::DetachEffectsOfEntity(CWorldEntity* entity)
{
    CIntrusiveListNode* node = attachedEffects.head;
    while (node) {
        CIntrusiveListNode* next = node->next;
        CFxAttachedEffect* entry = reinterpret_cast<CFxAttachedEffect*>(node);
        if (entry->entity == entity) {
            attachedEffects.Remove(node);
            entry->effect->MarkForDestruction();
            delete entry;
        }
        node = next;
    }
}

// INTERIM: plain named instances in the start-up order; nothing is loaded.
CFxInstance* CFxSystem::PreCreated(int32_t index)
{
    const char* const* kNames = kPreCreatedNames;
    static CFxInstance effects[FX_PRECREATED_COUNT];
    static bool named = false;
    if (index < 0 || index >= FX_PRECREATED_COUNT)
        return nullptr;
    if (!named) {
        for (int32_t i = 0; i < FX_PRECREATED_COUNT; ++i)
            std::snprintf(effects[i].name, sizeof(effects[i].name), "%s", kNames[i]);
        named = true;
    }
    return &effects[index];
}


// INTERIM: reported only; the effects are not made yet.
void CFxSystem::AddGunFlashAt(const CWorldEntity*, const CVec3& point, const CVec3& direction, bool withFlash)
{
    if ((point - CGameCamera::GetPosition()).LengthSquared() > 25.0f * 25.0f)
        return;
    Report(Call{"gunflash", nullptr, point, direction, withFlash ? 1.0f : 0.0f});
}

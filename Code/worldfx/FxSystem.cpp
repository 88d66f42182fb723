#include "Code/worldfx/FxSystem.h"

#include <cstdio>

#include "Code/camera/GameCamera.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/FxInstance.h"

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

// INTERIM: plain named instances in the start-up order; nothing is loaded.
CFxInstance* CFxSystem::PreCreated(int32_t index)
{
    static const char* const kNames[FX_PRECREATED_COUNT] = {
        "prt_blood", "prt_boatsplash", "prt_bubble", "prt_cardebris", "prt_collisionsmoke", "prt_gunshell",
        "prt_sand", "prt_sand2", "prt_smoke_huge", "prt_smokeII_3_expand", "prt_spark", "prt_spark_2", "prt_splash",
        "prt_wake", "prt_watersplash", "prt_wheeldirt", "prt_glass"};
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

// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Update(float) {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::ResetInstances() {}
// INTERIM: nothing loaded or drawn yet.
void CFxSystem::Shutdown() {}

// INTERIM: reported only; the effects are not made yet.
void CFxSystem::AddGunFlashAt(const CWorldEntity*, const CVec3& point, const CVec3& direction, bool withFlash)
{
    if ((point - CGameCamera::GetPosition()).LengthSquared() > 25.0f * 25.0f)
        return;
    Report(Call{"gunflash", nullptr, point, direction, withFlash ? 1.0f : 0.0f});
}

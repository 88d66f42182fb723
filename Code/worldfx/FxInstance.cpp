#include "Code/worldfx/FxInstance.h"

#include <cmath>
#include <cstdio>

#include "Code/peds/PedEntity.h"
#include "Code/scene/SgMatrix.h"

namespace {
constexpr int32_t kSlots = 32;
CFxInstance g_instances[kSlots];
bool g_used[kSlots];
constexpr float kMatrixLimit = 70000.0f;

bool Finite(const SgV3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Beyond(const SgV3d& v)
{
    return v.x < -kMatrixLimit || v.x > kMatrixLimit || v.y < -kMatrixLimit || v.y > kMatrixLimit ||
           v.z < -kMatrixLimit || v.z > kMatrixLimit;
}

void RepairAxis(SgV3d& axis, const SgV3d& unit)
{
    if (!Finite(axis) || (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f))
        axis = unit;
}

} // namespace

void RepairSceneMatrix(SgMatrix* matrix)
{
    if (!matrix)
        return;
    if (Beyond(matrix->right) || Beyond(matrix->up) || Beyond(matrix->at) || Beyond(matrix->pos)) {
        SgMatrixSetIdentity(matrix);
    }
    RepairAxis(matrix->right, {1.0f, 0.0f, 0.0f});
    RepairAxis(matrix->up, {0.0f, 1.0f, 0.0f});
    RepairAxis(matrix->at, {0.0f, 0.0f, 1.0f});
    if (!Finite(matrix->pos))
        matrix->pos = {0.0f, 0.0f, 0.0f};
}

// INTERIM: effect instances without particles.
CFxInstance* CFxInstance::Create(const char* effectName, const SgMatrix* placement, const SgMatrix* parent)
{
    if (!effectName || !effectName[0])
        return nullptr;
    for (int32_t i = 0; i < kSlots; ++i) {
        if (g_used[i])
            continue;
        g_used[i] = true;
        CFxInstance& fx = g_instances[i];
        std::snprintf(fx.name, sizeof(fx.name), "%s", effectName);
        fx.parent = parent;
        if (placement) {
            fx.local = *placement;
        } else {
            SgMatrixSetIdentity(&fx.local);
        }
        fx.playing = 0;
        fx.stopped = 0;
        fx.frozenTime = -1.0f;
        fx.velocity[0] = fx.velocity[1] = fx.velocity[2] = 0.0f;
        fx.strength = 1.0f;
        fx.emissionLevel = 1.0f;
        fx.localEmission = 0;
        fx.ownsParent = 0;
        fx.owner = nullptr;
        return &fx;
    }
    return nullptr;
}

// INTERIM: effect instances without particles.
void CFxInstance::Destroy(CFxInstance* instance)
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (&g_instances[i] == instance)
            g_used[i] = false;
}

// INTERIM: effect instances without particles.
int32_t CFxInstance::LiveCount()
{
    int32_t n = 0;
    for (bool u : g_used)
        n += u;
    return n;
}

// INTERIM: effect instances without particles.
void CFxInstance::AttachToPedBone(const CPedEntity* ped, int32_t bone)
{
    if (!ped)
        return;
    parent = ped->BoneMatrix(bone);
    owner = ped;
}

/*
 * Keeps a list of tag buildings with a spray level for each and mirrors that level on the
 * building's atomic while it has one. AddTag fills the list after Init. SetTagAlpha and
 * SetTagsInArea change levels and then call RecountSprayed, so that sprayedCount, which the
 * overall percentage and the player messages read, matches the list. A building can lose or lack
 * its atomic, so the list holds the level that ApplyStoredAlpha puts on a new one. RenderTag turns
 * the atomic's level into material alpha just before drawing.
 */
#include "Code/gameplay/SprayTagRegistry.h"

#include <algorithm>

#include "Code/Core/WorldEntity.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/hud/HudDisplay.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "OS/OsLog.h"

namespace {

constexpr uint8_t kRenderObjectAtomic = 1;
constexpr uint32_t kTagMessageMs = 5000;

// The tag's atomic, or null before it is built.
SgAtomic* TagAtomic(const CWorldEntity* building)
{
    // The first byte of a render object tells its kind, so the cast is made only after that byte
    // matches.
    SgObject* o = building ? building->m_renderObject : nullptr;
    return o && *reinterpret_cast<const uint8_t*>(o) == kRenderObjectAtomic ? reinterpret_cast<SgAtomic*>(o)
                                                                           : nullptr;
}

// The list entry of the building, searched from the last one back.
CSprayTag* EntryOf(const CWorldEntity* building)
{
    // AddTag does not look for duplicates; if a building is listed twice, the entry added last is
    // the one found.
    for (int32_t i = CSprayTagRegistry::count - 1; i >= 0; --i)
        if (CSprayTagRegistry::tags[i].building == building)
            return &CSprayTagRegistry::tags[i];
    return nullptr;
}

SgMaterial* FirstMaterial(SgAtomic* atomic)
{
    SgGeometry* geometry = atomic ? atomic->geometry : nullptr;
    return geometry && geometry->matList.count > 0 ? geometry->matList.materials[0] : nullptr;
}

bool InRect(const CWorldEntity* building, float minX, float maxY, float maxX, float minY)
{
    const CVec3& p = building->GetPosition();
    return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
}

bool IsSprayed(uint8_t alpha) { return alpha >= CSprayTagRegistry::kSprayedAlpha; }

} // namespace

void CSprayTagRegistry::Init()
{
    // The entries themselves stay as they are: the loops stop at count, and AddTag overwrites both
    // fields of a slot.
    count = 0;
    sprayedCount = 0;
}

void CSprayTagRegistry::ResetTags()
{
    // The atomics are kept equal to the list.
    for (int32_t i = 0; i < count; ++i) {
        tags[i].alpha = 0;
        if (SgAtomic* atomic = TagAtomic(tags[i].building))
            SetRenderObjectAlpha(atomic, 0);
    }
    sprayedCount = 0;
}

bool CSprayTagRegistry::AddTag(CWorldEntity* building)
{
    if (count >= kMaxTags) {
        OsLogFormat("spray tags: the list holds %d; a further tag building is not counted", kMaxTags);
        return false;
    }
    tags[count].building = building;
    tags[count].alpha = 0;
    ++count;
    return true;
}

bool CSprayTagRegistry::IsTagEntity(const CWorldEntity* entity)
{
    if (!entity || !entity->IsBuilding())
        return false;
    CModelDef* model = entity->GetModel();
    CModelDef* atomic = model ? model->AsAtomic() : nullptr;
    // The masked bits are compared as a whole value, so having just one of the 0x3000 bits set is
    // not enough.
    return atomic && (atomic->flags & CModelDef::FLAG_SPECIAL_KIND_MASK) == 0x3000 &&
           !(atomic->flags & CModelDef::FLAG_UPGRADE_PART);
}

void CSprayTagRegistry::SetTagAlpha(CWorldEntity* building, uint8_t alpha)
{
    // Read before anything changes, because only the step from unsprayed to sprayed gives a
    // message: 200 to 240 does, 240 to 250 does not.
    const uint8_t before = GetTagAlpha(building);
    if (SgAtomic* atomic = TagAtomic(building))
        SetRenderObjectAlpha(atomic, alpha);
    CSprayTag* entry = EntryOf(building);
    if (entry)
        entry->alpha = alpha;
    // Has to come before the messages, which show sprayedCount and choose TAG_ALL when it equals
    // count.
    RecountSprayed();
    if (!entry || !IsSprayed(alpha) || IsSprayed(before) || !CHudDisplay::hudFlag)
        return;
    if (sprayedCount == count)
        CGarageManager::ShowMessage("TAG_ALL", -1, kTagMessageMs, -1);
    else
        CGarageManager::ShowMessage("TAG_ONE", sprayedCount, kTagMessageMs, count);
}

uint8_t CSprayTagRegistry::GetTagAlpha(const CWorldEntity* building)
{
    // The atomic's value wins over the list entry, which is the fallback for a building without an
    // atomic.
    if (SgAtomic* atomic = TagAtomic(building))
        return static_cast<uint8_t>(GetRenderObjectAlpha(atomic));
    const CSprayTag* entry = EntryOf(building);
    return entry ? entry->alpha : 0;
}

void CSprayTagRegistry::ApplyStoredAlpha(CWorldEntity* building)
{
    SgAtomic* atomic = TagAtomic(building);
    const CSprayTag* entry = EntryOf(building);
    if (atomic && entry)
        SetRenderObjectAlpha(atomic, entry->alpha);
}

void CSprayTagRegistry::RecountSprayed()
{
    sprayedCount = 0;
    for (int32_t i = 0; i < count; ++i)
        if (IsSprayed(tags[i].alpha))
            ++sprayedCount;
}

void CSprayTagRegistry::SetTagsInArea(float minX, float maxY, float maxX, float minY, uint8_t alpha)
{
    for (int32_t i = 0; i < count; ++i) {
        CSprayTag& tag = tags[i];
        if (!tag.building || !InRect(tag.building, minX, maxY, maxX, minY))
            continue;
        // Stored even without an atomic, so ApplyStoredAlpha can hand it on later. No message is
        // shown for area changes.
        tag.alpha = alpha;
        if (SgAtomic* atomic = TagAtomic(tag.building))
            SetRenderObjectAlpha(atomic, alpha);
    }
    RecountSprayed();
}

int32_t CSprayTagRegistry::PercentSprayedInArea(float minX, float maxY, float maxX, float minY)
{
    int32_t inside = 0, sprayed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CSprayTag& tag = tags[i];
        if (!tag.building || !InRect(tag.building, minX, maxY, maxX, minY))
            continue;
        ++inside;
        if (IsSprayed(tag.alpha))
            ++sprayed;
    }
    // Whole percent, rounded down: 2 of 3 gives 66. An area without tags gives 0.
    return inside ? sprayed * 100 / inside : 0;
}

int32_t CSprayTagRegistry::PercentSprayed() { return count ? sprayedCount * 100 / count : 0; }

CWorldEntity* CSprayTagRegistry::FindNearestTag(const CVec3& point)
{
    CWorldEntity* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        CWorldEntity* building = tags[i].building;
        if (!building)
            continue;
        const CVec3& p = building->GetPosition();
        const float dx = p.x - point.x, dy = p.y - point.y;
        const float d2 = dx * dx + dy * dy;
        // The first candidate is taken by the null test, since best starts at 0 and would
        // otherwise reject nearly everything.
        if (!nearest || d2 <= best) {
            nearest = building;
            best = d2;
        }
    }
    return nearest;
}

void CSprayTagRegistry::PrepareTagAtomic(SgAtomic* atomic)
{
    if (!atomic)
        return;
    if (SgMaterial* material = FirstMaterial(atomic))
        material->colour.alpha = 0;
    if (atomic->geometry)
        atomic->geometry->flags |= SG_GEOMETRY_MODULATE_MATERIAL_COLOUR;
    SetAtomicFlagsValue(atomic, 0);
}

SgAtomic* CSprayTagRegistry::RenderTag(SgAtomic* atomic)
{
    if (!atomic)
        return nullptr;
    // The limit keeps the squared result within a byte. Squaring makes low levels fainter: 128
    // gives 128 * 128 / 255 = 64, while 255 stays 255.
    const int32_t alpha = std::min(GetRenderObjectAlpha(atomic), 255);
    if (SgMaterial* material = FirstMaterial(atomic))
        material->colour.alpha = static_cast<uint8_t>(alpha * alpha / 255);
    return SgAtomicRender(atomic);
}

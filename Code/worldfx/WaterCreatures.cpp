/*
 * Fills the water near a swimming player with groups of creatures, and also makes the props that
 * lie on beaches. The creature records are a fixed pool that moves between a free and an active
 * list. Each update first tries to spawn a group out of sight, then moves the active creatures,
 * then frees the ones flagged on the way. A leader wanders and avoids obstacles, while followers
 * steer by a pointer to it, so a leader must not be freed before its followers. Creatures and
 * props count against the same budget of temporary objects.
 */
#include "Code/worldfx/WaterCreatures.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr float kCreaturePi = 3.14159265f;
// Entity flag bits a creature's object carries: bit 20 set and collision (bit 0) off; jellyfish also bit 14.
constexpr uint64_t kCreatureStatusBit = 1ull << 20;
constexpr uint64_t kJellyfishStatusBit = 1ull << 14;
constexpr uint32_t kCreatureClearedPhysFlag = 0x2;
// Twelve hours in milliseconds: 12 * 60 * 60 * 1000.
constexpr uint32_t kBeachPropLifeMs = 43200000u;
constexpr int16_t kTowelLimit = 145;

// A draw in [0, 1) from the low 16 bits of one draw.
float DrawU() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

// Gives the address of the table entry, not its value, so the id is read when a creature is made.
constexpr const int16_t* Id(CModelIdTable::Name name) { return &CModelIdTable::ids[name]; }

// These numbers are row positions in the types table. The draw in TrySpawn and the test for types
// up to 2 in Update rely on the same order.
bool IsJellyfish(uint8_t type) { return type == 3 || type == 4; }

// Heading toward a horizontal direction.
float HeadingOf(float x, float y) { return WrapAngleRadians(DirectionAngleRadians(x, y, 0.0f, 0.0f)); }

CVec3 Forward(CObjectEntity* object) { return object->GetFullMatrix().forward; }

} // namespace

// The zeros in the jellyfish rows switch behaviour off: with no speed, turn, random heading or
// probe, they do not swim and only follow the water's height.
const CWaterCreatureType CWaterCreatures::types[kTypeCount] = {
    {Id(CModelIdTable::Fish1single), 1, 20, 4.0f, 10.0f, 0.5f, 3.0f, 1.0f, 3.5f, 0.1f, 0.005f, 8.0f},
    {Id(CModelIdTable::Fish2single), 1, 20, 4.0f, 10.0f, 0.5f, 3.0f, 1.0f, 3.5f, 0.1f, 0.005f, 8.0f},
    {Id(CModelIdTable::Fish3single), 1, 20, 4.0f, 10.0f, 0.5f, 3.0f, 1.0f, 3.5f, 0.1f, 0.005f, 8.0f},
    {Id(CModelIdTable::Jellyfish), 10, 25, 0.0f, 20.0f, 0.5f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {Id(CModelIdTable::Jellyfish01), 10, 25, 0.0f, 20.0f, 0.5f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {Id(CModelIdTable::Turtle), 1, 2, 6.0f, 20.0f, 3.0f, 6.0f, 2.0f, 5.0f, 0.07f, 0.005f, 12.0f},
    {Id(CModelIdTable::Dolphin), 1, 1, 8.0f, 30.0f, 8.0f, 10.0f, 4.0f, 7.0f, 0.05f, 0.005f, 20.0f},
};

const CWaterCreatureType& CWaterCreature::Type() const { return CWaterCreatures::types[type]; }

bool CWaterCreature::Create(uint8_t typeIndex, const CVec3& point, CWaterCreature* groupLeader, float waterLevel,
                            float depth)
{
    // The tests that can refuse come before the object is allocated, so a refusal leaves nothing
    // to undo except the record, which TrySpawn puts back.
    if (CObjectEntity::temporaryCount >= CObjectEntity::kTemporaryLimit)
        return false;
    const CWaterCreatureType& t = CWaterCreatures::types[typeIndex];
    CVec3 position = point;
    if (!groupLeader) {
        // The leader's height lies at least 2 above the ground, at most 50 below the surface and
        // at least minDepth under it. For a fish with the surface at 0 and depth 10 that is -8 to
        // -4; at depth 5 it would be -3 to -4, so creation fails. Followers skip this test.
        const float ground = waterLevel - depth;
        const float low = std::max(ground + 2.0f, waterLevel - 50.0f);
        const float high = waterLevel - t.minDepth;
        if (high < low)
            return false;
        position.z = low + (high - low) * GameRandomUnit();
    }
    const int32_t model = *t.model;
    if (!CModelIdTable::IsSet(model))
        return false;
    auto* o = new CObjectEntity(model, true);
    if (!o)
        return false;
    o->m_area = static_cast<uint8_t>(currentArea);
    o->SetAtRest(true);
    o->m_flags = (o->m_flags | kCreatureStatusBit) & ~static_cast<uint64_t>(ENTITY_FLAG_USES_COLLISION);
    o->m_physicalFlags &= ~kCreatureClearedPhysFlag;
    o->ownerKind = OBJECT_OWNER_HELD;
    if (IsJellyfish(typeIndex))
        o->m_flags |= kJellyfishStatusBit;

    type = typeIndex;
    leader = groupLeader;
    removeFlag = 0;
    float heading;
    if (groupLeader) {
        // The offset reaches up to the spread sideways but only half of it in height. For fish the
        // spread lies between 0.5 and 3.
        const float spread = t.spreadMin + (t.followRange - t.spreadMin) * GameRandomUnit();
        CVec3 offset;
        offset.x = (2.0f * GameRandomUnit() - 1.0f) * spread;
        offset.y = (2.0f * GameRandomUnit() - 1.0f) * spread;
        offset.z = (GameRandomUnit() - 0.5f) * spread;
        position = groupLeader->object->GetPosition() + offset;
        leaderOffset = CVec3(-offset.x, -offset.y, -offset.z);
        heading = groupLeader->object->GetHeading();
        speed = t.minSpeed + (groupLeader->speed - t.minSpeed) * GameRandomUnit();
    } else {
        heading = -kCreaturePi + 2.0f * kCreaturePi * GameRandomUnit();
        leaderOffset = CVec3(0.0f, 0.0f, 0.0f);
        speed = t.minSpeed + (t.maxSpeed - t.minSpeed) * GameRandomUnit();
    }
    // Target and actual heading start equal, so a new creature does not turn at once.
    targetHeading = heading;
    burst = 0;
    burstElapsed = 0;
    burstDuration = 0;
    burstSpeed = speed;
    // Starting as blocked makes a leader probe ahead on its first update, and holds back random
    // turns until a probe finds the way clear.
    blocked = 1;

    o->EnsureMatrix();
    o->SetHeading(heading);
    o->SetPosition(position);
    o->SyncRenderFrame();
    CWorldGrid::AddEntity(o);
    // Pairs with the decrement in Free; the count and the live objects must change together.
    ++CObjectEntity::temporaryCount;
    object = o;
    return true;
}

void CWaterCreature::Update(float dt)
{
    const CWaterCreatureType& t = Type();
    CObjectEntity* o = object;
    if (leader) {
        // The leader's object is used without a test. This holds because groups are flagged as a
        // whole and FreeUnseen takes followers only.
        const CVec3 target = leader->object->GetPosition() + leaderOffset;
        CVec3 v = target - o->GetPosition();
        const float c = v.Length();
        if (c > 0.0f) {
            v = v * (1.0f / c);
            o->SetHeading(HeadingOf(v.x, v.y));
        }
        if (static_cast<int32_t>(100.0f * DrawU()) < 5)
            speed = t.minSpeed + (leader->speed - t.minSpeed) * GameRandomUnit();
        // A bursting leader sets the pace for its followers. Beyond 2 units the speed scales with
        // the gap: at 4 units the factor is 2.2, at 2.5 it is 0.55. The step is then capped just
        // short of the target, so a follower cannot overshoot it.
        float stepSpeed = leader->burst > 0 ? leader->burstSpeed : speed;
        if (c > 2.0f)
            stepSpeed *= (c - 2.0f) * 1.1f;
        const float step = std::min(stepSpeed * dt, std::max(c - 0.01f, 0.0f));
        o->GetPosition() += Forward(o) * step;
        // A follower left too far behind, 15 units for fish, drops its leader and wanders on its
        // own from the next update.
        if (c > 5.0f * t.followRange)
            leader = nullptr;
    } else {
        bool newHeading = false;
        if (!blocked && burst == 0 && t.randomTurnChance > GameRandomUnit()) {
            targetHeading = -kCreaturePi + 2.0f * kCreaturePi * GameRandomUnit();
            newHeading = true;
        }
        // The line test is rationed: it runs after a new random heading, on about one update in
        // ten, and on each update while blocked. It looks along the current heading, not the
        // target one. A hit replaces the target with the direction of the surface normal, which
        // leads away from the obstacle.
        if (t.probeDistance > 0.0f && (newHeading || static_cast<int32_t>(100.0f * DrawU()) < 10 || blocked)) {
            const CVec3 start = o->GetPosition();
            const CVec3 end = start + Forward(o) * t.probeDistance;
            CCollisionContact hit{};
            CWorldEntity* hitEntity = nullptr;
            const bool hitSomething =
                CWorldGrid::TraceLine(start, end, hit, hitEntity, true, false, false, false, false);
            if (hitSomething)
                targetHeading = HeadingOf(hit.normal.x, hit.normal.y);
            blocked = hitSomething ? 1 : 0;
        }

        float heading = o->GetHeading();
        // Brings the difference into half a turn either way, so the creature turns the short way.
        // From -3 to 3 the raw 6 becomes about -0.28, and a fish then turns by its limit of 0.1.
        // The limit counts per update, not per second.
        float turn = targetHeading - heading;
        while (turn > kCreaturePi)
            turn -= 2.0f * kCreaturePi;
        while (turn < -kCreaturePi)
            turn += 2.0f * kCreaturePi;
        heading += std::clamp(turn, -t.maxTurn, t.maxTurn);
        o->SetHeading(heading);

        if (blocked && burst == 0) {
            // Passes for 8 of 1000 values, so a blocked leader rarely starts a weak burst of 5 to
            // 14 lasting 1 to 2.5 seconds.
            if (static_cast<int32_t>(1000.0f * DrawU()) <= 7) {
                burst = static_cast<int8_t>(5 + static_cast<int32_t>(10.0f * DrawU()));
                burstDuration = static_cast<uint16_t>(1000 + static_cast<int32_t>(1500.0f * DrawU()));
                burstElapsed = 0;
            }
        }
        if (!blocked) {
            // A player closer than 5 units triggers a strong burst of 35 to 49, restarted on each
            // update while he stays near. Fish face away at once; larger kinds only get a new
            // target and turn towards it at their usual rate.
            if (CPedEntity* player = CPlayerRecord::GetPed(-1)) {
                const CVec3 d = o->GetPosition() - player->GetPosition();
                if (d.Length() < 5.0f) {
                    burst = static_cast<int8_t>(35 + static_cast<int32_t>(15.0f * DrawU()));
                    burstDuration = static_cast<uint16_t>(2000 + static_cast<int32_t>(2500.0f * DrawU()));
                    burstElapsed = 0;
                    targetHeading = HeadingOf(d.x, d.y);
                    if (type <= 2)
                        o->SetHeading(targetHeading);
                }
            }
        }

        float stepSpeed = speed;
        if (burst > 0) {
            // The elapsed time is kept in whole milliseconds in 16 bits, hence the cap.
            const float elapsed = std::min(static_cast<float>(burstElapsed) + dt * 1000.0f, 65535.0f);
            burstElapsed = static_cast<uint16_t>(elapsed);
            if (burstElapsed >= burstDuration)
                burst = 0;
            // The extra speed fades linearly. Speed 2 with burst 40 gives 2 * (1 + 4 * 0.5) = 6 at
            // half time. Both places that start a burst set a duration of at least 1000, so the
            // divisor is not zero.
            const float left = std::max(1.0f - static_cast<float>(burstElapsed) / static_cast<float>(burstDuration),
                                        0.0f);
            burstSpeed = speed * (1.0f + 0.1f * static_cast<float>(burst) * left);
            stepSpeed = burstSpeed;
        }
        o->GetPosition() += Forward(o) * (stepSpeed * dt);
    }

    // Replaces the height drawn at creation: jellyfish float 0.2 below the surface wherever its
    // height can be sampled.
    if (IsJellyfish(type)) {
        CVec3& p = o->GetPosition();
        float height = 0.0f;
        if (CWaterSurface::SampleHeight(p.x, p.y, p.z, &height, CWaterSurface::kAnyDepth))
            p.z = height - 0.2f;
    }
    o->SyncRenderFrame();
    // Removing and adding again files the object under its new position in the world grid.
    CWorldGrid::RemoveEntity(o);
    CWorldGrid::AddEntity(o);
    if ((o->GetPosition() - CGameCamera::GetPosition()).Length() > CWaterCreatures::kRemoveDistance)
        CWaterCreatures::TryRemoveGroup(this);
}

void CWaterCreatures::Init()
{
    // Objects are forgotten here, not deleted, so live creatures have to go through RemoveAll
    // first.
    freeList.Clear();
    activeList.Clear();
    for (CWaterCreature& r : records) {
        r.object = nullptr;
        r.leader = nullptr;
        freeList.AddToHead(&r.node);
    }
    lastSpawnTime = 0;
}

void CWaterCreatures::Free(CWaterCreature* creature)
{
    // The creature must be on the active list. Its node is relinked here, so a loop that frees
    // must fetch the next node beforehand.
    activeList.Remove(&creature->node);
    freeList.AddToHead(&creature->node);
    if (CObjectEntity* o = creature->object) {
        CWorldGrid::RemoveEntity(o);
        delete o;
        if (CObjectEntity::temporaryCount > 0)
            --CObjectEntity::temporaryCount;
    }
    creature->object = nullptr;
    creature->leader = nullptr;
    creature->removeFlag = 0;
}

void CWaterCreatures::RemoveAll()
{
    while (activeList.head)
        Free(CWaterCreature::FromNode(activeList.head));
}

void CWaterCreatures::TrySpawn()
{
    // Stamped before any test, so a failed attempt also waits for the next interval.
    lastSpawnTime = CFrameClock::gameTimeMs;
    float dx = 2.0f * GameRandomUnit() - 1.0f;
    float dy = 2.0f * GameRandomUnit() - 1.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        dx = 1.0f;
    }
    // The 25 to 40 units lie well inside the removal distance of 60, so a new group is not dropped
    // straight away. Points in view are refused, so that creatures do not appear before the
    // player's eyes.
    const float distance = 25.0f + 15.0f * GameRandomUnit();
    const CVec3& camera = CGameCamera::GetPosition();
    const CVec3 point(camera.x + dx * distance, camera.y + dy * distance, camera.z);
    if (CGameCamera::SphereInView(point, 3.0f))
        return;
    float depth = 0.0f, waterLevel = 0.0f, ground = 0.0f;
    if (!CWaterSurface::GetDepth(point, &depth, &waterLevel, &ground) || !(depth > 4.5f))
        return;

    const float u = DrawU();
    // Out of 100 values, 80 give one of the three fish, 10 a jellyfish, 7 a turtle and 3 a
    // dolphin.
    const int32_t h = static_cast<int32_t>(100.0f * u);
    uint8_t type;
    if (h <= 79)
        type = static_cast<uint8_t>(static_cast<int32_t>(3.0f * DrawU()));
    else if (h <= 89)
        type = static_cast<uint8_t>(3 + static_cast<int32_t>(2.0f * DrawU()));
    else if (h <= 96)
        type = 5;
    else
        type = 6;
    const CWaterCreatureType& t = types[type];

    // Only leaders of the same type count, and only their horizontal distance. A dolphin within 30
    // units, for example, stops another from spawning.
    for (CIntrusiveListNode* n = activeList.head; n; n = n->next) {
        const CWaterCreature* c = CWaterCreature::FromNode(n);
        if (c->leader || c->type != type || !c->object)
            continue;
        const CVec3& p = c->object->GetPosition();
        const float ex = p.x - point.x, ey = p.y - point.y;
        if (std::sqrt(ex * ex + ey * ey) < t.groupSpacing)
            return;
    }

    // The draw stays below 1, so maxCount is not reached when it exceeds minCount: fish come in
    // groups of 1 to 19, jellyfish 10 to 24. The free records then limit the number.
    int32_t count = t.minCount + static_cast<int32_t>(DrawU() * static_cast<float>(t.maxCount - t.minCount));
    count = std::min(count, freeList.GetCount());
    CWaterCreature* groupLeader = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        CWaterCreature* c = CWaterCreature::FromNode(freeList.PopHead());
        // The first creature made becomes the leader of the rest. A failure returns the unused
        // record and ends the group, but those already made stay.
        if (!c->Create(type, point, groupLeader, waterLevel, depth)) {
            freeList.AddToHead(&c->node);
            break;
        }
        activeList.AddToHead(&c->node);
        if (!groupLeader)
            groupLeader = c;
    }
}

void CWaterCreatures::Update(float dt)
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    // Needs a player submerged past 50 and more than a second since the last try. The unsigned
    // subtraction stays right when the clock wraps.
    if (player && player->playerData && player->playerData->submersion > 50 &&
        CFrameClock::gameTimeMs - lastSpawnTime > 1000 && freeList.GetCount() > 0)
        TrySpawn();

    for (CIntrusiveListNode* n = activeList.head; n; n = n->next)
        CWaterCreature::FromNode(n)->Update(dt);

    // Freeing waits for this second pass because the creatures' own updates only set flags; the
    // list does not change while the loop above walks it.
    for (CIntrusiveListNode* n = activeList.head; n;) {
        CWaterCreature* c = CWaterCreature::FromNode(n);
        n = n->next;
        if (c->removeFlag)
            Free(c);
    }
}

int32_t CWaterCreatures::FreeUnseen(int32_t count)
{
    int32_t removed = 0;
    for (CIntrusiveListNode* n = activeList.head; n && removed < count;) {
        CWaterCreature* c = CWaterCreature::FromNode(n);
        n = n->next;
        // Leaders are passed over, since their followers still point at them.
        if (c->leader && c->object && c->object->HasFlag(ENTITY_FLAG_OUT_OF_VIEW)) {
            Free(c);
            ++removed;
        }
    }
    return removed;
}

void CWaterCreatures::TryRemoveGroup(CWaterCreature* creature)
{
    CWaterCreature* groupLeader = creature->leader ? creature->leader : creature;
    const CVec3& camera = CGameCamera::GetPosition();
    auto near = [&](const CWaterCreature* c) {
        return c->object && (c->object->GetPosition() - camera).Length() <= kRemoveDistance;
    };
    // One member within range, leader or follower, keeps the whole group alive. A creature without
    // an object does not count as near.
    if (near(groupLeader))
        return;
    for (CIntrusiveListNode* n = activeList.head; n; n = n->next) {
        const CWaterCreature* c = CWaterCreature::FromNode(n);
        if (c->leader == groupLeader && near(c))
            return;
    }
    groupLeader->removeFlag = 1;
    for (CIntrusiveListNode* n = activeList.head; n; n = n->next) {
        CWaterCreature* c = CWaterCreature::FromNode(n);
        if (c->leader == groupLeader)
            c->removeFlag = 1;
    }
}

CObjectEntity* CWaterSurface::CreateBeachProp(const CVec3& position, int32_t kind)
{
    if (CObjectEntity::temporaryCount >= CObjectEntity::kTemporaryLimit)
        return nullptr;
    if (kind == 11) {
        // This lower limit applies only to the random towel; kinds 7 to 10 asked for directly need
        // just the general budget.
        if (CObjectEntity::temporaryCount >= kTowelLimit)
            return nullptr;
        // Each towel kind stands twice among the eight entries, so an even draw gives each a
        // chance of one in four.
        static constexpr int32_t kTowels[8] = {10, 9, 8, 7, 8, 9, 10, 7};
        kind = kTowels[(GameRandom() + 3) & 7];
    }
    // Kinds without a case below, such as 1, become a beach ball. Only the lotion and the towels
    // start at rest.
    CModelIdTable::Name name = CModelIdTable::Beachball;
    bool atRest = false;
    switch (kind) {
    case 2:
        name = CModelIdTable::LoungeWoodUp;
        break;
    case 3:
        name = CModelIdTable::LoungeTowelUp;
        break;
    case 4:
        name = CModelIdTable::LoungeWoodDn;
        break;
    case 5: {
        // Of the eight values, two give the upright wooden lounger, two the lowered one and four
        // the towel lounger.
        const int32_t r = GameRandom() & 7;
        name = r == 1 || r == 7   ? CModelIdTable::LoungeWoodUp
               : r == 3 || r == 5 ? CModelIdTable::LoungeWoodDn
                                  : CModelIdTable::LoungeTowelUp;
        break;
    }
    case 6:
        name = CModelIdTable::Lotion;
        atRest = true;
        break;
    case 7:
        name = CModelIdTable::Beachtowel01;
        atRest = true;
        break;
    case 8:
        name = CModelIdTable::Beachtowel02;
        atRest = true;
        break;
    case 9:
        name = CModelIdTable::Beachtowel03;
        atRest = true;
        break;
    case 10:
        name = CModelIdTable::Beachtowel04;
        atRest = true;
        break;
    default:
        break;
    }
    const int32_t model = CModelIdTable::ids[name];
    if (!CModelIdTable::IsSet(model))
        return nullptr;
    auto* o = new CObjectEntity(model, true);
    if (!o)
        return nullptr;
    o->SetPosition(position);
    o->SyncRenderFrame();
    o->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    o->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    o->ownerKind = OBJECT_OWNER_TEMPORARY;
    o->SetAtRest(atRest);
    ++CObjectEntity::temporaryCount;
    // Stores a point on the game clock, not a duration: the current time plus the prop's lifetime.
    o->savedWord = CFrameClock::gameTimeMs + kBeachPropLifeMs;
    CWorldGrid::AddEntity(o);
    return o;
}

/*
 * Holds the rectangles that carry the player between areas, in a fixed pool with a rectangle tree
 * for lookups by place. Init must run first, and the tree and pool live until Shutdown. Update
 * runs once a frame: it draws markers while idle, looks for one under the player, and lets
 * TryToEnter choose the destination. From then on ContinueTransfer steps through the phases until
 * Move places the player on the other side. A stack of visited markers lets an indoor position be
 * mapped back outside. Save and Load keep that stack plus each used marker's flags and link.
 */
#include "Code/gameplay/InteriorLinkMarkers.h"

#include <bitset>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadTaskAllocator.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/SceneToggle.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WorldRenderer.h"

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr uint16_t kPadMarkerBit = 0x0008;
constexpr uint32_t kDoorObjectBit = 0x20;
// Area number lent to bystanders during a walk-in, so they no longer share the player's area.
// RestoreHiddenPeds gives the old number back.
constexpr uint8_t kHiddenArea = 13;
constexpr float kHideRadius = 6.0f;
constexpr float kDoorRadius = 10.0f;
// Beyond this distance between a marker and its arrival point, the destination has to be streamed
// during the walk-in, and a marker with no door near it skips the walk.
constexpr float kFarDistance = 10.0f;
// 40 units squared, compared with a squared distance so that no root is needed.
constexpr float kDrawDistanceSquared = 1600.0f;
constexpr float kSpotRadius = 0.35f;
constexpr uint8_t kFramesToRefill = 10;
// The handling flag of vehicles that no marker lets through.
constexpr uint32_t kHandlingNoEntryMarkers = 1u << 27;
// Furniture of a furnished room; a mission's objects (owner kinds 2 and 6) are not the room's to remember.
constexpr uint32_t kFurnitureObjectFlag = CObjectEntity::kRemembered;
constexpr uint8_t kMissionOwner = OBJECT_OWNER_MISSION;
constexpr uint8_t kScriptHeldOwner = 6;

// The pool: the records and one flag byte per slot (bit 7 free, bits 0-6 a reuse counter).
struct CMarkerPool {
    CInteriorLinkMarker records[CInteriorLinkMarkers::kPoolSize];
    uint8_t slotFlags[CInteriorLinkMarkers::kPoolSize];
    int32_t lastTaken = -1;
};

// Both pointers are null outside the span from Init to Shutdown. The tree stores pointers into the
// pool's records, so the tree has to go first.
CMarkerPool* g_pool = nullptr;
CRectTreeNode* g_tree = nullptr;

// Covers a missing pool and an index out of range as well as a free slot, so loops over the pool
// and lookups by a saved index can call it without checks of their own.
bool IsUsed(int32_t index) { return g_pool && index >= 0 && index < CInteriorLinkMarkers::kPoolSize && !(g_pool->slotFlags[index] & 0x80); }

// Compares at most eight characters without regard to case. The limit matters because a name of
// full length has no terminating zero. Shorter names must match whole, since the zero takes part:
// "bar1" does not match "bar10".
bool SameName(const char* a, const char* b) { return strncasecmp(a, b, 8) == 0; }

// The axis-aligned bounds of the marker's rotated rectangle.
CRectF Bounds(const CInteriorLinkMarker& m)
{
    const float halfW = (m.right - m.left) * 0.5f;
    const float halfD = (m.top - m.bottom) * 0.5f;
    const float c = std::fabs(std::cos(m.rotation));
    const float s = std::fabs(std::sin(m.rotation));
    const float ex = halfW * c + halfD * s;
    const float ey = halfW * s + halfD * c;
    const CVec3 centre = m.Centre();
    return CRectF{centre.x - ex, centre.y + ey, centre.x + ex, centre.y - ey};
}

CVehicleEntity* DrivenVehicle(CPedEntity* ped) { return ped && ped->IsInVehicle() ? ped->vehicle : nullptr; }

// The unit direction from one point to another over the ground.
CVec3 Direction(const CVec3& from, const CVec3& to)
{
    CVec3 d(to.x - from.x, to.y - from.y, 0.0f);
    const float length = d.Length();
    return length > 0.0f ? d * (1.0f / length) : CVec3(0.0f, 1.0f, 0.0f);
}

// Does nothing for a ped without a player record or with a squad index outside the table, so a
// player with no squad needs no special case in the callers.
void TellSquad(CPedEntity* player)
{
    const CPlayerRecord* record = CPlayerRecord::ForPed(player);
    if (!record || record->playerData.squadIndex < 0 || record->playerData.squadIndex >= CPedSquad::kSquads)
        return;
    CEventKind67 event(player);
    CPedSquad::squadTable[record->playerData.squadIndex].TakeEvent(&event);
}

// A ped without a mind has no queue to take the task, so the task is deleted here. Callers pass a
// fresh task and must not use it afterwards.
void GiveOrder(CPedEntity* ped, CTask* task)
{
    if (ped->mind)
        ped->mind->eventQueue.Post(CEventScriptOrder(3, task, 0), 0);
    else
        delete task;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The marker record

bool CInteriorLinkMarker::Contains(const CVec3& point) const
{
    // AddMarker stores baseHeight one above the given z, so a marker added at z = 10 has
    // baseHeight 11 and accepts heights strictly between 10 and 12. This keeps a marker from
    // reacting to someone on another floor.
    if (std::fabs(point.z - baseHeight) >= 1.0f)
        return false;
    CVec3 p = point;
    // left, right, top and bottom describe the rectangle before it is turned. The point is
    // therefore turned about the centre instead, after which four plain comparisons are enough. An
    // unturned marker skips the matrix.
    if (rotation != 0.0f) {
        const CVec3 centre = Centre();
        CPlacementMatrix turn;
        turn.MakeRotationZ(rotation);
        const CVec3 offset = MultiplyDirection(turn, CVec3(point.x - centre.x, point.y - centre.y, 0.0f));
        p = CVec3(centre.x + offset.x, centre.y + offset.y, point.z);
    }
    return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
}

bool CInteriorLinkMarker::IsOpenNow() const { return CTimeOfDay::IsHourBetween(openHour, closeHour); }

// ---------------------------------------------------------------------------------------------------------------
// Pool and tree

void CInteriorLinkMarkers::Init()
{
    // A second level set-up starts from an empty pool and tree.
    if (g_pool || g_tree)
        Shutdown();
    g_pool = new CMarkerPool();
    std::memset(g_pool->records, 0, sizeof(g_pool->records));
    // Sets bit 7 in each slot, which marks it free, and starts the reuse counters at 0.
    std::memset(g_pool->slotFlags, 0x80, sizeof(g_pool->slotFlags));
    // The search in AddMarker starts one past this value, so the first marker goes into slot 0.
    g_pool->lastTaken = -1;
    CRectTreeNode::InitPool();
    // The root covers 6000 by 6000 units around the origin. CRectF takes left, top, right, bottom,
    // with top the larger y.
    g_tree = new CRectTreeNode(CRectF{-3000.0f, 3000.0f, 3000.0f, -3000.0f}, 4);
    phase = PHASE_IDLE;
    entering = destination = nullptr;
    farTransfer = false;
    door = nullptr;
    hiddenCount = 0;
    hiddenFormerArea = 0;
    visitedCount = 0;
    switchableSetting = 0;
    scriptDisabled = 0;
}

void CInteriorLinkMarkers::Shutdown()
{
    if (g_tree) {
        // The tree's item lists come from the entity list-node pool; a shut-down that destroyed the pools took
        // them with it.
        if (!CEntityPools::ms_listNodePool)
            g_tree->ForgetItems();
        else if (g_pool)
            for (int32_t i = 0; i < kPoolSize; ++i)
                if (IsUsed(i))
                    g_tree->Erase(&g_pool->records[i]);
        delete g_tree;
        g_tree = nullptr;
    }
    delete g_pool;
    g_pool = nullptr;
    visitedCount = 0;
    phase = PHASE_IDLE;
    entering = destination = nullptr;
    hiddenCount = 0;
}

// Keeps the markers but returns their switches to the starting state. A one-use marker that is in
// use is removed, a switchable one ends up disabled, and the others end up enabled. A transfer
// that was under way is dropped.
void CInteriorLinkMarkers::ResetForNewGame()
{
    if (g_pool) {
        for (int32_t i = 0; i < kPoolSize; ++i) {
            if (!IsUsed(i))
                continue;
            CInteriorLinkMarker& m = g_pool->records[i];
            m.flags |= FLAG_ENABLED;
            if ((m.flags & FLAG_ONE_USE) && (m.flags & FLAG_IN_USE)) {
                // Free clears the record's links and stack entries too, so the loop can go on to
                // the next slot without any further clean-up.
                RemoveByIndex(i);
                continue;
            }
            if (m.flags & FLAG_SWITCHABLE)
                m.flags &= ~FLAG_ENABLED;
        }
    }
    switchableSetting = 0;
    // Bystanders may still be in the hidden area if the reset interrupts a transfer, and once the
    // phase is idle nothing here would bring them back.
    if (phase != PHASE_IDLE)
        RestoreHiddenPeds();
    phase = PHASE_IDLE;
    entering = destination = nullptr;
    scriptDisabled = 0;
    visitedCount = 0;
}

// Draws the random value itself. The longer form takes it as an argument, which lets a caller fix
// the outcome for markers with random hours.
int32_t CInteriorLinkMarkers::AddMarker(int32_t area, uint32_t flags, int32_t extraColours, int32_t openHour,
                                        int32_t closeHour, int32_t populationKind, const char* name, float x,
                                        float y, float z, float rotationDegrees, float width, float depth,
                                        float exitX, float exitY, float exitZ, float exitHeading)
{
    return AddMarker(area, flags, extraColours, openHour, closeHour, populationKind, name, x, y, z, rotationDegrees,
                     width, depth, exitX, exitY, exitZ, exitHeading, static_cast<uint32_t>(GameRandom()));
}

int32_t CInteriorLinkMarkers::AddMarker(int32_t area, uint32_t flags, int32_t extraColours, int32_t openHour,
                                        int32_t closeHour, int32_t populationKind, const char* name, float x,
                                        float y, float z, float rotationDegrees, float width, float depth,
                                        float exitX, float exitY, float exitZ, float exitHeading,
                                        uint32_t randomValue)
{
    if (!g_pool || !g_tree)
        return -1;
    // The next free slot after the last one taken, wrapping once.
    int32_t index = -1;
    // Starting after the last slot taken means a freed slot is not handed out again until the
    // search comes round to it. With slot 5 taken last the order is 6, 7, and so on, then 0 up to
    // 5.
    for (int32_t step = 1; step <= kPoolSize; ++step) {
        const int32_t i = (g_pool->lastTaken + step) % kPoolSize;
        if (g_pool->slotFlags[i] & 0x80) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return -1;
    g_pool->lastTaken = index;
    // Clears the free bit and advances the counter in one step: a fresh slot goes from 0x80 to
    // 0x01, and when freed and taken again from 0x81 to 0x02. The final mask wraps the counter
    // from 127 to 0 and keeps it out of bit 7.
    g_pool->slotFlags[index] = static_cast<uint8_t>(((g_pool->slotFlags[index] & 0x7F) + 1) & 0x7F);

    CInteriorLinkMarker& m = g_pool->records[index];
    // The slot may hold an earlier marker's data. Clearing it makes the link null and fills the
    // name with zeros.
    std::memset(&m, 0, sizeof(m));
    if (name)
        std::strncpy(m.name, name, sizeof(m.name));
    // x and y are the centre, so half of each size goes to either side: x = 100 with width 4 gives
    // left 98 and right 102.
    m.left = x - width * 0.5f;
    m.top = y + depth * 0.5f;
    m.right = x + width * 0.5f;
    m.bottom = y - depth * 0.5f;
    m.baseHeight = z + 1.0f;
    m.rotation = rotationDegrees * kDegToRad;
    m.exitX = exitX;
    m.exitY = exitY;
    m.exitZ = exitZ + 1.0f;
    m.exitHeading = exitHeading;
    m.flags = static_cast<uint16_t>(flags);
    m.area = static_cast<uint8_t>(area);
    m.extraColours = static_cast<uint8_t>(extraColours);
    m.openHour = static_cast<uint8_t>(openHour);
    m.closeHour = static_cast<uint8_t>(closeHour);
    m.populationKind = static_cast<uint8_t>(populationKind);
    // A switchable marker ignores the hours passed in, so that the switch decides. The random
    // hours below are applied afterwards and override this.
    if (m.flags & FLAG_SWITCHABLE) {
        m.openHour = 0;
        m.closeHour = 24;
    }
    // Odd random values set both hours to 0, which is half of all values. Even ones keep the hours
    // as they are.
    if ((m.flags & FLAG_RANDOM_HOURS) && (randomValue & 1))
        m.openHour = m.closeHour = 0;
    // A switchable marker gets the enabled bit here only if the scripts have already switched that
    // group on. Markers created after SetSwitchableEnabled thus follow the same setting as the
    // earlier ones.
    if (!(m.flags & FLAG_SWITCHABLE) || switchableSetting)
        m.flags |= FLAG_ENABLED;
    // The tree is given the bounds once, at this point. Code that changes a record's rectangle or
    // rotation later has to erase and insert it again, or lookups will miss it.
    g_tree->Insert(&m, Bounds(m));
    if (m.flags & FLAG_LINK_BY_NAME)
        Link(&m);
    return index;
}

// Looks for a partner of the same name, from the last slot down. A partner must be enabled and
// must not itself ask for linking by name, so two searching markers never pair up. Without a match
// the link stays null and LinkAll can try again.
void CInteriorLinkMarkers::Link(CInteriorLinkMarker* marker)
{
    for (int32_t i = kPoolSize - 1; i >= 0; --i) {
        if (!IsUsed(i))
            continue;
        CInteriorLinkMarker& n = g_pool->records[i];
        if (&n == marker || !(n.flags & FLAG_ENABLED) || (n.flags & FLAG_LINK_BY_NAME) ||
            !SameName(n.name, marker->name))
            continue;
        marker->link = &n;
        // A link the partner already has is kept at this stage. TryToEnter redirects it whenever
        // the player goes through, so the way back leads to the marker last used.
        if (!n.link)
            n.link = marker;
        n.flags = FLAG_SWITCHABLE | FLAG_NOT_ON_FOOT;
        return;
    }
}

// Catches markers that were added before their partner existed. Those that already have a link are
// left alone.
void CInteriorLinkMarkers::LinkAll()
{
    for (int32_t i = 0; i < kPoolSize; ++i)
        if (IsUsed(i) && (g_pool->records[i].flags & FLAG_LINK_BY_NAME) && !g_pool->records[i].link)
            Link(&g_pool->records[i]);
}

// The index must belong to a used slot and the tree must exist. The public way in is
// RemoveByIndex, which checks the slot.
void CInteriorLinkMarkers::Free(int32_t index)
{
    CInteriorLinkMarker* m = &g_pool->records[index];
    g_tree->Erase(m);
    // Nothing keeps pointing at the freed record.
    for (int32_t i = 0; i < kPoolSize; ++i)
        if (IsUsed(i) && g_pool->records[i].link == m)
            g_pool->records[i].link = nullptr;
    // The stack can hold a marker more than once. After a removal the rest moves down one place,
    // so the index steps back to look at the entry that has just moved in: [A, M, M, B] becomes
    // [A, B].
    for (int32_t i = 0; i < visitedCount; ++i)
        if (visited[i] == m) {
            for (int32_t j = i; j + 1 < visitedCount; ++j)
                visited[j] = visited[j + 1];
            --visitedCount;
            --i;
        }
    if (entering == m)
        entering = nullptr;
    if (destination == m)
        destination = nullptr;
    // Only the free bit is set. The reuse counter stays in the lower bits, for AddMarker to
    // advance when the slot is taken again.
    g_pool->slotFlags[index] |= 0x80;
}

void CInteriorLinkMarkers::RemoveByIndex(int32_t index)
{
    if (IsUsed(index))
        Free(index);
}

CInteriorLinkMarker* CInteriorLinkMarkers::GetMarker(int32_t index)
{
    return IsUsed(index) ? &g_pool->records[index] : nullptr;
}

// Gives -1 for null and for a pointer outside the pool. It does not ask whether the slot is in
// use, so the index of a freed record is still returned.
int32_t CInteriorLinkMarkers::IndexOf(const CInteriorLinkMarker* marker)
{
    if (!g_pool || !marker || marker < g_pool->records || marker >= g_pool->records + kPoolSize)
        return -1;
    return static_cast<int32_t>(marker - g_pool->records);
}

int32_t CInteriorLinkMarkers::UsedCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < kPoolSize; ++i)
        count += IsUsed(i) ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Script switches

void CInteriorLinkMarkers::SetEnabledByName(const char* name, bool on)
{
    SetFlagsByName(name, FLAG_ENABLED, on);
}

// Changes every marker that bears the name, which can include both ends of a link. A null name is
// ignored.
void CInteriorLinkMarkers::SetFlagsByName(const char* name, uint16_t bits, bool on)
{
    if (!name)
        return;
    for (int32_t i = 0; i < kPoolSize; ++i)
        if (IsUsed(i) && SameName(g_pool->records[i].name, name))
            SetFlagsByIndex(i, bits, on);
}

void CInteriorLinkMarkers::SetFlagsByIndex(int32_t index, uint16_t bits, bool on)
{
    if (CInteriorLinkMarker* m = GetMarker(index))
        m->flags = on ? static_cast<uint16_t>(m->flags | bits) : static_cast<uint16_t>(m->flags & ~bits);
}

// The setting is stored as well as applied, because AddMarker reads it for switchable markers
// created later.
void CInteriorLinkMarkers::SetSwitchableEnabled(bool on)
{
    switchableSetting = on ? 1 : 0;
    for (int32_t i = 0; i < kPoolSize; ++i)
        if (IsUsed(i) && (g_pool->records[i].flags & FLAG_SWITCHABLE))
            SetFlagsByIndex(i, FLAG_ENABLED, on);
}

// ---------------------------------------------------------------------------------------------------------------
// Visited stack and outside mapping

void CInteriorLinkMarkers::PushVisited(CInteriorLinkMarker* marker)
{
    if (!marker)
        return;
    const CInteriorLinkMarker* e = marker->Destination();
    // This test has to come first. The way out also leads to area 0, and the last branch would
    // otherwise empty the stack where one entry should be removed.
    if (visitedCount > 0 && visited[visitedCount - 1] == e)
        --visitedCount;
    else if (e->area != 0) {
        // Interiors nested deeper than the stack holds are not remembered.
        if (visitedCount < kVisitedSize)
            visited[visitedCount++] = marker;
    } else {
        // Reaching the outside by a way other than the one used to enter makes the whole trail
        // meaningless.
        visitedCount = 0;
    }
}

// Shifts the position by the gap between the marker and its arrival point. With the marker at
// (100, 50) and the arrival at (2000, 10), an indoor point (2003, 12) becomes (103, 52). A marker
// that leads outside changes nothing. Rotation is not taken into account.
void CInteriorLinkMarkers::ToOutsidePositionFor(const CInteriorLinkMarker* marker, CVec3& position)
{
    if (!marker)
        return;
    const CInteriorLinkMarker* d = marker->Destination();
    if (d->area == 0)
        return;
    position = position + (marker->Centre() - d->ExitPoint());
}

// Works from the innermost interior outwards. Each step turns a position in one interior into a
// position in the place it was entered from, which is what the next entry expects.
void CInteriorLinkMarkers::ToOutsidePosition(CVec3& position)
{
    for (int32_t i = visitedCount - 1; i >= 0; --i)
        ToOutsidePositionFor(visited[i], position);
}

// Returns the index of the closest marker whose destination is not in skipArea, or -1 if there is
// none. Enabled state and opening hours play no part.
int32_t CInteriorLinkMarkers::FindNearest(const CVec3& point, int32_t skipArea, float radius)
{
    if (!g_tree)
        return -1;
    CEntityListNode* found = nullptr;
    g_tree->FindInRect(CRectF{point.x - radius, point.y + radius, point.x + radius, point.y - radius}, found);
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (const CEntityListNode* n = found; n; n = n->next) {
        const auto* m = static_cast<const CInteriorLinkMarker*>(n->item);
        if (m->Destination()->area == skipArea)
            continue;
        const CVec3 centre = m->Centre();
        const float dx = centre.x - point.x, dy = centre.y - point.y;
        // The tree finds rectangles that touch the square, so the centre of a large marker can lie
        // well outside it. Centres twice the radius or more away on either axis are dropped.
        if (std::fabs(dx) >= 2.0f * radius || std::fabs(dy) >= 2.0f * radius)
            continue;
        const float distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = IndexOf(m);
            bestDistance = distance;
        }
    }
    // The list of results belongs to the caller of the tree query and has to be given back, even
    // when nothing in it was chosen.
    FreeEntityList(found);
    return best;
}

// ---------------------------------------------------------------------------------------------------------------
// Per-frame update

bool CInteriorLinkMarkers::DrawingSuppressed()
{
    return CCutscenePlayer::cutsceneRunning || CControlPad::ForPlayer(0)->disableFlags != 0 ||
           CTwoPlayerGame::IsActive() || scriptDisabled != 0;
}

void CInteriorLinkMarkers::DrawMarkers(bool suppressed)
{
    if (suppressed)
        return;
    const CVec3& camera = CGameCamera::GetPosition();
    const CVec3 forward = CGameCamera::GetViewDirection();
    // Centres a square of 60 by 60 units 30 ahead of the camera. From (0, 0) looking along +y it
    // covers x from -30 to 30 and y from 0 to 60. When the camera looks down, forward has less x
    // and y, and the square moves back under it.
    const float cx = camera.x + 30.0f * forward.x, cy = camera.y + 30.0f * forward.y;
    CEntityListNode* found = nullptr;
    g_tree->FindInRect(CRectF{cx - 30.0f, cy + 30.0f, cx + 30.0f, cy - 30.0f}, found);
    // A marker that turns up twice in the results is still requested only once.
    std::bitset<kPoolSize> drawn;
    for (const CEntityListNode* n = found; n; n = n->next) {
        const auto* m = static_cast<const CInteriorLinkMarker*>(n->item);
        const int32_t index = IndexOf(m);
        if (drawn.test(static_cast<size_t>(index)) || !(m->flags & FLAG_ENABLED))
            continue;
        // A linked marker's area is the one it stands in, so it shows there. Without a link the
        // marker is its own destination and area is where it leads, so it shows while the player
        // is anywhere else.
        const bool inArea = m->link ? m->area == currentArea : m->area != currentArea;
        if (!inArea)
            continue;
        const CVec3 centre = m->Centre();
        const float dx = centre.x - camera.x, dy = centre.y - camera.y;
        if (!CGameCamera::SphereInView(centre, 1.0f) || !m->IsOpenNow() || dx * dx + dy * dy >= kDrawDistanceSquared)
            continue;
        drawn.set(static_cast<size_t>(index));
        CWorldMarkers::RequestLinkMarker(static_cast<uint64_t>(index), CVec3(centre.x, centre.y, centre.z + 1.0f), 255,
                                         255, 0, 1024, 2.0f, 1.0f, 1);
    }
    FreeEntityList(found);
}

void CInteriorLinkMarkers::Update()
{
    if (!g_pool || !g_tree)
        return;
    const bool suppressed = DrawingSuppressed();
    if (phase == PHASE_IDLE)
        DrawMarkers(suppressed);
    // While a transfer runs nothing else is examined, so a second marker cannot take over halfway.
    if (entering) {
        if (ContinueTransfer())
            entering = nullptr;
        return;
    }
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return;
    const CVehicleEntity* vehicle = DrivenVehicle(player);
    // A driver is tested by the position of the vehicle, which is also what Move will place.
    const CVec3 position = vehicle ? vehicle->GetPosition() : player->GetPosition();
    CEntityListNode* found = nullptr;
    g_tree->FindAtPoint(CVec2(position.x, position.y), found);
    bool standing = false;
    for (const CEntityListNode* n = found; n; n = n->next) {
        auto* m = static_cast<CInteriorLinkMarker*>(n->item);
        // The tree only matched upright bounds, so the turned rectangle and the height are still
        // to be checked.
        if (!m->Contains(position) || !(m->flags & FLAG_ENABLED))
            continue;
        if (!suppressed && TryToEnter(m)) {
            entering = m;
            break;
        }
        // Standing on an enabled marker that did not start a transfer holds the phase where it is.
        standing = true;
    }
    FreeEntityList(found);
    // Keeps an arriving player from being sent straight back. Move leaves the phase at faded, and
    // TryToEnter refuses anything but idle. Once the player has stepped off every marker, one
    // update turns faded into arrived and the next turns arrived into idle.
    if (!standing && !entering)
        phase = phase == PHASE_FADED ? PHASE_ARRIVED : PHASE_IDLE;
}

// Returns true once the transfer is prepared. Update then stores the marker in entering, and the
// phases begin on the next frame. A refusal is not final: the test is repeated every frame the
// player stands there.
bool CInteriorLinkMarkers::TryToEnter(CInteriorLinkMarker* m)
{
    if (!(m->flags & FLAG_ENABLED) || phase != PHASE_IDLE || !m->IsOpenNow())
        return false;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return false;
    const CVehicleEntity* vehicle = DrivenVehicle(player);
    if (vehicle) {
        // The marker must admit the kind of vehicle, and the vehicle's own handling flag can still
        // forbid it. Physics classes other than 0 and 9 are refused.
        const bool car = vehicle->physicsClass == 0 && (m->flags & FLAG_CARS);
        const bool bike = vehicle->physicsClass == 9 && (m->flags & FLAG_BIKES);
        if ((!car && !bike) || (vehicle->handlingFlags & kHandlingNoEntryMarkers))
            return false;
    } else if (m->flags & FLAG_NOT_ON_FOOT) {
        return false;
    }
    CInteriorLinkMarker* d = m->link ? m->link : m;
    // Several markers may share one destination. Pointing it back at the one in use makes the
    // return trip end where the player came from.
    if (m->link)
        m->link->link = m;
    destination = d;
    if (player->IsPlayerType() && !static_cast<CPlayerPedEntity*>(player)->IsFreeToInteract())
        return false;

    m->flags |= FLAG_IN_USE;
    farTransfer = (m->Centre() - d->ExitPoint()).Length() > kFarDistance;
    if (!(m->flags & (FLAG_NO_WALK_IN | FLAG_AREA_ONLY)) && !player->HasPedFlag(PED_FLAG2_NO_ENTRY_WALK_IN)) {
        const CVec3 centre = m->Centre();
        CWorldEntity* near[16] = {};
        int16_t count = 0;
        CWorldGrid::GatherInRadius(centre, kDoorRadius, false, &count, 16, near, false, false, false, true, false);
        CWorldEntity* nearest = nullptr;
        float nearestDistance = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            // The search above asks for objects only, and this cast depends on it.
            const auto* object = static_cast<const CObjectEntity*>(near[i]);
            if (!(object->objectFlags & kDoorObjectBit))
                continue;
            const float distance = (near[i]->GetPosition() - centre).Length();
            if (!nearest || distance < nearestDistance) {
                nearest = near[i];
                nearestDistance = distance;
            }
        }
        CVec3 direction = Direction(centre, d->ExitPoint());
        if (nearest) {
            door = nearest;
            GiveOrder(player, new CTaskComplexGoThroughEntryExit(nearest));
            direction = Direction(centre, nearest->GetPosition());
        } else if (farTransfer) {
            // With no door and a distant arrival there is nowhere to walk to. Setting the flag on
            // the marker sends ContinueTransfer down its instant path, and because the flag stays
            // set, later entries skip the door search as well.
            m->flags |= FLAG_NO_WALK_IN;
            return true;
        } else {
            // A nearby arrival without a door is reached on foot: the target lies 4 units from the
            // marker's centre towards it.
            const CVec3 target = centre + direction * 4.0f;
            GiveOrder(player, new CTaskComplexGoThroughEntryExit(target, target));
        }
        // Places the camera 3 units behind the centre, as seen along the walk, and 1 higher. It
        // looks at a point 1 unit beyond the centre.
        CVec3 from = centre - direction * 3.0f;
        from.z += 1.0f;
        // Tests the computed viewpoint, not the marker's position. Changing the distance of 3
        // above, or the direction, would stop this adjustment from matching.
        if (std::fabs(from.x - 2229.0f) < 1.0f) {
            from.x += 1.875f;
            from.y -= 0.5f;
        }
        CGameCamera::SetFixedViewPoints(from, centre + direction);
    }
    // Held for the length of the transfer and cleared in Move.
    CControlPad::ForPlayer(0)->disableFlags |= kPadMarkerBit;
    if (!vehicle)
        GiveOrder(player, new CTaskSimpleWaitForever);
    return true;
}

// Called as the fade starts, before Move updates the visited stack. Transfers to the outside and
// markers without a name show nothing.
void CInteriorLinkMarkers::ShowZoneName()
{
    const CInteriorLinkMarker* m = entering;
    const CInteriorLinkMarker* d = destination;
    if (!m || !d || d->area == 0 || m->name[0] == '\0')
        return;
    const CInteriorLinkMarker* named = m;
    // If the marker is already on top of the stack, the name is taken from the entry below it:
    // with [A, B] on the stack and B entered again, A's name is shown.
    if (visitedCount > 1 && visited[visitedCount - 1] == m && m->area != 0)
        named = visited[visitedCount - 2];
    // One byte more than the name, so that a name of eight characters still ends in a zero.
    char key[9] = {};
    std::memcpy(key, named->name, 8);
    if (const uint16_t* text = CTextTable::Lookup(key))
        CHudDisplay::SetZoneName(text, false);
}

// Advances the transfer by at most one wait per call and returns true when it is over. The instant
// form goes from idle to fading out to Move. The walk-in has a walking phase before the fade.
bool CInteriorLinkMarkers::ContinueTransfer()
{
    CInteriorLinkMarker* m = entering;
    CInteriorLinkMarker* d = destination;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    // The destination can be cleared by Free and the player can be gone between two frames. The
    // transfer is then given up, since Move uses both without checking.
    if (!m || !d || !player) {
        phase = PHASE_IDLE;
        return true;
    }
    const bool instant = (m->flags & (FLAG_NO_WALK_IN | FLAG_AREA_ONLY)) || DrivenVehicle(player);
    if (instant) {
        switch (phase) {
        case PHASE_IDLE:
            CGameCamera::SetFadeTint(0, 0, 0);
            CGameCamera::StartFade(0, 0.5f);
            phase = PHASE_FADING_OUT;
            TellSquad(player);
            ShowZoneName();
            return false;
        case PHASE_FADING_OUT:
            if (CGameCamera::IsFadeActive())
                return false;
            phase = PHASE_FADED;
            [[fallthrough]];
        default:
            // The area changes only when the screen is dark, because the player has been standing
            // in view until now. Move reads currentArea, so this has to come first.
            currentArea = d->area;
            Move();
            return true;
        }
    }
    // The walk-in: the destination is streamed meanwhile.
    if (farTransfer) {
        // Repeated each frame of the walk and the fade, so that less is left for the blocking
        // loads in Move.
        CCollisionFiles::SetExtraPosition(d->ExitPoint());
        CWorldRenderer::RequestModelsVisibleFrom(d->ExitPoint(), 32, d->exitHeading * kDegToRad);
        const CVec3 exit = d->ExitPoint();
        CRoadNetwork::RequestLoadAtPoint(exit.x, exit.y, exit.z);
    }
    switch (phase) {
    case PHASE_IDLE: {
        CWorldEntity* near[kMaxHiddenPeds + 1] = {};
        int16_t count = 0;
        // Asks for one more than can be hidden because the player is among the peds found around
        // him.
        CWorldGrid::GatherInRadius(player->GetPosition(), kHideRadius, false, &count, kMaxHiddenPeds + 1, near,
                                   false, false, true, false, false);
        hiddenCount = 0;
        for (int32_t i = 0; i < count && hiddenCount < kMaxHiddenPeds; ++i) {
            auto* ped = static_cast<CPedEntity*>(near[i]);
            // Only living peds of the current area are taken. That is why a single former area is
            // enough to restore them all.
            if (ped == player || !ped->IsLiving() || ped->m_area != currentArea)
                continue;
            hiddenPeds[hiddenCount] = ped;
            // Registers the address of the slot itself, so the slot must stay put until
            // RestoreHiddenPeds unregisters it. Slots that have become null by then are skipped.
            ped->TrackPointer(reinterpret_cast<CWorldEntity**>(&hiddenPeds[hiddenCount]));
            ped->m_area = kHiddenArea;
            ++hiddenCount;
        }
        // Must be read before currentArea is overwritten two lines below, or the bystanders would
        // be restored into the destination.
        hiddenFormerArea = static_cast<uint8_t>(currentArea);
        phase = PHASE_WALKING_IN;
        // Unlike the instant form, the walk-in changes the area at the start, so the player walks
        // towards the destination's area while still in view.
        currentArea = d->area;
        TellSquad(player);
        return false;
    }
    case PHASE_WALKING_IN:
        // The fade waits until no task of type 932 is found. A player without a mind counts as
        // finished, so the transfer cannot hang here.
        if (!(player->mind && player->mind->taskManager.FindCurrentTaskOfType(932))) {
            CGameCamera::StartFade(0, 1.0f);
            phase = PHASE_FADING_OUT;
            ShowZoneName();
        }
        return false;
    case PHASE_FADING_OUT:
        if (CGameCamera::IsFadeActive())
            return false;
        phase = PHASE_FADED;
        [[fallthrough]];
    default:
        Move();
        return true;
    }
}

// Can be called at any time: the count drops to 0 at the end, so a second call does nothing.
void CInteriorLinkMarkers::RestoreHiddenPeds()
{
    for (int32_t i = 0; i < hiddenCount; ++i) {
        CPedEntity* ped = hiddenPeds[i];
        if (!ped)
            continue;
        ped->m_area = hiddenFormerArea;
        ped->UntrackPointer(reinterpret_cast<CWorldEntity**>(&hiddenPeds[i]));
        hiddenPeds[i] = nullptr;
    }
    hiddenCount = 0;
}

// Reads currentArea, so it must follow the area change. An interior that is not in the table
// leaves the streamed ped models as they were.
void CInteriorLinkMarkers::SetInteriorPedModels(const CInteriorLinkMarker* d)
{
    struct CNamedModels {
        const char* name;
        int32_t ids[8];
    };
    // Places not needed are filled with -1. The whole row of eight is handed to the streamer.
    static const CNamedModels kModels[] = {
        {"bar1", {12, 56, 93, 101, 20, 22, 58, 60}},
        {"strip2", {256, 257, -1, -1, -1, -1, -1, -1}},
        {"LAstrip", {87, 244, 246, -1, -1, -1, -1, -1}},
        {"MAFCAS", {9, 40, 59, 98, 56, 82, 95, 14}},
        {"TRICAS", {12, 20, 38, 43, 94, 91, 58, 83}},
    };
    if (currentArea == 0) {
        CResourceStreamer::ReleaseMarkerPedModels();
        return;
    }
    for (const CNamedModels& entry : kModels)
        if (SameName(d->name, entry.name)) {
            CResourceStreamer::SetStreamedPedModels(entry.ids);
            return;
        }
}

void CInteriorLinkMarkers::SetPopulation(const CInteriorLinkMarker* d)
{
    if (currentArea == 0) {
        CPedSpawner::interiorMaxPeds = 0;
        CPedSpawner::policeAtAttractors = 0;
        CPedSpawner::AddPoliceAtExit(d->exitX, d->exitY, d->exitZ, d->exitHeading * kDegToRad);
        return;
    }
    CPedSpawner::policeAtAttractors = SameName(d->name, "POLICE1") || SameName(d->name, "POLICE2") ||
                                      SameName(d->name, "POLICE3") || SameName(d->name, "POLICE4");
    // The count comes from the marker on the entering side, as TryToEnter has just pointed the
    // destination's link at it. Without a link the two are the same marker.
    int32_t count = (d->link ? d->link : d)->populationKind;
    if (SameName(d->name, "LAstrip") || SameName(d->name, "MAFCAS") || SameName(d->name, "TRICAS"))
        count = 40;
    CPedSpawner::interiorMaxPeds = count;
    CPedSpawner::FillInterior(count, d->ExitPoint());
}

// Tries the exit itself, then eight directions at 1.25 units and eight more at 2. From (10, 10)
// the first alternative is (11.25, 10) and the third is (10, 11.25). If all are taken the exit is
// returned anyway, so the caller always gets a position.
CVec3 CInteriorLinkMarkers::FindFreeSpotNear(const CVec3& exit)
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    auto isFree = [player](const CVec3& p) {
        return !CWorldGrid::FindSphereContact(player, false, true, true, true, false, false, p.x, p.y, p.z,
                                              kSpotRadius);
    };
    if (isFree(exit))
        return exit;
    for (const float radius : {1.25f, 2.0f})
        for (int32_t k = 0; k < 8; ++k) {
            const float angle = static_cast<float>(k) * 45.0f * kDegToRad;
            const CVec3 p(exit.x + radius * std::cos(angle), exit.y + radius * std::sin(angle), exit.z);
            CCollisionContact contact;
            CWorldEntity* hit = nullptr;
            // A free spot is not enough, since it might lie behind a wall. The line from the exit
            // must be clear as well.
            if (isFree(p) && !CWorldGrid::TraceLine(exit, p, contact, hit, true, true, true, true, false))
                return p;
        }
    return exit;
}

// Runs after the player has been placed, because members are set around his new position and copy
// his area and interior link. It does nothing unless he leads the squad.
void CInteriorLinkMarkers::MoveSquadFollowers(CPedEntity* player)
{
    const CPlayerRecord* record = CPlayerRecord::ForPed(player);
    if (!record || record->playerData.squadIndex < 0 || record->playerData.squadIndex >= CPedSquad::kSquads)
        return;
    CPedSquad& squad = CPedSquad::squadTable[record->playerData.squadIndex];
    if (squad.members.slots[CPedSquad::kLeaderSlot] != player)
        return;
    const CVec3 centre = player->GetPosition();
    int32_t offset = 0;
    for (int32_t slot = 0; slot < CPedSquad::kLeaderSlot; ++slot) {
        CPedEntity* member = squad.members.slots[slot];
        if (!member || member == player)
            continue;
        CVec3 spot = centre;
        // The offset carries over from one member to the next, so they do not all try the same
        // place. If place 0 is blocked and place 1 is clear, the member takes 1 and the next one
        // starts at 2. After three blocked tries the member is put on the player's own position.
        for (int32_t tries = 0; tries < 3; ++tries, ++offset) {
            const float* o = kSquadFormationOffsets[offset % CPedSquad::kMembers];
            const CVec3 p(centre.x + o[0], centre.y + o[1], centre.z);
            if (CWorldGrid::IsLineClear(centre, p, true, true, false, true, false)) {
                spot = p;
                // The break skips the loop's own increment, so the place just used has to be
                // passed over here.
                ++offset;
                break;
            }
        }
        member->Teleport(spot.x, spot.y, spot.z);
        // Turns the member to face away from the player. Heading 0 is along +y: a spot straight
        // ahead in y gives 0, and one straight along +x gives -90 degrees.
        member->heading = member->desiredHeading = std::atan2(-(spot.x - centre.x), spot.y - centre.y);
        member->ApplyHeading();
        if (member->mind)
            member->mind->FlushAll(true);
        member->m_area = player->m_area;
        member->interiorLink = player->interiorLink;
    }
}

// The caller has already set currentArea and made sure that the marker, the destination and the
// player exist. The order below matters: first the area, then loading the destination, then
// placing the player on ground that is there.
void CInteriorLinkMarkers::Move()
{
    CInteriorLinkMarker* m = entering;
    CInteriorLinkMarker* d = destination;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    CVehicleEntity* vehicle = DrivenVehicle(player);
    player->m_area = static_cast<uint8_t>(currentArea);
    if (vehicle)
        vehicle->m_area = static_cast<uint8_t>(currentArea);
    // Outside there is no link to remember, so it is cleared.
    player->interiorLink = currentArea != 0 ? m : nullptr;
    PushVisited(m);
    player->SetPedFlag(PED_FLAG2_SKIP_STEP_OUTSIDE, false);
    CControlPad::ForPlayer(0)->disableFlags &= static_cast<uint16_t>(~kPadMarkerBit);
    COutfitBuilder::RemakeIfBodyChanged(player);
    if (m->flags & FLAG_AREA_ONLY) {
        d->flags &= static_cast<uint16_t>(~FLAG_IN_USE);
        return;
    }
    // The player leaves the world he was in: whoever held on to him or his vehicle there lets go.
    CWorldEntity::DetachPlayerReferences();

    const CVec3 exit = d->ExitPoint();
    const float headingRadians = d->exitHeading * kDegToRad;
    CGameCamera::cameraMatrix.position = exit;
    CGameCamera::RestoreToPlayer();
    CSoundZones::Update(1, exit.x, exit.y, exit.z);
    CWaterSurface::UpdateNearestWater();
    CGarageManager::StoreAllCarsInStorageGarages();
    // The screen is dark by now, so the bystanders can return to the area that was left without
    // being seen to appear.
    RestoreHiddenPeds();

    CInteriorManager::SetEntryMarker(m);
    CPedSpawner::RefreshObjectsAroundPlayer();
    SetInteriorPedModels(d);
    CFrameClock::BeginLongOperation();
    if (currentArea == 0)
        viewFarClip = CEnvironmentCycle::EvaluateAt(exit.x, exit.y, exit.z);
    CWorldRenderer::RequestModelsVisibleFrom(exit, 32, headingRadians);
    // These loads block until done. The ground height and the free-spot search further down need
    // the destination's collision, so neither can be moved above this.
    CResourceStreamer::LoadAroundPointNow(exit);
    CResourceStreamer::LoadRequestedNow(false);
    SetPopulation(d);
    if (CInteriorManager::Update())
        CResourceStreamer::LoadAroundPointNow(exit);
    CFrameClock::EndLongOperation();
    CResourceStreamer::DropDrawablesOutsideArea(currentArea);

    // 0 means no extra colours, so the stored number is one higher than the index passed on: 3
    // selects index 2.
    if (d->extraColours > 0)
        CEnvironmentCycle::SetExtraColours(d->extraColours - 1, 0);
    else
        CEnvironmentCycle::ClearExtraColours(0);
    NoOpSceneToggle(d->flags & FLAG_SCENE_TOGGLE);

    if (vehicle) {
        // The vehicle is put at the ground below the exit, not at the exit's height, which
        // AddMarker raised by 1.
        const float ground = CWorldGrid::GroundHeightBelow(nullptr, nullptr, exit.x, exit.y, exit.z);
        CTrafficControl::TeleportVehicle(vehicle, 1, true, exit.x, exit.y, ground);
        vehicle->GetFullMatrix().SetHeadingRotation(headingRadians);
    } else {
        const CVec3 spot = FindFreeSpotNear(exit);
        player->Teleport(spot.x, spot.y, spot.z);
        player->heading = player->desiredHeading = headingRadians;
        player->ApplyHeading();
    }

    // The fade back in starts only after the player or vehicle is in place, so the move itself is
    // not seen.
    CGameCamera::StartFade(1, 1.0f);
    CScriptEngine::RemoveBlockersAt(player->GetPosition(), player);
    if (d->flags & FLAG_LEAVE_SHOP) {
        CShops::LeaveShop();
    } else if (d->flags & FLAG_SHOP) {
        char name[9] = {};
        // The shop is known by the name of the marker that was entered, not that of the arrival.
        std::memcpy(name, m->name, 8);
        CShops::LoadShopItems(name);
        // Prepares the way out: going back, this marker is the destination, and the flag makes the
        // branch above leave the shop. Without a link the marker is its own destination, and the
        // flag would turn the next entry into a leaving.
        if (m->link)
            m->flags |= FLAG_LEAVE_SHOP;
    }
    CPedSpawner::RefreshObjectsAroundPlayer();
    CScriptEngine::Update();
    if (d->flags & FLAG_SQUAD_FOLLOWS)
        MoveSquadFollowers(player);
    if (player->mind)
        if (const CTaskSimpleHoldEntity* hold = player->mind->Task307To309(false);
            hold && hold->entity && hold->entity->GetType() == ENTITY_TYPE_OBJECT) {
            auto* carried = static_cast<CObjectEntity*>(hold->entity);
            // A carried object has its own area number and would otherwise stay behind in the old
            // one.
            carried->m_area = d->area;
            // Furniture carried out of a house stays away on the next visit; carried back in, it counts again.
            if ((carried->objectFlags & kFurnitureObjectFlag) && carried->ownerKind != kMissionOwner &&
                carried->ownerKind != kScriptHeldOwner) {
                if (d->area == 0)
                    CInteriorManager::SetFurnitureTaken(carried, true);
                else if (CInteriorManager::FindRememberedObjectOf(carried) >= 0)
                    CInteriorManager::SetFurnitureTaken(carried, false);
            }
        }
    d->flags &= static_cast<uint16_t>(~FLAG_IN_USE);
    // Frees the record, so nothing below may use the destination any more.
    if (d->flags & FLAG_ONE_USE)
        RemoveByIndex(IndexOf(d));
    // The type number is checked before the cast because the slot can hold a different task.
    if (player->mind)
        if (auto* faces = player->mind->taskManager.GetSecondary(3); faces && faces->GetTypeId() == 305)
            static_cast<CTaskComplexFaceExpressions*>(faces)->StopExpression();
    // As after every teleport, the population fills in around the arrival a few frames on, thinned out.
    CPedSpawner::framesToFirstFill = kFramesToRefill;
    CPedSpawner::thinOut = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Save block

namespace {

// Advances the caller's pointer and counts the size. With a null pointer it only counts, which is
// how Save measures a block without writing it.
void PutU16(uint8_t*& out, int32_t& size, uint16_t value)
{
    if (out) {
        std::memcpy(out, &value, 2);
        out += 2;
    }
    size += 2;
}

} // namespace

// Returns the size in bytes, and with null it writes nothing, so a caller can ask for the size
// first. The block is a 4-byte count, 2 bytes per stack entry, 6 bytes per used marker and a
// 2-byte end mark. One visited and two used markers give 4 + 2 + 12 + 2 = 20.
int32_t CInteriorLinkMarkers::Save(uint8_t* out)
{
    int32_t size = 4;
    if (out) {
        std::memcpy(out, &visitedCount, 4);
        out += 4;
    }
    for (int32_t i = 0; i < visitedCount; ++i)
        PutU16(out, size, static_cast<uint16_t>(IndexOf(visited[i])));
    for (int32_t i = 0; i < kPoolSize; ++i) {
        if (!IsUsed(i))
            continue;
        const CInteriorLinkMarker& m = g_pool->records[i];
        PutU16(out, size, static_cast<uint16_t>(i));
        PutU16(out, size, m.flags);
        // 0xFFFF stands for no link here. As the index of a record it ends the list, as below.
        PutU16(out, size, m.link ? static_cast<uint16_t>(IndexOf(m.link)) : 0xFFFF);
    }
    PutU16(out, size, 0xFFFF);
    return size;
}

// Restores only the stack, flags and links. Rectangles, names and hours are not in the block, so
// the same markers must already sit in the same slots. A block that ends too early gives false,
// and what was read up to then stays applied.
bool CInteriorLinkMarkers::Load(const uint8_t* data, int32_t size)
{
    int32_t at = 0;
    auto readU16 = [&](uint16_t& value) {
        if (at + 2 > size)
            return false;
        std::memcpy(&value, data + at, 2);
        at += 2;
        return true;
    };
    int32_t count = 0;
    if (!data || size < 4)
        return false;
    std::memcpy(&count, data, 4);
    at = 4;
    if (count < 0)
        return false;
    visitedCount = 0;
    // A count larger than the data cannot run on, because the first read past the end returns
    // false.
    for (int32_t i = 0; i < count; ++i) {
        uint16_t index = 0;
        if (!readU16(index))
            return false;
        // Indexes of free or unknown slots, and entries beyond the stack's room, are ignored.
        if (CInteriorLinkMarker* m = GetMarker(index); m && visitedCount < kVisitedSize)
            visited[visitedCount++] = m;
    }
    for (;;) {
        uint16_t index = 0, flags = 0, link = 0;
        if (!readU16(index))
            return false;
        if (index == 0xFFFF)
            return true;
        // Both values are read before the marker is looked up, so a record for a free slot is
        // still stepped over in full and the next one lines up.
        if (!readU16(flags) || !readU16(link))
            return false;
        CInteriorLinkMarker* m = GetMarker(index);
        if (!m)
            continue;
        m->flags = flags;
        // -1 and a free slot both leave the marker without a link.
        m->link = GetMarker(link);
    }
}

/*
 * Builds road blocks of vehicles, barriers and crew ahead of the player. Init loads the road nodes
 * where a block may stand; Update visits them in slices while the player is wanted and driving,
 * rolls once per approach and passes a line between two points to CreateRoadBlock. Blocks added
 * through AddSlot are checked in the same Update, whatever the wanted state. CreateRoadBlock
 * clears each place with ClearPlace, then adds vehicles flagged as waiting for a crew, with the
 * side and crew size that CreateCrew needs later to put peds beside them.
 */
#include "Code/paths/RoadBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PolicePed.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsFile.h"

using namespace traffic;

namespace {

constexpr int32_t kArmyModel = 433;
constexpr int32_t kFbiModel = 490;
constexpr int32_t kSwatModel = 427;
constexpr int32_t kRanger = 599;
constexpr int32_t kAlternateCopCar = 523;
constexpr int32_t kMaxVehicles = 5;
constexpr int32_t kMaxBarriers = 8;
constexpr uint32_t kTemporaryLifeMs = 600000;
constexpr int32_t kCrewWeapon = 22;
constexpr uint32_t kCrewHoldMs = 10000;

// The game thread's rand(): 15 bits of the shared generator.
int32_t Rand() { return static_cast<int32_t>(GameRandom() & 0x7FFF); }

// Null for an unknown model as well as for one without a shape, so callers need a fallback size or
// must skip the work.
const CCollisionShape* ShapeOf(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def ? def->colShape : nullptr;
}

CVec3 PlayerPosition() { return CPlayerRecord::GetPosition(-1); }

// Turns the three axes about the world z axis.
void TurnAboutZ(CPlacementMatrix& m, float angle)
{
    // The turn is counter-clockwise seen from above: a quarter turn takes (1, 0, 0) to (0, 1, 0).
    // The position is left alone, so the matrix turns on the spot.
    const float c = std::cos(angle), s = std::sin(angle);
    auto turn = [c, s](CVec3& v) { v = CVec3(v.x * c - v.y * s, v.x * s + v.y * c, v.z); };
    turn(m.right);
    turn(m.forward);
    turn(m.up);
}

CVec3 Apply(const CPlacementMatrix& m, const CVec3& p)
{
    return m.position + m.right * p.x + m.forward * p.y + m.up * p.z;
}

// The placed box's corners for ClearPlace.
bool ClearBoxAt(const CPlacementMatrix& m, const CCollisionShape* shape)
{
    // ClearPlace sorts the two corners on each axis, so a turned matrix may deliver them in any
    // order. Without a shape both corners fall on the matrix position.
    const CVec3 a = Apply(m, shape ? shape->box.min : CVec3(0, 0, 0));
    const CVec3 b = Apply(m, shape ? shape->box.max : CVec3(0, 0, 0));
    return CRoadBlocks::ClearPlace(a.x, a.y, a.z, b.x, b.y, b.z);
}

// A temporary object (owner kind 3) of the model at the matrix, in the world; null when the pool is full.
CObjectEntity* TemporaryObject(int32_t model, const CPlacementMatrix& m)
{
    auto* object = new CObjectEntity;
    if (!object)
        return nullptr;
    object->SetModelIndexOnly(model);
    object->AdoptMatrix(m);
    object->ownerKind = 3;
    // 600000 ms puts this time ten minutes of game time ahead.
    object->savedWord = CFrameClock::gameTimeMs + kTemporaryLifeMs;
    ++CObjectEntity::temporaryCount;
    CWorldGrid::AddEntity(object);
    return object;
}

void SetOnFire(CWorldEntity* entity)
{
    // No fire may come back, in which case the entity simply stays unlit.
    if (CFireInstance* fire = CFireRegistry::SetEntityOnFire(entity, nullptr, 60000, 2)) {
        fire->strength = 2.8f;
        fire->CreateEffect();
        fire->visibleDistance = 92;
    }
}

// How one vehicle's crew is made up. A model of -1 means none has been chosen, and special selects
// the second table of standing places in CreateCrew.
struct Crew {
    int32_t policeKind = 0;
    int32_t model = -1;
    bool special = false;
};

} // namespace

void CRoadBlocks::StaticInit()
{
    for (CNodeAddress& s : sites)
        s = CNodeAddress{};
}

void CRoadBlocks::Init()
{
    active = 0;
    // Every site starts as already near. The player must first be seen outside a site's radius
    // before it can roll, so no block appears around a player who is already there.
    std::memset(nearSite, 1, sizeof(nearSite));
    count = 0;
    int32_t barrier = -1, burnt = -1;
    // -1 marks a model that was not found; the code that places barriers and wrecks tests for it
    // and leaves them out.
    barrierModel = CModelDefStore::FindByName("DYN_ROADBARRIER_6", &barrier) ? barrier : -1;
    burntCarModel = CModelDefStore::FindByName("la_fuckcar1", &burnt) ? burnt : -1;
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_DATA, &file, kFileName, OS_FILE_READ) == OS_FILE_OK && file) {
        const int32_t size = OsFileSize(file);
        int32_t n = 0;
        // The data is a 32-bit count followed by one 32-bit word per site. If the file cannot be
        // opened or read, count stays 0 and Update has no sites to visit, though slots still work.
        if (size >= 4 && OsFileRead(file, &n, 4) == OS_FILE_OK) {
            // The count bounds the site loops: only entries the file holds are used.
            int32_t entries = std::clamp((size - 4) / 4, 0, kSites);
            uint8_t raw[kSites * 4] = {};
            if (entries > 0 && OsFileRead(file, raw, entries * 4) != OS_FILE_OK)
                entries = 0;
            for (int32_t i = 0; i < entries; ++i) {
                uint32_t v = 0;
                std::memcpy(&v, raw + i * 4, 4);
                // The low half of the word is the first part of the address and the high half the
                // second: 0x00050012 gives 0x12 and 5.
                sites[i] = CNodeAddress{static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16)};
            }
            // The header's count is trusted only up to the entries really read. A 12-byte file
            // holds two entries, so a header of 5 gives a count of 2.
            count = std::clamp(n, 0, entries);
        }
        OsFileClose(file);
    }
    ClearSlots();
}

void CRoadBlocks::ClearSlots()
{
    for (CRoadBlockSlot& s : slots)
        s.used = 0;
}

// Takes the first unused slot; when all are in use the request is dropped without notice. A new
// slot starts used and armed, so Update builds it on its first turn with the player inside the
// radius.
void CRoadBlocks::AddSlot(int32_t kind, float x1, float y1, float z1, float x2, float y2, float z2)
{
    for (CRoadBlockSlot& s : slots) {
        if (s.used)
            continue;
        s = CRoadBlockSlot{x1, y1, z1, x2, y2, z2, 1, 1, static_cast<uint8_t>(kind)};
        return;
    }
}

// Uses the node's first two links to find how wide the road is and which way is across it. Returns
// false, with both outputs untouched, if the node has fewer than two links or either lacks a nav
// link.
bool CRoadBlocks::GetBlockGeometry(CNodeAddress node, float* width, CVec3* across)
{
    const CRoadNode* n = node.IsNone() ? nullptr : CRoadNetwork::NodeAt(node);
    if (!n || n->LinkCount() < 2)
        return false;
    const CNavLink* links[2];
    for (int32_t k = 0; k < 2; ++k) {
        const CNavLinkAddress a = CRoadNetwork::LinkNavLink(node.area, n->firstLink + k);
        links[k] = a.IsNone() ? nullptr : CRoadNetwork::NavLinkAt(a);
        if (!links[k])
            return false;
    }
    // Both directions are summed for each link and the wider link counts. Links of 2 and 3 lanes
    // give a width of 3 * 5 + 5 = 20.
    const int32_t lanes1 = links[0]->LanesFromA() + links[0]->LanesToA();
    const int32_t lanes2 = links[1]->LanesFromA() + links[1]->LanesToA();
    *width = static_cast<float>(std::max(lanes1, lanes2) * 5 + 5);
    const float ax = links[0]->posX * 0.125f, ay = links[0]->posY * 0.125f;
    const float bx = links[1]->posX * 0.125f, by = links[1]->posY * 0.125f;
    // The line between the two nav links is turned by a right angle: links at (0, 0) and (0, 10)
    // give (1, 0, 0). Two links at the same spot have no direction, so the x axis stands in and a
    // division by zero is avoided.
    CVec3 d(by - ay, -(bx - ax), 0.0f);
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    *across = len > 0.0f ? d * (1.0f / len) : CVec3(1.0f, 0.0f, 0.0f);
    return true;
}

void CRoadBlocks::Update()
{
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const int32_t chance = wanted ? wanted->roadBlockChance : 0;
    const uint32_t frame = CFrameClock::frameCounter;
    if (chance > 0 && CPlayerRecord::GetVehicle(-1, false)) {
        // On becoming active again, old near marks are stale, so all sites are set to near and
        // must be left once before they can roll.
        if (!active)
            std::memset(nearSite, 1, sizeof(nearSite));
        active = 1;
        const CVec3 player = PlayerPosition();
        const int32_t f = static_cast<int32_t>(frame & 15);
        // Each frame handles a sixteenth of the table. One slice ends where the next begins, so
        // sixteen frames cover all sites without gap or overlap even when kSites is not a multiple
        // of 16.
        const int32_t end = std::min(count, (f * kSites + kSites) >> 4);
        for (int32_t i = (f * kSites) >> 4; i < end; ++i) {
            const CRoadNode* node = sites[i].IsNone() ? nullptr : CRoadNetwork::NodeAt(sites[i]);
            if (!node)
                continue;
            const CVec3 site = node->Position();
            const float dx = player.x - site.x, dy = player.y - site.y;
            if (!(dx > -kNearRadius && dx < kNearRadius && dy > -kNearRadius && dy < kNearRadius) ||
                std::sqrt(dx * dx + dy * dy) >= kNearRadius) {
                // Leaving the radius is what allows the next roll for this site.
                nearSite[i] = 0;
                continue;
            }
            if (nearSite[i])
                continue;
            // Marked before the roll, so a failed roll is not repeated until the player has left
            // and come back.
            nearSite[i] = 1;
            // The chance is out of 128: a value of 32 builds a quarter of the time, and 128 or
            // more always builds.
            if ((Rand() & 127) >= chance)
                continue;
            float w = 0.0f;
            CVec3 across;
            if (!GetBlockGeometry(sites[i], &w, &across))
                continue;
            // A node with a width gets two blocks with an opening between them. With width 32 and
            // w 15, g is 2 and h is 9.5, so each block covers 2 to 9.5 units from the centre on
            // its own side.
            if (node->width != 0) {
                const float g = node->width * 0.0625f, h = g + w / 2.0f;
                const CVec3 a = site + across * h, b = site + across * g;
                const CVec3 c = site - across * g, d = site - across * h;
                CreateRoadBlock(0, a.x, a.y, a.z, b.x, b.y, b.z);
                CreateRoadBlock(0, c.x, c.y, c.z, d.x, d.y, d.z);
                continue;
            }
            // Without a width, look for a second site close by that can share one long block. It
            // must not be marked near, must have the same road width, cross in nearly the same
            // line (either sense, hence the absolute value) and be visible from this one.
            bool partnered = false;
            for (int32_t j = 0; j < count && !partnered; ++j) {
                if (j == i || nearSite[j] || sites[j].IsNone())
                    continue;
                const CRoadNode* other = CRoadNetwork::NodeAt(sites[j]);
                if (!other)
                    continue;
                const CVec3 sj = other->Position();
                if (!(std::fabs(site.x - sj.x) < 30.0f && std::fabs(site.y - sj.y) < 30.0f))
                    continue;
                float wj = 0.0f;
                CVec3 dj;
                if (!GetBlockGeometry(sites[j], &wj, &dj) || wj != w || std::fabs(CVec3::Dot(across, dj)) <= 0.7f)
                    continue;
                if (!CWorldGrid::IsLineClear(site + CVec3(0, 0, 1), sj + CVec3(0, 0, 1), true, false, false, false,
                                             false))
                    continue;
                CVec3 e = sj - site;
                const float len = e.Length();
                e = len > 0.0f ? e * (1.0f / len) : CVec3(0, 0, 0);
                // The line reaches half a road width beyond both sites: two sites 12 apart with w
                // 10 give a block 22 long.
                const CVec3 a = sj + e * (w / 2.0f), b = site - e * (w / 2.0f);
                CreateRoadBlock(0, a.x, a.y, a.z, b.x, b.y, b.z);
                // The partner counts as handled, so it does not roll for a block of its own while
                // the player stays in range.
                nearSite[j] = 1;
                partnered = true;
            }
            if (!partnered) {
                const CVec3 a = site + across * (w / 2.0f), b = site - across * (w / 2.0f);
                CreateRoadBlock(0, a.x, a.y, a.z, b.x, b.y, b.z);
            }
        }
    } else {
        active = 0;
    }

    // One of sixteen slots is looked at per frame, outside the wanted check above. Distance
    // re-arms a slot and building disarms it, so each approach builds the block once.
    CRoadBlockSlot& s = slots[frame & 15];
    if (s.used) {
        const CVec3 middle((s.x1 + s.x2) / 2.0f, (s.y1 + s.y2) / 2.0f, (s.z1 + s.z2) / 2.0f);
        const float d = (PlayerPosition() - middle).Length();
        if (d >= kNearRadius) {
            s.armed = 1;
        } else if (s.armed) {
            s.armed = 0;
            CreateRoadBlock(s.kind, s.x1, s.y1, s.z1, s.x2, s.y2, s.z2);
        }
    }
}

// Lays vehicles along the line from the first point to the second. Kind 1 uses ordinary cars, many
// of them wrecked or burning, and no barriers; other kinds choose the vehicle by wanted level and
// add a row of barriers on the player's side.
void CRoadBlocks::CreateRoadBlock(int32_t kind, float x1, float y1, float z1, float x2, float y2, float z2)
{
    const CVec3 p1(x1, y1, z1), p2(x2, y2, z2);
    const float length = (p2 - p1).Length();
    const CVec3 dir = length > 0.0f ? (p2 - p1) * (1.0f / length) : CVec3(1.0f, 0.0f, 0.0f);
    const CVec3 middle = (p1 + p2) * 0.5f;
    CVec3 side(dir.y, -dir.x, 0.0f);
    // The horizontal normal is flipped if needed so that side points towards the player; the
    // barriers and the vehicles facing off the line depend on this.
    if (CVec3::Dot(side, PlayerPosition() - middle) < 0.0f)
        side = side * -1.0f;

    // The vehicle model.
    int32_t model;
    if (kind == 1) {
        model = CPedSpawner::ordinaryCars ? CPedSpawner::ordinaryCars->PickWeighted(false, false) : -1;
        if (!ModelLoaded(model))
            return;
    } else {
        const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
        if (wanted && wanted->NeedsLevel6Units())
            model = kArmyModel;
        else if (wanted && wanted->NeedsLevel5Units())
            model = kFbiModel;
        else if (wanted && wanted->NeedsLevel4Units())
            model = kSwatModel;
        else
            model = CResourceStreamer::ChooseCopCarModel(false);
        // If the chosen model is not loaded, a police car model is tried in its place. No block is
        // made if that leaves kAlternateCopCar or a negative model.
        if (!ModelLoaded(model))
            model = CResourceStreamer::ChooseCopCarModel(false);
        if (model == kAlternateCopCar || model < 0)
            return;
    }
    const CCollisionShape* shape = ShapeOf(model);
    const CVec3 bmin = shape ? shape->box.min : CVec3(-1, -2, -0.5f);
    const CVec3 bmax = shape ? shape->box.max : CVec3(1, 2, 1);
    // A vehicle marked along has its nose pointing off the line, so it takes up its own width plus
    // 2. The others lie lengthwise on the line and take up their length plus a small margin.
    const float alongSize = bmax.x - bmin.x + 2.0f;
    const float acrossSize = bmax.y - bmin.y + 0.2f + (kind == 1 ? 0.5f : 0.0f);
    const bool fixedAcross = kind == 1 || model == kArmyModel;

    // Fill the line.
    bool along[kMaxVehicles] = {};
    float size[kMaxVehicles] = {};
    int32_t n = 0;
    float rest = length;
    for (int32_t i = 0; i < kMaxVehicles; ++i) {
        const bool a = fixedAcross ? false : (Rand() & 1) != 0;
        const float s = a ? alongSize : acrossSize;
        // Filling stops at the first vehicle that does not fit, even if one placed the other way
        // would have.
        if (rest < s)
            break;
        rest -= s;
        along[n] = a;
        size[n] = s;
        ++n;
    }
    // The leftover length is shared between the vehicles and both ends. On a 12-unit line with two
    // lengthwise vehicles of 5.2, 1.6 remains and the gap is about 0.53, which puts the centres at
    // about 3.13 and 8.87. With no vehicle the divisor is 1.
    const float gap = rest / static_cast<float>(n + 1);
    const uint32_t now = CFrameClock::gameTimeMs;
    const CVec3 player = PlayerPosition();
    float t = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        t = i == 0 ? gap + size[0] / 2.0f : t + acrossSize / 2.0f + gap + size[i] / 2.0f;
        CPlacementMatrix m;
        bool onSide = false;
        if (along[i]) {
            m.forward = side;
            m.right = CVec3(side.y, -side.x, 0.0f);
            m.up = CVec3(0.0f, 0.0f, 1.0f);
            // The random term runs from -128 to 127, so the turn stays within about 0.26 radians,
            // or 0.51 for kind 1.
            TurnAboutZ(m, static_cast<float>((Rand() & 255) - 128) * (kind == 1 ? 0.004f : 0.002f));
        } else {
            // Two random bits both being zero is a one in four chance. The right axis then points
            // up, which lays the car on its side.
            if (kind == 1 && (Rand() & 0xC0) == 0) {
                onSide = true;
                m.right = CVec3(0.0f, 0.0f, 1.0f);
                m.forward = dir;
                m.up = CVec3(-dir.y, dir.x, 0.0f);
            } else {
                m.forward = dir;
                m.right = CVec3(dir.y, -dir.x, 0.0f);
                m.up = CVec3(0.0f, 0.0f, 1.0f);
            }
            // Half the vehicles face the other way. Two axes are negated together because negating
            // just one would mirror the model instead of turning it.
            if (Rand() & 1) {
                if (onSide) {
                    m.right = m.right * -1.0f;
                    m.up = m.up * -1.0f;
                } else {
                    m.forward = m.forward * -1.0f;
                    m.right = m.right * -1.0f;
                }
            }
            TurnAboutZ(m, static_cast<float>((Rand() & 255) - 128) * (kind == 1 ? 0.006f : 0.003f));
        }
        m.position = p1 + dir * t;
        // Lifts the origin by the box's lowest extent plus 0.3: a min.z of -0.5 raises it by 0.8.
        // On its side, the car's x axis is the vertical one, so min.x is used.
        m.position.z += 0.3f - (onSide ? bmin.x : bmin.z);
        // This has to come before anything is created, since the test also removes what it may
        // from the place.
        if (!ClearBoxAt(m, shape))
            continue;

        // A car on its side, and one in four of the rest, becomes a burning wreck object instead
        // of a vehicle. Without the wreck model the place stays empty.
        if (kind == 1 && (onSide || (Rand() & 0xC0) == 0)) {
            if (burntCarModel >= 0)
                if (CObjectEntity* wreck = TemporaryObject(burntCarModel, m))
                    SetOnFire(wreck);
            continue;
        }

        CVehicleEntity* v = CTrafficControl::CreateVehicleOfModel(model, 1);
        if (!v)
            continue;
        v->SetStatus(VEHICLE_STATUS_ABANDONED);
        m.position.z += v->RideHeight() - 0.6f;
        v->AdoptMatrix(m);
        // The cast must match the physics class; vehicles of other classes keep the height set
        // above.
        if (v->physicsClass == 9)
            static_cast<CMotorbikeEntity*>(v)->SettleOnGround();
        else if (v->physicsClass == 0)
            static_cast<CCarEntity*>(v)->SettleOnGround();
        v->doorLock = DOOR_LOCK_UNLOCKED;
        CTrafficControl::LinkVehicleToRoads(v);
        CVehicleDriveState& d = v->driveState;
        d.driveMission = 0;
        d.manoeuvre = 0;
        d.currentLane = d.nextLane = 0;
        d.pathSpeed = 0.0f;
        d.cruiseSpeed = 0;
        v->SetVehicleFlag(VehicleFlag::placedVehicle | VehicleFlag::engineOn, false);
        v->SetVehicleFlag(VehicleFlag::chasingCop, true);
        bool burning = false;
        if (kind == 1) {
            if (static_cast<int32_t>(Rand16() * 4.0f) != 0) {
                v->WreckQuietly(true, true, true, true);
                v->wreckTime += 1000000;
                burning = true;
            } else if (v->physicsClass == 0) {
                static_cast<CCarEntity*>(v)->DamageForRoadBlock(true);
            }
        } else if (v->HasSiren()) {
            v->SetVehicleFlag(VehicleFlag::sirenOn, (Rand() & 1) != 0);
        }
        // An up.z of 0.94 is a tilt of about 20 degrees. A vehicle that settled more steeply is
        // deleted, which needs no removal from the world because it has not been added yet.
        if (v->GetFullMatrix().up.z > 0.94f) {
            SetVehicleAlpha(v, 0);
            CWorldGrid::AddEntity(v);
            v->SetVehicleFlag(VehicleFlag::roadBlockCrewPending, true);
            v->lastDrawTime = now + 7000;
            // Up to three vehicles get two crew each and longer rows get one each, so three
            // vehicles ask for six peds and five ask for five.
            v->roadBlockCrew = n <= 3 ? 2 : 1;
            if (along[i]) {
                // Side 2 puts the crew beside the doors, left and right. The second door is opened
                // only if there is a second ped.
                v->roadBlockSide = 2;
                v->SetDoorOpening(nullptr, 10, CCarEntity::DoorIndexOfId(10), false, 1.0f);
                if (v->roadBlockCrew == 2)
                    v->SetDoorOpening(nullptr, 8, CCarEntity::DoorIndexOfId(8), false, 1.0f);
            } else {
                const CPlacementMatrix& vm = v->GetFullMatrix();
                // If the vehicle's right side points away from the player the result is 1,
                // otherwise 0. CreateCrew stands the crew on that side, so the vehicle is between
                // them and the player.
                v->roadBlockSide = CVec3::Dot(vm.position - player, vm.right) >= 0.0f ? 1 : 0;
            }
            if (burning)
                SetOnFire(v);
        } else {
            delete v;
        }
    }

    if (kind == 1)
        return;
    const CCollisionShape* barrier = barrierModel >= 0 ? ShapeOf(barrierModel) : nullptr;
    // Earlier temporary objects are swept from the stretch first, even if the barrier model turns
    // out to be missing.
    CObjectEntity::RemoveTemporaryInSphere(middle.x, middle.y, middle.z, length / 2.0f);
    if (!barrier)
        return;
    const float k = barrier->box.max.x - barrier->box.min.x + 0.5f;
    // With a barrier 2.5 wide, k is 3. A 20-unit line then takes six, and the 2 units left over
    // make seven gaps of about 0.29.
    const int32_t barriers = std::min(static_cast<int32_t>(length / k), kMaxBarriers);
    if (barriers < 1)
        return;
    const float barrierGap = (length - k * barriers) / static_cast<float>(barriers + 1);
    for (int32_t i = 0; i < barriers; ++i) {
        CPlacementMatrix m;
        m.right = dir;
        m.forward = CVec3(dir.y, -dir.x, 0.0f);
        m.up = CVec3(0.0f, 0.0f, 1.0f);
        TurnAboutZ(m, static_cast<float>((Rand() & 255) - 128) * 0.003f);
        // The row stands 5 units off the line towards the player, followed by a random shift of up
        // to 0.75 in x and y.
        m.position = p1 + dir * (barrierGap * (i + 1) + k * (i + 0.5f)) + side * 5.0f;
        m.position.x += static_cast<float>(Rand() & 15) * 0.05f;
        m.position.y += static_cast<float>(Rand() & 15) * 0.05f;
        CCollisionContact hit{};
        CWorldEntity* under = nullptr;
        // Searches from 2 above to 100 below the point; a barrier with nothing under it is
        // skipped, otherwise its box bottom is set on the hit.
        if (!CWorldGrid::TraceVertical(m.position + CVec3(0, 0, 2), hit, under, true, false, false, false, false,
                                       m.position.z - 100.0f))
            continue;
        m.position.z = hit.point.z - barrier->box.min.z;
        if (ClearBoxAt(m, barrier))
            TemporaryObject(barrierModel, m);
    }
}

// Tests a box and empties it where allowed. It refuses when more than two entities are found or
// one may not be removed. Removal happens during the loop, so a refusal on the second entity comes
// after the first may already be gone.
bool CRoadBlocks::ClearPlace(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const CVec3 lo(std::min(x1, x2), std::min(y1, y2), std::min(z1, z2));
    const CVec3 hi(std::max(x1, x2), std::max(y1, y2), std::max(z1, z2));
    CWorldEntity* found[3] = {};
    int16_t n = 0;
    CWorldGrid::GatherInBox(lo, hi, &n, 3, found, false, true, true, true, false);
    if (n > 2)
        return false;
    for (int16_t i = 0; i < n; ++i) {
        CWorldEntity* e = found[i];
        if (e->GetType() == ENTITY_TYPE_VEHICLE) {
            auto* v = static_cast<CVehicleEntity*>(e);
            if (!v->OccupantsAreRemovable())
                return false;
            // A vehicle still waiting for its crew is left standing and does not block the place,
            // which keeps members of a road block from deleting each other.
            if (v->HasVehicleFlag(VehicleFlag::roadBlockCrewPending))
                continue;
            CWorldGrid::RemoveEntity(v);
            delete v;
        } else if (e->GetType() == ENTITY_TYPE_PED) {
            auto* p = static_cast<CPedEntity*>(e);
            if (!p->IsDisposable())
                return false;
            CWorldGrid::RemoveEntity(p);
            CPedSpawner::DestroyPed(p);
        } else {
            auto* o = static_cast<CObjectEntity*>(e);
            if (o->ownerKind == 1 || !o->CanBeRemoved())
                return false;
            CWorldGrid::RemoveEntity(o);
            delete o;
        }
    }
    return true;
}

// Puts up to two peds beside a road block vehicle and orders them to attack the player. Type 6
// makes police and other types use a gang model. False means no vehicle or no gang model; true
// does not promise that a ped was made.
bool CRoadBlocks::CreateCrew(CVehicleEntity* vehicle, int32_t side, int32_t pedType)
{
    if (!vehicle)
        return false;
    Crew crew;
    const bool police = pedType == 6;
    if (police) {
        switch (vehicle->m_modelIndex) {
        case kSwatModel: crew = {2, 285, true}; break;
        case kFbiModel: crew = {4, 286, true}; break;
        case kArmyModel: crew = {5, 287, true}; break;
        case kRanger: crew = {0, -1, true}; break;
        default: crew = {0, -1, false}; break;
        }
    } else {
        for (int32_t g = 0; g < CGangInfo::kGangCount && crew.model < 0; ++g)
            if (CGangInfo::IsActive(g))
                crew.model = CPedEntity::ChooseGangModel(g);
        if (crew.model < 0)
            return false;
    }

    // Both tables hold two places for each side value: 0 is left, 1 is right and 2 is beside the
    // doors in the normal table. They are offsets in the vehicle's own axes.
    static const CVec3 kNormal[6] = {CVec3(-1.5f, 1.9f, 0), CVec3(-1.5f, -2.6f, 0), CVec3(1.5f, 1.9f, 0),
                                     CVec3(1.5f, -2.6f, 0), CVec3(-1.5f, 0, 0),     CVec3(1.5f, 0, 0)};
    static const CVec3 kSpecial[6] = {CVec3(0, 3.2f, 0),     CVec3(1.5f, -1.8f, 0), CVec3(0, 3.2f, 0),
                                      CVec3(-1.5f, -1.8f, 0), CVec3(-1.5f, 0, 0),    CVec3(1.5f, 0, 0)};
    const CCollisionShape* own = vehicle->GetCollisionShape();
    const CCollisionShape* standard = ShapeOf(CResourceStreamer::ChooseCopCarModel(false));
    // The places are stretched by the vehicle's size relative to a police car. A ratio of 1.5
    // moves (-1.5, 1.9) to (-2.25, 2.85).
    const float scale = own && standard && standard->sphere.radius > 0.0f
                            ? own->sphere.radius / standard->sphere.radius
                            : 1.0f;
    // The clamp keeps the first entry at 0, 2 or 4, and with k at most 1 the index never passes 5.
    const int32_t firstEntry = std::clamp(side, 0, 2) * 2;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    const CPlacementMatrix& vm = vehicle->GetFullMatrix();
    for (int32_t k = 0; k < vehicle->roadBlockCrew && k < 2; ++k) {
        const CVec3 offset = (crew.special ? kSpecial : kNormal)[firstEntry + k] * scale;
        CVec3 point = Apply(vm, offset);
        SnapPointToGround(point);

        CPedEntity* ped = nullptr;
        if (police) {
            int32_t kind = crew.policeKind;
            // An officer whose model is not loaded falls back to kind 0, which is also the kind
            // that gets kCrewWeapon selected here.
            if (kind != 0 && !ModelLoaded(crew.model))
                kind = 0;
            auto* officer = new CPolicePed(kind);
            if (officer) {
                if (kind == 0)
                    officer->SelectWeapon(kCrewWeapon);
                officer->roadBlockCop = 1;
                if (CTask* roam = new CTaskComplexRoamCop(1, static_cast<uint8_t>(Rand16() * 8.0f), true, 0.5f))
                    if (officer->mind)
                        officer->mind->taskManager.AssignPrimary(roam, CPedTaskManager::kSlotPrimaryTask);
            }
            ped = officer;
        } else {
            ped = CPedSpawner::CreatePed(pedType, crew.model, point, false);
            if (ped)
                ped->SelectWeapon(kCrewWeapon);
        }
        if (!ped)
            continue;
        ped->SetPosition(point);
        ped->heading = ped->desiredHeading = -3.14159265f / 2.0f;
        ped->ApplyHeading();
        // Holding still goes into the default slot, separate from the primary slot that an
        // officer's roaming task took above.
        if (ped->mind)
            if (CTask* hold = new CTaskSimpleHoldStill(0, 1, 0, 8.0f))
                ped->mind->taskManager.AssignPrimary(hold, CPedTaskManager::kSlotDefault);
        ped->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs + kCrewHoldMs);
        ped->SetPedFlag(21, true);
        ped->SetPedFlag(24, true);
        ped->SetPedFlag(25, !(crew.special && side == 2));
        RetargetRef(ped->secondVehicleLink, vehicle);
        ped->SetPedFlag(38, true);
        if (SgClump* clump = ped->GetClump())
            SetClumpAlpha(clump, 0);
        if (!police) {
            const int32_t gang = pedType - 7;
            if (gang >= 0 && gang < CGangInfo::kGangCount) {
                const int32_t* w = CGangInfo::gangs[gang].weapons;
                const int32_t r = static_cast<int32_t>(Rand16() * 100.0f);
                int32_t weapon;
                // With a third weapon, r below 33 picks the first, 33 to 65 the second and higher
                // the third. Without one, r above 49 picks the second if it exists, otherwise the
                // first. A result of 0 gives no weapon.
                if (w[2] != 0)
                    weapon = r < 33 ? w[0] : (r <= 65 ? w[1] : w[2]);
                else
                    weapon = w[1] != 0 && r > 49 ? w[1] : w[0];
                if (weapon != 0) {
                    ped->ReceiveWeapon(weapon, 25001);
                    ped->SelectWeapon(weapon);
                }
            }
        }
        if (police)
            CWorldGrid::AddEntity(ped);
        // The attack is posted as an event rather than put into a task slot, and is left out when
        // there is no player ped.
        if (ped->mind && player)
            if (CTask* attack = new CTaskComplexAttackPed(player, -1, 0, 0, 0, 2)) {
                CEventScriptOrder order(3, attack, 0);
                ped->mind->eventQueue.Post(order, 0);
            }
    }
    return true;
}

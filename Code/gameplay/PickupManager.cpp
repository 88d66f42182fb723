// The pickup table: creation, handles, the per-frame presence and collection slices, removals and the save block.
#include "Code/gameplay/PickupManager.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "Code/Core/FixedPoint.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/RadarMap.h"
#include "Code/Core/EntityPools.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ObjectPhysicsState.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kBlipEntityKind = 7;

float GroundDistanceSq(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float DistanceSq(const CVec3& a, const CVec3& b)
{
    const float dz = a.z - b.z;
    return GroundDistanceSq(a, b) + dz * dz;
}

bool SameKey(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

uint8_t TextKindOf(const char* key)
{
    if (!key)
        return 0;
    if (SameKey(key, "PROP_3") || SameKey(key, "PROP_3X"))
        return 1;
    return SameKey(key, "PROP_4") ? 2 : 0;
}

// Whether any vehicle of the pool lies within the distance of the point.
bool AnyVehicleWithin(const CVec3& at, float distance)
{
    const int32_t count = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (const CWorldEntity* v = CEntityPools::VehicleAt(i);
            v && DistanceSq(v->GetPosition(), at) < distance * distance)
            return true;
    return false;
}

bool CameraNear(const CVec3& at) { return GroundDistanceSq(CGameCamera::GetPosition(), at) < 100.0f * 100.0f; }

}   // namespace

void AddMoney(int32_t& money, int64_t amount)
{
    int64_t sum = static_cast<int64_t>(money) + amount;
    if (sum > INT32_MAX)
        sum = INT32_MAX;
    if (sum < INT32_MIN)
        sum = INT32_MIN;
    money = static_cast<int32_t>(sum);
}

CPickupSpecialModels CPickupManager::ms_models;

CVec3 CPickup::GetPosition() const
{
    return CVec3(position[0] / 8.0f, position[1] / 8.0f, position[2] / 8.0f);
}

bool CPickup::CreateObject(CPickup& pickup)
{
    if (!CModelDefStore::Get(pickup.model))
        return false;
    CObjectEntity* object = CObjectEntity::CreateForModel(pickup.model);
    if (!object)
        return false;
    object->ownerKind = 5;
    const CVec3 at = pickup.GetPosition();
    if (object->m_matrix) {
        object->m_matrix->MakeRotationZ(-1.5707964f);
        object->m_matrix->position = at;
    } else {
        object->m_placement.heading = -1.5707964f;
        object->m_placement.position = at;
    }
    object->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    uint32_t& objectFlags = CObjectPhysicsState::Get(object).objectFlags;
    objectFlags |= 0x1;
    if (pickup.flags & kNoDefaultAmmo)
        objectFlags |= 0x2;
    if (IsHidden(pickup))
        objectFlags |= CPickupManager::kObjectHidden;
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    object->pickupAmount =
        pickup.model == m.bonus || pickup.model == m.clothes ? static_cast<uint8_t>(pickup.amount) : 0;
    if (pickup.kind == 18) {
        objectFlags |= CPickupManager::kObjectShowsPrice;
        object->displayedValue = static_cast<uint16_t>(pickup.amount / 5);
    }
    if (pickup.kind == 7)
        objectFlags |= CPickupManager::kObjectShowsText;
    pickup.object = object;
    CWorldGrid::AddEntity(object);
    return true;
}

void CPickup::DeleteObject(CPickup& pickup)
{
    if (!pickup.object)
        return;
    CWorldGrid::RemoveEntity(pickup.object);
    delete pickup.object;
    pickup.object = nullptr;
}

void CPickupManager::Init()
{
    for (CPickup& p : ms_pickups) {
        p = CPickup{};
        p.generation = 1;
    }
    std::memset(ms_collected, 0, sizeof(ms_collected));
    ms_collectedIndex = 0;
    ms_helpCount = 10;
    ms_buttonLatch = ms_swapLatch = 0;
}

void CPickupManager::Clear(CPickup& pickup, int32_t slot)
{
    CRadarMap::RemoveBlipsForEntity(kBlipEntityKind, HandleOf(slot));
    CPickup::DeleteObject(pickup);
    pickup.kind = 0;
    pickup.flags |= CPickup::kCollected;
}

void CPickupManager::Shutdown()
{
    for (int32_t i = 0; i < kCount; ++i)
        if (ms_pickups[i].kind != 0)
            Clear(ms_pickups[i], i);
    Init();
}

int32_t CPickupManager::CreatePickup(int32_t model, uint8_t kind, uint32_t amount, uint32_t rate,
                                     uint8_t noDefaultAmmo, const char* textKey, float x, float y, float z)
{
    int32_t slot = -1;
    if (kind == 11 || kind == 13 || noDefaultAmmo) {
        for (int32_t i = kCount - 1; i >= 0 && slot < 0; --i)
            if (ms_pickups[i].kind == 0)
                slot = i;
    }
    for (int32_t i = 0; i < kCount && slot < 0; ++i)
        if (ms_pickups[i].kind == 0)
            slot = i;
    if (slot < 0) {
        for (int32_t i = 0; i < kCount && slot < 0; ++i)
            if (ms_pickups[i].kind == 8)
                slot = i;
        for (int32_t i = 0; i < kCount && slot < 0; ++i)
            if (ms_pickups[i].kind == 4 || ms_pickups[i].kind == 5)
                slot = i;
        if (slot < 0)
            return -1;
        CPickup::DeleteObject(ms_pickups[slot]);
    }
    CPickup& p = ms_pickups[slot];
    if (kind == 10)
        kind = 9;
    else if (kind == 12)
        kind = 11;
    const uint32_t now = CFrameClock::gameTimeMs;
    p.kind = kind;
    p.rate = static_cast<uint16_t>(rate);
    p.accrued = 0.0f;
    p.amount = amount;
    switch (kind) {
    case 4: p.timer = now + 20000; break;
    case 5: p.timer = now + 120000; break;
    case 8: p.timer = now + 30000; break;
    case 9:
    case 11: p.timer = now + 1500; break;
    default: p.timer = now; break;
    }
    p.flags = static_cast<uint8_t>((p.flags & CPickup::kKept) | (noDefaultAmmo ? CPickup::kNoDefaultAmmo : 0) |
                                   (TextKindOf(textKey) << 4));
    p.model = static_cast<uint16_t>(model);
    p.position[0] = ToEighths(x);
    p.position[1] = ToEighths(y);
    p.position[2] = ToEighths(z);
    p.object = nullptr;
    if (CameraNear(p.GetPosition())) {
        p.flags |= CPickup::kNear;
        CPickup::CreateObject(p);
    }
    p.generation = p.generation >= 65534 ? 1 : p.generation + 1;
    return HandleOf(slot);
}

void CPickupManager::RemovePickup(int32_t handle)
{
    const int32_t slot = ResolveHandle(handle);
    if (slot >= 0)
        Clear(ms_pickups[slot], slot);
}

int32_t CPickupManager::ResolveHandle(int32_t handle)
{
    if (handle == -1)
        return -1;
    const int32_t slot = handle & 0xFFFF;
    if (slot >= kCount || ms_pickups[slot].generation != static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16))
        return -1;
    return slot;
}

bool CPickupManager::WasCollected(int32_t handle)
{
    for (int32_t& entry : ms_collected)
        if (entry == handle) {
            entry = 0;
            return true;
        }
    return false;
}

void CPickupManager::SetAssetRate(int32_t handle, uint32_t rate)
{
    const int32_t slot = ResolveHandle(handle);
    if (slot >= 0)
        ms_pickups[slot].rate = static_cast<uint16_t>(rate);
}

void CPickupManager::Update()
{
    const uint32_t frame = CFrameClock::frameCounter;
    const int32_t f = static_cast<int32_t>(frame % 32);
    for (int32_t i = f * kCount / 32; i < (f + 1) * kCount / 32; ++i) {
        CPickup& p = ms_pickups[i];
        if (p.kind == 0)
            continue;
        if (CameraNear(p.GetPosition())) {
            p.flags |= CPickup::kNear;
            if (!(p.flags & CPickup::kCollected) && !p.object)
                CPickup::CreateObject(p);
        } else {
            p.flags &= ~CPickup::kNear;
            CPickup::DeleteObject(p);
        }
    }

    ms_buttonLatch = ms_buttonLatch > 0 ? ms_buttonLatch - 1 : 0;
    ms_swapLatch = ms_swapLatch > 0 ? ms_swapLatch - 1 : 0;

    CPlayerRecord& first = CPlayerRecord::ms_players[0];
    CPlayerRecord& second = CPlayerRecord::ms_players[1];
    const int32_t g = static_cast<int32_t>(frame % 6);
    for (int32_t i = g * kCount / 6; i < (g + 1) * kCount / 6; ++i) {
        CPickup& p = ms_pickups[i];
        if (p.kind == 0 || !(p.flags & CPickup::kNear))
            continue;
        const int32_t handle = HandleOf(i);
        bool collected = false;
        if (first.ped)
            collected = CPickup::Update(p, first.ped, CPlayerRecord::GetVehicle(0, false), 0);
        if (!collected && second.ped && p.kind != 0 && (p.flags & CPickup::kNear))
            collected = CPickup::Update(p, second.ped, CPlayerRecord::GetVehicle(1, false), 1);
        if (collected) {
            ms_collected[ms_collectedIndex] = handle;
            ms_collectedIndex = ms_collectedIndex >= kRingSize - 1 ? 0 : ms_collectedIndex + 1;
        }
    }
}

bool CPickup::Update(CPickup& p, CPedEntity* ped, CVehicleEntity* vehicle, int32_t playerIndex)
{
    const CVec3 at = p.GetPosition();
    const uint32_t now = CFrameClock::gameTimeMs;
    if (p.object) {
        if (p.object->m_matrix)
            p.object->m_matrix->position = at;
        else
            p.object->m_placement.position = at;
    }
    const CVec3 player = vehicle ? vehicle->GetPosition() : ped->GetPosition();
    CPlayerRecord& record = CPlayerRecord::ms_players[playerIndex];

    if (p.kind == 16) {
        const uint32_t elapsed = now - p.timer;
        p.timer = now;
        if (DistanceSq(player, at) > 100.0f) {
            p.accrued += static_cast<float>(static_cast<uint64_t>(elapsed) * p.rate / 1440000.0);
            if (p.accrued > static_cast<float>(p.amount))
                p.accrued = static_cast<float>(p.amount);
        }
    }

    if (p.flags & kCollected) {
        const float limit = p.kind == 1 ? 2.4f : 100.0f;
        if (now > p.timer && GroundDistanceSq(player, at) > limit) {
            if (!p.object)
                CreateObject(p);
            p.flags &= ~kCollected;
        }
        return false;
    }
    if (!p.object && !CreateObject(p))
        return false;

    if (p.kind == 9) {
        if (vehicle && DistanceSq(vehicle->GetPosition(), at) >= 4.0f) {
            p.kind = 10;
            p.timer = now + 10000;
        }
        return false;
    }
    if (p.kind == 10) {
        if (now > p.timer || AnyVehicleWithin(at, 1.5f)) {
            CExplosionManager::StartExplosion(nullptr, nullptr, 8, at);
            const int32_t slot = static_cast<int32_t>(&p - CPickupManager::ms_pickups);
            CPickupManager::RemovePickup(CPickupManager::HandleOf(slot));
        }
        return false;
    }

    bool collected = false;
    // The on-foot touch: within 2 units in height and a squared ground distance below 1.8.
    const CVec3 feet = ped->GetPosition();
    const bool touched = !vehicle && ped->IsLiving() && !IsHidden(p) && std::abs(feet.z - at.z) < 2.0f &&
                         GroundDistanceSq(feet, at) < 1.8f;
    const CPickupSpecialModels& m = CPickupManager::ms_models;
    if (touched) {
        const int32_t model = p.model;
        bool refused = false;
        if (model == m.bodyarmour && ped->armour > record.maxArmour - 0.2f)
            refused = true;
        if (model == m.health && ped->health > record.maxHealth - 0.2f)
            refused = true;
        if (p.kind == 21 && CScriptEngine::IsOnMission())
            refused = true;
        if (p.kind == 16 && p.accrued < 10.0f)
            refused = true;
        if (!refused) {
            switch (p.kind) {
            case 2:
            case 15:
                p.timer = now + (p.kind == 2 ? 30000u : model == m.bribe ? 300000u : 360000u);
                DeleteObject(p);
                p.flags |= kCollected;
                collected = true;
                break;
            case 3:
            case 4:
            case 5:
            case 22:
                DeleteObject(p);
                p.kind = 0;
                p.flags |= kCollected;
                collected = true;
                break;
            case 8:
            case 19:
                AddMoney(CPlayerRecord::ms_players[0].money, p.amount);
                DeleteObject(p);
                p.kind = 0;
                p.flags |= kCollected;
                CAudioSystem::PlayFrontEndSound(7, 0.0f, 1.0f);
                collected = true;
                break;
            case 16:
                AddMoney(record.money, static_cast<int64_t>(p.accrued));
                p.accrued = 0.0f;
                CAudioSystem::PlayFrontEndSound(7, 0.0f, 1.0f);
                break;
            default: break;
            }
        }
    }

    if (!collected && (p.kind == 4 || p.kind == 5 || p.kind == 8) && now > p.timer) {
        DeleteObject(p);
        p.kind = 0;
        p.flags |= kCollected;
    }
    return collected;
}

void CPickupManager::RemoveDroppedWeapons()
{
    for (int32_t i = 0; i < kCount; ++i)
        if (ms_pickups[i].kind == 22)
            Clear(ms_pickups[i], i);
}

void CPickupManager::RemoveDroppedInRadius(const CVec3& centre, float radius)
{
    for (int32_t i = 0; i < kCount; ++i) {
        CPickup& p = ms_pickups[i];
        if ((p.kind == 4 || p.kind == 8) && DistanceSq(p.GetPosition(), centre) < radius * radius)
            Clear(p, i);
    }
}

void CPickupManager::RemoveInBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    for (int32_t i = 0; i < kCount; ++i) {
        CPickup& p = ms_pickups[i];
        const CVec3 at = p.GetPosition();
        if (p.kind != 0 && at.x >= minX && at.x <= maxX && at.y >= minY && at.y <= maxY && at.z >= minZ &&
            at.z <= maxZ)
            Clear(p, i);
    }
}

void CPickupManager::RemoveAllObjects()
{
    for (CPickup& p : ms_pickups)
        if (p.kind != 0) {
            CPickup::DeleteObject(p);
            p.flags &= ~CPickup::kNear;
        }
}

void CPickupManager::AdvanceRegenTimers(uint32_t ms)
{
    for (CPickup& p : ms_pickups)
        if (p.kind != 0 && p.kind != 16)
            p.timer = p.timer > ms ? p.timer - ms : 0;
}

void CPickupManager::Save(uint8_t* out)
{
    std::memset(out, 0, kSaveSize);
    for (int32_t i = 0; i < kCount; ++i) {
        const CPickup& p = ms_pickups[i];
        uint8_t* r = out + i * kSaveRecordSize;
        std::memcpy(r + 0, &p.accrued, 4);
        std::memcpy(r + 8, &p.amount, 4);
        std::memcpy(r + 12, &p.timer, 4);
        std::memcpy(r + 16, p.position, 6);
        std::memcpy(r + 22, &p.rate, 2);
        std::memcpy(r + 24, &p.model, 2);
        std::memcpy(r + 26, &p.generation, 2);
        r[28] = p.kind;
        r[29] = p.flags;
    }
    uint8_t* tail = out + kCount * kSaveRecordSize;
    std::memcpy(tail, &ms_collectedIndex, 2);
    tail[2] = ms_helpCount;
    std::memcpy(tail + 3, ms_collected, sizeof(ms_collected));
}

void CPickupManager::Load(const uint8_t* in)
{
    for (int32_t i = 0; i < kCount; ++i) {
        CPickup& p = ms_pickups[i];
        const uint8_t* r = in + i * kSaveRecordSize;
        std::memcpy(&p.accrued, r + 0, 4);
        p.object = nullptr;
        std::memcpy(&p.amount, r + 8, 4);
        std::memcpy(&p.timer, r + 12, 4);
        std::memcpy(p.position, r + 16, 6);
        std::memcpy(&p.rate, r + 22, 2);
        std::memcpy(&p.model, r + 24, 2);
        std::memcpy(&p.generation, r + 26, 2);
        p.kind = r[28];
        p.flags = r[29];
    }
    const uint8_t* tail = in + kCount * kSaveRecordSize;
    std::memcpy(&ms_collectedIndex, tail, 2);
    if (ms_collectedIndex >= kRingSize)
        ms_collectedIndex = 0;
    ms_helpCount = tail[2];
    std::memcpy(ms_collected, tail + 3, sizeof(ms_collected));
    ms_textCount = 0;
}

void CPickupManager::CreateMoneyPickups(int32_t total, float x, float y, float z)
{
    int32_t n = total / 20 + 1;
    if (n > 7)
        n = 7;
    const int32_t each = total / n;
    constexpr float kByteToRadians = 6.2831855f / 256.0f;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t amount = each + GameRandom() % 4;
        x += 1.5f * std::sin(static_cast<float>(GameRandom() & 0xFF) * kByteToRadians);
        y += 1.5f * std::cos(static_cast<float>(GameRandom() & 0xFF) * kByteToRadians);
        uint8_t found = 0;
        const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, x, y, z);
        if (found)
            CreatePickup(ms_models.money, 8, static_cast<uint32_t>(amount), 0, 0, nullptr, x, y, ground + 0.5f);
    }
}

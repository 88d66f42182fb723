#include "Code/Core/PlayerRecord.h"

#include "Code/Core/WorldEntity.h"

int32_t CPlayerRecord::currentPlayer = 0;

namespace {
CWorldEntity* g_peds[2] = {};

int32_t Slot(int32_t index) { return index < 0 ? (CPlayerRecord::currentPlayer == 1 ? 1 : 0) : (index == 1 ? 1 : 0); }
} // namespace

// INTERIM: no player ped class exists yet.
CPedEntity* CPlayerRecord::GetPed(int32_t) { return nullptr; }
// INTERIM: the record's ped pointer only.
CWorldEntity* CPlayerRecord::PedEntity(int32_t index) { return g_peds[Slot(index)]; }
// INTERIM: the record's ped pointer only.
void CPlayerRecord::SetPedEntity(int32_t index, CWorldEntity* ped) { g_peds[Slot(index)] = ped; }
// INTERIM: the record's ped pointer only.
void CPlayerRecord::ForgetPed(int32_t index) { g_peds[Slot(index)] = nullptr; }
// INTERIM: the ped's position, or the origin without a ped.
CVec3 CPlayerRecord::GetPosition(int32_t index)
{
    const CWorldEntity* ped = PedEntity(index);
    return ped ? ped->GetPosition() : CVec3{0.0f, 0.0f, 0.0f};
}
// INTERIM: the record keeps nothing but its ped, which clearing does not touch.
void CPlayerRecord::Clear(int32_t) {}
// INTERIM: no player textures yet.
void CPlayerRecord::ReleaseTexture(int32_t) {}

#include "Code/gameplay/GarageManager.h"

#include <cstdio>

// INTERIM: no garages yet.
void CGarageManager::Init(SgCamera*) {}
// INTERIM: no garages yet.
void CGarageManager::Update() {}
// INTERIM: no garages yet.
void CGarageManager::DrawMessages() {}
// INTERIM: no garages yet.
void CGarageManager::Shutdown() {}

// INTERIM: no garage table yet; the garage is counted and kept as the last one.
int16_t CGarageManager::AddGarage(int32_t type, const char* name, uint32_t flags, float x1, float y1, float z1,
                                  float x2, float y2, float x3, float y3, float z2)
{
    lastAdded.type = type;
    std::snprintf(lastAdded.name, sizeof(lastAdded.name), "%s", name ? name : "");
    lastAdded.flags = flags;
    const float coords[8] = {x1, y1, z1, x2, y2, x3, y3, z2};
    for (int32_t i = 0; i < 8; ++i)
        lastAdded.coords[i] = coords[i];
    return static_cast<int16_t>(garagesAdded++);
}

#include "Code/worldfx/Markers.h"

// INTERIM: marker layer state; nothing sets it yet.
uint8_t CMarkers::noMinimumStep = 0;

// INTERIM: no markers yet.
void CMarkers::Init() {}
// INTERIM: no markers yet.
void CMarkers::Update() {}
// INTERIM: no markers yet.
void CMarkers::Render() {}
// INTERIM: no markers yet.
void CMarkers::DrawLabels() {}
// INTERIM: no markers yet.
void CMarkers::Shutdown() {}

void CWorldMarkers::RemoveCheckpoint(uint32_t id, int16_t type)
{
    for (CCheckpoint& c : checkpoints) {
        if (c.id == id && c.type == type) {
            c.type = 257;
            c.active = 0;
            c.id = 0;
        }
    }
}

#include "Code/worldfx/Occlusion.h"

// INTERIM: no occluder table yet; the occluder is counted and kept as the last one.
void COcclusion::AddOccluder(int32_t flags, bool interior, float x, float y, float z, float width, float length,
                             float height, float rotationZ, float rotationY, float rotationX)
{
    lastAdded = {flags, interior, {x, y, z, width, length, height, rotationZ, rotationY, rotationX}};
    ++occludersAdded;
}

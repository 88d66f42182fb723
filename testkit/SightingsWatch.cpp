#include "testkit/SightingsWatch.h"

#include "Code/ai/PlayerSightings.h"
#include "Code/camera/GameCamera.h"

namespace testkit {

SightingsWatch::SightingsWatch(const CVec3& camera) : m_keptCamera(CGameCamera::cameraMatrix.position)
{
    CPlayerSightings::Reset();
    CPlayerSightings::flags = CPlayerSightings::FLAG_ENABLED;
    CPlayerSightings::radius = 1.0e7f;
    CGameCamera::cameraMatrix.position = camera;
}

SightingsWatch::~SightingsWatch()
{
    CPlayerSightings::Reset();
    CGameCamera::cameraMatrix.position = m_keptCamera;
}

int32_t SightingsWatch::Count(int32_t kind, const CWorldEntity* entity)
{
    int32_t n = 0;
    for (const CPlayerSightings::Entry& e : CPlayerSightings::entries)
        n += e.entity && e.entity == entity && e.kind == kind ? 1 : 0;
    return n;
}

int32_t SightingsWatch::Listed()
{
    int32_t n = 0;
    for (const CPlayerSightings::Entry& e : CPlayerSightings::entries)
        n += e.entity ? 1 : 0;
    return n;
}

} // namespace testkit

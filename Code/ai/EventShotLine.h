#pragma once
#include <cstdint>

#include "Code/ai/EventTypes.h"

// A shot that passed close: it concerns the living non-players beside the line ahead of its start.
class CEventShotLine : public CEventShotFired {
public:
    CEventShotLine(CWorldEntity* shooter, const CVec3& start, const CVec3& end, bool silenced)
        : CEventShotFired(shooter, silenced, start, end)
    {
    }
    VRX_EVENT_EDITABLE(CEventShotLine, 49, 36)
    bool ConcernsPed(CPedEntity* ped) const override;
};
VRX_EVENT_FITS(CEventShotLine);

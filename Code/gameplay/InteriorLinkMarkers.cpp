#include "Code/gameplay/InteriorLinkMarkers.h"

#include <cstdio>

// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Update() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Reset() {}
// INTERIM: no entry/exit markers yet.
void CInteriorLinkMarkers::Shutdown() {}

// INTERIM: only the last marker added has a flag word.
uint32_t CInteriorLinkMarkers::GetFlags(int32_t index)
{
    return markersAdded > 0 && index == markersAdded - 1 ? lastAdded.flags : 0;
}

// INTERIM: only the last marker added has a flag word.
void CInteriorLinkMarkers::SetFlags(int32_t index, uint32_t flags)
{
    if (markersAdded > 0 && index == markersAdded - 1)
        lastAdded.flags = flags;
}

// INTERIM: no marker pool yet; the marker is counted and kept as the last one.
int32_t CInteriorLinkMarkers::AddMarker(int32_t area, uint32_t flags, int32_t extraColours, int32_t openHour,
                                        int32_t closeHour, int32_t populationKind, const char* name,
                                        const float (&values)[11])
{
    lastAdded.area = area;
    lastAdded.flags = flags;
    lastAdded.extraColours = extraColours;
    lastAdded.openHour = openHour;
    lastAdded.closeHour = closeHour;
    lastAdded.populationKind = populationKind;
    std::snprintf(lastAdded.name, sizeof(lastAdded.name), "%s", name ? name : "");
    for (int32_t i = 0; i < 11; ++i)
        lastAdded.values[i] = values[i];
    return markersAdded++;
}

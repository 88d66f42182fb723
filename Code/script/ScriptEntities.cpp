#include "Code/Core/Vec3.h"
#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"

// INTERIM: the ped alone is placed; a vehicle it sits in and a squad it leads stay where they are.
void CScriptEngine::MoveEntityTo(CScriptThread*, CPedEntity* ped, bool, bool addBaseHeight, float x, float y,
                                 float z)
{
    if (!ped)
        return;
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    if (addBaseHeight)
        z += ped->GetBaseHeight();
    RemoveBlockersAt(CVec3(x, y, z), ped);
    ped->Teleport(x, y, z);
}

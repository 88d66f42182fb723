// The carry task a script gives a ped, and the projectile test of a rectangle that need not line up with the axes.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"

// The operands come in three runs: seven values, two text labels, one more value. The second
// ReadParameters overwrites ScriptParams[0], so the first seven are copied out before it.
void CScriptThread::GiveCarryObjectTask(int32_t slot, int32_t op)
{
    ReadParameters(7);
    const int32_t pedHandle = ScriptParams[0].i;
    CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
    const CVec3 offset(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f);
    const auto bone = static_cast<uint8_t>(ScriptParams[5].i);
    const auto holdFlags = static_cast<uint8_t>(ScriptParams[6].i);
    char anim[17] = {};
    char block[17] = {};
    ReadTextLabel(anim, 16);
    ReadTextLabel(block, 16);
    ReadParameters(1);
    const int32_t animFlags = ScriptParams[0].i != 0 ? 16 : 24;

    CTaskSimpleHoldEntity* carry;
    // Either name being "NULL" is enough to hold the object without an animation; animFlags then
    // goes unused.
    if (std::strcmp(anim, "NULL") == 0 || std::strcmp(block, "NULL") == 0)
        carry = new CTaskSimpleHoldEntity(object, &offset, bone, holdFlags, CTaskSimpleHoldEntity::kNoAnim, 0, false);
    else
        carry = new CTaskSimpleHoldEntity(object, &offset, bone, holdFlags, anim, block, animFlags);
    if (!carry)
        return;
    // A ped handle of -1 stands for the sequence being built, but only under this opcode. The
    // wrapper carries the slot along, since no task manager is at hand yet. With another opcode,
    // -1 ends in the null ped branch below.
    if (pedHandle == -1 && op == kCarryToSequenceOp) {
        GivePedTask(-1, new CTaskSimpleSetSecondaryTask(true, slot, carry), op);
        return;
    }
    CPedEntity* ped = pedHandle == -1 ? nullptr : CEntityPools::PedFromHandle(pedHandle);
    if (!ped || !ped->mind) {
        // Nothing has taken the task over at this point, so it has to be deleted here.
        delete carry;
        return;
    }
    ped->mind->taskManager.AssignSecondary(carry, slot);
    // With no free entry the ped still carries the object; only the status record is left out.
    const int32_t entry = CScriptTaskStatusTable::FirstFree();
    if (entry >= 0)
        CScriptTaskStatusTable::entries[entry].SetStartedTask(ped, op, carry);
}

bool CScriptThread::IsProjectileInAngledArea(bool threeD)
{
    ReadParameters(threeD ? 8 : 6);
    // n is the number of coordinates per point, so it also gives the operand places: in 3-D point
    // 2 starts at 3, the width is 6 and the marker switch 7; in 2-D these are 2, 4 and 5.
    const int32_t n = threeD ? 3 : 2;
    const float x1 = ScriptParams[0].f, y1 = ScriptParams[1].f;
    const float x2 = ScriptParams[n].f, y2 = ScriptParams[n + 1].f;
    const float z1 = threeD ? ScriptParams[2].f : 0.0f, z2 = threeD ? ScriptParams[5].f : 0.0f;
    const float width = ScriptParams[2 * n].f;
    const bool show = ScriptParams[2 * n + 1].i != 0;

    // The second side leaves point 1 at right angles to the first, to the left of it (the heading from point 1 to
    // point 2 plus a quarter turn). It is taken from the first side itself so that a point on that side lies at
    // exactly 0 across it.
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction, so the side falls back to -x and the division by zero is
    // avoided.
    float sideX = -1.0f, sideY = 0.0f;
    if (length > 0.0f) {
        sideX = -dy / length;
        sideY = dx / length;
    }
    const float lowZ = std::fmin(z1, z2), highZ = std::fmax(z1, z2);

    bool found = false;
    for (int32_t i = 0; i < CProjectileManager::kRecords && !found; ++i) {
        CVec3 p;
        if (!CProjectileManager::GetPosition(i, &p))
            continue;
        const float px = p.x - x1, py = p.y - y1;
        // Projects the point on the first side and on its normal. With point 1 (0,0), point 2
        // (10,0) and width 4, a projectile at (3,2) has along 3 and across 2 and is inside; at
        // (3,-1) across is -1 and it is outside. With equal points only a projectile exactly at
        // point 1 can match.
        const float along = length > 0.0f ? (px * dx + py * dy) / length : (px == 0.0f && py == 0.0f ? 0.0f : -1.0f);
        const float across = length > 0.0f ? (py * dx - px * dy) / length : 0.0f;
        found = along >= 0.0f && along <= length && across >= 0.0f && across <= width &&
                (!threeD || (p.z >= lowZ && p.z <= highZ));
    }
    if (show) {
        const float sx = sideX * width, sy = sideY * width;
        // ip already stands behind the operands, so the sum is the same whenever this thread
        // repeats this command.
        const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
        CScriptEngine::DrawAngledArea(owner, x1, y1, x2, y2, x2 + sx, y2 + sy, x1 + sx, y1 + sy,
                                      threeD ? (z1 + z2) * 0.5f : -100.0f);
    }
    return found;
}

/*
 * Runs the script opcodes 0..99: thread control, jumps and calls in the switch, assignment,
 * arithmetic and compares in ArithmeticBlock00, which gets whatever the switch does not list.
 * Operands are fetched from the script into the shared ScriptParams, so each handler must use or
 * copy them before the next read or result write replaces them. Waiting and ending the thread
 * return 1, other handled opcodes 0, and unclaimed ones -1. Compares leave their result in the
 * condition flag, which opcode 77 tests.
 */
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"

using namespace script_arith;

namespace {

// A plain script-space offset of a thread start (no negative form); null with a script error when it is outside.
uint8_t* StartOffset(CScriptThread* thread, int32_t offset)
{
    // The end is exclusive: an offset equal to kScriptSpaceSize is already outside.
    if (offset < 0 || offset >= kScriptSpaceSize) {
        thread->ScriptError("a thread start leaves script space");
        return nullptr;
    }
    return ScriptSpace + offset;
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock00(int32_t op)
{
    switch (op) {
    case 0:
        return 0;
    case 1:
        ReadParameters(1);
        // A wait of exactly 1234 is no wait at all: wakeTime stays as it is and 0 is returned
        // instead of 1.
        if (ScriptParams[0].i == 1234)
            return 0;
        wakeTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(ScriptParams[0].i);
        return 1;
    case 2:
        ReadParameters(1);
        JumpTo(ScriptParams[0].i);
        return 0;
    case 3:
        ReadParameters(1);
        // The operand is in thousandths: 500 shakes with 0.5.
        CGameCamera::Shake(static_cast<float>(ScriptParams[0].i) * 0.001f);
        return 0;
    case 77:
        // The target is read even when the condition holds, since the read is what moves ip past
        // it.
        ReadParameters(1);
        if (!condResult)
            JumpTo(ScriptParams[0].i);
        return 0;
    case 78:
        EndThread();
        return 1;
    case 79: {
        ReadParameters(1);
        uint8_t* start = StartOffset(this, ScriptParams[0].i);
        if (!start)
            return 0;
        CScriptThread* started = CScriptEngine::StartThread(start);
        if (!started) {
            ScriptError("no free thread record");
            return 0;
        }
        PassArguments(started);
        return 0;
    }
    case 80:
        ReadParameters(1);
        if (stackDepth >= kReturnDepth) {
            ScriptError("calls nest deeper than the return stack");
            return 0;
        }
        // ip is saved after the operand is read and before the jump changes it, so the return
        // lands on the command behind the call.
        returnStack[stackDepth++] = ip;
        JumpTo(ScriptParams[0].i);
        return 0;
    case 81:
        if (stackDepth == 0) {
            ScriptError("a return without a call");
            return 0;
        }
        ip = returnStack[--stackDepth];
        return 0;
    case 82:
        // The six operands are not used, but they must be read for ip to reach the next command.
        ReadParameters(6);
        return 0;
    case 83:
        CreatePlayerCommand();
        return 0;
    default:
        return ArithmeticBlock00(op);
    }
}

// Assignment, arithmetic and compare of opcodes 4..70 and 88..99.
int8_t CScriptThread::ArithmeticBlock00(int32_t op)
{
    if (op >= 4 && op <= 23) {
        // The variable stands before the value in the script, so its pointer has to be fetched
        // first.
        void* var = GetVariablePointer();
        ReadParameters(1);
        const int32_t v = ScriptParams[0].i;
        const float f = ScriptParams[0].f;
        switch (op) {
        // The raw 32 bits are stored, so a float operand passes through unchanged without a float
        // case.
        case 4: case 5: case 6: case 7: StoreInt(var, v); break;
        case 8: case 10: StoreInt(var, Add(LoadInt(var), v)); break;
        case 9: case 11: StoreFloat(var, LoadFloat(var) + f); break;
        case 12: case 14: StoreInt(var, Sub(LoadInt(var), v)); break;
        case 13: case 15: StoreFloat(var, LoadFloat(var) - f); break;
        case 16: case 18: StoreInt(var, Mul(LoadInt(var), v)); break;
        case 17: case 19: StoreFloat(var, LoadFloat(var) * f); break;
        case 20: case 22: StoreInt(var, Div(LoadInt(var), v)); break;
        default: StoreFloat(var, LoadFloat(var) / f); break;
        }
        return 0;
    }
    // Opcodes 61..65 are kept out here and end in the -1 below. The last branch of the chain, the
    // float equality, therefore sees 66..70 only.
    if ((op >= 24 && op <= 60) || (op >= 66 && op <= 70)) {
        ReadParameters(2);
        const int32_t a = ScriptParams[0].i, b = ScriptParams[1].i;
        const float fa = ScriptParams[0].f, fb = ScriptParams[1].f;
        bool result;
        // Each bound relies on the ones before it: opcode 40 fails the first two tests and
        // compares integers with >=, so operands 3 and 3 give true.
        if (op <= 31)
            result = a > b;
        else if (op <= 39)
            result = fa > fb;
        else if (op <= 47)
            result = a >= b;
        else if (op <= 55)
            result = fa >= fb;
        else if (op <= 60)
            result = a == b;
        else
            result = fa == fb;
        UpdateCompareFlag(result);
        return 0;
    }
    if (op >= 88 && op <= 99) {
        void* var = GetVariablePointer();
        ReadParameters(1);
        const int32_t v = ScriptParams[0].i;
        const float f = ScriptParams[0].f;
        // Parity picks the type in this range: 88 adds integers and 89 floats, 96 subtracts
        // integers and 97 floats.
        const bool isFloat = op % 2 == 1;
        if (op <= 95) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) + f);
            else
                StoreInt(var, Add(LoadInt(var), v));
        } else if (isFloat) {
            StoreFloat(var, LoadFloat(var) - f);
        } else {
            StoreInt(var, Sub(LoadInt(var), v));
        }
        return 0;
    }
    return -1;
}

// Opcode 83: the player's ped made at a point and put under the player's control.
void CScriptThread::CreatePlayerCommand()
{
    ReadParameters(4);
    const int32_t index = ScriptParams[0].i;
    float x = ScriptParams[1].f, y = ScriptParams[2].f, z = ScriptParams[3].f;
    // The player's model must be in memory before the ped is made, so a missing one is requested
    // and loaded at once.
    if (!CResourceStreamer::IsModelLoaded(0)) {
        CResourceStreamer::SetSpecialModel(0, "player", 26);
        CResourceStreamer::LoadRequestedNow(false);
    }
    CPlayerPedEntity* ped = CPlayerPedEntity::CreatePlayer(index);
    if (!ped) {
        // A full ped pool: nothing is made and the result names no player.
        ScriptParams[0].i = -1;
        // The result is written on failure too, since the command's result variable still has to
        // be consumed.
        WriteParameters(1);
        return;
    }
    ped->SetCreatorKind(2);
    // A second player starts the two-player game: the vehicles remembered for the first are let go.
    if (index == 1)
        CTrafficControl::ForgetAllVehicles();
    // The ped leaves the grid before it moves and is added again at its new place, so the grid
    // does not keep it under the old position.
    CWorldGrid::RemoveEntity(ped);
    // A height of -100 or less asks for the ground. The base height is added in either case:
    // ground 12 and base height 1 put the ped at 13.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    z += ped->GetBaseHeight();
    const CVec3 at(x, y, z);
    ped->SetPosition(at);
    CScriptEngine::RemoveBlockersAt(at, ped);
    CWorldGrid::AddEntity(ped);
    // The result is the player index, not a ped pool handle.
    ScriptParams[0].i = index;
    WriteParameters(1);
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskSimplePlayerControl, 4);
}

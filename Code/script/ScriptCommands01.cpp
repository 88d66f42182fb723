#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

using namespace script_arith;

int8_t CScriptThread::HandleOpcodeBlock01(int32_t op)
{
    switch (op) {
    case 155: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        if (isMission)
            CMissionCleanupList::Remove(ped, 2);
        CScriptEngine::DeletePed(ped);
        return 0;
    }
    case 160: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // A stale handle leaves the result variables as they are.
            for (int32_t i = 0; i < 3; ++i)
                GetVariablePointer();
            return 0;
        }
        const CWorldEntity* at = ped->IsInVehicle() && ped->vehicle ? static_cast<const CWorldEntity*>(ped->vehicle)
                                                                     : ped;
        const CVec3 p = at->GetPosition();
        ScriptParams[0].f = p.x;
        ScriptParams[1].f = p.y;
        ScriptParams[2].f = p.z;
        WriteParameters(3);
        return 0;
    }
    case 191:
        ScriptParams[0].i = CTimeOfDay::hours;
        ScriptParams[1].i = CTimeOfDay::minutes;
        WriteParameters(2);
        return 0;
    case 192:
        ReadParameters(2);
        CTimeOfDay::SetTime(ScriptParams[0].i, ScriptParams[1].i, CTimeOfDay::weekday);
        return 0;
    case 193:
        ReadParameters(2);
        ScriptParams[0].i = CTimeOfDay::MinutesUntil(ScriptParams[0].i, ScriptParams[1].i);
        WriteParameters(1);
        return 0;
    case 195:
    case 196:
        return 0;
    default:
        return ArithmeticBlock01(op);
    }
}

// Assignment, arithmetic, time-step rates, conversions, absolute values and random numbers of opcodes 100..153.
int8_t CScriptThread::ArithmeticBlock01(int32_t op)
{
    if (op >= 100 && op <= 147) {
        void* var = GetVariablePointer();
        ReadParameters(1);
        const int32_t v = ScriptParams[0].i;
        const float f = ScriptParams[0].f;
        const bool isFloat = op % 2 == 1;
        const float step = CFrameClock::timeStep;
        if (op <= 103) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) - f);
            else
                StoreInt(var, Sub(LoadInt(var), v));
        } else if (op <= 111) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) * f);
            else
                StoreInt(var, Mul(LoadInt(var), v));
        } else if (op <= 119) {
            if (isFloat)
                StoreFloat(var, LoadFloat(var) / f);
            else if (op != 114 || v != 0)
                StoreInt(var, Div(LoadInt(var), v));
        } else if (op <= 125) {
            StoreFloat(var, LoadFloat(var) + f * step);
        } else if (op <= 131) {
            StoreFloat(var, LoadFloat(var) - f * step);
        } else if (op <= 139) {
            StoreInt(var, v);
        } else if (op % 2 == 0) {
            StoreInt(var, Truncate(f));
        } else {
            StoreFloat(var, static_cast<float>(v));
        }
        return 0;
    }
    if (op >= 148 && op <= 153) {
        void* var = GetVariablePointer();
        if (op <= 149) {
            StoreInt(var, Abs(LoadInt(var)));
        } else if (op <= 151) {
            StoreFloat(var, std::fabs(LoadFloat(var)));
        } else if (op == 152) {
            for (int32_t i = 0; i < 3; ++i)
                GameRandom();
            StoreFloat(var, static_cast<float>(GameRandom()) / 65536.0f);
        } else {
            StoreInt(var, GameRandom());
        }
        return 0;
    }
    return -1;
}

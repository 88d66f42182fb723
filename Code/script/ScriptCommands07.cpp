#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

namespace {

constexpr int32_t kFireHandleKind = 5;

} // namespace

int8_t CScriptThread::HandleOpcodeBlock07(int32_t op)
{
    switch (op) {
    case 719: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        ScriptParams[0].i = CFireRegistry::StartScriptFire(point, nullptr, static_cast<int8_t>(ScriptParams[3].i),
                                                           ScriptParams[4].i);
        WriteParameters(1);
        return 0;
    }
    case 720: {
        ReadParameters(1);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kFireHandleKind);
        UpdateCompareFlag(index >= 0 && CFireRegistry::IsScriptFireOut(index));
        return 0;
    }
    case 721: {
        ReadParameters(1);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kFireHandleKind);
        if (index >= 0)
            CFireRegistry::RemoveScriptFire(index);
        return 0;
    }
    case 794:
        CFireRegistry::RemoveAllScriptFires();
        return 0;
    default:
        return -1;
    }
}

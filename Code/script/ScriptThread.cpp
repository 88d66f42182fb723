/*
 * Runs one script thread's bytecode for a frame and takes the thread out of play when it ends or
 * fails. Run settles a requested cutscene skip, the death or arrest of the player and a pending
 * call unwind first, then reads opcodes at ip and dispatches them through a table of member
 * handlers until one answers nonzero. Errors are recorded in scriptError, which Run tests after
 * each command so that a failing thread is stopped. Ending a thread moves its record from the
 * engine's active list to its idle list, then releases what it held.
 */
#include "Code/script/ScriptThread.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SmallTasks.h"

int32_t CScriptThread::maxCommandsPerRun = 100000;

CScriptThread::OpcodeHandler CScriptThread::opcodeBlocks[kBlockCount] = {
    &CScriptThread::HandleOpcodeBlock00, &CScriptThread::HandleOpcodeBlock01, &CScriptThread::HandleOpcodeBlock02,
    &CScriptThread::HandleOpcodeBlock03, &CScriptThread::HandleOpcodeBlock04, &CScriptThread::HandleOpcodeBlock05,
    &CScriptThread::HandleOpcodeBlock06, &CScriptThread::HandleOpcodeBlock07, &CScriptThread::HandleOpcodeBlock08,
    &CScriptThread::HandleOpcodeBlock09, &CScriptThread::HandleOpcodeBlock10, &CScriptThread::HandleOpcodeBlock11,
    &CScriptThread::HandleOpcodeBlock12, &CScriptThread::HandleOpcodeBlock13, &CScriptThread::HandleOpcodeBlock14,
    &CScriptThread::HandleOpcodeBlock15, &CScriptThread::HandleOpcodeBlock16, &CScriptThread::HandleOpcodeBlock17,
    &CScriptThread::HandleOpcodeBlock18, &CScriptThread::HandleOpcodeBlock19, &CScriptThread::HandleOpcodeBlock20,
    &CScriptThread::HandleOpcodeBlock21, &CScriptThread::HandleOpcodeBlock22, &CScriptThread::HandleOpcodeBlock23,
    &CScriptThread::HandleOpcodeBlock24, &CScriptThread::HandleOpcodeBlock25, &CScriptThread::HandleOpcodeBlock26,
};

namespace {

// Compares addresses as integers, because p may point into an unrelated block. Testing bytes
// against the space left avoids forming an address past the end: with size 10 and p at start + 8,
// 2 bytes fit and 3 do not. A p exactly at the end passes for 0 bytes.
bool Within(const uint8_t* p, int64_t bytes, const uint8_t* start, int64_t size)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    return a >= s && static_cast<int64_t>(a - s) <= size && bytes <= size - static_cast<int64_t>(a - s);
}

// Takes an active record off the active list and puts it at the head of the idle list.
void MoveToIdleList(CScriptThread* t)
{
    if (t->prev)
        t->prev->next = t->next;
    else if (CScriptEngine::activeList == t)
        CScriptEngine::activeList = t->next;
    if (t->next)
        t->next->prev = t->prev;
    t->prev = nullptr;
    // From here next leads into the idle list, so a loop over the active list must fetch the
    // successor before it runs a thread.
    t->next = CScriptEngine::idleList;
    if (CScriptEngine::idleList)
        CScriptEngine::idleList->prev = t;
    CScriptEngine::idleList = t;
}

} // namespace

// Leaves next untouched, so list membership stays with the caller.
void CScriptThread::Reset()
{
    std::memcpy(name, "noname\0\0", 8);
    prev = nullptr;
    baseIp = nullptr;
    ip = nullptr;
    std::memset(returnStack, 0, sizeof(returnStack));
    stackDepth = 0;
    isActive = 0;
    condResult = 0;
    isMission = 0;
    isStreamed = 0;
    commandFlag = 0;
    // 255 matches no kind tested in ReleaseScriptResources, so a thread that is not a brain
    // releases no entity.
    brainKind = 255;
    wakeTime = 0;
    std::memset(locals, 0, sizeof(locals));
    andOrState = 0;
    notFlag = 0;
    deathArrestCheck = 1;
    deathArrestExecuted = 0;
    pendingSkipJump = 0;
    usesMissionLocals = 0;
    baseSize = 0;
    scriptError = 0;
    commandLimitLogged = 0;
}

int32_t CScriptThread::IpOffset() const
{
    if (Within(ip, 0, ScriptSpace, kScriptSpaceSize))
        return static_cast<int32_t>(ip - ScriptSpace);
    if (baseIp && Within(ip, 0, baseIp, baseSize))
        return static_cast<int32_t>(ip - baseIp);
    return -1;
}

// Only the first error of a thread is logged. The name is printed with %.8s because it may fill
// its 8 bytes without a terminator.
void CScriptThread::ScriptError(const char* what)
{
    if (scriptError)
        return;
    scriptError = 1;
    char text[200];
    std::snprintf(text, sizeof(text), "script error in thread \"%.8s\" at offset %d: %s", name,
                  static_cast<int>(IpOffset()), what);
    CScriptEngine::LogScriptError(text);
}

bool CScriptThread::HasCodeOutsideScriptSpace(int32_t bytes)
{
    if (bytes >= 0 && baseIp && baseSize && Within(ip, bytes, baseIp, baseSize))
        return true;
    ScriptError("the code ends inside a command");
    return false;
}

bool CScriptThread::JumpTo(int32_t label)
{
    if (label >= 0) {
        if (label >= kScriptSpaceSize) {
            ScriptError("a label leaves script space");
            return false;
        }
        ip = ScriptSpace + label;
        return true;
    }
    // A negative label counts forward from baseIp: -20 leads to baseIp + 20. Widening before the
    // negation keeps the lowest int32 value from overflowing. The target byte itself must exist,
    // hence into + 1, and ip is unchanged on failure.
    const int64_t into = -static_cast<int64_t>(label);
    const bool inside = baseIp && (Within(baseIp, into + 1, ScriptSpace, kScriptSpaceSize) ||
                                   (baseSize && into < static_cast<int64_t>(baseSize)));
    if (!inside) {
        ScriptError("a label leaves the thread's code block");
        return false;
    }
    ip = baseIp + into;
    return true;
}

// States 1-8 AND and 21-28 OR that many further results into condResult, which must therefore
// start as 1 or 0 respectively. From state 22 with condResult 0, results 0 then 1 give 0 then 1,
// while the state goes 22, 21, 0. In state 0 a result simply replaces condResult.
void CScriptThread::UpdateCompareFlag(bool result)
{
    const uint8_t r = (notFlag ? !result : result) ? 1 : 0;
    if (andOrState == 0) {
        condResult = r;
    } else if (andOrState >= 1 && andOrState <= 8) {
        condResult = condResult & r;
        --andOrState;
    } else if (andOrState >= 21 && andOrState <= 28) {
        condResult = condResult | r;
        andOrState = andOrState == 21 ? 0 : static_cast<uint16_t>(andOrState - 1);
    }
}

void CScriptThread::Run()
{
    if (pendingSkipJump != 0 && CScriptEngine::IsSkipCutsceneRequested()) {
        CHudDisplay::ShowHelp(nullptr, nullptr);
        JumpTo(pendingSkipJump);
        pendingSkipJump = 0;
        // Clearing the wait lets the thread run from the skip label in this same frame.
        wakeTime = 0;
    }
    if (isMission && !scriptError)
        CheckDiedOrArrested();
    // Drops all nested calls at once and resumes at the return address of the outermost one.
    if (usesMissionLocals && CScriptEngine::gosubUnwindCountdown == 1 && stackDepth >= 1) {
        stackDepth = 0;
        ip = returnStack[0];
    }
    CScriptEngine::ResetSwitchState();
    // Tested before the wait, so a failed skip jump ends the thread even if it would still be
    // asleep.
    if (scriptError) {
        Abort();
        return;
    }
    if (CFrameClock::gameTimeMs < wakeTime)
        return;

    for (int32_t commands = 0;; ++commands) {
        // The thread is not ended here: ip stays where it is and the next Run continues from it,
        // with the message logged once.
        if (commands >= maxCommandsPerRun) {
            if (!commandLimitLogged) {
                commandLimitLogged = 1;
                char text[200];
                std::snprintf(text, sizeof(text),
                              "script error in thread \"%.8s\" at offset %d: %d commands without a wait", name,
                              static_cast<int>(IpOffset()), maxCommandsPerRun);
                CScriptEngine::LogScriptError(text);
            }
            return;
        }
        uint16_t opcode;
        if (!ReadCodeU16(&opcode)) {
            Abort();
            return;
        }
        // The top bit negates the condition and the rest is the opcode: 0x8038 is opcode 56
        // negated, handled by block 0. Opcodes reach 32767, so those from 2700 must share entry 26
        // to stay inside the table.
        notFlag = static_cast<uint8_t>(opcode >> 15);
        const int32_t op = opcode & 0x7FFF;
        const OpcodeHandler handler = op >= 2700 ? opcodeBlocks[26] : opcodeBlocks[op / 100];
        const int8_t result = (this->*handler)(op);
        if (scriptError) {
            Abort();
            return;
        }
        // A command that ended this thread must answer nonzero, since its record is already on the
        // idle list.
        if (result != 0)
            return;
    }
}

void CScriptThread::Abort()
{
    // Linking an idle record a second time would corrupt the list; at its head, the record would
    // become its own successor.
    if (!isActive)
        return;
    if (usesMissionLocals)
        CScriptEngine::missionRunning = 0;
    MoveToIdleList(this);
    Terminate();
}

void CScriptThread::CheckDiedOrArrested()
{
    if (deathArrestCheck != 1 || !CScriptEngine::IsOnMission())
        return;
    const CPlayerRecord& record = CPlayerRecord::Get(CPlayerRecord::currentPlayer);
    const int32_t flow = CSaveGame::saveFlowState;
    if ((record.deathState != 1 && record.deathState != 2) || (flow != 0 && flow != 7))
        return;
    // returnStack[0] is where the outermost call returns, so the script continues with the code
    // after that call, however deep it was.
    if (stackDepth >= 1) {
        stackDepth = 0;
        ip = returnStack[0];
    } else {
        // Missions are inside their outermost call whenever the on-mission variable is 1; without one there is
        // nowhere to return to, so the thread stays where it is.
        char text[200];
        std::snprintf(text, sizeof(text),
                      "script error in thread \"%.8s\" at offset %d: died or arrested outside the mission's call",
                      name, static_cast<int>(IpOffset()));
        CScriptEngine::LogScriptError(text);
    }
    CScreenMessages::ClearBriefs();
    CScriptEngine::WriteGlobalInt(CScriptEngine::onMissionVarOffset, 0);
    // EndThread reads this to withhold the checkpoint save after a death or arrest.
    deathArrestExecuted = 1;
    wakeTime = 0;
}

// Does not unlink the record, so callers move it to the idle list first. baseIp and locals[0] must
// still be intact, as the release looks up the streamed slot and the entity through them.
void CScriptThread::Terminate()
{
    isActive = 0;
    ReleaseScriptResources();
}

void CScriptThread::ReleaseScriptResources()
{
    if (isStreamed) {
        const int32_t slot = CStreamedScriptStore::IndexOfData(baseIp);
        // An index of kSlotCount or more means no slot is released, and the test above 0 keeps the
        // count from wrapping.
        if (slot < CStreamedScriptStore::kSlotCount && CStreamedScriptStore::slots[slot].useCount > 0)
            --CStreamedScriptStore::slots[slot].useCount;
    }
    // For brain threads locals[0] holds the entity's handle: a ped for kinds 0, 2, 3 and 5, an
    // object for 1 and 4. A handle that yields no entity is skipped.
    if (brainKind == 0 || brainKind == 2 || brainKind == 3 || brainKind == 5) {
        if (CPedEntity* ped = CEntityPools::PedFromHandle(locals[0])) {
            ped->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, false);
            if (brainKind == 5)
                CScriptBrainTaskTable::Assign(ped, new CTaskSimpleFinishNow);
        }
    } else if (brainKind == 1 || brainKind == 4) {
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(locals[0]))
            CScriptBrains::SetObjectState(object, 1);
    }
}

void CScriptThread::EndThread()
{
    if (usesMissionLocals)
        CScriptEngine::missionRunning = 0;
    MoveToIdleList(this);
    Terminate();
    // Comparing 8 characters includes the terminator, so only the exact name matches. The thread's
    // fields are still readable here because Terminate does not reset them.
    if (!usesMissionLocals || std::strncmp(name, "catalin", 8) == 0)
        return;
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    const CPlayerRecord& record = CPlayerRecord::Get(-1);
    if (ped && ped->pedState != 55 && record.deathState == 0 && deathArrestExecuted == 0 &&
        CSaveGame::saveFlowState == 0 && CSaveGame::offerCheckpointSave)
        CGameFlow::AutoSave(2, nullptr);
    // Cleared whether or not the save was made, but only after it.
    CSaveGame::missionReplayWord = 0;
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class CTask;
class CPedEntity;

// The script memory. The main part of the script file sits at offsets 0..269999 of `ScriptSpace`, the code of the
// running mission in the mission area after it; the thread that runs a mission keeps its locals in `MissionLocals`.
constexpr int32_t kScriptSpaceSize = 339000;
constexpr int32_t kScriptMainSize = 270000;
constexpr int32_t kMissionAreaOffset = kScriptMainSize;
constexpr int32_t kMissionAreaSize = kScriptSpaceSize - kScriptMainSize;   // 69000
constexpr int32_t kMissionLocalsSize = 4096;
constexpr int32_t kMissionLocalSlots = kMissionLocalsSize / 4;
alignas(4) extern uint8_t ScriptSpace[kScriptSpaceSize];
alignas(4) extern uint8_t MissionLocals[kMissionLocalsSize];

// One 32-bit entry of the parameter buffer, read as an integer or a float by the command.
union ScriptParam {
    int32_t i;
    uint32_t u;
    float f;
};
static_assert(sizeof(ScriptParam) == 4);

// The operand values of the command being executed.
constexpr int32_t kScriptParamCount = 32;
extern ScriptParam ScriptParams[kScriptParamCount];

// One cooperative script thread: where it is in the bytecode, its return stack, locals, timers and condition state.
class CScriptThread {
public:
    static constexpr int32_t kLocalCount = 40;
    static constexpr int32_t kLocalSlots = 42;   // the locals, then the two timers
    static constexpr int32_t kReturnDepth = 8;

    CScriptThread* next;
    CScriptThread* prev;
    char name[8];
    uint8_t* baseIp;
    uint8_t* ip;
    uint8_t* returnStack[kReturnDepth];
    uint16_t stackDepth;
    int32_t locals[kLocalSlots];   // 40 and 41 are the timers (unsigned milliseconds)
    uint8_t isActive;
    uint8_t condResult;
    uint8_t isMission;
    uint8_t isStreamed;
    uint8_t commandFlag;
    uint8_t brainKind;
    uint32_t wakeTime;
    uint16_t andOrState;
    uint8_t notFlag;
    uint8_t deathArrestCheck;
    uint8_t deathArrestExecuted;
    int32_t pendingSkipJump;
    uint8_t usesMissionLocals;
    // Bytes of the code block at baseIp when it lies outside script space (a streamed script's buffer).
    uint32_t baseSize;
    // Set when the thread did something no valid script does; the run loop then stops it.
    uint8_t scriptError;
    uint8_t commandLimitLogged;

    // Commands a thread may run in one frame without a wait before the run loop stops it, so that a script looping
    // without a wait cannot hold the game (100000). A host that runs scripts in bulk may lower it.
    static int32_t maxCommandsPerRun;

    // The state of a record that is started (and of all of them at initialisation).
    void Reset();
    void Run();
    void UpdateCompareFlag(bool result);
    // Sets ip from a label operand; false (with a script error) when the label leaves the thread's code.
    bool JumpTo(int32_t label);
    void CheckDiedOrArrested();
    void Terminate();
    // Opcode 78: unlinks the record to the idle list, terminates it and offers the checkpoint save of a mission.
    void EndThread();

    // Operand readers: each reads typed operands at ip and moves ip past them.
    void ReadParameters(int16_t count);
    int32_t PeekParameter();
    void WriteParameters(int16_t count);
    void* GetVariablePointer();
    // The same, with the bytes from the variable to the end of the storage that holds it (script space, the
    // thread's locals or the mission locals), so that a longer value is cut there.
    void* GetVariablePointer(int32_t* room);
    uint16_t GetGlobalVarOffset();
    void ReadTextLabel(char* buffer, int32_t size);
    // A garage named by a label operand: its index, -1 when no garage has the name.
    int32_t ReadGarageOperand();
    void PassArguments(CScriptThread* newThread);

    // Gives the ped of the handle a task from a script command (-1: a step of the sequence being built); the task is
    // handed on or deleted, and recorded under the tag in the script task status table when it is accepted.
    void GivePedTask(int32_t handle, CTask* task, int32_t tag);

    // Logs a script error with the thread's name and position and marks the thread to stop.
    void ScriptError(const char* what);
    // ip as an offset: into script space, or into the thread's own block.
    int32_t IpOffset() const;

    // The command handlers, one for each block of 100 opcodes (the last also takes every opcode from 2700).
    // Each answers 0 to continue, 1 to stop for this frame, -1 for an opcode without a case.
    using OpcodeHandler = int8_t (CScriptThread::*)(int32_t op);
    static constexpr int32_t kBlockCount = 27;
    static OpcodeHandler opcodeBlocks[kBlockCount];
    int8_t HandleOpcodeBlock00(int32_t op);
    int8_t HandleOpcodeBlock01(int32_t op);
    int8_t HandleOpcodeBlock02(int32_t op);
    int8_t HandleOpcodeBlock03(int32_t op);
    int8_t HandleOpcodeBlock04(int32_t op);
    int8_t HandleOpcodeBlock05(int32_t op);
    int8_t HandleOpcodeBlock06(int32_t op);
    int8_t HandleOpcodeBlock07(int32_t op);
    int8_t HandleOpcodeBlock08(int32_t op);
    int8_t HandleOpcodeBlock09(int32_t op);
    int8_t HandleOpcodeBlock10(int32_t op);
    int8_t HandleOpcodeBlock11(int32_t op);
    int8_t HandleOpcodeBlock12(int32_t op);
    int8_t HandleOpcodeBlock13(int32_t op);
    int8_t HandleOpcodeBlock14(int32_t op);
    int8_t HandleOpcodeBlock15(int32_t op);
    int8_t HandleOpcodeBlock16(int32_t op);
    int8_t HandleOpcodeBlock17(int32_t op);
    int8_t HandleOpcodeBlock18(int32_t op);
    int8_t HandleOpcodeBlock19(int32_t op);
    int8_t HandleOpcodeBlock20(int32_t op);
    int8_t HandleOpcodeBlock21(int32_t op);
    int8_t HandleOpcodeBlock22(int32_t op);
    int8_t HandleOpcodeBlock23(int32_t op);
    int8_t HandleOpcodeBlock24(int32_t op);
    int8_t HandleOpcodeBlock25(int32_t op);
    int8_t HandleOpcodeBlock26(int32_t op);
    // The shared operand forms of blocks 0 and 1, and the commands with longer bodies.
    int8_t ArithmeticBlock00(int32_t op);
    int8_t ArithmeticBlock01(int32_t op);
    void CreatePlayerCommand();
    void CreatePedCommand();
    // Block 200: the remembered player vehicle (217), the locate tests of a ped against a rectangle or box
    // (236-241, 254-259) or around another ped (242-244, 260-262), and the created object and seated ped.
    void RememberPlayerVehicle();
    void TestPedInArea(int32_t op);
    void TestPedNearPed(int32_t op);
    void CreateObjectCommand();
    void CreatePedInVehicleCommand();
    // Block 400: the locate tests of a ped against a rectangle or box (417-426), of a stopped car against a
    // rectangle or box (427, 428) and of a car around a point (429-432), and the ped made a passenger (456).
    void TestPedInBox(int32_t op);
    void TestCarInBox(int32_t op);
    void TestCarNearPoint(int32_t op);
    void CreatePassengerCommand();
    // Block 500: a ped within a rectangle (514-516) or box (517-519) around a car, by any means, on foot or in a
    // vehicle.
    void TestPedNearCar(int32_t op);
    // Block 1100: a ped within a rectangle (1137-1139) or box (1140-1142) around an object, by any means, on foot or
    // in a vehicle; and the end of every thread of a name (1113), answering 1 when the caller was among them.
    void TestPedNearObject(int32_t op);
    int8_t EndThreadsNamed();
    // A ped of the script's ped type for a vehicle seat: police (kind from the model), rescue or street ped; null
    // when the model operand names no model.
    static CPedEntity* MakePedOfType(int32_t type, int32_t model);
    // A created ped into the world and the script's count, its handle written, and onto the cleanup list in a
    // mission.
    void AddCreatedPed(CPedEntity* ped);
    // A created ped held still, owned by the script and stood upright 1 above the point (above the ground under it
    // for z at or below -100) with the spot cleared, then added as a created ped.
    void PlaceCreatedPed(CPedEntity* ped, float x, float y, float z);
    // Steps past the result operands of a command that has nothing to write, leaving the variables as they are.
    void SkipResultVariables(int32_t count);
    static int32_t GetPadValue(int32_t pad, int32_t control);
    // Block 1200: the locate tests of an object around a point (1253, 1254) or between two corners (1257, 1258),
    // and the help text (1298).
    void TestObjectInBox(int32_t op);
    void ShowHelpCommand();
    // The carry task of an object for a ped in a secondary slot (1802, 2464; with ped -1 only 1802 adds it to the
    // open sequence), and whether a projectile lies in a rectangle given by one side and a width (1837), or in a box
    // of it between two heights (1838).
    static constexpr int32_t kCarryToSequenceOp = 1802;
    void GiveCarryObjectTask(int32_t slot, int32_t op);
    bool IsProjectileInAngledArea(bool threeD);

    // Bytecode access at ip, checked against the thread's code; false (with a script error) past its end.
    bool HasCode(int32_t bytes);
    bool ReadCodeU8(uint8_t* out);
    bool ReadCodeU16(uint16_t* out);
    bool ReadCodeI32(int32_t* out);

    // Block 1500: a ped within a rectangle given by one side and a width (1526-1531), or a box of that rectangle
    // between two heights (1532-1537), by any means, on foot or in a vehicle, optionally stopped.
    void TestPedInAngledArea(int32_t op);
    // Reads the operands of a named-animation command (1541, 2066, 2186, 2586) and gives the ped, or the open
    // sequence, the task that plays the animation.
    void PlayNamedAnimTaskHelper(int32_t op);

private:
    // HasCode for ip outside script space: the thread's own block, else a script error.
    bool HasCodeOutsideScriptSpace(int32_t bytes);
    // Stops the thread after a script error or when a command ends it by name: the mission flag, the record to the
    // idle list, Terminate.
    void Abort();
    // The 32-bit variable an operand of type 2, 3, 7 or 8 names (its type byte already read); null on a script
    // error.
    uint8_t* VariableOfType(uint8_t type);
    // The first byte of the text variable of types 10-13 and 16-19, with the bytes it holds; null on a script
    // error.
    uint8_t* TextVariableOfType(uint8_t type, int32_t* length);
    // A local slot (a mission-locals slot with usesMissionLocals) holding `slots` consecutive slots; null and a
    // script error when they leave the thread's locals.
    uint8_t* LocalSlot(int64_t index, int32_t slots);
    // Reads the index variable of an array operand.
    bool ReadArrayIndex(uint16_t indexVar, uint16_t flags, bool wide, int64_t* out);
    // The value of an operand of types 1-8 (type byte already read); false for other types or an error.
    bool ReadValueOfType(uint8_t type, int32_t* out);
    // The release of a streamed script's use count and of a brain's entity when the thread ends.
    void ReleaseScriptResources();
};
static_assert(offsetof(CScriptThread, locals) % 4 == 0);

// The bytecode readers run for every operand: script space is tested inline, anything else out of line.
inline bool CScriptThread::HasCode(int32_t bytes)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(ip) - reinterpret_cast<uintptr_t>(ScriptSpace);
    if (at <= static_cast<uintptr_t>(kScriptSpaceSize) && static_cast<uintptr_t>(bytes) <= kScriptSpaceSize - at)
        return true;
    return HasCodeOutsideScriptSpace(bytes);
}

inline bool CScriptThread::ReadCodeU8(uint8_t* out)
{
    if (!HasCode(1))
        return false;
    *out = *ip++;
    return true;
}

inline bool CScriptThread::ReadCodeU16(uint16_t* out)
{
    if (!HasCode(2))
        return false;
    std::memcpy(out, ip, 2);
    ip += 2;
    return true;
}

inline bool CScriptThread::ReadCodeI32(int32_t* out)
{
    if (!HasCode(4))
        return false;
    std::memcpy(out, ip, 4);
    ip += 4;
    return true;
}

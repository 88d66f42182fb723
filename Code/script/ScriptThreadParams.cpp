/*
 * Decodes the operands that follow a command in script code, moving the thread's code pointer past
 * each one; only PeekParameter puts it back. A type byte comes first and picks how the rest is
 * read: literals go through ReadValueOfType, variables through VariableOfType or
 * TextVariableOfType, and array forms also need ReadArrayIndex. Numbers pass through the shared
 * ScriptParams, which ReadParameters fills and WriteParameters copies into variables. Operands
 * must be read in the order they are stored, since finding one means passing those before it.
 */
#include <cstring>

#include "Code/gameplay/GarageManager.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

// One set serves all threads, so copy out a value that must outlast the next ReadParameters.
ScriptParam ScriptParams[kScriptParamCount];

namespace {

// Operand types.
enum : uint8_t {
    // The order of the values matters: 10 to 13 and 16 to 19 are tested as ranges for text
    // variables, 1 to 8 as the range PeekParameter accepts, and 16 upwards as long texts.
    kEndOfArguments = 0,
    kInt32 = 1,
    kGlobal = 2,
    kLocal = 3,
    kInt8 = 4,
    kInt16 = 5,
    kFloat = 6,
    kGlobalArray = 7,
    kLocalArray = 8,
    kShortText = 9,
    kGlobalShortText = 10,
    kLocalShortText = 11,
    kGlobalShortTextArray = 12,
    kLocalShortTextArray = 13,
    kVarText = 14,
    kLongText = 15,
    kGlobalLongText = 16,
    kLocalLongText = 17,
    kGlobalLongTextArray = 18,
    kLocalLongTextArray = 19,
};

// Bit 15 of an array operand's flags word: set, the index sits in a global variable; clear, in a
// local one.
constexpr uint16_t kIndexIsGlobal = 0x8000;

// What a variable operand that names nothing valid hands to its command: the thread stops after the command, so
// whatever the command does with it is harmless.
alignas(4) uint8_t g_scratch[16];

uint8_t* Scratch()
{
    std::memset(g_scratch, 0, sizeof(g_scratch));
    return g_scratch;
}

// Copies a text variable: up to its first zero, then zeros, `count` bytes in all.
void CopyPadded(char* out, const uint8_t* text, int32_t count)
{
    int32_t i = 0;
    for (; i < count && text[i]; ++i)
        out[i] = static_cast<char>(text[i]);
    // A text that fills all `count` bytes gets no terminating zero: with a count of 8, "CAR" is
    // followed by five zeros, an eight-letter name by none.
    for (; i < count; ++i)
        out[i] = 0;
}

} // namespace

// Turns a slot number into an address in the shared mission locals or the thread's own, whichever
// the thread uses. `slots` is how many 4-byte slots the value covers, and all must fit: a 16-byte
// text at index 10 needs slots 10 to 13.
uint8_t* CScriptThread::LocalSlot(int64_t index, int32_t slots)
{
    const int32_t limit = usesMissionLocals ? kMissionLocalSlots : kLocalSlots;
    if (index < 0 || index + slots > limit) {
        ScriptError("a local variable outside the thread's locals");
        return nullptr;
    }
    return usesMissionLocals ? MissionLocals + 4 * index : reinterpret_cast<uint8_t*>(locals) + 4 * index;
}

bool CScriptThread::ReadArrayIndex(uint16_t indexVar, uint16_t flags, bool wide, int64_t* out)
{
    const uint8_t* var;
    if (flags & kIndexIsGlobal) {
        if (indexVar % 4 != 0) {
            ScriptError("an array index variable off its 4-byte slot");
            return false;
        }
        var = ScriptSpace + indexVar;
    } else {
        var = LocalSlot(indexVar, 1);
        if (!var)
            return false;
    }
    // Global arrays take the index as a signed 32-bit value, local ones only its low 16 bits: a
    // stored -1 gives -1 for the first and 65535 for the second.
    int32_t value;
    std::memcpy(&value, var, 4);
    *out = wide ? static_cast<int64_t>(value) : static_cast<int64_t>(static_cast<uint32_t>(value) & 0xFFFF);
    return true;
}

uint8_t* CScriptThread::VariableOfType(uint8_t type)
{
    switch (type) {
    case kGlobal: {
        uint16_t offset;
        if (!ReadCodeU16(&offset))
            return nullptr;
        if (offset % 4 != 0) {
            ScriptError("a global variable off its 4-byte slot");
            return nullptr;
        }
        return ScriptSpace + offset;
    }
    case kLocal: {
        uint16_t index;
        return ReadCodeU16(&index) ? LocalSlot(index, 1) : nullptr;
    }
    case kGlobalArray:
    case kLocalArray: {
        uint16_t base, indexVar, flags;
        if (!ReadCodeU16(&base) || !ReadCodeU16(&indexVar) || !ReadCodeU16(&flags))
            return nullptr;
        int64_t index;
        if (!ReadArrayIndex(indexVar, flags, type == kGlobalArray, &index))
            return nullptr;
        // Local arrays count in slots, global ones in bytes: base 10 with index 3 is slot 13 here,
        // while base 400 with index 3 is byte 412 below.
        if (type == kLocalArray)
            return LocalSlot(base + index, 1);
        const int64_t at = base + index * 4;
        if (at < 0 || at > kScriptSpaceSize - 4 || at % 4 != 0) {
            ScriptError("an array element outside script space");
            return nullptr;
        }
        return ScriptSpace + at;
    }
    default:
        return nullptr;
    }
}

// Finds a text variable's storage and reports its size in bytes. An unknown type yields null
// without raising an error, so callers test the type range first.
uint8_t* CScriptThread::TextVariableOfType(uint8_t type, int32_t* length)
{
    const bool isLong = type >= kGlobalLongText;
    *length = isLong ? 16 : 8;
    const int32_t slots = *length / 4;
    switch (type) {
    case kGlobalShortText:
    case kGlobalLongText: {
        uint16_t offset;
        return ReadCodeU16(&offset) ? ScriptSpace + offset : nullptr;
    }
    case kLocalShortText:
    case kLocalLongText: {
        uint16_t index;
        return ReadCodeU16(&index) ? LocalSlot(index, slots) : nullptr;
    }
    case kGlobalShortTextArray:
    case kGlobalLongTextArray:
    case kLocalShortTextArray:
    case kLocalLongTextArray: {
        uint16_t base, indexVar, flags;
        if (!ReadCodeU16(&base) || !ReadCodeU16(&indexVar) || !ReadCodeU16(&flags))
            return nullptr;
        const bool global = type == kGlobalShortTextArray || type == kGlobalLongTextArray;
        int64_t index;
        if (!ReadArrayIndex(indexVar, flags, global, &index))
            return nullptr;
        // Text elements are 2 or 4 slots wide: base 10 with index 3 gives slot 16 for short texts
        // and 22 for long ones.
        if (!global)
            return LocalSlot(base + index * slots, slots);
        const int64_t at = base + index * *length;
        if (at < 0 || at > kScriptSpaceSize - *length) {
            ScriptError("an array element outside script space");
            return nullptr;
        }
        return ScriptSpace + at;
    }
    default:
        return nullptr;
    }
}

bool CScriptThread::ReadValueOfType(uint8_t type, int32_t* out)
{
    switch (type) {
    case kInt32:
    case kFloat:
        return ReadCodeI32(out);
    // Small literals are sign-extended: the byte 0xFF becomes -1, not 255.
    case kInt8: {
        uint8_t v;
        if (!ReadCodeU8(&v))
            return false;
        *out = static_cast<int8_t>(v);
        return true;
    }
    case kInt16: {
        uint16_t v;
        if (!ReadCodeU16(&v))
            return false;
        *out = static_cast<int16_t>(v);
        return true;
    }
    case kGlobal:
    case kLocal:
    case kGlobalArray:
    case kLocalArray: {
        const uint8_t* var = VariableOfType(type);
        if (!var)
            return false;
        std::memcpy(out, var, 4);
        return true;
    }
    default:
        return false;
    }
}

// Operands beyond kScriptParamCount are still decoded, so that the code pointer moves past them,
// but their values are dropped.
void CScriptThread::ReadParameters(int16_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint8_t type;
        if (!ReadCodeU8(&type))
            return;
        int32_t value;
        if (ReadValueOfType(type, &value) && i < kScriptParamCount)
            ScriptParams[i].i = value;
        if (scriptError)
            return;
    }
}

// Reads one numeric operand and puts the code pointer back, so the same operand can be read again.
// The answer -1 stands both for a real -1 and for an operand that gives no number, such as a text.
int32_t CScriptThread::PeekParameter()
{
    uint8_t* const at = ip;
    uint8_t type;
    int32_t value = -1;
    if (ReadCodeU8(&type) && (type < kInt32 || type > kLocalArray || !ReadValueOfType(type, &value)))
        value = -1;
    ip = at;
    return value;
}

void CScriptThread::WriteParameters(int16_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint8_t type;
        if (!ReadCodeU8(&type))
            return;
        if (type != kGlobal && type != kLocal && type != kGlobalArray && type != kLocalArray)
            continue;
        uint8_t* var = VariableOfType(type);
        if (!var)
            return;
        if (i < kScriptParamCount)
            std::memcpy(var, &ScriptParams[i], 4);
    }
}

// The result is never null: an operand that yields no variable gives the zeroed scratch bytes
// instead.
void* CScriptThread::GetVariablePointer()
{
    uint8_t type;
    if (!ReadCodeU8(&type))
        return Scratch();
    uint8_t* var = nullptr;
    if (type == kGlobal || type == kLocal || type == kGlobalArray || type == kLocalArray) {
        var = VariableOfType(type);
    } else if ((type >= kGlobalShortText && type <= kLocalShortTextArray) ||
               (type >= kGlobalLongText && type <= kLocalLongTextArray)) {
        int32_t length;
        var = TextVariableOfType(type, &length);
    } else {
        ScriptError("a variable operand that names no variable");
    }
    return var ? var : Scratch();
}

void* CScriptThread::GetVariablePointer(int32_t* room)
{
    auto* var = static_cast<uint8_t*>(GetVariablePointer());
    const auto within = [var](const uint8_t* begin, size_t size) {
        // Unsigned subtraction makes an address before the block wrap to a huge number, so one
        // comparison rejects both sides. In a 160-byte block, an address 152 bytes in leaves 8.
        const uintptr_t at = reinterpret_cast<uintptr_t>(var) - reinterpret_cast<uintptr_t>(begin);
        return at < size ? static_cast<int32_t>(size - at) : -1;
    };
    int32_t bytes = within(ScriptSpace, sizeof(ScriptSpace));
    if (bytes < 0)
        bytes = within(MissionLocals, sizeof(MissionLocals));
    if (bytes < 0)
        bytes = within(reinterpret_cast<const uint8_t*>(locals), sizeof(locals));
    *room = bytes < 0 ? static_cast<int32_t>(sizeof(g_scratch)) : bytes;
    return var;
}

uint16_t CScriptThread::GetGlobalVarOffset()
{
    uint8_t type;
    if (!ReadCodeU8(&type))
        return 0;
    if (type == kGlobal) {
        uint16_t offset;
        return ReadCodeU16(&offset) ? offset : 0;
    }
    if (type == kGlobalArray) {
        uint16_t base, indexVar, flags;
        int64_t index;
        if (!ReadCodeU16(&base) || !ReadCodeU16(&indexVar) || !ReadCodeU16(&flags) ||
            !ReadArrayIndex(indexVar, flags, true, &index))
            return 0;
        return static_cast<uint16_t>(base + index * 4);
    }
    return 0;
}

void CScriptThread::ReadTextLabel(char* buffer, int32_t size)
{
    uint8_t type;
    if (!ReadCodeU8(&type))
        return;
    // With no usable buffer nothing is written, yet the operand is still read so the code pointer
    // stays in step.
    if (size < 0 || !buffer)
        size = 0;
    switch (type) {
    case kShortText:
        // Leaves the rest of a larger buffer as it was, unlike a counted text, which zero-fills
        // it.
        if (HasCode(8)) {
            if (size > 0)
                std::memcpy(buffer, ip, static_cast<size_t>(size < 8 ? size : 8));
            ip += 8;
        }
        return;
    case kLongText:
        if (HasCode(16)) {
            if (size > 0)
                std::memcpy(buffer, ip, static_cast<size_t>(size < 16 ? size : 16));
            ip += 16;
        }
        return;
    case kVarText: {
        uint8_t length;
        if (!ReadCodeU8(&length) || !HasCode(length))
            return;
        // The length counts as a signed byte when copying: 128 and more copy nothing. A literal longer than the
        // buffer is cut to it.
        const int32_t n = static_cast<int8_t>(length);
        const int32_t copied = n <= 0 ? 0 : (n < size ? n : size);
        if (copied > 0)
            std::memcpy(buffer, ip, static_cast<size_t>(copied));
        if (copied < size)
            std::memset(buffer + copied, 0, static_cast<size_t>(size - copied));
        // The pointer moves by the unsigned length even when less was copied: a length byte of 200
        // zeroes the buffer and skips 200 bytes.
        ip += length;
        return;
    }
    default:
        break;
    }
    if ((type >= kGlobalShortText && type <= kLocalShortTextArray) ||
        (type >= kGlobalLongText && type <= kLocalLongTextArray)) {
        int32_t length;
        const uint8_t* text = TextVariableOfType(type, &length);
        if (text)
            CopyPadded(buffer, text, size < length ? size : length);
    }
}

int32_t CScriptThread::ReadGarageOperand()
{
    // The ninth byte stays zero because the read is limited to 8, so an eight-letter name is still
    // terminated.
    char name[9] = {};
    ReadTextLabel(name, 8);
    return CGarageManager::FindByName(name);
}

// Fills the new thread's locals in order until the end marker. With a null thread the arguments
// are still decoded, which leaves the code pointer after the marker.
void CScriptThread::PassArguments(CScriptThread* newThread)
{
    for (int32_t slot = 0;; ++slot) {
        uint8_t type;
        if (!ReadCodeU8(&type) || type == kEndOfArguments)
            return;
        int32_t value;
        // Values beyond the new thread's 40 locals are read and dropped.
        if (ReadValueOfType(type, &value) && newThread && slot < kLocalCount)
            newThread->locals[slot] = value;
        if (scriptError)
            return;
    }
}

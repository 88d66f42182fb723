/*
 * Checks how a script thread decodes the typed operands that follow a command: reading values and
 * texts, peeking, writing results and finding a variable's address. The fixture loads a tiny
 * script, starts one thread and fills globals, locals and one mission local with known values.
 * At() then lays operand bytes over the start of the mission area and points the thread at them, a
 * thread method runs, and Advance() gives the number of bytes it consumed. Plain values come in
 * and results go out through the shared ScriptParams array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::ScriptFixture;
using testkit::ScriptCode;

// Operands read from a thread whose variables hold known values:
//   globals: 16 = 0x11223344, 20 = 7, 24 = 0x55 (array base), 28 = 0x66, 32 = "GLOBTXT", 40 = "LONGGLOBALTEXT16"
//   locals:  0 = 65537, 1 = -1, 2 = 1, 3 = 42, 4..5 = "LOCTEXT", 6..9 = "LOCALLONGTEXT", 10 = 0
class ScriptParamsTest : public ScriptFixture {
protected:
    // The locals live in the thread record, so the thread has to be started before they can be
    // filled.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        ScriptCode code;
        code.Label("s").Wait(0);
        const testkit::ScriptFile file = Script(code);
        Load(file);
        thread = StartAt(testkit::ScriptFileLayout{}, file, "s");
        CScriptEngine::WriteGlobalInt(16, 0x11223344);
        CScriptEngine::WriteGlobalInt(20, 7);
        CScriptEngine::WriteGlobalInt(24, 0x55);
        CScriptEngine::WriteGlobalInt(28, 0x66);
        // Both texts fill their fields to the last byte: 7 characters and a zero in 8 bytes, then
        // 16 characters in 16 bytes with no terminator at all.
        std::memcpy(ScriptSpace + 32, "GLOBTXT\0", 8);
        std::memcpy(ScriptSpace + 40, "LONGGLOBALTEXT16", 16);
        // 65537 is 0x10001, so as an array index cut to 16 bits it becomes 1.
        thread->locals[0] = 65537;
        thread->locals[1] = -1;
        thread->locals[2] = 1;
        thread->locals[3] = 42;
        std::memcpy(&thread->locals[4], "LOCTEXT\0", 8);
        std::memcpy(&thread->locals[6], "LOCALLONGTEXT\0\0\0", 16);
        // Mission local 100 lies 100 x 4 = 400 bytes into MissionLocals.
        int32_t slot100 = 555;
        std::memcpy(MissionLocals + 400, &slot100, 4);
    }

    // Places the operand bytes where the thread reads next; the code starts at the start of the mission area.
    void At(const ScriptCode& operand)
    {
        const std::vector<uint8_t> b = operand.Bytes(0);
        start = ScriptSpace + kMissionAreaOffset;
        std::memcpy(start, b.data(), b.size());
        thread->ip = start;
        // The error flag is cleared here so that a check after a read reports this operand alone
        // and not an earlier one.
        thread->scriptError = 0;
    }
    int64_t Advance() const { return thread->ip - start; }

    CScriptThread* thread = nullptr;
    // Set by At(); Advance() measures from it, so At() has to run first.
    uint8_t* start = nullptr;
};

using scripttest::FloatOf;

// An operand that holds no plain number leaves its ScriptParams entry alone and costs just its
// type byte, which is why the text cases advance by 1 whatever their length.
TEST_F(ScriptParamsTest, ReadParametersDecodesEachTypeAndSkipsItsPayload)
{
    struct Case {
        const char* what;
        ScriptCode operand;
        int32_t value;   // 0x7777 when the entry is left unchanged
        int64_t advance;
        bool missionLocals = false;
    };
    // The entry is compared as an integer, so the expected float is turned into its raw bits
    // first.
    const int32_t floatBits = [] {
        const float f = 2.5f;
        int32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }();
    // An advance is the type byte plus the payload: 1 + 4 for an int32, 1 + 2 for a variable, 1 +
    // 6 for an array element. Elements are 4 bytes apart. Base 24 with local 1 = -1 reads global
    // 24 - 4 = 20, which holds 7; base 0 with global 20 = 7 reads global 28, which holds 0x66;
    // local base 2 with index 65537 cut to 1 reads local 3.
    const Case cases[] = {
        {"end of arguments", ScriptCode().End(), 0x7777, 1},
        {"int32", ScriptCode().Int(-5), -5, 5},
        {"global", ScriptCode().Global(16), 0x11223344, 3},
        {"local", ScriptCode().Local(3), 42, 3},
        {"int8 0xFF", ScriptCode().Int8(-1), -1, 2},
        {"int16 0x8000", ScriptCode().Int16(-32768), -32768, 3},
        {"float", ScriptCode().Float(2.5f), floatBits, 5},
        {"global array, index local 2 = 1", ScriptCode().GlobalArray(24, 2, false), 0x66, 7},
        {"global array, index -1: the 4 bytes before the base", ScriptCode().GlobalArray(24, 1, false), 7, 7},
        {"global array, index from global 20 = 7", ScriptCode().GlobalArray(0, 20, true), 0x66, 7},
        {"local array, index 65537 reads element 1", ScriptCode().LocalArray(2, 0, false), 42, 7},
        {"mission local 100", ScriptCode().Local(100), 555, 3, true},
        {"short text literal", ScriptCode().ShortText("ABC"), 0x7777, 1},
        {"global short text", ScriptCode().GlobalShortText(32), 0x7777, 1},
        {"variable-length text", ScriptCode().Text("abc"), 0x7777, 1},
        {"long text", ScriptCode().LongText("abc"), 0x7777, 1},
        {"local long text array", ScriptCode().LocalLongTextArray(6, 10, false), 0x7777, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        At(c.operand);
        // The flag stays on the thread between cases, so each case sets it again; left on, it
        // would turn local numbers into mission local numbers.
        thread->usesMissionLocals = c.missionLocals;
        // The marker tells an untouched entry from one that was overwritten, even with zero.
        ScriptParams[0].i = 0x7777;
        thread->ReadParameters(1);
        EXPECT_EQ(ScriptParams[0].i, c.value);
        EXPECT_EQ(Advance(), c.advance);
        EXPECT_FALSE(thread->scriptError);
    }

    // Several operands fill consecutive entries; one of another type keeps its entry.
    At(ScriptCode().Int(1).End().Float(0.5f));
    ScriptParams[1].i = 9;
    thread->ReadParameters(3);
    EXPECT_EQ(ScriptParams[0].i, 1);
    EXPECT_EQ(ScriptParams[1].i, 9);
    EXPECT_EQ(FloatOf(ScriptParams[2].i), 0.5f);
}

// Fixed-size texts copy their 8 or 16 bytes and leave the rest of a larger buffer alone, while a
// variable-length text pads up to the given size with zeros. The 0xEE fill makes both visible, as
// well as a write past the given size.
TEST_F(ScriptParamsTest, ReadTextLabelWritesWhatEachTypeSays)
{
    struct Case {
        const char* what;
        ScriptCode operand;
        int32_t size;
        std::string written;   // the buffer's first `written.size()` bytes; the rest keeps 0xEE
        int64_t advance;
    };
    const std::string z(1, '\0');
    // A variable-length text takes a type byte, a length byte and its characters, and all of it is
    // skipped even when the buffer takes less: length 10 into 8 copies 8 characters but advances 2
    // + 10 = 12. Length 200 is -56 as a signed byte, so nothing is copied, yet the advance still
    // counts 200 characters. Text array elements are 8 or 16 bytes apart: short text base 32 with
    // index 1 lands on 40, the first half of the long text.
    const Case cases[] = {
        {"short literal into 16: 8 bytes", ScriptCode().ShortText("ABCDEFGH"), 16, "ABCDEFGH", 9},
        {"global short text", ScriptCode().GlobalShortText(32), 16, "GLOBTXT" + z, 3},
        {"local short text", ScriptCode().LocalShortText(4), 16, "LOCTEXT" + z, 3},
        {"global short text array, element 1", ScriptCode().GlobalShortTextArray(32, 2, false), 16, "LONGGLOB", 7},
        {"local short text array", ScriptCode().LocalShortTextArray(4, 10, false), 16, "LOCTEXT" + z, 7},
        {"length 3 into 8: 5 zeros after", ScriptCode().Text("abc"), 8, "abc" + std::string(5, '\0'), 5},
        {"length 8 into 8: no terminator", ScriptCode().Text("abcdefgh"), 8, "abcdefgh", 10},
        {"length 10 into 8: cut to the buffer", ScriptCode().Text("abcdefghij"), 8, "abcdefgh", 12},
        {"length 0", ScriptCode().Text(""), 8, std::string(8, '\0'), 2},
        {"length 200 counts as negative", ScriptCode().Text(std::string(200, 'q')), 8, std::string(8, '\0'), 202},
        {"long literal into 8", ScriptCode().LongText("0123456789ABCDEF"), 8, "01234567", 17},
        {"long literal into 16", ScriptCode().LongText("0123456789ABCDEF"), 16, "0123456789ABCDEF", 17},
        {"global long text into 16", ScriptCode().GlobalLongText(40), 16, "LONGGLOBALTEXT16", 3},
        {"global long text into 8", ScriptCode().GlobalLongText(40), 8, "LONGGLOB", 3},
        {"local long text", ScriptCode().LocalLongText(6), 16, "LOCALLONGTEXT" + std::string(3, '\0'), 3},
        {"global long text array", ScriptCode().GlobalLongTextArray(40, 10, false), 16, "LONGGLOBALTEXT16", 7},
        {"local long text array", ScriptCode().LocalLongTextArray(6, 10, false), 16,
         "LOCALLONGTEXT" + std::string(3, '\0'), 7},
        {"a number is no text", ScriptCode().Int(5), 16, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        At(c.operand);
        char buffer[16];
        std::memset(buffer, 0xEE, sizeof(buffer));
        thread->ReadTextLabel(buffer, c.size);
        // The string is built with an explicit size, because the expected bytes may contain zeros
        // or lack a terminator.
        EXPECT_EQ(std::string(buffer, c.written.size()), c.written);
        for (size_t i = c.written.size(); i < sizeof(buffer); ++i)
            EXPECT_EQ(static_cast<uint8_t>(buffer[i]), 0xEE) << "byte " << i;
        EXPECT_EQ(Advance(), c.advance);
        EXPECT_FALSE(thread->scriptError);
    }
}

TEST_F(ScriptParamsTest, PeekWriteAndVariableAddresses)
{
    // Peek: the value the next operand would give, ip unchanged; -1 for text.
    At(ScriptCode().Int(77));
    EXPECT_EQ(thread->PeekParameter(), 77);
    EXPECT_EQ(Advance(), 0);
    At(ScriptCode().Global(16));
    EXPECT_EQ(thread->PeekParameter(), 0x11223344);
    At(ScriptCode().ShortText("LABEL"));
    EXPECT_EQ(thread->PeekParameter(), -1);
    EXPECT_EQ(Advance(), 0);

    // Write: each result to the variable its operand names; an operand of another type takes one byte.
    ScriptParams[0].i = 11;
    ScriptParams[1].i = 22;
    ScriptParams[2].i = 33;
    ScriptParams[3].i = 44;
    // The third result meets a number instead of a variable, so 33 is stored nowhere and just the
    // type byte is passed.
    At(ScriptCode().Global(20).Local(3).Int(0).LocalArray(9, 2, false));
    thread->WriteParameters(3);
    EXPECT_EQ(CScriptEngine::ReadGlobalInt(20), 11);
    EXPECT_EQ(thread->locals[3], 22);
    EXPECT_EQ(Advance(), 3 + 3 + 1);
    // Base 9 plus local 2 = 1 gives local 10. It holds 11 from here on, so the address cases below
    // take their indexes from locals 0 and 2.
    At(ScriptCode().LocalArray(9, 2, false));
    thread->WriteParameters(1);
    EXPECT_EQ(thread->locals[10], 11);

    // Variable addresses by type.
    struct Case {
        const char* what;
        ScriptCode operand;
        void* address;
        int64_t advance;
    };
    // The element size follows the type: index 1 moves a plain array by 4 bytes (24 to 28), a
    // short text array by 8 (32 to 40) and a long text array by 16 (24 to 40). Among locals that
    // is 1, 2 or 4 slots.
    const Case cases[] = {
        {"global", ScriptCode().Global(16), ScriptSpace + 16, 3},
        {"local", ScriptCode().Local(3), &thread->locals[3], 3},
        {"global array", ScriptCode().GlobalArray(24, 2, false), ScriptSpace + 28, 7},
        {"local array", ScriptCode().LocalArray(2, 0, false), &thread->locals[3], 7},
        {"global short text", ScriptCode().GlobalShortText(32), ScriptSpace + 32, 3},
        {"local short text", ScriptCode().LocalShortText(4), &thread->locals[4], 3},
        {"global short text array", ScriptCode().GlobalShortTextArray(32, 2, false), ScriptSpace + 40, 7},
        {"local short text array", ScriptCode().LocalShortTextArray(4, 2, false), &thread->locals[6], 7},
        {"global long text", ScriptCode().GlobalLongText(40), ScriptSpace + 40, 3},
        {"local long text", ScriptCode().LocalLongText(6), &thread->locals[6], 3},
        {"global long text array", ScriptCode().GlobalLongTextArray(24, 2, false), ScriptSpace + 40, 7},
        {"local long text array", ScriptCode().LocalLongTextArray(2, 2, false), &thread->locals[6], 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        At(c.operand);
        EXPECT_EQ(thread->GetVariablePointer(), c.address);
        EXPECT_EQ(Advance(), c.advance);
        EXPECT_FALSE(thread->scriptError);
    }
    // Not a variable: the command gets a harmless place and the thread stops after it.
    At(ScriptCode().Int(5));
    void* p = thread->GetVariablePointer();
    ASSERT_NE(p, nullptr);
    // A command may store up to a long text through the pointer, so the substitute place has to
    // take 16 bytes.
    std::memset(p, 1, 16);
    EXPECT_TRUE(thread->scriptError);

    // Global offsets for variables that are remembered.
    At(ScriptCode().Global(16));
    EXPECT_EQ(thread->GetGlobalVarOffset(), 16);
    At(ScriptCode().GlobalArray(24, 2, false));
    EXPECT_EQ(thread->GetGlobalVarOffset(), 28);
    At(ScriptCode().GlobalArray(0, 1, false));
    EXPECT_EQ(thread->GetGlobalVarOffset(), 0xFFFC);   // base + index x 4, cut to 16 bits
}

} // namespace

// The script command loop and operand reads against plain C++ loops that read the same bytes without the engine's
// checks. Each engine benchmark also times its plain loop in the same run and reports "x plain" (engine time over
// plain time), or "ratio" for the arithmetic loop, whose plain loop is timed in turn with it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsFile.h"
#include "testkit/ScriptFileWriter.h"
#include "testkit/TempFolders.h"

namespace {

using Clock = std::chrono::steady_clock;
using testkit::ScriptCode;

constexpr int32_t kUnits = 2000;            // wait 1234, call, return, jump: four commands a unit
constexpr int32_t kFlowCommands = kUnits * 4 + 1;
constexpr int32_t kOperands = 64;

int32_t I32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t U16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A main script of flow commands, loaded the way the game loads it.
struct Fixture {
    testkit::TempFolders folders;
    ScriptCode code;
    testkit::ScriptFileLayout layout;
    Fixture()
    {
        std::vector<std::string> names(kUnits + 1);
        for (int32_t i = 0; i <= kUnits; ++i)
            names[static_cast<size_t>(i)] = std::to_string(i);
        code.Label("start");
        for (size_t i = 0; i < kUnits; ++i)
            code.Label(names[i]).Wait(1234).Call("sub").Jump(names[i + 1]);
        code.Label(names[kUnits]).Wait(0);
        code.Label("sub").Return();
        testkit::ScriptFile file;
        file.globalBytes = 64;
        file.modelNames = {""};
        file.main = code;
        folders.WriteData("data/script/mainV1.scm", testkit::WriteScriptFile(file, &layout));
        folders.Install();
        OsBundleIndexReset();
        CScriptEngine::Init();
        for (int32_t i = 0; i < 16; ++i)
            CScriptEngine::WriteGlobalInt(static_cast<uint32_t>(16 + 4 * i), i);
    }
    uint8_t* Start() const { return ScriptSpace + layout.code + code.OffsetOf("start"); }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// The same commands decoded by a bare switch: no bounds, no handler table, no thread record.
int32_t PlainFlow(const uint8_t* p)
{
    const uint8_t* stack[8];
    int32_t depth = 0;
    for (int32_t commands = 1;; ++commands) {
        const uint16_t op = U16(p);
        p += 2;
        switch (op) {
        case 1: {
            const int32_t ms = I32(p + 1);
            p += 5;
            if (ms != 1234)
                return commands;
            break;
        }
        case 2:
            p = ScriptSpace + I32(p + 1);
            break;
        case 80:
            stack[depth++] = p + 5;
            p = ScriptSpace + I32(p + 1);
            break;
        case 81:
            p = stack[--depth];
            break;
        default:
            return commands;
        }
    }
}

double PlainFlowSeconds(const uint8_t* start, int32_t runs)
{
    const Clock::time_point t0 = Clock::now();
    for (int32_t i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(PlainFlow(start));
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ScriptFlowCommands(benchmark::State& state)
{
    Fixture& f = Shared();
    CScriptThread* t = CScriptEngine::StartThread(f.Start());
    int64_t runs = 0;
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        t->ip = f.Start();
        t->wakeTime = 0;
        t->Run();
        ++runs;
    }
    const double engine = std::chrono::duration<double>(Clock::now() - t0).count();
    const double plain = PlainFlowSeconds(f.Start(), static_cast<int32_t>(runs));
    state.counters["x plain"] = plain > 0 ? engine / plain : 0.0;
    state.SetItemsProcessed(runs * kFlowCommands);
    t->EndThread();
}
BENCHMARK(BM_ScriptFlowCommands);

void BM_PlainFlowCommands(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainFlow(f.Start()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kFlowCommands);
}
BENCHMARK(BM_PlainFlowCommands);

// kOperands operands of one type at the start of the mission area.
uint8_t* PlaceOperands(uint8_t type)
{
    ScriptCode c;
    for (int32_t i = 0; i < kOperands; ++i) {
        switch (type) {
        case 1: c.Int(i); break;
        case 2: c.Global(static_cast<uint16_t>(16 + 4 * (i % 16))); break;
        case 3: c.Local(static_cast<uint16_t>(i % 40)); break;
        case 4: c.Int8(static_cast<int8_t>(i)); break;
        case 5: c.Int16(static_cast<int16_t>(i * 300)); break;
        case 6: c.Float(static_cast<float>(i) * 0.5f); break;
        case 7: c.GlobalArray(16, 0, false); break;
        case 8: c.LocalArray(1, 0, false); break;
        }
    }
    const std::vector<uint8_t> bytes = c.Bytes(0);
    uint8_t* at = ScriptSpace + kMissionAreaOffset;
    std::memcpy(at, bytes.data(), bytes.size());
    return at;
}

// The same operands decoded by a bare switch.
uint32_t PlainOperands(const uint8_t* p, const int32_t* locals)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < kOperands; ++i) {
        const uint8_t type = *p++;
        int32_t v = 0;
        switch (type) {
        case 1:
        case 6: v = I32(p); p += 4; break;
        case 2: v = I32(ScriptSpace + U16(p)); p += 2; break;
        case 3: v = locals[U16(p)]; p += 2; break;
        case 4: v = static_cast<int8_t>(*p); p += 1; break;
        case 5: v = static_cast<int16_t>(U16(p)); p += 2; break;
        case 7: v = I32(ScriptSpace + U16(p) + 4 * locals[U16(p + 2)]); p += 6; break;
        case 8: v = locals[U16(p) + (locals[U16(p + 2)] & 0xFFFF)]; p += 6; break;
        }
        sum += static_cast<uint32_t>(v);
    }
    return sum;
}

void BM_ReadParameters(benchmark::State& state)
{
    Shared();
    const uint8_t type = static_cast<uint8_t>(state.range(0));
    uint8_t* start = PlaceOperands(type);
    CScriptThread* t = CScriptEngine::StartThread(start);
    t->locals[0] = 1;
    int64_t runs = 0;
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        t->ip = start;
        for (int32_t i = 0; i < kOperands; ++i)
            t->ReadParameters(1);
        benchmark::DoNotOptimize(ScriptParams[0].i);
        ++runs;
    }
    const double engine = std::chrono::duration<double>(Clock::now() - t0).count();
    const Clock::time_point p0 = Clock::now();
    for (int64_t i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(PlainOperands(start, t->locals));
    const double plain = std::chrono::duration<double>(Clock::now() - p0).count();
    state.counters["x plain"] = plain > 0 ? engine / plain : 0.0;
    state.SetItemsProcessed(runs * kOperands);
    t->EndThread();
}
BENCHMARK(BM_ReadParameters)->DenseRange(1, 8);

void BM_PlainOperands(benchmark::State& state)
{
    Shared();
    const uint8_t* start = PlaceOperands(static_cast<uint8_t>(state.range(0)));
    int32_t locals[42] = {1};
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainOperands(start, locals));
    state.SetItemsProcessed(int64_t(state.iterations()) * kOperands);
}
BENCHMARK(BM_PlainOperands)->DenseRange(1, 8);

} // namespace

namespace {

// wait 1234 (which does not yield), two adds, a compare and a conditional jump: five commands a loop.
constexpr int32_t kArithmeticLoops = 2000;
constexpr int32_t kArithmeticCommands = 2 + kArithmeticLoops * 5 + 1;

// A loop of arithmetic commands in its own main script, loaded the way the game loads it.
struct ArithmeticFixture {
    testkit::TempFolders folders;
    ScriptCode code;
    testkit::ScriptFileLayout layout;
    ArithmeticFixture()
    {
        code.Label("start").Op(4).Global(16).Int(0).Op(4).Global(20).Int(0);
        code.Label("loop").Wait(1234).Op(8).Global(16).Int(1).Op(88).Global(20).Global(16);
        code.Op(40).Global(16).Int(kArithmeticLoops).Op(77).LabelRef("loop");
        code.Label("end").Wait(0);
        testkit::ScriptFile file;
        file.globalBytes = 64;
        file.modelNames = {""};
        file.main = code;
        folders.WriteData("data/script/mainV1.scm", testkit::WriteScriptFile(file, &layout));
        folders.Install();
        OsBundleIndexReset();
        CScriptEngine::Init();
    }
    uint8_t* Start() const { return ScriptSpace + layout.code + code.OffsetOf("start"); }
};

// The same arithmetic on a plain array: vars[0] counts, vars[1] sums.
int32_t PlainArithmetic(int32_t* vars)
{
    vars[0] = 0;
    vars[1] = 0;
    do {
        benchmark::DoNotOptimize(vars);
        vars[0] += 1;
        vars[1] += vars[0];
    } while (!(vars[0] >= kArithmeticLoops));
    return vars[1];
}

// Commands per second of the script loop; "ratio" is its time over the plain loop's, both timed in turn in one run.
void BM_ScriptArithmetic(benchmark::State& state)
{
    static ArithmeticFixture f;
    CScriptThread* t = CScriptEngine::StartThread(f.Start());
    int32_t vars[2] = {};
    bench::AgainstBaseline(
        state, kArithmeticCommands,
        [&] {
            t->ip = f.Start();
            t->wakeTime = 0;
            t->Run();
        },
        [&] { benchmark::DoNotOptimize(PlainArithmetic(vars)); });
    const int32_t sum = kArithmeticLoops * (kArithmeticLoops + 1) / 2;
    if (CScriptEngine::ReadGlobalInt(16) != kArithmeticLoops || CScriptEngine::ReadGlobalInt(20) != sum ||
        vars[1] != sum)
        state.SkipWithError("a loop did not run to its end");
    t->EndThread();
}
BENCHMARK(BM_ScriptArithmetic)->UseManualTime();

} // namespace

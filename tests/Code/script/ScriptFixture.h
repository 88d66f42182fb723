#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "testkit/ScriptFileWriter.h"
#include "testkit/TempFolders.h"

namespace scripttest {

// The float whose bits these are.
inline float FloatOf(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// What the test commands saw, in order.
inline std::vector<int32_t> g_trace;

// Commands of the test block (opcodes 2500..2599) that the tests run scripts with:
//   2500 cond true, 2501 cond false (through UpdateCompareFlag);
//   2502 int: ends the thread of that record index;
//   2503 value: appends the value (any numeric operand) to the trace;
//   2504: appends the condition result to the trace; 2505: appends the condition state.
inline int8_t TestBlock(CScriptThread* t, int32_t op)
{
    switch (op) {
    case 2500:
        t->UpdateCompareFlag(true);
        return 0;
    case 2501:
        t->UpdateCompareFlag(false);
        return 0;
    case 2502:
        t->ReadParameters(1);
        CScriptEngine::threads[ScriptParams[0].i].EndThread();
        return 0;
    case 2503:
        t->ReadParameters(1);
        g_trace.push_back(ScriptParams[0].i);
        return 0;
    case 2504:
        g_trace.push_back(t->condResult);
        return 0;
    case 2505:
        g_trace.push_back(t->andOrState);
        return 0;
    default:
        return -1;
    }
}

struct TestBlockHandler : CScriptThread {
    int8_t Handle(int32_t op) { return TestBlock(this, op); }
};

inline void Trace(testkit::ScriptCode& c, int32_t value) { c.Op(2503).Int(value); }

// Names a thread as the naming command does: up to 8 characters, zero padded.
inline void NameThread(CScriptThread* t, const char* name)
{
    std::memset(t->name, 0, sizeof(t->name));
    std::memcpy(t->name, name, std::min(sizeof(t->name), std::strlen(name)));
}

// While it lives, the main text table is the one row of the text under the key, and every letter of both typefaces
// is 10 units wide; the table and the widths are put back after.
class OneTextRow {
public:
    OneTextRow(const uint16_t* text, const char* key)
        : m_row{text, NameKeyUpperCase(key)}, m_rows(CTextTable::mainRows), m_rowCount(CTextTable::mainRowCount),
          m_widths{CTextRenderer::fontWidths[0], CTextRenderer::fontWidths[1]}
    {
        CTextTable::mainRows = &m_row;
        CTextTable::mainRowCount = 1;
        for (CFontWidths& w : CTextRenderer::fontWidths) {
            std::memset(w.proportional, 10, sizeof w.proportional);
            w.fixed = w.replacementSpace = 10;
        }
    }
    ~OneTextRow()
    {
        CTextTable::mainRows = m_rows;
        CTextTable::mainRowCount = m_rowCount;
        CTextRenderer::fontWidths[0] = m_widths[0];
        CTextRenderer::fontWidths[1] = m_widths[1];
    }
    OneTextRow(const OneTextRow&) = delete;
    OneTextRow& operator=(const OneTextRow&) = delete;

private:
    CTextKeyRow m_row;
    CTextKeyRow* m_rows;
    uint32_t m_rowCount;
    CFontWidths m_widths[2];
};

// The script's effect, checkpoint, 2-D effect and task-sequence tables, as a test holds them across a load.
struct ScriptTables {
    CScriptHandleSlot effectSlots[32], checkpointSlots[20], effect2dSlots[64], taskSequenceSlots[64];
    CFxEffectInstance* effectInstances[32];
    void* checkpoints[20];
    int32_t checkpointCount;
    CScriptEffectEntry entries[CScriptEffectTable::kCount];

    static ScriptTables Take()
    {
        ScriptTables t;
        std::copy(std::begin(CScriptEngine::effectSlots), std::end(CScriptEngine::effectSlots), t.effectSlots);
        std::copy(std::begin(CScriptEngine::checkpointSlots), std::end(CScriptEngine::checkpointSlots),
                  t.checkpointSlots);
        std::copy(std::begin(CScriptEngine::effect2dSlots), std::end(CScriptEngine::effect2dSlots), t.effect2dSlots);
        std::copy(std::begin(CScriptEngine::taskSequenceSlots), std::end(CScriptEngine::taskSequenceSlots),
                  t.taskSequenceSlots);
        std::copy(std::begin(CScriptEngine::effectInstances), std::end(CScriptEngine::effectInstances),
                  t.effectInstances);
        std::copy(std::begin(CScriptEngine::checkpoints), std::end(CScriptEngine::checkpoints), t.checkpoints);
        t.checkpointCount = CScriptEngine::checkpointCount;
        std::copy(std::begin(CScriptEffectTable::entries), std::end(CScriptEffectTable::entries), t.entries);
        // Nothing is freed by the engine's start: the test's game goes on.
        std::fill(std::begin(CScriptEngine::effectInstances), std::end(CScriptEngine::effectInstances), nullptr);
        std::fill(std::begin(CScriptEngine::checkpoints), std::end(CScriptEngine::checkpoints), nullptr);
        return t;
    }
    void Put() const
    {
        std::copy(std::begin(effectSlots), std::end(effectSlots), CScriptEngine::effectSlots);
        std::copy(std::begin(checkpointSlots), std::end(checkpointSlots), CScriptEngine::checkpointSlots);
        std::copy(std::begin(effect2dSlots), std::end(effect2dSlots), CScriptEngine::effect2dSlots);
        std::copy(std::begin(taskSequenceSlots), std::end(taskSequenceSlots), CScriptEngine::taskSequenceSlots);
        std::copy(std::begin(effectInstances), std::end(effectInstances), CScriptEngine::effectInstances);
        std::copy(std::begin(checkpoints), std::end(checkpoints), CScriptEngine::checkpoints);
        CScriptEngine::checkpointCount = checkpointCount;
        std::copy(std::begin(entries), std::end(entries), CScriptEffectTable::entries);
    }
};

// A data and user folder with a script file in them; the engine initialised from it.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
        savedBlock = CScriptThread::opcodeBlocks[25];
        CScriptThread::opcodeBlocks[25] = static_cast<CScriptThread::OpcodeHandler>(&TestBlockHandler::Handle);
        g_trace.clear();
        // Errors logged by earlier tests do not count against this one.
        CScriptEngine::scriptErrorCount = 0;
        CScriptEngine::lastScriptError[0] = 0;
        CFrameClock::gameTimeMs = 0;
        CFrameClock::timeStepRaw = 1.0f;   // 20 ms frames
        CSaveGame::saveFlowState = 0;
        CSaveGame::offerCheckpointSave = 0;
        CSaveGame::missionReplayWord = 0;
        CScriptEngine::activeMissionPack = 0;
        CPlayerRecord::Get(0).Clear();
        CPlayerRecord::Get(1).Clear();
        CPlayerRecord::currentPlayer = 0;
        CControlPad::ResetAll();
    }
    void TearDown() override
    {
        CScriptThread::opcodeBlocks[25] = savedBlock;
        CScriptEngine::activeMissionPack = 0;
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
    }

    // Writes the script as the main script file (optionally as mission pack `pack` too) and initialises the engine.
    // The script's handle tables are the game's the script runs in: a test that loads several scripts, or sets a
    // table up before its script, keeps them across the engine's start (a new game frees them).
    testkit::ScriptFileLayout Load(const testkit::ScriptFile& file)
    {
        testkit::ScriptFileLayout layout;
        bytes = testkit::WriteScriptFile(file, &layout);
        WriteMain(bytes);
        const ScriptTables kept = ScriptTables::Take();
        CScriptEngine::Init();
        kept.Put();
        return layout;
    }
    void WriteMain(const std::vector<uint8_t>& data)
    {
        folders.WriteData("data/script/mainV1.scm", data);
        OsBundleIndexReset();
    }

    // A script whose main code is `code`, with room for 64 bytes of globals.
    static testkit::ScriptFile Script(const testkit::ScriptCode& code)
    {
        testkit::ScriptFile f;
        f.globalBytes = 64;
        f.modelNames = {""};
        f.main = code;
        return f;
    }

    // Starts a thread at a label of the main code.
    CScriptThread* StartAt(const testkit::ScriptFileLayout& layout, const testkit::ScriptFile& file,
                           const std::string& label)
    {
        return CScriptEngine::StartThread(ScriptSpace + layout.code + file.main.OffsetOf(label));
    }

    // One frame: the clock moves on by 20 ms and the scripts run.
    void Frame()
    {
        CFrameClock::gameTimeMs += 20;
        CScriptEngine::Update();
    }

    testkit::TempFolders folders;
    std::vector<uint8_t> bytes;
    CScriptThread::OpcodeHandler savedBlock = nullptr;
};

} // namespace scripttest

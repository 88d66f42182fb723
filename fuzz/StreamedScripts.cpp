// Streamed scripts (the ".scm" resources of the script archive): the input is one script's code. The main script
// file lists it in its streamed-script directory at the input's size, as the game's script file lists the archive's
// scripts; the code is read as the streamer reads it, started as a script brain or a script command starts it, and
// run for a number of frames, so that every offset, address and operand it holds is read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/scene/SgStream.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/script/StreamedScriptStore.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/ScriptFileWriter.h"

namespace {

constexpr const char* kName = "fuzzbrain";

// A main script that only waits, listing one streamed script of `size` bytes.
std::vector<uint8_t> MainScript(uint32_t size)
{
    testkit::ScriptFile f;
    f.globalBytes = 64;
    f.modelNames = {""};
    f.largestStreamedSize = size;
    f.streamed = {{"other", 0, 16}, {kName, 0, size}};
    f.main.Label("loop").Wait(100).Jump("loop");
    return testkit::WriteScriptFile(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CScriptThread::maxCommandsPerRun = 500;
    fuzz::EntityPoolsCreated();
    if (!fuzz::SceneStarted(false))
        return 0;
    const std::vector<uint8_t> mainScript = MainScript(static_cast<uint32_t>(size));
    fuzz::WriteDataFile("data/script/mainV1.scm", mainScript.data(), mainScript.size());
    fuzz::ResetGameState();
    CScriptEngine::Init();
    fuzz::RenewEmptyPools();
    // The archive registered its scripts before the script file's directory sized them.
    CStreamedScriptStore::Init();
    CStreamedScriptStore::AddName("other");
    const int32_t slot = CStreamedScriptStore::AddName(kName);
    CStreamedScriptStore::ReadDirectory();
    std::vector<uint8_t> bytes(data, data + size);
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
        return 0;
    const bool loaded = CStreamedScriptStore::LoadFromStream(&stream, slot);
    SgStreamClose(&stream, nullptr);
    if (loaded) {
        CStreamedScriptStore::StartScript(slot);
        fuzz::RunScriptFrames();
    }
    fuzz::EndScriptInput();
    // The threads of this input end with the next input's script start, before its code goes.
    return 0;
}

// Save game files (the slot files of the user folder): loaded as the game loads a save, through every block, the
// remembered briefs and the steps after a load, which run the restored script threads once.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GameLogic.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsInput.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/ScriptFileWriter.h"

namespace {

constexpr const char* kSlotFile = "VRXQZsf1.b";

// The main script the engine loads before a save's space is read over it.
void WriteMainScript()
{
    testkit::ScriptFile f;
    f.globalBytes = 64;
    f.modelNames = {""};
    f.main.Label("start").Wait(100).Jump("start");
    const std::vector<uint8_t> bytes = testkit::WriteScriptFile(f);
    fuzz::WriteDataFile("data/script/mainV1.scm", bytes.data(), bytes.size());
}

// The simple variables as the process started them: put back before every input, since a load sets them all.
CSimpleVariablesRecord g_startRecord;

// What a load and the script update after it change starts as a new game starts it, so that one input cannot change
// how the next loads.
void ResetGame()
{
    CSaveGame::ApplySimpleVariables(&g_startRecord, nullptr);
    CScriptThread::maxCommandsPerRun = 500;
    fuzz::ResetGameState();
    CSerialStream::syncFlag = false;
    CSerialStream::failed = false;
    CSerialStream::saveErrorCode = 0;
    // The world state that a load keeps beyond its blocks: garages that store vehicles first, road-switch boxes,
    // game-logic entries and parked-car spawners.
    CGarageManager::Init();
    CRoadNetwork::ms_switchBoxCount = 0;
    CGameLogic::entries.clear();
    CParkedCarSpawners::Init();
    fuzz::RenewEmptyPools();
    // The stunt-jump block reads into an empty pool.
    if (CStuntJumps::pool)
        CStuntJumps::Reset();
    else
        CStuntJumps::Init();
    CInteriorLinkMarkers::ClearVisited();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        WriteMainScript();
        if (!fuzz::WorldStarted())
            return false;
        CScriptEngine::Init();
        CSaveGame::CollectSimpleVariables(&g_startRecord);
        return true;
    }();
    if (!started)
        return 0;
    fuzz::WriteUserFile(kSlotFile, data, size);
    ResetGame();
    std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "%s", kSlotFile);
    bool rejected = false;
    // A save naming a mission pack whose files are missing stops on "NO_PAK" until Return confirms it.
    OsKeyboardInjectKey('\r');
    CSaveGame::Load(&rejected);
    OsInputReset();
    // Every way out of a load closes the file, gives the sync flag back and ends the load state.
    if (CSerialStream::file || CSerialStream::syncFlag || CSaveGame::loadState != 0) {
        std::fprintf(stderr, "fuzz: the load left its file open, the sync flag set or the load state on\n");
        __builtin_trap();
    }
    CFileAccess::SelectDataFolder("");
    CPlayerRecord::Get(0).Clear();
    CPlayerRecord::Get(1).Clear();
    CResourceStreamer::CancelAllRequests();
    fuzz::RemoveListedEntities();
    fuzz::ResetWorld(fuzz::WORLD_MODELS);
    return 0;
}

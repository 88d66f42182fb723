// Mission script files ("data/script/mainV1.scm"): loaded into script space as the game loads its main script, then
// the main thread run for a number of frames, so that every offset, address and operand the bytecode holds is read.
#include <cstdint>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/frontend/SaveGame.h"
#include "Code/input/ControlPad.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A script looping without a wait runs to the command limit every frame; a lower limit reads the same code in a
    // fraction of the time.
    CScriptThread::maxCommandsPerRun = 500;
    // The game runs scripts with its entity pools made; what a script places is taken away after the input.
    fuzz::EntityPoolsCreated();
    fuzz::WriteDataFile("data/script/mainV1.scm", data, size);
    // What scripts change besides their own space starts as a new game starts it, so that one input cannot change how
    // the next runs.
    fuzz::ResetGameState();
    CScriptEngine::Init();
    // The engine's start let go of the task lists an earlier input left: every pool is empty now.
    fuzz::RenewEmptyPools();
    if (CScriptEngine::scriptLoaded) {
        CScriptEngine::StartMainThread();
        fuzz::RunScriptFrames();
    }
    fuzz::EndScriptInput();
    return 0;
}

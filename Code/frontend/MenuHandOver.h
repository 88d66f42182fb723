#pragma once
#include <cstdint>

// The menu's side of handing play over and back: the pause menu freezes the game and closing the menu restores it;
// a new game or a load cannot start on the spot, so the menu raises flags (`MenuManager::restartRequested`,
// `loadRequested`, `loadSlot`) that the game flow reads when its running loop ends.
struct MenuHandOver {
    // Player 0's pad disable flags, taken when a menu opens over the game and put back when it closes.
    inline static uint16_t savedPadDisableFlags = 0;
    // The save slot of the mission-retry checkpoint.
    static constexpr int32_t kRetrySlot = 9;
    // Mission-retry states the menus set (`CSaveGame::saveFlowState`): idle, and reloading the checkpoint.
    static constexpr int32_t kRetryIdle = 0;
    static constexpr int32_t kRetryReloading = 6;
};

// The game flow is in its running state.
bool IsGameRunning();
// The pause menu opens: one black frame, the pad disabled and reset.
void FreezeGameForMenu();
void SavePadDisableFlags();
// The menu closed: input, touch controls, pads, clock and draw distance back for play.
void ResumeGameFromMenu();
// Asks the game flow to rebuild the world when its loop ends.
void RequestGameRestart();
// A restart with no load: the game flow starts a new game.
void RequestNewGame();
// Requests the load of a slot; false (every flag as it was) when the slot's check fails.
bool LoadSaveSlot(int32_t slot);
// Requests the load of the mission-retry checkpoint.
void LoadRetryCheckpoint();
void BeginLoadingScreen(bool isNewGame);
// True when the slot's file no longer exists.
bool DeleteSaveSlot(int32_t slot);
// The slot scan, keeping the save error code for the screen that reports it.
void RefreshSlotTitles();
// Slots 6 and 7 are kept in the cloud.
bool IsCloudSlot(int32_t slot);

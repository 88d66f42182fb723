#pragma once
#include <cstdint>

// Presence: while the player is signed in, one long poll on HTTP slot 2 stays open so that the service can push
// messages to the game. The application shell parks it when the game leaves the foreground and resumes it after.
// UI thread only.

enum : int32_t {
    PRESENCE_STATE_START = 0,
    PRESENCE_STATE_SEND = 1,
    PRESENCE_STATE_WAIT = 2,
    PRESENCE_STATE_PARKED = 3,
    PRESENCE_STATE_COUNTDOWN = 8,
};

struct presenceContext {
    int32_t State;
    int32_t WaitTicks;
    int32_t NextState;
    int32_t LastStatus;
};

int32_t presenceInit();
void presenceShutdown();
void presenceUpdate();
// Cancels the poll and parks presence on the second update after.
void presencePause();
// Counts the ticks down, then enters the state.
void presenceResumeAfter(int32_t ticks, int32_t state);
// The oldest message of the poll (free it with qxmemFree), or null.
char* presenceNextMessage();
// The record, for tests and diagnostics; null before presenceInit.
const presenceContext* presenceGetContext();

// The presence message store: made and freed with the service; nothing fills or reads it.
int32_t presencestoreInit();
void presencestoreShutdown();
void presencestoreUpdate();
void presencestoreOnSignIn();

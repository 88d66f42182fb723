#pragma once

// An optional observer of the game application's sequences: every step of start-up, shut-down, reload and the
// frame names its call to the observer just before making it. Null in the game; tests set it to check orders.
using GameStepObserver = void (*)(const char* call);
extern GameStepObserver gameStepObserver;

// Reports the call's text, then makes the call and yields its result.
#define GAME_STEP(call) ((gameStepObserver ? gameStepObserver(#call) : (void)0), call)

#pragma once
#include <cstdint>

// The online service's control: starts, steps, stops and resets every module of the service in fixed orders.
// Everything runs on the UI thread.

// Starts the service; 1, also when it runs already (then nothing changes).
int32_t qxInit(const char* title, const char* appName, const char* platformName, const char* environment);
// One front step of every module; nothing before qxInit.
void qxUpdate();
// The modules' steps of qxUpdate, in its order, after the settings and the HTTP slots.
void qxUpdateModules();
// One background step: HTTP slots, cloud user storage, auth token; nothing before qxInit.
void qxBackgroundUpdate();
// Stops every module and frees the configuration; nothing when not started.
void qxShutdown();
// Forgets what belongs to the signed-in account; the service keeps running.
void qxSignOut();
// Acts on the oldest message of the presence long-poll, if any.
void qxDispatchPresenceMessage();
// Whether qxInit has run and qxShutdown has not.
bool qxIsInitialised();

#pragma once
#include <cstdint>

class CEventShotFired;

namespace testkit {

// The shot-fired events (not the shot-line ones) waiting in the global event queue: how many, and the newest.
int32_t CountShotsFired();
const CEventShotFired* LastShotFired();

} // namespace testkit

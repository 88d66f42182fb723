#pragma once

namespace testkit {

// The entity pools, matrix links and tracked references a world test needs, with every player record empty and
// player 0 current.
void StartPlayerPools();
// Empties the player records and frees the pools again.
void StopPlayerPools();

} // namespace testkit

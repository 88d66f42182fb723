#pragma once

// Shared tear-down of the streamed world for tests and benchmarks, in the order the stores depend on each other.
namespace testkit {

// Entities leave the grid by their models' bounds, so they go before the collision shapes, which go before the pools.
void ReleaseLevelWorld();
// Completes the read channels and shuts the streamer and the archive reader down; the archive list is emptied.
void StopStreamer();
// Empties the model store and every texture-dictionary slot, then shuts the dictionary pool down.
void ClearModelsAndDictionaries();

} // namespace testkit

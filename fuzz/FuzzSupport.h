#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "online/QxHttp.h"

// What the fuzz targets share: the process's data and user folders, the scene engine with the game's plug-ins,
// the render queue on a headless context, and the streamed world that level files load into.
namespace fuzz {

// The temporary data and user folders of this process, installed as the host folders on first use.
const std::string& DataFolder();
const std::string& UserFolder();
// Writes a data-folder file (sub-folders created) and drops the file layer's folder index, so it is seen.
void WriteDataFile(std::string_view relPath, const uint8_t* data, size_t size);
void WriteDataFile(std::string_view relPath, std::string_view text);
void RemoveDataFile(std::string_view relPath);
// Writes a file of the user folder (where save games live).
void WriteUserFile(std::string_view relPath, const uint8_t* data, size_t size);

// Splits one input into up to `count` parts: each part but the last is a 16-bit little-endian length and its
// bytes; the last part is the rest. Missing parts are empty.
std::vector<std::vector<uint8_t>> SplitInput(const uint8_t* data, size_t size, size_t count);
// The inverse, for the seed writer.
std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts);

// The title key salt the service targets and their seeds share: 65 fixed bytes as 88 characters of base64.
const std::string& ServiceSalt();
// A reply body sealed as the servers seal replies to encrypted requests, under ServiceSalt and a fixed nonce.
std::vector<uint8_t> SealServiceReply(const std::string& body);
// Makes ServiceSalt the title secret of the account-service client.
void UseServiceSalt();
// A reply as HTTP sends it, cut at its first blank line ("\n\n" or "\r\n\r\n"): the header lines before it (each
// given its "\r\n", behind a status line of `status`), the body after it; the whole text is the body when no blank
// line cuts it. The body of a reply to an encrypted request is sealed.
HttpFedReply ServiceReplyOf(int32_t status, const std::string& text, bool sealed);

// The render queue on a headless GL ES context, started once and kept for the process (the game's texture readers
// upload through it); unthreaded, so the commands run on the calling thread. False when no context can be made.
bool RenderQueueRunning();
// Runs what is queued, and empties the render side's texture recycler.
void FinishRenderQueue();

// A scene engine with every plug-in the game attaches, started by the first call and kept for the process. With
// `glDevice` and a running render queue the rasters go through the GL device, else they live in main memory (the
// test device). False when the engine does not start.
bool SceneStarted(bool glDevice);

// The scene engine (main-memory device) plus what level files load into: the entity pools, the world grid, the
// placement and collision stores, the model store, the texture dictionaries and the streamer over the data folder
// with the game's converter. Started by the first call and kept for the process.
bool WorldStarted();
// What a reader may write: the models and what they are read from (the model store, the texture dictionaries and
// databases, the streamer and its archives), or that and the placement, collision and zone stores as well.
enum WorldParts { WORLD_MODELS, WORLD_ALL };
// Takes the world back to how WorldStarted left it, undoing what the level, definition, placement, collision, model,
// archive and texture readers write (the placement, collision and zone stores only for WORLD_ALL). An entity that
// survives the reset is a fault of the reader: it traps.
void ResetWorld(WorldParts parts = WORLD_ALL);

// A small level of its own for the level cache: "DATA\\DEFAULT.DAT" with one model, then "DATA\\CACHE.DAT" with
// models and their lods, a text placement file, an archive of collision and two streamed placement files. Written
// into the data folder once; WorldStarted is called first.
void WriteCacheLevel();
// The level lists of that level.
extern const char* const kCacheLevelLists[2];
// Loads that level as the game starts one (the level cache begun around the level lists and ended after them),
// then brings in every streamed placement file, as the player's approach would.
void LoadCacheLevel();

// The entity pools the game always has (peds, vehicles, objects and the list nodes of the world grid), made by the
// first call and kept; for targets whose reader may place entities without a world of models.
void EntityPoolsCreated();
// Every pool that holds nothing is made as new (reuse counters and search start), so that the handles an input's
// entities get do not depend on what earlier inputs made.
void RenewEmptyPools();
// What scripts and loaded saves change besides their own data starts as a new game starts it, so that one input
// cannot change how the next runs: the random sequence, the script parameters, the camera (where the world streams
// around), the clock and weather, the stats, radar blips, markers, messages, counters, fires, explosions, kill
// frenzies, gang wars, the wanted limits, delayed events, the save flow and mission fields, the player records and pads.
void ResetGameState();
// Deletes every entity the grid lists and every ped, vehicle and object besides, when any pool holds one.
void RemoveListedEntities();
// Runs the script engine for eight frames of 20 ms of game time.
void RunScriptFrames();
// Ends a script input as the game ends: the data folder selected again, the player records letting go of their ped
// and vehicles while those still live, and every entity removed.
void EndScriptInput();

} // namespace fuzz

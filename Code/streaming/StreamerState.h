#pragma once
// The streamer's state, shared by its source files only.
#include <cstdint>

#include "Code/streaming/ResourceStreamer.h"

class CArchiveDirectory;

constexpr int32_t kStreamedPedSlots = 8;
constexpr int32_t kMaxLoadedVehicleModels = 64;
constexpr int32_t kModelLessDirectoryCapacity = 550;

// Every record cleared and off the lists, each list's sentinels linked to each other.
constexpr void ClearRecords(CResourceRecord (&records)[kResourceRecordCount])
{
    for (CResourceRecord& r : records)
        r = CResourceRecord{-1, -1, -1, 0, 0, 0, 0, 0, 0, 0};
    records[kLoadedListHead].next = kLoadedListTail;
    records[kLoadedListTail].prev = kLoadedListHead;
    records[kRequestListHead].next = kRequestListTail;
    records[kRequestListTail].prev = kRequestListHead;
}

struct StreamerState {
    // From the start of the process the lists are as CResourceStreamer::Init leaves them.
    constexpr StreamerState() { ClearRecords(records); }
    // ClearRecords, as a copy of records cleared once.
    void ResetRecords();

    CResourceRecord records[kResourceRecordCount] = {};
    int32_t pendingCount = 0;
    int32_t priorityCount = 0;
    uint64_t memoryInUse = 0;
    uint64_t memoryBudget = 25600000;
    int32_t vehicleLimit = 12;

    CArchiveListEntry archives[kArchiveListSize] = {};
    CArchiveDirectory* modelLess = nullptr;
    uint32_t largestFileSectors = 0;

    uint8_t* readBuffer = nullptr;
    uint32_t bufferHalfSectors = 0;

    bool mapStreamingOff = false;
    bool missingModelThisFrame = false;
    uint8_t zoneCarPriming = 0;
    int32_t streamedPeds[kStreamedPedSlots] = {};
    int32_t streamedPedCount = 0;
    int32_t loadedVehicles[kMaxLoadedVehicleModels] = {};
    int32_t loadedVehicleCount = 0;

    CReadChannel channels[kReadChannelCount] = {};
    int32_t channelInError = -1;
    bool bigFile = false;
    int32_t currentChannel = 0;
    bool loadingNow = false;
    bool priorityOnlyLoad = false;
    int32_t lastLoadRounds = 0;

    CResourceConverter* converter = nullptr;

    // Drawn-entity list: nodes[0] is the head sentinel, nodes[1] the tail sentinel.
    CDrawnEntityLink drawnNodes[kDrawnEntityNodes] = {};
    CDrawnEntityLink* drawnFree = nullptr;
    CDrawnEntityLink* drawnAnchor = nullptr;
    bool drawnBuilt = false;
    int32_t overBudgetConversions = 0;
    int32_t evictions = 0;
    int64_t requestsMade = 0; // requests that went onto the request list

    // Frame update.
    bool initialised = false;
    double lastUpdateSeconds = -1.0;
    bool specialCarSwitch = false;
    int32_t rememberedGroup = -1;
    int32_t pedSwapTimer = 0;
    int32_t gangTimer = 0;
    int32_t gangIndex = 0;
    bool policeAlternate = false;
    uint32_t policeToggleTime = 0;
    uint8_t policeLock = 0;
    int32_t vehicleTopUpCounter = 0;
    bool bodyPartsWanted = false;
    bool bodyPartsHeld = false;
    bool areaLoad = false;
};

StreamerState& Streamer();

// List helpers over the records.
bool StreamerIsOnList(int32_t id);
void StreamerUnlink(int32_t id);
void StreamerInsertAfter(int32_t at, int32_t id);
// Builds (or rebuilds) the drawn-entity list with every node free.
void StreamerBuildDrawnList();
// Gives up on a resource: its request is dropped and it is not requested again.
void StreamerMarkBad(int32_t id, const char* why);

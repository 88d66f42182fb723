#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CTrainEntity;

// Whole trains from the configuration table, the random train service near the player on the main track and on
// track 1, the removal of far trains and the script's train commands.
class CTrainService {
public:
    static constexpr int32_t kConfigs = 16;
    static constexpr int32_t kConfigLength = 16;
    static const int32_t kConfigModels[kConfigs][kConfigLength];

    inline static uint8_t trainsDisabled = 0;
    inline static int32_t spawnPending = 0;
    inline static int32_t spawnNode = 0;
    inline static uint8_t spawnDirection = 0;
    inline static uint32_t spawnConfig = 0;
    inline static int32_t spawnTrack = 0;
    inline static int32_t nextMainConfig = 0;
    inline static uint8_t nearStation = 0;
    // Set by the far-train pass when some random train exists (even one it removed).
    inline static uint8_t randomTrainExists = 0;
    // The game time of the last service step, for the period tests.
    inline static uint32_t lastUpdateTime = 0;

    // Node < 0: the node nearest to (x, y, z). A pool that runs out part-way deletes what was made: no train, false.
    static bool CreateTrain(int32_t direction, int32_t config, CTrainEntity** lead, CTrainEntity** last, int32_t node,
                            int32_t track, bool missionTrain, float x, float y, float z);
    static void Update();
    static void SetDisabled(bool on) { trainsDisabled = on ? 1 : 0; }
    static void DeleteTrain(CTrainEntity* carriage);
    static void RemoveMissionTrains();
    static void RemoveTrainsWithoutPlayer();
    static void ReleaseMissionTrains();
    static void ReleaseMissionTrain(CTrainEntity* carriage);
    static void SetSpeed(CTrainEntity* carriage, float speed);
    static void SetCruiseSpeed(CTrainEntity* carriage, float speed);
    static CTrainEntity* LastCarriage(CTrainEntity* carriage);
    static CTrainEntity* NthCarriage(CTrainEntity* carriage, int32_t n);
    static CTrainEntity* FindNearestTrain(bool leadOnly, float x, float y);
    static void PlaceTrainAt(CTrainEntity* carriage, float x, float y, float z);
    static bool IsNextStationOpen(CTrainEntity* carriage);
    // False, leaving the train where it is, when no station is open.
    static bool SkipToNextStation(CTrainEntity* carriage);
    // The station after `station` in the travel direction (wrapping over six).
    static int32_t StationAfter(int32_t station, bool forward);
    static bool IsStationOpen(int32_t station);
    // Loads the world around a point at once (the streamer's area load, then every request); tests replace it.
    static void (*ms_loadWorldAt)(const CVec3& point);
    static void LoadWorldAt(const CVec3& point);
    // Clears the generation switches (generation allowed, nothing pending).
    static void ClearSwitches();

private:
    static CTrainEntity* LeadOf(CTrainEntity* carriage);
    static int32_t NextStationIndex(const CTrainEntity* lead);
    static void RemoveFarTrains();
    static void SpawnPending();
    static void ChooseMainTrackSpawn();
    static void ChooseTrackOneSpawn();
};

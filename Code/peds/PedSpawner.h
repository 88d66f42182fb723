#pragma once
#include <cstdint>

#include "Code/Core/GameRandom.h"
#include "Code/Core/Vec3.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/streaming/ModelGroups.h"

struct CZoneInfo;
class CVehicleEntity;
struct C2dEffect;
class CWorldEntity;
class CObjectEntity;
class CDummyEntity;

// The ped population: keeps the streets around the player filled for the place, the hour and the day, and makes
// the peds (one, a couple, a gang group, attractor peds, an interior's people).
struct CPedSpawner {
    enum : int32_t { TARGET_DEALERS = 0, TARGET_GANGS = 1, TARGET_POLICE = 2, TARGET_OTHER = 3 };
    static constexpr int32_t kFallbackModel = 7;

    // Counted peds by category: the constructor of every ped adds it, the destructor removes it.
    inline static int32_t civilianMen = 0;
    inline static int32_t civilianWomen = 0;
    inline static int32_t police = 0;
    inline static int32_t emergency = 0;
    inline static int32_t gangCounts[10] = {};
    inline static int32_t dealers = 0;
    inline static int32_t civilianTotal = 0;
    inline static int32_t gangTotal = 0;
    inline static int32_t total = 0;
    // The counter that mission-script commands raise; a ped with flag 48 is taken off it when destroyed.
    inline static int32_t scriptCount = 0;

    inline static uint8_t framesToFirstFill = 5;
    inline static uint8_t thinOut = 0;
    inline static uint8_t noGangs = 0;
    inline static uint8_t gangsEverywhere = 0;
    inline static uint8_t noPolice = 0;
    // Set while the player is inside a police station's interior: police at the attractors and in the choice.
    inline static uint8_t policeAtAttractors = 0;
    inline static int32_t townVariant = 0;
    inline static CZoneInfo* zoneRecord = nullptr;
    inline static int32_t zoneType = -1;
    inline static int32_t timeSlot = 0;
    inline static int32_t weekend = 0;
    inline static float fractions[4] = {};
    inline static float pedTargets[4] = {};
    inline static float carTargets[4] = {};
    inline static uint8_t gangHeavyZone = 0;
    inline static float riotAmbientFactor = 1.0f;

    // Tunables kept beside the record.
    inline static float densityMultiplier = 1.0f;   // the ped density
    inline static uint8_t playerShown = 1;          // the script's shown switch of the player's ped
    inline static int32_t forcedPedType = -1;
    // Special peds (ped types 17 and up) the population counts; a player's kill of one takes it off.
    inline static int32_t specialCount = 0;
    static void DecrementSpecialCount()
    {
        if (specialCount > 0)
            --specialCount;
    }
    inline static int32_t maxPeds = 25;
    // The ped target inside interiors: the entry marker's ped count on entering, 0 on leaving.
    inline static int32_t interiorMaxPeds = 40;

    // ---- Population ----
    static void Init();
    static void UpdateArea();
    static void UpdateTargets();
    static void Update(bool spawningAllowed);
    static void FirstFill();
    static bool AddPed(float minOnScreen, float maxOnScreen, float minOffScreen, float maxOffScreen);
    // 0 when nothing is to be added.
    static int32_t ChooseCategory(int32_t* type, int32_t* model, bool noGangsFlag, bool noPoliceFlag);
    // A gang ped type 7..16, or 0.
    static int32_t ChooseGangType();
    static float SpawnDistanceFactor();
    static void CountPed(CPedEntity* ped, bool remove);
    static void RefreshTotals();
    // The weekend flag for a weekday 0..7 and hour; a weekday above 7 keeps the flag given.
    static int32_t WeekendFor(int32_t weekday, int32_t hour, int32_t previous);
    static void DecrementDealerDensity();
    static bool IsBeachModel(int32_t model);
    static int32_t GangModelForRow(int32_t gang) { return CPedEntity::ChooseGangModel(gang); }

    // ---- Model groups and the streamer's queries ----
    // The ped group of a population row (0..29) for the current town variant; -1 outside the table.
    static int32_t GroupForRow(int32_t row);
    static bool IsModelInRow(int32_t model, int32_t row);
    static int32_t PickGroupRow();
    static int32_t PickModelToStream();
    static bool IsModelWantedHere(int32_t model);
    static bool IsModelAllowedInZone(int32_t model);
    // The population's current zone record and zone type and the bytes that follow its zone (gang-heavy zone,
    // police at attractors), cleared when the population cycle is read.
    static void ResetZoneState();

    // ---- Model choice ----
    static int32_t ChooseModel(bool menOnly, bool womenOnly, int32_t animGroup, int32_t excludedModel,
                               int32_t partnerStats, bool attractorCapableOnly, bool failWithMinusOne,
                               bool attractorFilter, const char* attractorName);
    static bool IsAttractorModelSuitable(int32_t model, const char* name);
    static bool CanPairStats(int32_t candidate, int32_t partner);
    static void ChooseCoupleModels(int32_t* man, int32_t* woman);
    // A loaded population ped model for the zone (the least used of the streamed ones), the fallback model when none
    // suits.
    static int32_t ChooseRandomPedModel();
    static int32_t ChooseOccupantModel(bool menOnly, const CWorldEntity* vehicle);

    // ---- Ped creation ----
    // Null for types outside 4..31, for type 21 and when the pool is full.
    static CPedEntity* CreatePed(int32_t type, int32_t model, const CVec3& position, bool defaultTasks);
    // A new street ped's start: a script brain outside a riot; in a riot a run or a television carried off.
    static void StartStreetPed(CPedEntity* ped);
    static void AddCouple(int32_t manType, int32_t manModel, int32_t womanType, int32_t womanModel,
                          const CVec3& point);
    static int32_t AddAttractorPeds(int32_t table, int32_t count, const CVec3& centre, float minOnScreen,
                                    float maxOnScreen, float minOffScreen, float maxOffScreen);
    static int32_t AddAttractorPed(int32_t model, const C2dEffect* effect, CWorldEntity* owner, int32_t table,
                                   const CVec3& position);
    static void FillInterior(int32_t count, const CVec3& position);
    static void DestroyPed(CPedEntity* ped);

    // ---- Vehicle occupants and police at exits ----
    // A driver (seat -1) or passenger that fits the vehicle, made and seated. The kind is a ped type, or 14..23 for
    // the gangs 0..9. Null when no ped could be made.
    static CPedEntity* CreateVehicleOccupant(CVehicleEntity* vehicle, bool driver, int32_t kind, int32_t seat,
                                             bool menOnly, bool criminal);
    // Police cars and armed officers around an interior's door for the current player's wanted level.
    static void AddPoliceAtExit(float x, float y, float z, float heading);
    // The driver model a vehicle model always gets in its driver seat, or -1 (model 463: a random one of two, or
    // none).
    static int32_t FixedDriverModel(int32_t vehicleModel);
    // The driver models a vehicle model needs (both candidates for 463): requested with the game hold and the keep
    // flag, or their game holds released. Vehicles without a fixed driver: nothing.
    static void RequestFixedDriverModel(int32_t vehicleModel);
    static void ReleaseFixedDriverModel(int32_t vehicleModel);

    // ---- Removal and the objects around the player ----
    // One slice of 32 of the objects and dummies, then every ped (each frame, from Update).
    static void ScanSlices();
    // With fewer than 8 free ped slots, on one frame in eight: deletes the disposable ped nearest the camera.
    static void RelievePedPool();
    static void ProcessPed(CPedEntity* ped, const CVec3& focus);
    static void ProcessObject(CObjectEntity* object, const CVec3& focus);
    // The dummy back in the world, or null when the dummy's place is taken (the object stays) or the object had
    // no dummy (the object is deleted).
    static CDummyEntity* ConvertObjectToDummy(CObjectEntity* object);
    static CObjectEntity* ConvertDummyToObject(CDummyEntity* dummy);
    // No vehicle touches the dummy's collision where it stands.
    static bool IsDummyPlaceFree(CDummyEntity* dummy);
    // Every object and dummy around the player at once, except the object the player carries.
    static void RefreshObjectsAroundPlayer();
    static void RemoveAllDisposablePeds();
    static void ReturnObjectsToDummies();

    // Published each frame for the traffic: the car targets as weights (class 25, gangs, police, ordinary), the
    // zone's ten gang densities, the gang car lists and the zone's ordinary car and boat lists.
    inline static float carWeightSpecial = 0.0f, carWeightGang = 0.0f, carWeightPolice = 0.0f;
    inline static float carWeightOrdinary = 0.0f;
    inline static uint8_t gangDensities[10] = {};
    inline static CModelIdList* ordinaryCars = &CModelGroups::classifiedCars;
    inline static CModelIdList* boats = nullptr;
    inline static CModelIdList* gangCarLists[10] = {};
    // The loaded cars and boats the zone's groups accept, kept apart.
    inline static CModelIdList zoneCars = {}, zoneBoats = {};
    // The script switches that keep gang and police cars out of the traffic.
    inline static uint8_t noGangCars = 0, noPoliceCars = 0;
    // The traffic's dense-traffic flag, written where it finds a spawn point; the traffic caps grow by 1.7 with it.
    inline static uint8_t denseTraffic = 0;
    static void PublishTrafficValues();
    // The object model that gang members seated in traffic vehicles may be given to hold; -1 none.
    inline static int32_t gangOccupantHeldModel = -1;
    static float DenseTrafficFactor() { return denseTraffic ? 1.7f : 1.0f; }
    // A car model of the gang's car group chosen at random; -1 when the group is empty.
    static int32_t PickGangCarModel(int32_t gang)
    {
        if (gang < 0 || gang >= CModelGroups::kGangCount)
            return -1;
        const CModelIdList& list = CCarModelGroups::groups[CModelGroups::kFirstGangCarGroup + gang];
        const int32_t n = list.Count();
        return n > 0 ? list.Get(GameRandom() % n) : -1;
    }
};

#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/CarPopulation.h"
#include "Code/paths/RoadNetwork.h"

class CVehicleEntity;
class CWorldEntity;
class CPedTaskManager;

// Traffic generation, removal and bookkeeping, and the operations the AI and scripts call on vehicles.
class CTrafficControl {
public:
    // Traffic classes handed through a creation to the occupants.
    enum : int32_t {
        kClassOrdinary = 0,
        kClassPolice = 13,
        kClassFirstGang = 14,
        kClassPoliceBoat = 24,
        kClassSpecial = 25,
    };
    static constexpr int32_t kPoliceBoatModel = 430;

    static void Init();
    static void Reset();
    static void Update();
    static void UpdateHook();

    // Generation.
    static void GenerateRandomVehicle();
    static bool FindSpawnPoint(bool ahead, CVec3* point, CNodeAddress* nodeA, CNodeAddress* nodeB, float* fraction,
                               bool avoidSwitchedOff, bool roadsOnly, float focusX, float focusY, float focusZ,
                               float dirX, float dirY, float cosLimit, float farRadius, float nearRadius);
    static int32_t ChooseTrafficModel(int32_t* trafficClass);
    static int32_t ChooseCopVehicleModel(bool noBike);
    static uint8_t CopCruiseSpeed(CVehicleEntity* vehicle);
    static int8_t CopBoatMission();
    static int8_t CopCarMission();
    // A vehicle of the model's class in a pool slot; null when the pool is full.
    static CVehicleEntity* CreateVehicleOfModel(int32_t model, uint8_t creationSource);
    static int32_t PickUnloadedGroupModel(int32_t group);
    // The random order of a node's links, shared with the ped code and the gang wars.
    static void SetRandomLinkOrder(int32_t n);
    static int32_t RandomLinkIndex(int32_t k);

    // Occupants, staged chases, convoys and emergency dispatch.
    static bool StagePoliceChase(CVehicleEntity* vehicle, int32_t trafficClass, CNodeAddress node);
    static bool AddConvoy(CVehicleEntity* vehicle, int32_t trafficClass);
    static void AddOccupants(CVehicleEntity* vehicle, int32_t trafficClass, int32_t a, int32_t b, int32_t c,
                             int32_t d);
    // Runs once per vehicle.
    static void AddPoliceOccupants(CVehicleEntity* vehicle, bool forcePassenger);
    // A driver and a passenger (seat 1 of an ambulance, seat 0 of a fire engine) who drive and then serve.
    static void AddAmbulanceCrew(CVehicleEntity* vehicle);
    static void AddFireCrew(CVehicleEntity* vehicle);
    // Sends an ambulance to an accident or a fire engine to a fire near the player; every 4096 ms from Update.
    static void DispatchEmergencyServices();
    // Path-coupled driving and link curves. Curve points and directions are horizontal lane points and the link
    // directions times their direction signs; speeds are in units per second.
    static void ProcessPathCoupled(CVehicleEntity* vehicle);
    static void UpdatePathSpeed(CVehicleEntity* vehicle);
    static float CurveLength(const CVec3& a, const CVec3& b, const CVec3& dirA, const CVec3& dirB);
    static void CurvePoint(const CVec3& a, const CVec3& b, const CVec3& dirA, const CVec3& dirB, float duration,
                           CVec3* position, CVec3* velocity, float fraction);
    static void PlaceOnCurve(CVehicleEntity* vehicle, const CVec3& front);
    static float RoadHeightAt(const CVehicleEntity* vehicle, float x, float y);

    // Cruising route choice and path speed.
    static void CruiseNextLink(CVehicleEntity* vehicle);
    // Changes the path speed and keeps the vehicle's place on its link curve.
    static void SetPathSpeed(CVehicleEntity* vehicle, float speed);
    static void MarkWaiting(CVehicleEntity* vehicle);
    static void WaitAtNode(CVehicleEntity* vehicle, uint32_t ms);

    // Link advance and next-node choice. The choices answer 0 when the vehicle has a new next node, 1 when not.
    static int32_t AdvanceLink(CVehicleEntity* vehicle);
    static int32_t NextLinkTowardsPoint(CVehicleEntity* vehicle, float x, float y, float z);
    static int32_t NextLinkAlongRoute(CVehicleEntity* vehicle);
    static void CheckReroute(CVehicleEntity* vehicle);
    static void FindLinkUnderVehicle(const CVehicleEntity* vehicle, CNodeAddress* nodeA, CNodeAddress* nodeB);
    static bool MayEnterNode(const CVehicleEntity* vehicle, CNodeAddress previous, CNodeAddress current,
                             CNodeAddress candidate, bool strict);
    // 1 straight on, 2 or 4 a turn to either side, 0 when a node or a leg is missing; sharp is set on a U-turn.
    static int32_t ClassifyTurn(CNodeAddress a, CNodeAddress b, CNodeAddress c, bool* sharp);

    // Obstacles: the speed after slowing for what is ahead (cruise-speed units), the ped warnings alone, and the
    // free heading nearest the course. A wanted heading of kNoHeading skips the steering scan.
    static constexpr float kNoHeading = -9999.9f;
    static float SlowForObstacles(CVehicleEntity* vehicle);
    static void WarnPedsAround(CVehicleEntity* vehicle);
    static float SteerAroundObstacles(CVehicleEntity* vehicle, const CWorldEntity* ignored, float wanted,
                                      float present, float scanFactor);

    // The AI driving step: writes steering, gas, brake and handbrake from the vehicle's mission and manoeuvre.
    static void ProcessVehicleAI(CVehicleEntity* vehicle);
    // The mission's law; outputs it does not write keep the values the caller gave.
    static void ComputeMissionControls(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                       bool* handbrake);
    static void SteerTowardsPoint(CVehicleEntity* vehicle, const CWorldEntity* ignored, float* steer, float* gas,
                                  float* brake, bool* handbrake, float x, float y);
    static void FollowRoad(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void FollowRouteToPoint(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static float MaxSteerForSpeed(const CVehicleEntity* vehicle);

    // The ground mission laws; each fills the outputs it writes. The first five are the dispatch's own laws of
    // missions 3, 5 and 18, 44, 53 and 60.
    static void RamPlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void InterceptTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void PullAlongsidePlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                   bool* handbrake);
    static void EscortTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void PassTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void HaltAtTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    // Missions 14, 21 and 64 at their aim points.
    static void DriveSimpleToPoint(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake,
                                   const CVec3& aim);
    static void ShadowPlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void FlankPlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void BlockPlayerPath(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    // Holds the station at `offset` (x right, y forward) from the target entity.
    static void HoldFormation(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake,
                              const CVec3& offset);
    static void FollowRecording(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void ParkOnRoadside(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);
    static void ParkAtNode(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake);

    // Route following with corner look-ahead. A corner is taken from entry link a to exit link b (c and d may stand
    // in for b when they start within 10 units of it); false when the vehicle is not near enough or the turn too
    // small for its class. v is the forward speed in cruise-speed units.
    static bool EvaluateRouteCorner(const CVehicleEntity* vehicle, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                     int32_t signA, int32_t signB, int32_t signC, int32_t signD, float v,
                                     float* aimHeading, float* speedFraction);
    // Turns the aim heading so that it passes between the link's edge points at Q, when both lie to one side of it.
    static void NarrowForLane(const CVehicleEntity* vehicle, uint16_t link, int32_t sign, float* aimHeading,
                              const CVec3& q);

    // Aircraft missions: the flying kinds' laws write their flight controls, not steering, gas and brake. The
    // mission step answers false for a mission (or vehicle kind) that is not flown.
    static bool FlyAircraftMission(CVehicleEntity* vehicle);
    static void HeliFly(CVehicleEntity* vehicle, bool approach, float heading, float distance);
    static void HeliHoldHeading(CVehicleEntity* vehicle, float heading, float x, float y, float z);
    static void PlaneFly(CVehicleEntity* vehicle);
    // The highest terrain ahead along the heading (at least 0), or 100000 when the climbing probe is blocked.
    static float TerrainHeightAhead(CVehicleEntity* vehicle, float heading);
    static bool ProbeTerrain(CVehicleEntity* vehicle, float* height, float pitchAngle, float heading);
    static void PlaneAerobatics(CVehicleEntity* vehicle);
    static void UpdateTargetInSight(CVehicleEntity* vehicle, CWorldEntity* target);
    static void FireRocketsAtTarget(CVehicleEntity* vehicle, CWorldEntity* target);
    static void FireGunAtTarget(CVehicleEntity* vehicle, CWorldEntity* target);

    // The per-vehicle AI frame, run before the driving step of a vehicle of status 2, 3 or 12.
    static void UpdateDrivingMission(CVehicleEntity* vehicle);
    static void AllOccupantsLeave(CVehicleEntity* vehicle);
    static bool IsHeadOnWith(const CWorldEntity* entity, const CVehicleEntity* vehicle);
    static void PoliceStandDown(CVehicleEntity* vehicle);
    static void CopSpeedByDistance(CVehicleEntity* vehicle);
    static bool HasTaskOfType(const CPedTaskManager& manager, int32_t type);
    static float SignalSpeedFactor(int32_t signal);
    // The drive-to-point setters answer the horizontal distance from the vehicle to the point.
    static float DriveToPointOnRoads(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed);
    static float DriveToPointDirect(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed);
    static float DriveToPointOnRoadsB(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed);
    static float DriveToPointByRoute(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed);
    static float PullOverTo(CVehicleEntity* vehicle, const CVec3& point);
    static void EscortEntity(CVehicleEntity* vehicle, CWorldEntity* entity, float distance);
    // Traffic near the player's siren car makes way; called every eighth frame while the siren sounds.
    static void YieldToSiren(CVehicleEntity* vehicle);

    // Placing vehicles on the roads.
    static void LinkVehicleToRoads(CVehicleEntity* vehicle);
    static CVehicleEntity* CreateVehicleAt(int32_t model, int32_t byMission, float x, float y, float z);
    static void TeleportVehicle(CVehicleEntity* vehicle, int32_t placeArgument, bool addBaseHeight, float x, float y,
                                float z);
    static void RelinkVehicle(CVehicleEntity* vehicle);

    // Removal.
    static void ProcessVehicles();
    static void ConsiderRemoval(CVehicleEntity* vehicle);

    // Bookkeeping and mission cars on roads.
    static void CountVehicle(CVehicleEntity* vehicle, bool remove);
    static void RememberVehicle(CVehicleEntity* vehicle);
    static bool IsRememberedVehicle(const CVehicleEntity* vehicle);
    static void ForgetVehicle(const CVehicleEntity* vehicle);
    static void ForgetAllVehicles();
    static void ExpireRememberedVehicles();
    static void ReclaimVehicleSlot();
    static CVehicleEntity* CreateCarOnRoadNear(int32_t model, float x, float y);
    static int32_t CreateCarDrivingTo(int32_t model, float x, float y, float z);
    // No point of the map is excluded from traffic; the car, motorbike and train steps ask for their position.
    static bool IsPointExcluded(float, float) { return false; }

    // Hands a path-coupled vehicle to the AI driving step under physics; the mission stays.
    static void SwitchToPhysicalDriving(CVehicleEntity* vehicle);
    // Plans a road route of up to 8 nodes from the vehicle to the point: 0 when one was found and the vehicle now
    // drives its first link, 1 when there is none (the vehicle is put back on its nearest road).
    static int32_t SetVehicleDestination(CVehicleEntity* vehicle, const CVec3& point, bool waterValue);
    // Chooses the navigation links of the vehicle's current and next links.
    static void ChooseNavLinks(CVehicleEntity* vehicle);

    // The caps: the density multiplier scripts and cutscenes write, and the basic cap the ini reader sets.
    inline static float& carDensityMultiplier = CCarPopulation::densityMultiplier;
    inline static int32_t& maxRandomVehicles = carPopulationMax;
    // Live vehicles by creation source, the random police cars among source 1 and the emergency vehicles on duty.
    inline static int32_t randomVehicleCount = 0;
    inline static int32_t randomCopCount = 0;
    inline static int32_t missionVehicleCount = 0;
    inline static int32_t parkedVehicleCount = 0;
    inline static int32_t managedVehicleCount = 0;
    inline static int32_t medicVehicleCount = 0;
    inline static int32_t firefighterVehicleCount = 0;
    inline static uint32_t lastMedicDispatchTime = 0;
    inline static uint32_t lastFirefighterDispatchTime = 0;
    inline static uint32_t lastCopCarTime = 0;
    inline static float chaseTimer = 600.0f;
    inline static uint8_t burstCountdown = 2;
    inline static bool creatingTrafficOccupants = false;
    inline static CVehicleEntity* rememberedVehicles[2] = {};
    inline static uint32_t rememberedTimes[2] = {};
    inline static bool emergencyDispatchEnabled = true;
    // The spawn seed cache: pair S skips switched-off nodes, pair R does not.
    inline static CNodeAddress seedNodes[4] = {};
    inline static float seedFocusX = 0.0f, seedFocusY = 0.0f;
    inline static uint32_t seedExpiry = 0;
    // Set while the debug camera runs: the player's focus point follows the camera.
    inline static uint8_t focusFollowsCamera = 0;
    // The game time of the previous update, for the dispatch cadence.
    inline static uint32_t previousUpdateTime = 0;
    // The model scripts force on ordinary traffic (-1 none).
    inline static int32_t forcedTrafficModel = -1;
    // The random link order's static state.
    inline static int32_t linkOrderStart = 0, linkOrderCount = 0;
    inline static bool linkOrderForward = true;
    // The shared debug text buffer the spawn search formats into.
    inline static char debugText[64] = {};
};

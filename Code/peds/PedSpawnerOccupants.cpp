/*
 * Puts peds into vehicles and sends police to a point where the player comes out. For an occupant,
 * the vehicle's model decides which source supplies the ped model and type, then the ped is
 * created and forced through a door into its seat. Fixed driver models have to be requested
 * beforehand, since one that is not loaded is passed over, and released afterwards. For the
 * police, the wanted level sets how many cars and officers are tried; cars go to nearby road
 * nodes, officers to free ground around the point, with an order to attack the player.
 */
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedSpawnerShared.h"
#include "Code/peds/PolicePed.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace spawner;

namespace {

// Both tables are indexed by wanted level: level 3 asks for 4 officers and 1 car, level 6 for 7
// officers and 2 cars.
constexpr int32_t kOfficersByWanted[7] = {0, 1, 2, 4, 5, 6, 7};
constexpr int32_t kCarsByWanted[7] = {0, 0, 0, 1, 1, 2, 2};
constexpr int32_t kExitNodes = 3;
constexpr int32_t kCarNodes = 0;   // the road network's node kind of car paths
constexpr float kExitNodeRange = 30.0f;
// The tries are shared by all officers of one call, so on crowded ground fewer may appear than the
// table asks for.
constexpr int32_t kOfficerTries = 20;
constexpr int32_t kOfficerWeapon = 22;
constexpr int32_t kOfficerAmmo = 30000;

// The fixed driver models of a vehicle model (both candidates for 463); the count.
int32_t FixedDriverModels(int32_t vehicleModel, int32_t (&out)[2])
{
    // Only the entries covered by the returned count may be used; for 420 and 438 out[0] can hold
    // a negative model while the count is 0.
    switch (vehicleModel) {
    case 409: out[0] = 255; return 1;
    case 420:
    case 438: out[0] = CResourceStreamer::ChooseTownPairPedModel(); return out[0] >= 0 ? 1 : 0;
    case 423: out[0] = 264; return 1;
    case 428: out[0] = 71; return 1;
    case 448: out[0] = 155; return 1;
    case 463: out[0] = 247; out[1] = 248; return 2;
    case 481: out[0] = 23; return 1;
    default: return 0;
    }
}

int32_t PedTypeOf(int32_t model)
{
    const CPedModelDef* def = PedDef(model);
    // An unknown model is given type 4, the one that the menOnly filters accept.
    return def ? static_cast<int32_t>(def->pedType) : 4;
}

// The police kind of a police vehicle model, or -1.
int32_t PoliceKindOf(int32_t vehicleModel)
{
    switch (vehicleModel) {
    case 427: return 2;
    case 430:
    case 497:
    case 596:
    case 597:
    case 598:
    case 599: return 0;
    case 432:
    case 433: return 5;
    case 490: return 4;
    case 523: return 1;
    default: return -1;
    }
}

// Faces the car at the point along the horizontal direction, upright.
void FaceTowards(CVehicleEntity* car, const CVec3& at, const CVec3& target)
{
    float dx = target.x - at.x, dy = target.y - at.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        // Car and target at the same spot leave no direction, so the car faces +y instead of
        // dividing by zero.
        dx = 0.0f;
        dy = 1.0f;
    }
    CPlacementMatrix& m = car->GetFullMatrix();
    m.forward = CVec3(dx, dy, 0.0f);
    // The right vector is the forward one turned a quarter clockwise: forward (0, 1) gives right
    // (1, 0). With up along z the three axes stay at right angles.
    m.right = CVec3(dy, -dx, 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.position = at;
}

void AddPoliceCars(int32_t cars, float x, float y, float z)
{
    const int32_t model = CResourceStreamer::ChooseCopCarModel(true);
    // Without a car model the cars are dropped, but the caller still goes on to place officers.
    if (model <= 0)
        return;
    const CVec3 exit(x, y, z);
    // Each car takes the next nearest node, so two cars do not ask for the same rank. The first
    // rank without a node ends the loop.
    for (int32_t n = 0; n < kExitNodes && cars > 0; ++n) {
        const CNodeAddress address =
            CRoadNetwork::FindNthNearestNode(kCarNodes, false, n, false, false, nullptr, x, y, z + 1.0f, kExitNodeRange);
        const CRoadNode* node = CRoadNetwork::NodeAt(address);
        if (!node)
            break;
        CCarEntity* car = new CCarEntity(model, 1, 1);
        if (!car)
            return;
        car->SetStatus(4);
        // The car needs its place and direction before it is settled on the ground, linked to the
        // roads and added to the world.
        FaceTowards(car, CVec3(node->X(), node->Y(), node->Z()), exit);
        car->SettleOnGround();
        car->SyncRenderFrame();
        CTrafficControl::LinkVehicleToRoads(car);
        if (car->HasSiren() && (GameRandom() & 1))
            car->SetVehicleFlag(VehicleFlag::sirenOn, true);
        CWorldGrid::AddEntity(car);
        --cars;
    }
}

// A place for an officer: seen from the exit, free of vehicles and peds, with ground under it.
bool FindOfficerPlace(int32_t i, float x, float y, float z, float heading, CVec3* place)
{
    // With u as the random number, the offset from the heading is 0.2 * i * (2u - 1). Try 0 goes
    // straight along the heading; try 5 with u = 0 lands 1 radian below it, and with u = 0.5 dead
    // on it. Later tries thus search a wider fan.
    const float angle = heading - 0.2f * static_cast<float>(i) + 0.4f * static_cast<float>(i) * Uniform16();
    const float distance = 8.0f + 2.0f * Uniform16();
    CVec3 point(x + distance * std::sin(angle), y + distance * std::cos(angle), z);
    if (!CWorldGrid::IsLineClear(CVec3(x, y, z + 1.0f), point, true, true, false, true, false))
        return false;
    // Only the count is wanted, so no result array is passed; a single entity within 1 unit spoils
    // the place.
    int16_t count = 0;
    CWorldGrid::GatherInRadius(point, 1.0f, true, &count, 2, nullptr, false, true, true, false, false);
    if (count != 0)
        return false;
    uint8_t found = 0;
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, point.x, point.y, point.z);
    if (!found)
        return false;
    // The officer's position lies 1 unit above the ground found. The output is written only on
    // success.
    point.z = ground + 1.0f;
    *place = point;
    return true;
}

void AddOfficer(const CVec3& at, float x, float y, int32_t wanted)
{
    CPolicePed* cop = new CPolicePed(0);
    if (!cop)
        return;
    cop->SetPosition(at);
    float dx = x - at.x, dy = y - at.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    // Heading 0 looks along +y and grows towards -x: an exit due +x of the officer gives atan2(-1,
    // 0), minus a quarter turn.
    cop->heading = cop->desiredHeading = std::atan2(-dx, dy);
    cop->ApplyHeading();
    CWorldGrid::AddEntity(cop);
    // At wanted level 1 no weapon is handed out here.
    if (wanted > 1) {
        cop->ReceiveWeapon(kOfficerWeapon, kOfficerAmmo);
        cop->SelectWeapon(kOfficerWeapon);
    }
    CPedEntity* player = PlayerPed();
    // The officer is already in the world at this point; without a mind or a player he stays
    // there, only without the attack order.
    if (!cop->mind || !player)
        return;
    CTaskComplexAttackPed* attack = new CTaskComplexAttackPed(player, -1, 0, 0, 0, 2);
    if (!attack)
        return;
    attack->flags |= 0x30;
    // The queue keeps a copy of the order; this one deletes the task it carries.
    const CEventScriptOrder order(3, attack, 0);
    cop->mind->eventQueue.Post(order, 0);
    cop->mind->Process();
}

} // namespace

int32_t CPedSpawner::FixedDriverModel(int32_t vehicleModel)
{
    // Here the choice is random: a draw of 0.5 gives 1.5, cut to 1, hence 248. The last third
    // returns -1, which sends CreateVehicleOccupant on to its other sources.
    if (vehicleModel == 463) {
        const int32_t third = static_cast<int32_t>(Uniform16() * 3.0f);
        return third == 0 ? 247 : (third == 1 ? 248 : -1);
    }
    int32_t models[2];
    return FixedDriverModels(vehicleModel, models) > 0 ? models[0] : -1;
}

void CPedSpawner::RequestFixedDriverModel(int32_t vehicleModel)
{
    int32_t models[2];
    const int32_t n = FixedDriverModels(vehicleModel, models);
    // Every candidate is requested, both for 463, because the draw is made only when the occupant
    // is created.
    for (int32_t i = 0; i < n; ++i)
        CResourceStreamer::RequestResource(models[i], RESFLAG_GAME_HOLD | RESFLAG_KEEP);
}

void CPedSpawner::ReleaseFixedDriverModel(int32_t vehicleModel)
{
    int32_t models[2];
    const int32_t n = FixedDriverModels(vehicleModel, models);
    for (int32_t i = 0; i < n; ++i) {
        CResourceStreamer::ReleaseGameHold(models[i]);
        CResourceStreamer::AfterGameHoldReleased(models[i]);
    }
}

CPedEntity* CPedSpawner::CreateVehicleOccupant(CVehicleEntity* vehicle, bool driver, int32_t kind, int32_t seat,
                                               bool menOnly, bool criminal)
{
    if (!vehicle)
        return nullptr;
    const int32_t vehicleModel = vehicle->m_modelIndex;
    int32_t model;
    int32_t type;
    const int32_t fixed = FixedDriverModel(vehicleModel);
    const int32_t policeKind = PoliceKindOf(vehicleModel);
    // The branches run from most to least specific. A passenger, or a fixed driver whose model is
    // not loaded, falls through to the choices below.
    if (fixed >= 0 && driver && CResourceStreamer::IsModelLoaded(fixed)) {
        model = fixed;
        type = PedTypeOf(fixed);
    } else if (vehicleModel == 407 || vehicleModel == 416) {
        model = vehicleModel == 407 ? CResourceStreamer::GetFiremanModel() : CResourceStreamer::GetMedicModel();
        if (model < 0)
            model = kFallbackModel;
        type = vehicleModel == 407 ? 19 : 18;
    } else if (policeKind >= 0) {
        // The police kind itself goes to CreatePed in the model's place, so this branch skips the
        // clump test made for ordinary occupants.
        model = policeKind;
        type = 6;
    } else if (vehicleModel == 570) {
        model = ChooseModel(false, false, -1, -1, -1, false, true, false, nullptr);
        if (model < 0)
            model = kFallbackModel;
        type = PedTypeOf(model);
    } else {
        // Kinds 14 to 23 stand for gangs 0 to 9 and ped types 7 to 16: kind 16 gives gang 2 and
        // type 9.
        if (kind >= 14 && kind <= 23) {
            model = CPedEntity::ChooseGangModel(kind - 14);
            if (model < 0)
                model = kFallbackModel;
            type = kind - 7;
        } else {
            model = ChooseOccupantModel(menOnly, vehicle);
            if (model < 0)
                model = kFallbackModel;
            type = PedTypeOf(model);
        }
        // When the model gives way to the fallback, the type has to follow it, or a gang type
        // would end up on the fallback ped.
        if (!IsClumpLoaded(model)) {
            model = kFallbackModel;
            type = PedTypeOf(model);
        }
    }

    CPedEntity* ped = CreatePed(type, model, vehicle->GetPosition(), false);
    if (!ped)
        return nullptr;
    const int32_t door = seat < 0 ? 0 : CCarDoorAccess::DoorOfPassengerSeat(vehicle, seat);
    CCarDoorAccess::ForcePedIntoVehicle(ped, vehicle, door, driver);
    // The type changes between the two CountPed calls, so the first sees the old type and the
    // second sees 20. Moving the assignment out of the pair would make both see the same type.
    if (criminal) {
        CountPed(ped, true);
        ped->pedType = 20;
        CountPed(ped, false);
    }
    return ped;
}

void CPedSpawner::AddPoliceAtExit(float x, float y, float z, float heading)
{
    const int32_t wanted = WantedLevel();
    // Keeps the level within the seven table entries.
    if (wanted < 1 || wanted > 6)
        return;
    int32_t officers = kOfficersByWanted[wanted];
    if (kCarsByWanted[wanted] > 0)
        AddPoliceCars(kCarsByWanted[wanted], x, y, z);
    // A failed place costs a try but no officer, and i also widens the fan in FindOfficerPlace.
    for (int32_t i = 0; i < kOfficerTries && officers > 0; ++i) {
        CVec3 place;
        if (!FindOfficerPlace(i, x, y, z, heading, &place))
            continue;
        AddOfficer(place, x, y, wanted);
        --officers;
    }
}

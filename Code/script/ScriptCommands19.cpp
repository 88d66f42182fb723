#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/Shops.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"

namespace {

// Helpers of the commands of opcodes 1900 to 1949.
// Zone-info records are addressed byte by byte.
constexpr int32_t kBlock1900ZoneInfoBytes = static_cast<int32_t>(sizeof(CZoneInfo));
// Placement file names are up to 16 characters.
constexpr int32_t kBlock1900PlacementNameSize = 16;
// Approaching a vehicle: the time limit for a negative operand, the re-plan interval, the slow-down and warp
// distances, the run, and giving up with a short tired idle.
constexpr int32_t kBlock1900ApproachDefaultMs = 50000;
constexpr int32_t kBlock1900ApproachReplanMs = 1000;
constexpr float kBlock1900ApproachSlowDown = 2.0f;
constexpr float kBlock1900ApproachWarp = 2.0f;
constexpr int32_t kBlock1900ApproachMoveState = 6;
constexpr uint8_t kBlock1900ApproachFlags =
    CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL;
// A flying vehicle hovering near its target.
constexpr uint8_t kBlock1900HoverCruiseSpeed = 100;
// The ped flag 1904 switches.
constexpr int32_t kBlock1900PedFlag1904 = PED_FLAG2_LEAVE_WATER;
constexpr int32_t kBlock1900TrainPhysicsClass = 6;
constexpr int32_t kBlock1900ActivityMode1949 = 1;

// The zone-info record of the navigation zone of that name, or null.
CZoneInfo* Block1900ZoneInfo(const char* name)
{
    const int32_t zone = CZoneMap::FindZoneIndexByName(name, 2);
    if (zone < 0)
        return nullptr;
    const uint16_t info = CZoneMap::navZones[zone].infoIndex;
    return info < CZoneMap::kInfoCapacity ? &CZoneMap::zoneInfos[info] : nullptr;
}

// The handle of what hangs on a rope in the result of its kind (car, ped, object), -1 in the other two.
void Block1900SetRopeLoadResults(const CWorldEntity* load)
{
    ScriptParams[0].i = ScriptParams[1].i = ScriptParams[2].i = -1;
    if (!load)
        return;
    switch (load->GetType()) {
    case ENTITY_TYPE_VEHICLE:
        ScriptParams[0].i = CEntityPools::VehicleHandle(static_cast<const CVehicleEntity*>(load));
        break;
    case ENTITY_TYPE_PED:
        ScriptParams[1].i = CEntityPools::PedHandle(static_cast<const CPedEntity*>(load));
        break;
    case ENTITY_TYPE_OBJECT:
        ScriptParams[2].i = CEntityPools::ObjectHandle(static_cast<const CObjectEntity*>(load));
        break;
    default:
        break;
    }
}

// The vehicle's pitch in whole turns of 0 up to 360 degrees.
float Block1900PitchDegrees(CVehicleEntity* vehicle)
{
    float degrees = vehicle->GetPitchRadians() * 180.0f / std::numbers::pi_v<float>;
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees >= 360.0f ? degrees - 360.0f : degrees;
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock19(int32_t op)
{
    switch (op) {
    // Opcodes 1900 to 1949.
    case 1902:
    case 1907:
    case 1908:
    case 1909:
    case 1913:
    case 1919:
    case 1925:
    case 1927:
    case 1933:
    case 1934:
    case 1937:
    case 1941:
    case 1946:
    case 1947:
    case 1948:
        return 0;
    case 1900: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        ReadParameters(2);
        const int32_t index = ScriptParams[0].i;
        // Only the record's own bytes.
        if (CZoneInfo* info = Block1900ZoneInfo(zone); info && index >= 0 && index < kBlock1900ZoneInfoBytes)
            reinterpret_cast<uint8_t*>(info)[index] = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 1901: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        ReadParameters(1);
        const int32_t index = ScriptParams[0].i;
        // An unknown name or a byte outside the record reads 0.
        const CZoneInfo* info = Block1900ZoneInfo(zone);
        ScriptParams[0].i =
            info && index >= 0 && index < kBlock1900ZoneInfoBytes ? reinterpret_cast<const uint8_t*>(info)[index] : 0;
        WriteParameters(1);
        return 0;
    }
    case 1903:
        UpdateCompareFlag(CScreenMessages::briefs[0].text != nullptr);
        return 0;
    case 1904: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(kBlock1900PedFlag1904, ScriptParams[1].i != 0);
        return 0;
    }
    case 1905: {
        ReadParameters(2);
        CModelDef* def = CModelDefStore::Get(CScriptEngine::ModelOperand(ScriptParams[0].i));
        if (def && def->GetModelType() == MODEL_TYPE_VEHICLE) {
            auto* vehicleDef = static_cast<CVehicleModelDef*>(def);
            if (vehicleDef->structure)
                vehicleDef->scriptByte = static_cast<uint8_t>(ScriptParams[1].i);
        }
        return 0;
    }
    case 1906: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (!vehicle)
            return 0;
        const int32_t limit = ScriptParams[2].i < 0 ? kBlock1900ApproachDefaultMs : ScriptParams[2].i;
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), vehicle, limit,
                                                       kBlock1900ApproachReplanMs, ScriptParams[3].f,
                                                       kBlock1900ApproachSlowDown, 0.0f, kBlock1900ApproachWarp,
                                                       kBlock1900ApproachMoveState, kBlock1900ApproachFlags),
                    op);
        return 0;
    }
    case 1910:
    case 1911:
    case 1912: {
        char name[kBlock1900PlacementNameSize + 1] = {};
        ReadTextLabel(name, kBlock1900PlacementNameSize);
        // A name that no placement file has does nothing.
        const int32_t slot = CPlacementFiles::FindSlot(name);
        if (slot < 0)
            return 0;
        if (op == 1910)
            CPlacementFiles::RequestFile(slot);
        else if (op == 1911)
            CPlacementFiles::RemoveFile(slot);
        else
            CPlacementFiles::SetExcludeAfterUnload(slot);
        return 0;
    }
    case 1914:
    case 1915: {
        ReadParameters(3);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            const uint32_t bit = CPedTypeRelations::TypeBit(ScriptParams[2].i);
            if (op == 1914)
                CPedTypeRelations::AddRelation(ped->relationWords, ScriptParams[1].i, bit);
            else
                CPedTypeRelations::RemoveRelation(ped->relationWords, ScriptParams[1].i, bit);
        }
        return 0;
    }
    case 1916: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CPedTypeRelations::ClearWord(ped->relationWords, ScriptParams[1].i);
        return 0;
    }
    case 1917: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = Block1900PitchDegrees(vehicle);
        WriteParameters(1);
        return 0;
    }
    case 1918:
        ScriptParams[0].i = currentArea;
        WriteParameters(1);
        return 0;
    case 1920: {
        ReadParameters(5);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        CWorldEntity* target = ScriptParams[2].i >= 0
                                   ? static_cast<CWorldEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[2].i))
                                   : static_cast<CWorldEntity*>(CEntityPools::PedFromHandle(ScriptParams[1].i));
        CVehicleDriveState& drive = vehicle->driveState;
        drive.driveMission = DriveMission::HeliHoverNearEntity;
        drive.SetTargetEntity(target);
        drive.cruiseSpeed = kBlock1900HoverCruiseSpeed;
        drive.hoverDistance = static_cast<uint8_t>(static_cast<int32_t>(ScriptParams[3].f));
        if (auto* heli = dynamic_cast<CHelicopterEntity*>(vehicle))
            heli->minGroundClearance = ScriptParams[4].f;
        return 0;
    }
    case 1921:
    case 1922: {
        ReadParameters(1);
        const CWeaponData& data = CWeaponData::Get(ScriptParams[0].i, 1);
        ScriptParams[0].i = op == 1921 ? data.modelId1 : data.slot;
        WriteParameters(1);
        return 0;
    }
    case 1923:
        ReadParameters(2);
        ScriptParams[0].i = CShops::ItemValue(ScriptParams[0].i, ScriptParams[1].i);
        WriteParameters(1);
        return 0;
    case 1932: {
        ReadParameters(1);
        int32_t room = 0;
        void* var = GetVariablePointer(&room);
        // The key is 8 characters, padded with zeros.
        char key[CShops::kKeySize] = {};
        const char* name = CShops::ItemNameKey(ScriptParams[0].i);
        std::memcpy(key, name, std::min(std::strlen(name), sizeof(key)));
        std::memcpy(var, key, static_cast<size_t>(room < CShops::kKeySize ? room : CShops::kKeySize));
        return 0;
    }
    case 1936:
        ReadParameters(1);
        CShops::BuyItem(ScriptParams[0].i);
        return 0;
    case 1939:
        CShops::StoreOutfit();
        return 0;
    case 1940:
        CShops::RestoreOutfit();
        return 0;
    case 1924: {
        ReadParameters(4);
        // Only the outfit's 18 body parts.
        const int32_t part = ScriptParams[3].i;
        COutfit* outfit = CPlayerRecord::Get(ScriptParams[0].i).playerData.outfit;
        if (outfit && part >= 0 && part < COutfit::kTextureParts)
            outfit->SetPartKeys(ScriptParams[1].u, ScriptParams[2].u, part);
        return 0;
    }
    case 1926: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        ScriptParams[0].i = CFireRegistry::CountFiresInBox(std::fmin(p[0].f, p[3].f), std::fmin(p[1].f, p[4].f),
                                                           std::fmin(p[2].f, p[5].f), std::fmax(p[0].f, p[3].f),
                                                           std::fmax(p[1].f, p[4].f), std::fmax(p[2].f, p[5].f));
        WriteParameters(1);
        return 0;
    }
    case 1928: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetRopeKind(ScriptParams[1].i);
        return 0;
    }
    case 1929: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->ReleaseRopeAttachment();
        return 0;
    }
    case 1930: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CTrainEntity* carriage = nullptr;
        if (vehicle && vehicle->physicsClass == kBlock1900TrainPhysicsClass)
            carriage = CTrainService::NthCarriage(static_cast<CTrainEntity*>(vehicle), ScriptParams[1].i);
        ScriptParams[0].i = carriage ? CEntityPools::VehicleHandle(carriage) : -1;
        WriteParameters(1);
        return 0;
    }
    case 1931: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        Block1900SetRopeLoadResults(vehicle ? vehicle->GetRopeAttachment() : nullptr);
        WriteParameters(3);
        return 0;
    }
    case 1935: {
        ReadParameters(2);
        auto* leap = new CTaskComplexScriptLeap;
        if (leap)
            leap->highJump = ScriptParams[1].i != 0 ? 1 : 0;
        GivePedTask(ScriptParams[0].i, leap, op);
        return 0;
    }
    case 1938: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (ped && ped->mind)
            ped->mind->FlushAll(true);
        return 0;
    }
    case 1942: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = object->GetRopeExtension();
        WriteParameters(1);
        return 0;
    }
    case 1943: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->SetRopeExtension(ScriptParams[1].f);
        return 0;
    }
    case 1944: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        Block1900SetRopeLoadResults(object ? object->GetRopeAttachment() : nullptr);
        WriteParameters(3);
        return 0;
    }
    case 1945: {
        ReadParameters(1);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->ReleaseRopeAttachment();
        return 0;
    }
    case 1949: {
        if (CScriptEngine::IsOnMission()) {
            CPedEntity* ped = CPlayerRecord::Get(-1).ped;
            if (ped && ped->IsPlayerType())
                static_cast<CPlayerPedEntity*>(ped)->ForceWantedLevel(0);
        }
        CScriptEngine::playerModeWord = kBlock1900ActivityMode1949;
        CPostProcessing::activityEffectSwitch = 0;
        return 0;
    }

    // ---

    // Opcodes 1950 to 1999.

    // ---

    // INTERIM: the commands of opcodes 1900 to 1999 that have no case yet.
    default:
        return -1;
    }
}

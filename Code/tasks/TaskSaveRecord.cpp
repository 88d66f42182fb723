/*
 * Carries task state to and from the save stream as fixed-width values with no field names or
 * separators. Writers pass through WriteValue and readers through ReadValue, so the sync counter
 * and stream failures are handled in those two places. A reader must therefore ask for the same
 * widths in the same order as the writer used, or everything after the slip is misread. A failed
 * read sets a flag on the stream and yields zeros, so a caller can read a whole record and check
 * ReadFailed before using it.
 */
#include "Code/tasks/TaskSaveRecord.h"

#include <bit>
#include <cstring>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldEntity.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"

// Records are little-endian and values are written in the host's layout.
static_assert(std::endian::native == std::endian::little);

void CTaskSaveRecord::WriteValue(const void* data, int32_t length)
{
    // One counter goes out per call, not per number. ReadValue takes them back on the same terms,
    // so splitting or merging a write means changing its reader too.
    if (CSerialStream::syncFlag)
        CSerialStream::WriteSyncCounter();
    CSerialStream::Write(data, length);
}

void CTaskSaveRecord::WriteTypeId(const CTask& task) { WriteI32(task.GetTypeId()); }

bool CTaskSaveRecord::MatchesType(const CTask& task, int32_t servedType)
{
    const int32_t actual = task.GetTypeId();
    if (actual == servedType)
        return true;
    SerializeTypeMismatch(servedType, actual);
    return false;
}

void CTaskSaveRecord::WriteI32(int32_t value) { WriteValue(&value, sizeof value); }
void CTaskSaveRecord::WriteI16(int16_t value) { WriteValue(&value, sizeof value); }
void CTaskSaveRecord::WriteI8(int8_t value) { WriteValue(&value, sizeof value); }
void CTaskSaveRecord::WriteU8(uint8_t value) { WriteValue(&value, sizeof value); }
void CTaskSaveRecord::WriteU16(uint16_t value) { WriteValue(&value, sizeof value); }

void CTaskSaveRecord::WriteF32(float value) { WriteValue(&value, sizeof value); }

void CTaskSaveRecord::WriteVec3(const CVec3& value)
{
    // The three floats go out in a single call and share one sync counter. Three WriteF32 calls
    // would add a counter for each in sync mode, and ReadVec3 would lose its place.
    const float xyz[3] = {value.x, value.y, value.z};
    WriteValue(xyz, sizeof xyz);
}

void CTaskSaveRecord::WriteBytes(const void* data, int32_t length) { WriteValue(data, length); }

void CTaskSaveRecord::WriteText(const char* text, int32_t size)
{
    // Nothing is written here, not even a sync counter. ReadText returns on the same test, so the
    // two sides stay in step.
    if (size <= 0)
        return;
    // With size 8, "abc" becomes three characters and five zeros, while a ten-character text keeps
    // seven and one zero. Null text gives a field of zeros, still at full width.
    std::vector<char> field(static_cast<size_t>(size), '\0');
    if (text)
        std::memcpy(field.data(), text, strnlen(text, static_cast<size_t>(size - 1)));
    WriteValue(field.data(), size);
}

void CTaskSaveRecord::WritePedHandle(const CPedEntity* ped) { WriteI32(CSaveGame::GetPedHandle(ped)); }

void CTaskSaveRecord::WriteVehicleHandle(const CVehicleEntity* vehicle)
{
    WriteI32(CSaveGame::GetVehicleHandle(vehicle));
}

void CTaskSaveRecord::WritePedHandleOf(const CWorldEntity* entity)
{
    // The type is checked before the downcast; null and other kinds are passed on as null.
    WritePedHandle(entity && entity->GetType() == ENTITY_TYPE_PED ? static_cast<const CPedEntity*>(entity) : nullptr);
}

void CTaskSaveRecord::WriteEntityRef(const CWorldEntity* entity, EntityKinds accepted)
{
    // The kind is written even when its handle is not: an object under KINDS_VEHICLE_PED saves its
    // type and nothing more. ReadEntityRef must be given the same accepted value, or it will take
    // four bytes too many or too few.
    const int32_t kind = entity ? entity->GetType() : 0;
    WriteI32(kind);
    switch (kind) {
    case ENTITY_TYPE_VEHICLE:
        WriteVehicleHandle(static_cast<const CVehicleEntity*>(entity));
        break;
    case ENTITY_TYPE_PED:
        WritePedHandle(static_cast<const CPedEntity*>(entity));
        break;
    case ENTITY_TYPE_OBJECT:
        if (accepted == KINDS_VEHICLE_PED_OBJECT)
            WriteI32(CSaveGame::GetObjectHandle(static_cast<const CObjectEntity*>(entity)));
        break;
    default:
        break;
    }
}

bool CTaskSaveRecord::ReadValue(uint8_t* bytes, int32_t length)
{
    if (CSerialStream::syncFlag)
        CSerialStream::ReadSyncCounter();
    if (CSerialStream::Read(bytes, length))
        return true;
    // A record that ends early fails the block it belongs to.
    CSerialStream::failed = true;
    return false;
}

int32_t CTaskSaveRecord::ReadI32()
{
    uint8_t b[4] = {};
    if (!ReadValue(b, 4))
        return 0;
    // The shifts are done unsigned so that a top byte of 0x80 or more does not overflow a signed
    // int. The bytes 2C 01 00 00 give 300.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

float CTaskSaveRecord::ReadF32() { return std::bit_cast<float>(ReadI32()); }

CWorldEntity* CTaskSaveRecord::ReadEntityRef(EntityKinds accepted)
{
    // The kind decides whether a handle follows. For 0, an unknown kind or an object the record
    // does not accept, no further bytes are taken.
    switch (ReadI32()) {
    case ENTITY_TYPE_VEHICLE:
        return CEntityPools::VehicleFromHandle(ReadI32());
    case ENTITY_TYPE_PED:
        return CEntityPools::PedFromHandle(ReadI32());
    case ENTITY_TYPE_OBJECT:
        if (accepted == KINDS_VEHICLE_PED_OBJECT)
            return CEntityPools::ObjectFromHandle(ReadI32());
        return nullptr;
    default:
        return nullptr;
    }
}

CVec3 CTaskSaveRecord::ReadVec3()
{
    uint8_t b[12] = {};
    if (!ReadValue(b, 12))
        return CVec3(0.0f, 0.0f, 0.0f);
    float xyz[3];
    for (int32_t i = 0; i < 3; ++i)
        xyz[i] = std::bit_cast<float>(static_cast<uint32_t>(b[4 * i]) | static_cast<uint32_t>(b[4 * i + 1]) << 8 |
                                      static_cast<uint32_t>(b[4 * i + 2]) << 16 |
                                      static_cast<uint32_t>(b[4 * i + 3]) << 24);
    return CVec3(xyz[0], xyz[1], xyz[2]);
}

// The cast restores the sign, so a stored 0xFFFF reads as -1.
int16_t CTaskSaveRecord::ReadI16() { return static_cast<int16_t>(ReadU16()); }

uint16_t CTaskSaveRecord::ReadU16()
{
    uint8_t b[2] = {};
    if (!ReadValue(b, 2))
        return 0;
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t CTaskSaveRecord::ReadU8()
{
    uint8_t b = 0;
    return ReadValue(&b, 1) ? b : 0;
}

void CTaskSaveRecord::ReadBytes(void* data, int32_t length)
{
    // The whole buffer is cleared, so nothing it held before or received from a failed read
    // survives.
    if (!ReadValue(static_cast<uint8_t*>(data), length))
        std::memset(data, 0, static_cast<size_t>(length));
}

void CTaskSaveRecord::ReadText(char* text, int32_t size)
{
    if (size <= 0)
        return;
    ReadBytes(text, size);
    text[size - 1] = '\0';
}

CPedEntity* CTaskSaveRecord::ReadPed() { return CEntityPools::PedFromHandle(ReadI32()); }

CVehicleEntity* CTaskSaveRecord::ReadVehicle() { return CEntityPools::VehicleFromHandle(ReadI32()); }

bool CTaskSaveRecord::ReadWaypointList(CWaypointList& list)
{
    // The full record is consumed before its count is judged, so the stream stands at the next
    // field even when this returns false.
    uint8_t bytes[CWaypointList::kRecordSize];
    ReadBytes(bytes, CWaypointList::kRecordSize);
    list.FromRecord(bytes);
    if (list.count >= 0 && list.count <= CWaypointList::kMaxPoints)
        return true;
    list.Clear();
    return false;
}

bool CTaskSaveRecord::ReadAnimRoute()
{
    constexpr int32_t kEntries = 8;
    // 4 bytes of count, 8 * 40 of names and 8 * 12 of points make 420. All of it must be read to
    // keep the stream in place, although only the count is looked at.
    uint8_t bytes[4 + kEntries * (24 + 16) + kEntries * 12];
    static_assert(sizeof bytes == 420);
    ReadBytes(bytes, static_cast<int32_t>(sizeof bytes));
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                               static_cast<uint32_t>(bytes[2]) << 16 |
                                               static_cast<uint32_t>(bytes[3]) << 24);
    // A stored FF FF FF FF becomes -1 and is refused. After a failed read the buffer is zeros and
    // the count 0 passes, so ReadFailed is what tells that case from an empty route.
    return count >= 0 && count <= kEntries;
}

// Nothing in these readers clears the flag, so one check after the last field covers the whole
// record.
bool CTaskSaveRecord::ReadFailed() { return CSerialStream::failed; }

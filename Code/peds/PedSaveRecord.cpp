// The ped classes' save records, packed by the save game.
#include <cstdint>

#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"

namespace {

constexpr int32_t kPedRecordSize = 420;
constexpr int32_t kPlayerRecordSize = 136;

// The size word goes first so that ReadSized can refuse a record of another size before reading
// its bytes.
void WriteSized(const uint8_t* record, int32_t size)
{
    CSerialStream::Write(&size, 4);
    CSerialStream::Write(record, size);
}

// A size word that must equal the fixed size, then the record; false (the stream failed) otherwise.
bool ReadSized(uint8_t* record, int32_t size)
{
    int32_t stored = 0;
    // The tests run in order, so after a wrong size the record bytes stay unread and the buffer
    // must not be used.
    if (!CSerialStream::Read(&stored, 4) || stored != size || !CSerialStream::Read(record, size)) {
        CSerialStream::failed = true;
        return false;
    }
    return true;
}

} // namespace

void CPedEntity::SaveRecord()
{
    uint8_t record[kPedRecordSize];
    CSaveGame::PackPedRecord(this, record);
    WriteSized(record, kPedRecordSize);
}

void CPedEntity::LoadRecord()
{
    uint8_t record[kPedRecordSize];
    if (ReadSized(record, kPedRecordSize) && !CSaveGame::UnpackPedRecord(this, record))
        CSerialStream::failed = true;
}

// The base ped record comes first; LoadRecord has to read the two in the same order.
void CPlayerPedEntity::SaveRecord()
{
    CPedEntity::SaveRecord();
    uint8_t record[kPlayerRecordSize];
    CSaveGame::PackPlayerRecord(this, record);
    WriteSized(record, kPlayerRecordSize);
}

void CPlayerPedEntity::LoadRecord()
{
    CPedEntity::LoadRecord();
    // A failed ped record leaves nothing to build on, and the stream may not stand at the player
    // record.
    if (CSerialStream::failed)
        return;
    uint8_t record[kPlayerRecordSize];
    if (ReadSized(record, kPlayerRecordSize) && !CSaveGame::UnpackPlayerRecord(this, record))
        CSerialStream::failed = true;
}

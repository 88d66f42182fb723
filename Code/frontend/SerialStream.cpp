#include "Code/frontend/SerialStream.h"

#include <cstdio>
#include <cstring>

// INTERIM: the save stream's write.
bool CSerialStream::Write(const void* data, int32_t length)
{
    if (failed)
        return false;
    if (syncFlag)
        WriteSyncCounter();
    if (length <= 0)
        return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer.insert(buffer.end(), bytes, bytes + length);
    return true;
}

// INTERIM: the save stream's read; reading past the end fails and leaves the destination unwritten.
bool CSerialStream::Read(void* dest, int32_t length)
{
    if (failed)
        return false;
    if (syncFlag)
        ReadSyncCounter();
    if (length <= 0)
        return true;
    if (buffer.size() - readPosition < static_cast<size_t>(length)) {
        failed = true;
        return false;
    }
    std::memcpy(dest, buffer.data() + readPosition, static_cast<size_t>(length));
    readPosition += static_cast<size_t>(length);
    return true;
}

// INTERIM: the save stream's sync counter.
void CSerialStream::WriteSyncCounter()
{
    const bool flag = syncFlag;
    syncFlag = false;
    const uint16_t value = static_cast<uint16_t>(kFirstSyncCounter + syncCounter);
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xff), static_cast<uint8_t>(value >> 8)};
    Write(bytes, 2);
    ++syncCounter;
    syncFlag = flag;
}

// INTERIM: the save stream's sync counter; its value is not compared.
void CSerialStream::ReadSyncCounter()
{
    const bool flag = syncFlag;
    syncFlag = false;
    uint8_t bytes[2];
    Read(bytes, 2);
    syncFlag = flag;
}

// INTERIM: the start of a save or a load.
void CSerialStream::Reset()
{
    buffer.clear();
    readPosition = 0;
    failed = false;
    syncCounter = 0;
}

// INTERIM: the type-mismatch diagnostic; formatted and dropped.
void SerializeTypeMismatch(int32_t expectedType, int32_t actualType)
{
    char text[96];
    std::snprintf(text, sizeof text, "ERROR - class %d is not type %d serialize is not this class expected", actualType,
                  expectedType);
    (void)text;
}

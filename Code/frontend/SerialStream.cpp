/*
 * Passes save data between its callers and the open file through one piece buffer: Write fills it
 * and Flush sums and stores it, while Read empties it and ReadPiece refills it. All state is
 * static and position serves both directions, so only one save or load can run at a time. The
 * buffer must be allocated and the file open before data can move. A failed file transfer frees
 * the buffer, closes the file and sets failed, after which reads, writes and flushes return false.
 */
#include "Code/frontend/SerialStream.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/FileAccess.h"

bool CSerialStream::Write(const void* data, int32_t length)
{
    if (failed)
        return false;
    // Comes before the length test, so even an empty value gets a counter; Read keeps the same
    // order, so both sides stay in step.
    if (syncFlag)
        WriteSyncCounter();
    if (length <= 0)
        return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (position + static_cast<uint32_t>(length) > static_cast<uint32_t>(kPieceSize)) {
        // Fill the piece, write it and put the rest at the start of the next one; no counter at the split.
        const bool sync = syncFlag;
        syncFlag = false;
        // With position 64990 and 30 bytes to write, 10 fill this piece and 20 start the next.
        // Longer data splits again in the inner call. A piece that is exactly full waits for the
        // next write, where first is 0.
        const int32_t first = kPieceSize - static_cast<int32_t>(position);
        bool ok = Write(bytes, first) && Flush(false);
        if (ok)
            ok = Write(bytes + first, length - first);
        syncFlag = sync;
        return ok;
    }
    if (!pieceBuffer)
        return false;   // no save open
    std::memcpy(pieceBuffer.get() + position, bytes, static_cast<size_t>(length));
    position += static_cast<uint32_t>(length);
    return true;
}

bool CSerialStream::Read(void* dest, int32_t length)
{
    if (failed)
        return false;
    if (syncFlag)
        ReadSyncCounter();
    if (length <= 0)
        return true;
    auto* bytes = static_cast<uint8_t*>(dest);
    // With position and pieceLength both 0, the first read lands here with first = 0 and so
    // fetches the first piece itself.
    if (position + static_cast<uint32_t>(length) > pieceLength) {
        // The rest of this piece, then the start of the next. The rest is counted from the piece's own length, so
        // that a short last piece ends the read instead of asking for bytes it does not hold.
        const bool sync = syncFlag;
        syncFlag = false;
        const int32_t first = position < pieceLength ? static_cast<int32_t>(pieceLength - position) : 0;
        // ReadPiece returning false at the end of the file is what stops the recursion.
        bool ok = Read(bytes, first) && ReadPiece();
        if (ok)
            ok = Read(bytes + first, length - first);
        syncFlag = sync;
        return ok;
    }
    if (!pieceBuffer)
        return false;   // no load open
    std::memcpy(bytes, pieceBuffer.get() + position, static_cast<size_t>(length));
    position += static_cast<uint32_t>(length);
    return true;
}

void CSerialStream::WriteSyncCounter()
{
    const bool sync = syncFlag;
    // The flag must be off here, or Write would call this method again without end.
    syncFlag = false;
    // Cut to 16 bits and stored low byte first: the first counter, 16384, becomes the bytes 0 and
    // 64.
    const uint16_t value = static_cast<uint16_t>(kFirstSyncCounter + syncCounter);
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xff), static_cast<uint8_t>(value >> 8)};
    Write(bytes, 2);
    ++syncCounter;
    syncFlag = sync;
}

void CSerialStream::ReadSyncCounter()
{
    const bool sync = syncFlag;
    syncFlag = false;
    uint8_t bytes[2];
    // The two bytes are consumed to move past the counter; their value is not compared.
    Read(bytes, 2);
    syncFlag = sync;
}

bool CSerialStream::Flush(bool appendSum)
{
    if (failed)
        return false;
    if (position == 0 && !appendSum)
        return true;
    if (!pieceBuffer)
        return false;
    uint8_t* piece = pieceBuffer.get();
    // Summed before the sum is appended, so the sum's own four bytes are not part of it.
    for (uint32_t i = 0; i < position; ++i)
        byteSum += piece[i];
    // Needs position to be at most kLastPieceData: 64996 bytes of data and the 4 of the sum make a
    // full piece of 65000. The sum is stored low byte first.
    if (appendSum) {
        const uint8_t sum[kSumSize] = {static_cast<uint8_t>(byteSum), static_cast<uint8_t>(byteSum >> 8),
                                       static_cast<uint8_t>(byteSum >> 16), static_cast<uint8_t>(byteSum >> 24)};
        std::memcpy(piece + position, sum, kSumSize);
        position += kSumSize;
    }
    const int32_t length = static_cast<int32_t>(position);
    // A partial write counts as a failure; position returns to 0 only when the whole piece was
    // written.
    if (file && CFileAccess::WriteBytes(file, piece, length) == length) {
        filePosition += position;
        position = 0;
        return true;
    }
    Abandon(kErrorWrite);
    return false;
}

bool CSerialStream::ReadPiece()
{
    if (failed)
        return false;
    // The comparison keeps the unsigned subtraction from wrapping. A file of 130004 bytes is read
    // as pieces of 65000, 65000 and 4.
    const uint32_t left = fileSize > filePosition ? fileSize - filePosition : 0;
    const uint32_t n = left < static_cast<uint32_t>(kPieceSize) ? left : static_cast<uint32_t>(kPieceSize);
    // Returns without Abandon, so the file stays open and failed is left as it was.
    if (n == 0 || n % 4 != 0)
        return false;
    const int32_t length = static_cast<int32_t>(n);
    if (file && pieceBuffer && CFileAccess::ReadBytes(file, pieceBuffer.get(), length) == length) {
        filePosition += n;
        pieceLength = n;
        position = 0;
        return true;
    }
    Abandon(kErrorRead);
    return false;
}

void CSerialStream::AllocateBuffer()
{
    if (pieceBuffer)
        return;
    pieceBuffer = std::make_unique<uint8_t[]>(kBufferCapacity);
    bufferCapacity = kBufferCapacity;
}

void CSerialStream::FreeBuffer()
{
    pieceBuffer.reset();
    bufferCapacity = 0;
}

bool CSerialStream::CloseFile()
{
    if (!file)
        return true;
    OsFile* open = file;
    // Cleared before the close, so that a handle whose close fails is not closed a second time.
    file = nullptr;
    return CFileAccess::Close(open) == 0;
}

void CSerialStream::Abandon(int32_t errorCode)
{
    saveErrorCode = errorCode;
    FreeBuffer();
    // A failed close replaces the error code passed in.
    if (!CloseFile())
        saveErrorCode = kErrorClose;
    failed = true;
}

void SerializeTypeMismatch(int32_t expectedType, int32_t actualType)
{
    // A subclass that inherits a writer saves its type id alone, as its record is meant to be: the text is made
    // and not shown.
    char text[96];
    std::snprintf(text, sizeof text, "ERROR - class %d is not type %d serialize is not this class expected", actualType,
                  expectedType);
}

bool ReadValue(void* dest, int32_t length)
{
    if (CSerialStream::Read(dest, length))
        return true;
    // Read can return false without setting failed, as at the end of the file; setting it here
    // makes later reads fail too.
    CSerialStream::failed = true;
    return false;
}

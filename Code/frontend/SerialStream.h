#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

struct OsFile;

// The one stream every byte of a save game passes through. Values are gathered in a piece buffer; each full piece
// of 65000 bytes goes to the open save file, and every byte written is added to a running byte sum with which the
// file ends. Reading hands the same bytes back piece by piece. The stream adds no framing: a reader asks for exactly
// the bytes the writer gave, in the same order. While the sync flag is set every value is preceded by a 2-byte sync
// counter.
class CSerialStream {
public:
    static constexpr int32_t kPieceSize = 65000;
    static constexpr uint64_t kBufferCapacity = 65001;
    static constexpr int32_t kSumSize = 4;
    // The most data a piece that is to end with the byte sum holds.
    static constexpr int32_t kLastPieceData = kPieceSize - kSumSize;
    static constexpr uint16_t kFirstSyncCounter = 16384;

    // saveErrorCode values.
    static constexpr int32_t kErrorNone = 0;
    static constexpr int32_t kErrorOpen = 4;
    static constexpr int32_t kErrorRead = 5;
    static constexpr int32_t kErrorClose = 6;
    static constexpr int32_t kErrorCheck = 7;
    static constexpr int32_t kErrorWrite = 11;

    inline static std::unique_ptr<uint8_t[]> pieceBuffer;
    inline static uint64_t bufferCapacity = 0;
    inline static uint32_t position = 0;      // bytes filled (writing) or consumed (reading) in the current piece
    inline static uint32_t pieceLength = 0;   // reading: valid bytes of the current piece
    inline static OsFile* file = nullptr;
    inline static uint32_t filePosition = 0;
    inline static uint32_t fileSize = 0;      // reading: size of the open file
    inline static uint32_t byteSum = 0;       // wraps; each byte taken as 0..255
    inline static bool failed = false;        // sticky until a save, load or check starts
    inline static bool syncFlag = false;
    inline static uint32_t syncCounter = 0;
    inline static int32_t saveErrorCode = 0;
    inline static char fileName[260] = {};

    static bool Write(const void* data, int32_t length);
    static bool Read(void* dest, int32_t length);
    static void WriteSyncCounter();
    static void ReadSyncCounter();
    static void ResetCounters() { syncCounter = 0; }
    // Writes the current piece, with the byte sum appended when asked.
    static bool Flush(bool appendSum);
    // Reads the next piece of the open file; false at the end of the file or for a piece not a multiple of 4 bytes.
    static bool ReadPiece();

    // Opening and closing steps of the save, load and check operations.
    static void AllocateBuffer();   // when absent
    static void FreeBuffer();
    // Closes the file when one is open; false when the close failed.
    static bool CloseFile();

private:
    // A failed piece write or read: the buffer is freed, the file closed and the stream fails from now on.
    static void Abandon(int32_t errorCode);
};

// A save value as its bytes. Writing answers the stream's result; a short read fails the stream, so that the loader
// stops with its block's error.
bool ReadValue(void* dest, int32_t length);
template <class T>
bool ReadValue(T& value)
{
    return ReadValue(&value, static_cast<int32_t>(sizeof value));
}
template <class T>
bool WriteValue(const T& value)
{
    return CSerialStream::Write(&value, static_cast<int32_t>(sizeof value));
}

// A field of a record image at a fixed byte offset.
template <class T>
void PutField(uint8_t* record, int32_t offset, const T& value)
{
    std::memcpy(record + offset, &value, sizeof value);
}
template <class T>
T GetField(const uint8_t* record, int32_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The diagnostic of a task record writer met by a subclass of another type: formatted, not shown.
void SerializeTypeMismatch(int32_t expectedType, int32_t actualType);

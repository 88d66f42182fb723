/*
 * Sets the static state of CSerialStream by hand so that save records can be written and read in
 * memory or through a file. Every session starts through StartWriting, which clears what an
 * earlier one left; the functions that open a read session then overwrite the lengths. The reading
 * flag tells Bytes which of the stream's two counters bounds the data.
 */
#include "testkit/SaveStream.h"

#include <algorithm>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/frontend/SerialStream.h"

namespace testkit::savestream {

namespace {
bool reading = false;
}

void StartWriting()
{
    CSerialStream::CloseFile();
    CSerialStream::AllocateBuffer();
    CSerialStream::ResetCounters();
    CSerialStream::failed = false;
    CSerialStream::byteSum = 0;
    CSerialStream::filePosition = 0;
    CSerialStream::fileSize = 0;
    CSerialStream::position = 0;
    CSerialStream::pieceLength = 0;
    reading = false;
}

std::vector<uint8_t> Bytes()
{
    if (!CSerialStream::pieceBuffer)
        return {};
    const uint8_t* piece = CSerialStream::pieceBuffer.get();
    // While writing, position is the end of the data; while reading, position moves with the
    // reader and pieceLength is the end.
    return std::vector<uint8_t>(piece, piece + (reading ? CSerialStream::pieceLength : CSerialStream::position));
}

void StartReading(const uint8_t* bytes, size_t size)
{
    StartWriting();
    const size_t length = std::min(size, static_cast<size_t>(CSerialStream::kPieceSize));
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (length > 0)
        std::memcpy(CSerialStream::pieceBuffer.get(), bytes, length);
    // The whole "file" is this one piece: the next ReadPiece meets its end.
    CSerialStream::pieceLength = static_cast<uint32_t>(length);
    CSerialStream::fileSize = static_cast<uint32_t>(length);
    CSerialStream::filePosition = static_cast<uint32_t>(length);
    reading = true;
}

void StartReading(const std::vector<uint8_t>& bytes) { StartReading(bytes.data(), bytes.size()); }

// Bytes makes its copy before StartReading resets position, otherwise the written length would be
// lost.
void ReadBack() { StartReading(Bytes()); }

size_t Consumed() { return CSerialStream::position; }

void Finish()
{
    CSerialStream::CloseFile();
    CSerialStream::FreeBuffer();
    CSerialStream::syncFlag = false;
    CSerialStream::failed = false;
    reading = false;
}

bool StartFileWriting(const char* name)
{
    StartWriting();
    CFileAccess::UseUserDirectory();
    CSerialStream::file = CFileAccess::Open(name, "wb");
    CFileAccess::SelectDataFolder("");
    return CSerialStream::file != nullptr;
}

bool FinishFileWriting()
{
    // Readers take pieces of whole 4-byte words.
    while (CSerialStream::pieceBuffer && CSerialStream::position % 4 != 0)
        CSerialStream::pieceBuffer[CSerialStream::position++] = 0;
    // Both calls run before their results are joined, so the file is closed even when the flush
    // fails.
    const bool written = CSerialStream::Flush(false);
    const bool closed = CSerialStream::CloseFile();
    return written && closed;
}

bool StartFileReading(const char* name)
{
    StartWriting();
    CFileAccess::UseUserDirectory();
    CSerialStream::file = CFileAccess::Open(name, "rb");
    CFileAccess::SelectDataFolder("");
    if (!CSerialStream::file)
        return false;
    CSerialStream::fileSize = static_cast<uint32_t>(CFileAccess::GetSize(CSerialStream::file));
    CSerialStream::pieceLength = CSerialStream::kPieceSize;
    // A position equal to the piece length marks the piece as used up, so the first read has to
    // fetch from the file.
    CSerialStream::position = CSerialStream::kPieceSize;
    reading = true;
    return true;
}

} // namespace testkit::savestream

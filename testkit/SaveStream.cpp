#include "testkit/SaveStream.h"

#include <algorithm>
#include <cstring>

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
    return std::vector<uint8_t>(piece, piece + (reading ? CSerialStream::pieceLength : CSerialStream::position));
}

void StartReading(const uint8_t* bytes, size_t size)
{
    StartWriting();
    const size_t length = std::min(size, static_cast<size_t>(CSerialStream::kPieceSize));
    if (length > 0)
        std::memcpy(CSerialStream::pieceBuffer.get(), bytes, length);
    // The whole "file" is this one piece: the next ReadPiece meets its end.
    CSerialStream::pieceLength = static_cast<uint32_t>(length);
    CSerialStream::fileSize = static_cast<uint32_t>(length);
    CSerialStream::filePosition = static_cast<uint32_t>(length);
    reading = true;
}

void StartReading(const std::vector<uint8_t>& bytes) { StartReading(bytes.data(), bytes.size()); }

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

} // namespace testkit::savestream

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Drives the save stream without a save file, for save records: a write session gathers the records in the stream's
// piece, a read session hands bytes back from it. Both hold at most one piece (65000 bytes); a read that runs past
// the bytes meets the end of the file.
namespace testkit::savestream {

// Opens a write session: counters reset, failure cleared, an empty piece. The sync flag is left as it is.
void StartWriting();
// The bytes of the session: those written since StartWriting, or those a read session reads.
std::vector<uint8_t> Bytes();
// Opens a read session over `bytes` (at most one piece); the sync counter is reset, the sync flag left as it is.
void StartReading(const std::vector<uint8_t>& bytes);
void StartReading(const uint8_t* bytes, size_t size);
// Reads back what the current write session wrote.
void ReadBack();
// Bytes consumed by the current read session.
size_t Consumed();
// Ends the session: the piece buffer is freed, the sync flag cleared.
void Finish();

// Sessions over a file of the user folder, for records longer than a piece: writing opens the file and the
// stream as a save does; FinishFileWriting writes the last piece (padded to whole 4-byte words, no byte sum)
// and closes it; reading opens it as a load does. Each answers false when the file does not open or a write
// fails.
bool StartFileWriting(const char* name);
bool FinishFileWriting();
bool StartFileReading(const char* name);

} // namespace testkit::savestream

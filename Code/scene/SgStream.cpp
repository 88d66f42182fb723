/*
 * Moves bytes between callers and one of four backends (an open file handle, a file opened by
 * name, a growable memory buffer, a set of callbacks), picked by a switch on the stream's type.
 * The chunk functions build on the plain read, write and skip: a 12-byte header gives type,
 * payload length and stamp, and the stream is then left at the payload. SgChunkReader adds a
 * budget so that a parser stays within one chunk. File access goes through the engine's function
 * table, whose default entries are installed at the end and share one last-result variable.
 * SgStreamOpen draws its streams from a free list in the engine's data, so the module has to be
 * attached and opened first.
 */
#include "Code/scene/SgStream.h"

#include <cstring>

#include "OS/OsFile.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPlugin.h"

namespace {

// Position of this module's slot in the engine data, set by SgStreamModuleAttach. StreamFreeList
// depends on it, so nothing may open a stream or close a free-list stream before that.
int32_t s_streamOffset = -1;

// The stream reader reports running out of data with plug-in id 1.
constexpr uint32_t kEndOfDataPluginId = 1;

// Gives a reference into the engine data rather than a copy, which lets the open and close
// callbacks assign the slot through it.
SgFreeList*& StreamFreeList() { return *static_cast<SgFreeList**>(SgEngineData(s_streamOffset)); }

void* StreamModuleOpen(void* engine, int32_t, int32_t)
{
    StreamFreeList() = SgFreeListCreate(sizeof(SgStream), 16, alignof(SgStream), 1, nullptr);
    // A null result reports that the free list could not be made; otherwise the engine pointer is
    // passed back unchanged.
    return StreamFreeList() ? engine : nullptr;
}

void* StreamModuleClose(void* engine, int32_t, int32_t)
{
    // The slot is still null if the open callback failed to create the list, hence the test.
    // Clearing it afterwards makes a second close do nothing.
    if (StreamFreeList())
        SgFreeListDestroy(StreamFreeList());
    StreamFreeList() = nullptr;
    return engine;
}

// Looks the table up through sgEngine on every call, so a table changed later also applies to
// streams that are already open.
const SgFileFunctions& Files() { return sgEngine->fileFuncs; }

} // namespace

int32_t SgStreamModuleAttach()
{
    // The slot holds just one pointer; the list itself is made later, when the engine runs the
    // open callback.
    s_streamOffset = SgEngineRegisterPlugin(sizeof(SgFreeList*), SG_PLUGIN_STREAM, StreamModuleOpen, StreamModuleClose);
    return s_streamOffset;
}

// Chunk stamps

uint32_t SgChunkStampEncode(uint32_t version, uint32_t build)
{
    // Packs the version into the upper 16 bits and the build into the lower 16. Version 0x36003
    // gives (0x360 - 0x300) = 0x60 in the top ten bits and 3 in the next six; with build 0xffff
    // the stamp is 0x1803FFFF. Bits 6 and 7 of the version have no place in the stamp and are
    // dropped.
    return ((((version >> 8) - 0x300) & 0x3ff) << 22) | ((version & 0x3f) << 16) | (build & 0xffff);
}

void SgChunkStampDecode(uint32_t stamp, uint32_t* version, uint32_t* build)
{
    // A stamp with an empty upper half holds just a version without its low byte: 0x310 becomes
    // 0x31000, build 0. Anything larger is unpacked as SgChunkStampEncode packed it, so 0x1803FFFF
    // gives 0x36003 and 0xffff again.
    if (stamp < 0x10000) {
        *version = stamp << 8;
        *build = 0;
    } else {
        *version = (0x30000 + ((stamp >> 22) << 8)) | ((stamp >> 16) & 0x3f);
        *build = stamp & 0xffff;
    }
}

int32_t SgChunkIsComplex(uint32_t type)
{
    // The result is informational: it ends up in SgChunkInfo, and the searches below skip
    // containers and plain chunks alike by their length.
    switch (type) {
    case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 14: case 15: case 16: case 18: case 20: case 26:
        return 1;
    default:
        return 0;
    }
}

// Streams

SgStream* SgStreamInit(SgStream* stream, uint8_t fromFreeList, int32_t type, int32_t access, const void* argument)
{
    // These fields are written before the argument is checked, so a null return leaves a partly
    // filled stream that must not be used. fromFreeList decides whether SgStreamClose gives the
    // struct back to the free list; a caller with its own storage passes 0.
    stream->type = type;
    stream->access = access;
    stream->fromFreeList = fromFreeList;
    switch (type) {
    case SG_STREAM_FILE: {
        auto* file = static_cast<OsFile*>(const_cast<void*>(argument));
        // Asking for the position doubles as a check of the handle: -1 means it cannot be used.
        // The handle stays the caller's, and closing the stream leaves it open.
        if (!file || !Files().tell || Files().tell(file) == -1)
            return nullptr;
        stream->file = file;
        return stream;
    }
    case SG_STREAM_FILENAME: {
        const char* mode = access == SG_STREAM_READ ? "rb" : access == SG_STREAM_WRITE ? "wb"
                         : access == SG_STREAM_APPEND ? "ab" : nullptr;
        if (!mode) {
            SgErrorRaise(0, SG_ERR_STREAM_ACCESS);
            return nullptr;
        }
        if (!argument || !Files().open)
            return nullptr;
        stream->file = Files().open(static_cast<const char*>(argument), mode);
        return stream->file ? stream : nullptr;
    }
    case SG_STREAM_MEMORY: {
        const auto* arg = static_cast<const SgMemoryArg*>(argument);
        if (access == SG_STREAM_READ) {
            if (!arg)
                return nullptr;
            // The stream reads straight from the caller's bytes without copying, so they must stay
            // valid until the stream is closed.
            stream->memory = SgStreamMemory{0, arg->length, arg->start};
        } else if (access == SG_STREAM_WRITE) {
            // Starts without a buffer; the first SgStreamWrite allocates it.
            stream->memory = SgStreamMemory{0, 0, nullptr};
        } else if (access == SG_STREAM_APPEND) {
            if (!arg)
                return nullptr;
            // Position and size both start at the end of the existing data, so the first non-empty
            // write has to grow the buffer. That goes through SgRealloc, so the block must come
            // from the matching allocator, and the caller's old pointer may become stale.
            stream->memory = SgStreamMemory{arg->length, arg->length, arg->start};
        } else {
            SgErrorRaise(0, SG_ERR_STREAM_ACCESS);
            return nullptr;
        }
        return stream;
    }
    case SG_STREAM_CUSTOM:
        if (!argument)
            return nullptr;
        // The callback struct is copied, so the caller's may go out of scope; what its data
        // pointer refers to must live as long as the stream.
        stream->custom = *static_cast<const SgStreamCustom*>(argument);
        return stream;
    default:
        SgErrorRaise(0, SG_ERR_STREAM_TYPE);
        return nullptr;
    }
}

SgStream* SgStreamOpen(int32_t type, int32_t access, const void* argument)
{
    auto* stream = static_cast<SgStream*>(SgFreeListAlloc(StreamFreeList()));
    if (!stream) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // A failed init hands the struct straight back to the free list, so the caller has nothing to
    // close after a null return.
    if (!SgStreamInit(stream, 1, type, access, argument)) {
        SgFreeListFree(StreamFreeList(), stream);
        return nullptr;
    }
    return stream;
}

// Returns the number of bytes delivered, and callers compare it with the length they asked for.
// Files deliver all or nothing, while a memory stream copies what is left, raises the
// end-of-stream error and returns the smaller count.
uint32_t SgStreamRead(SgStream* stream, void* buffer, uint32_t length)
{
    switch (stream->type) {
    case SG_STREAM_FILE:
    case SG_STREAM_FILENAME:
        if (length == 0)
            return 0;
        // Asks for one item of the whole length, so the result is 1 or 0 and a short read counts
        // as a failure. The end-of-file test must follow directly, because the installed table
        // answers it from the result of the latest file operation.
        if (Files().read(buffer, length, 1, stream->file) != 1) {
            if (Files().endOfFile(stream->file))
                SgErrorRaise(kEndOfDataPluginId, SG_ERR_END_OF_STREAM);
            else
                SgErrorRaise(0, SG_ERR_READ);
            return 0;
        }
        return length;
    case SG_STREAM_MEMORY: {
        SgStreamMemory& m = stream->memory;
        // Yields 0 rather than wrapping around if the position lies beyond the size.
        const uint32_t left = m.size > m.position ? m.size - m.position : 0;
        uint32_t n = length;
        if (left < length) {
            SgErrorRaise(kEndOfDataPluginId, SG_ERR_END_OF_STREAM);
            n = left;
        }
        if (n)
            memcpy(buffer, m.buffer + m.position, n);
        m.position += n;
        return n;
    }
    case SG_STREAM_CUSTOM:
        return stream->custom.read ? stream->custom.read(stream->custom.data, buffer, length) : 0;
    default:
        SgErrorRaise(0, SG_ERR_STREAM_TYPE);
        return 0;
    }
}

// Returns the stream on success and null on failure. For a memory stream, size is the allocated
// capacity and position the amount written so far.
SgStream* SgStreamWrite(SgStream* stream, const void* buffer, uint32_t length)
{
    switch (stream->type) {
    case SG_STREAM_FILE:
    case SG_STREAM_FILENAME:
        if (length && Files().write(buffer, length, 1, stream->file) != 1) {
            SgErrorRaise(0, SG_ERR_WRITE);
            return nullptr;
        }
        return stream;
    case SG_STREAM_MEMORY: {
        SgStreamMemory& m = stream->memory;
        // The buffer of a read stream is the caller's and cannot be grown.
        if (stream->access == SG_STREAM_READ) {
            SgErrorRaise(0, SG_ERR_STREAM_ACCESS);
            return nullptr;
        }
        if (!m.buffer) {
            m.buffer = static_cast<uint8_t*>(SgMalloc(512));
            if (!m.buffer) {
                SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
                return nullptr;
            }
            m.size = 512;
        }
        // Grows by at least 512 bytes, or by the full length if that is larger. At size 512 and
        // position 500, a 20-byte write finds 12 bytes free and grows to 1024; a 1000-byte write
        // grows to 1512, enough for the 1500 needed. As position does not exceed size, one step is
        // sufficient.
        if (m.size - m.position < length) {
            const uint32_t grow = length <= 512 ? 512 : length;
            // Tested by subtraction, since the sum m.size + grow could itself wrap past 32 bits.
            if (m.size > UINT32_MAX - grow) {
                SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
                return nullptr;
            }
            // The result goes into a local first, so on failure the stream keeps its buffer, size
            // and position, and SgStreamClose can still hand over or free what was written.
            auto* grown = static_cast<uint8_t*>(SgRealloc(m.buffer, m.size + grow));
            if (!grown) {
                SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
                return nullptr;
            }
            m.buffer = grown;
            m.size += grow;
        }
        if (length)
            memcpy(m.buffer + m.position, buffer, length);
        m.position += length;
        return stream;
    }
    case SG_STREAM_CUSTOM:
        if (!stream->custom.write || !stream->custom.write(stream->custom.data, buffer, length))
            return nullptr;
        return stream;
    default:
        SgErrorRaise(0, SG_ERR_STREAM_TYPE);
        return nullptr;
    }
}

SgStream* SgStreamSkip(SgStream* stream, uint32_t count)
{
    if (count == 0)
        return stream;
    switch (stream->type) {
    case SG_STREAM_FILE:
    case SG_STREAM_FILENAME: {
        // Seek offsets are signed: a count past that range cannot be skipped in one step.
        if (count > INT32_MAX || Files().seek(stream->file, static_cast<int32_t>(count), 1) != 0) {
            if (Files().endOfFile(stream->file))
                SgErrorRaise(kEndOfDataPluginId, SG_ERR_END_OF_STREAM);
            return nullptr;
        }
        return stream;
    }
    case SG_STREAM_MEMORY: {
        SgStreamMemory& m = stream->memory;
        const uint32_t left = m.size > m.position ? m.size - m.position : 0;
        // A skip past the end moves to the end before failing, so later reads find nothing left
        // instead of resuming in the middle of the data.
        if (count > left) {
            m.position = m.size;
            SgErrorRaise(kEndOfDataPluginId, SG_ERR_END_OF_STREAM);
            return nullptr;
        }
        m.position += count;
        return stream;
    }
    case SG_STREAM_CUSTOM:
        if (!stream->custom.skip || !stream->custom.skip(stream->custom.data, count))
            return nullptr;
        return stream;
    default:
        SgErrorRaise(0, SG_ERR_STREAM_TYPE);
        return nullptr;
    }
}

// Returns 1, or 0 if closing a named file fails or the type is unknown. A custom close callback's
// own result is not passed on.
int32_t SgStreamClose(SgStream* stream, SgMemoryArg* out)
{
    int32_t result = 1;
    switch (stream->type) {
    case SG_STREAM_FILENAME:
        result = Files().close(stream->file) == 0 ? 1 : 0;
        break;
    case SG_STREAM_FILE:
        break;
    case SG_STREAM_MEMORY:
        // Ownership of a written buffer moves to the caller through out, with position, not the
        // larger capacity, as its length. The start pointer is null if nothing was ever written. A
        // read stream's buffer already belongs to the caller and is left alone.
        if (stream->access != SG_STREAM_READ) {
            if (out)
                *out = SgMemoryArg{stream->memory.buffer, stream->memory.position};
            else if (stream->memory.buffer)
                SgFree(stream->memory.buffer);   // nobody to hand it to
        }
        break;
    case SG_STREAM_CUSTOM:
        if (stream->custom.close)
            stream->custom.close(stream->custom.data, out);
        break;
    default:
        SgErrorRaise(0, SG_ERR_STREAM_TYPE);
        result = 0;
        break;
    }
    // Reached for every type, even an unknown one, so the struct goes back to the list in each
    // case. The stream pointer is dead after this.
    if (stream->fromFreeList)
        SgFreeListFree(StreamFreeList(), stream);
    return result;
}

uint32_t SgStreamBytesLeft(SgStream* stream)
{
    switch (stream->type) {
    case SG_STREAM_MEMORY:
        return stream->memory.size > stream->memory.position ? stream->memory.size - stream->memory.position : 0;
    case SG_STREAM_FILE:
    case SG_STREAM_FILENAME:
        // Goes to the platform layer directly instead of through the function table, so the handle
        // must be one the platform file functions understand.
        return SgStreamFileBytesLeft(stream->file);
    default:
        return UINT32_MAX;
    }
}

// Chunks

SgStream* SgStreamReadChunkInfo(SgStream* stream, SgChunkInfo* info)
{
    uint32_t header[3];
    // A short header raises the read error in addition to whatever SgStreamRead raised, and info
    // is left untouched.
    if (SgStreamRead(stream, header, sizeof(header)) != sizeof(header)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    SgMemNative32(header, sizeof(header));
    info->type = header[0];
    info->length = header[1];
    SgChunkStampDecode(header[2], &info->version, &info->build);
    info->isComplex = SgChunkIsComplex(info->type);
    return stream;
}

// Each output pointer may be null if the caller has no use for that value.
int32_t SgStreamReadChunkHeader(SgStream* stream, uint32_t* type, uint32_t* length, uint32_t* version, uint32_t* build)
{
    SgChunkInfo info;
    if (!SgStreamReadChunkInfo(stream, &info))
        return 0;
    if (type)
        *type = info.type;
    if (length)
        *length = info.length;
    if (version)
        *version = info.version;
    if (build)
        *build = info.build;
    return 1;
}

// The length counts the payload without these 12 bytes, since readers skip by it after the header.
// It is written up front, so the caller must know the payload size beforehand.
SgStream* SgStreamWriteChunkHeader(SgStream* stream, uint32_t type, uint32_t length, uint32_t version, uint32_t build)
{
    uint32_t header[3] = {type, length, SgChunkStampEncode(version, build & 0xffff)};
    SgMemLittleEndian32(header, sizeof(header));
    return SgStreamWrite(stream, header, sizeof(header));
}

// On success the stream stands at the first payload byte of the chunk found. Failure does not
// rewind: the headers and chunks already passed stay consumed.
int32_t SgStreamFindChunk(SgStream* stream, uint32_t type, uint32_t* length, uint32_t* version)
{
    for (;;) {
        SgChunkInfo info;
        if (!SgStreamReadChunkInfo(stream, &info))
            return 0;
        // Of the types not asked for, just those up to 20 and type 43 are stepped over. A search
        // for 16 passes a chunk of type 3 but stops at one of type 21, without raising an error
        // and with that header already consumed.
        if (info.type != type && info.type != 43 && info.type > 20)
            return 0;   // out of step: not a chunk this reader can skip over
        if (info.type != type) {
            if (!SgStreamSkip(stream, info.length))
                return 0;
            continue;
        }
        // Too old a version fails the search, while one above SG_VERSION_MAX is accepted and
        // reported as SG_VERSION_MAX, so callers need no branch for newer values.
        if (info.version < SG_VERSION_MIN) {
            SgErrorRaise(0, SG_ERR_BAD_VERSION);
            return 0;
        }
        if (length)
            *length = info.length;
        if (version)
            *version = info.version < SG_VERSION_MAX ? info.version : SG_VERSION_MAX;
        return 1;
    }
}

char* SgStreamReadString(SgStream* stream, char* buffer, uint32_t bufferSize)
{
    // Size 0 leaves no room for the terminator, and bufferSize - 1 below would wrap to a huge
    // limit.
    if (buffer && bufferSize == 0)
        return nullptr;
    SgChunkInfo info;
    // Steps over chunks of any other type, with no upper limit on the type as in
    // SgStreamFindChunk; it ends at a string chunk or when a read or skip fails.
    for (;;) {
        if (!SgStreamReadChunkInfo(stream, &info))
            return nullptr;
        if (info.type == SG_CHUNK_STRING || info.type == SG_CHUNK_UNICODE_STRING)
            break;
        if (!SgStreamSkip(stream, info.length))
            return nullptr;
    }
    const bool wide = info.type == SG_CHUNK_UNICODE_STRING;
    const uint32_t chars = wide ? info.length / 2 : info.length;
    char* text = buffer;
    if (!text) {
        // Refuse a length the stream cannot hold before allocating for it.
        if (info.length > SgStreamBytesLeft(stream)) {
            SgErrorRaise(kEndOfDataPluginId, SG_ERR_END_OF_STREAM);
            return nullptr;
        }
        bufferSize = chars + 1;
        text = static_cast<char*>(SgMalloc(bufferSize));
        if (!text) {
            SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    // One place is kept for the terminator: ten characters into a buffer of 8 keep seven.
    const uint32_t keep = chars < bufferSize - 1 ? chars : bufferSize - 1;
    uint32_t stored = 0;
    uint32_t remaining = info.length;
    uint8_t piece[128];
    // Both sizes are even, so a 16-bit character is not split between two pieces.
    const uint32_t pieceSize = wide ? 128 : 64;
    // Runs over the whole payload even after the text is full, so that a truncated string still
    // leaves the stream at the next chunk.
    while (remaining > 0) {
        const uint32_t n = remaining < pieceSize ? remaining : pieceSize;
        if (SgStreamRead(stream, piece, n) != n) {
            // Frees the text only if it was allocated here; a caller's buffer stays the caller's,
            // possibly without a terminator.
            if (!buffer)
                SgFree(text);
            return nullptr;
        }
        if (wide) {
            // Keeps the low byte of each little-endian pair, so characters above 0xFF lose their
            // high byte. The bound i + 1 < n ignores an odd byte at the end.
            for (uint32_t i = 0; i + 1 < n && stored < keep; i += 2)
                text[stored++] = static_cast<char>(piece[i]);
        } else {
            const uint32_t copy = keep - stored < n ? keep - stored : n;
            memcpy(text + stored, piece, copy);
            stored += copy;
        }
        remaining -= n;
    }
    text[stored] = '\0';
    return text;
}

namespace {

// Turns a partial read into a failure; on a memory stream the buffer may by then hold the bytes
// that were available.
SgStream* ReadArray(SgStream* stream, void* buffer, uint32_t byteCount)
{
    if (SgStreamRead(stream, buffer, byteCount) != byteCount) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    return stream;
}

} // namespace

SgStream* SgStreamReadInt32(SgStream* stream, void* buffer, uint32_t byteCount)
{
    if (!ReadArray(stream, buffer, byteCount))
        return nullptr;
    SgMemNative32(buffer, byteCount);
    return stream;
}

SgStream* SgStreamReadReal(SgStream* stream, void* buffer, uint32_t byteCount)
{
    if (!ReadArray(stream, buffer, byteCount))
        return nullptr;
    SgMemRealNative32(buffer, byteCount);
    return stream;
}

namespace {

bool ReadWords(SgChunkReader& r, void* out, uint32_t count, SgStream* (*read)(SgStream*, void*, uint32_t))
{
    // Compares by division because 4 * count could wrap: a count of 0x40000001 would look like 4
    // bytes. With 10 bytes remaining, two words fit and a request for three fails before the
    // stream is touched.
    if (r.remaining / 4 < count) {
        SgErrorRaise(0, SG_ERR_READ);
        return false;
    }
    // The budget is charged before the read, so after a failed read it no longer matches the
    // stream position and the reader should be dropped.
    r.remaining -= 4 * count;
    return read(r.stream, out, 4 * count) != nullptr;
}

} // namespace

bool SgChunkReader::Int32(void* out, uint32_t count) { return ReadWords(*this, out, count, SgStreamReadInt32); }

bool SgChunkReader::Real(float* out, uint32_t count) { return ReadWords(*this, out, count, SgStreamReadReal); }

bool SgChunkReader::Read(void* out, uint32_t n)
{
    // The budget is checked first, so an oversized request leaves the stream where it was; it is
    // charged only once the bytes have arrived.
    if (n > remaining || SgStreamRead(stream, out, n) != n)
        return false;
    remaining -= n;
    return true;
}

// Passing remaining as n moves to the end of the chunk, past fields the parser does not know.
bool SgChunkReader::Skip(uint32_t n)
{
    if (n > remaining || (n && !SgStreamSkip(stream, n)))
        return false;
    remaining -= n;
    return true;
}

bool SgChunkReader::U32(uint32_t* v)
{
    // Assembled from single bytes, so the result does not depend on the host's byte order: 78 56
    // 34 12 gives 0x12345678. The top byte is widened to unsigned before its shift to keep it out
    // of the sign bit of an int.
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    *v = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool SgChunkReader::U16(uint32_t* v)
{
    uint8_t b[2];
    if (!Read(b, 2))
        return false;
    *v = static_cast<uint32_t>(b[0] | b[1] << 8);
    return true;
}

bool SgChunkReader::U8(uint32_t* v)
{
    uint8_t b;
    if (!Read(&b, 1))
        return false;
    *v = b;
    return true;
}

SgStream* SgStreamWriteInt32(SgStream* stream, const void* buffer, uint32_t byteCount)
{
    return SgStreamWrite(stream, buffer, byteCount);
}

SgStream* SgStreamWriteReal(SgStream* stream, const void* buffer, uint32_t byteCount)
{
    // The conversion works in place and the caller's data is const, so it goes through a copy. 256
    // is a multiple of 4, which keeps each real within one piece; 600 bytes go out as 256, 256 and
    // 88. If a later piece fails, the earlier ones are already written.
    uint8_t staging[256];
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (byteCount > 0) {
        const uint32_t n = byteCount < sizeof(staging) ? byteCount : sizeof(staging);
        memcpy(staging, p, n);
        SgMemRealToLittleEndian32(staging, n);
        if (!SgStreamWrite(stream, staging, n))
            return nullptr;
        p += n;
        byteCount -= n;
    }
    return stream;
}

// File function table over the platform file layer

namespace {

// Result of the latest read, line read or seek on any file through this table. Opening, closing
// and writing do not change it.
int32_t s_lastFileResult = OS_FILE_OK;

int32_t FileExists(const char* name)
{
    OsFile* file = nullptr;
    if (OsFileOpen(OS_FILE_DATA, &file, name, OS_FILE_READ) != OS_FILE_OK)
        return 0;
    OsFileClose(file);
    return 1;
}

OsFile* FileOpen(const char* name, const char* mode)
{
    OsFile* file = nullptr;
    const int32_t osMode = strchr(mode, 'w') ? OS_FILE_WRITE : OS_FILE_READ;
    return OsFileOpen(OS_FILE_DATA, &file, name, osMode) == OS_FILE_OK ? file : nullptr;
}

int32_t FileClose(OsFile* file) { return OsFileClose(file); }

size_t FileRead(void* buffer, size_t size, size_t count, OsFile* file)
{
    const size_t bytes = size * count;
    // The platform call takes a signed 32-bit size. Recording an error here keeps FileEndOfFile
    // from reporting an earlier end of file as the cause.
    if (bytes > INT32_MAX) {
        s_lastFileResult = OS_FILE_ERROR;
        return 0;
    }
    s_lastFileResult = OsFileRead(file, buffer, static_cast<int32_t>(bytes));
    // Gives count or 0, never a partial count, so callers cannot learn how many items arrived
    // before a failure.
    return s_lastFileResult == OS_FILE_OK ? count : 0;
}

size_t FileWrite(const void* buffer, size_t size, size_t count, OsFile* file)
{
    const size_t bytes = size * count;
    if (bytes > INT32_MAX)
        return 0;
    return OsFileWrite(file, buffer, static_cast<int32_t>(bytes)) == OS_FILE_OK ? count : 0;
}

// Reads byte by byte, drops every '\r' and keeps the '\n', so "ab\r\n" is stored as "ab\n". A line
// longer than length - 1 continues in the next call. At the end of the file a last line without
// '\n' is still returned; null follows once nothing was stored.
char* FileReadLine(char* buffer, int32_t length, OsFile* file)
{
    if (length <= 1)
        return nullptr;
    int32_t stored = 0;
    while (stored < length - 1) {
        char c;
        s_lastFileResult = OsFileRead(file, &c, 1);
        if (s_lastFileResult != OS_FILE_OK)
            break;
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return stored ? buffer : nullptr;
}

int32_t FileNoop(OsFile*) { return 0; }

// Ignores the handle and reports on the last recorded operation, so it is meaningful only right
// after a read or seek on the same file.
int32_t FileEndOfFile(OsFile*) { return s_lastFileResult == OS_FILE_END ? 1 : 0; }

int32_t FileSeek(OsFile* file, int32_t offset, int32_t origin)
{
    // Summed in 64 bits so that position plus offset cannot overflow. From position 100, offset 50
    // relative to it gives 150, while -200 gives -100 and is refused before the platform is
    // called.
    int64_t target = offset;
    if (origin == 1)
        target += OsFileTell(file);
    if (target < 0 || target > INT32_MAX) {
        s_lastFileResult = OS_FILE_ERROR;
        return -1;
    }
    s_lastFileResult = OsFileSeek(file, static_cast<int32_t>(target));
    return s_lastFileResult == OS_FILE_OK ? 0 : -1;
}

int32_t FileTell(OsFile* file) { return static_cast<int32_t>(OsFileTell(file)); }

} // namespace

uint32_t SgStreamFileBytesLeft(OsFile* file)
{
    // The difference is signed, so a position beyond the end gives 0 instead of a huge count.
    const int64_t left = static_cast<int64_t>(OsFileSize(file)) - OsFileTell(file);
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// The entries are matched by position, so their order must follow the member order of
// SgFileFunctions. Named files cannot be opened until the table has been filled.
void SgStreamInstallFileFunctions(SgFileFunctions* table)
{
    *table = SgFileFunctions{FileExists, FileOpen, FileClose, FileRead, FileWrite, FileReadLine,
                             FileNoop, FileEndOfFile, FileSeek, FileNoop, FileTell};
}

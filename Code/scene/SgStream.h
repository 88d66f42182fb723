#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"

// Byte streams over a platform file, a memory buffer or caller callbacks, and the chunk format on top of them.

enum SgStreamType : int32_t {
    SG_STREAM_FILE = 1,       // an open platform file handle
    SG_STREAM_FILENAME = 2,   // a file opened by name
    SG_STREAM_MEMORY = 3,
    SG_STREAM_CUSTOM = 4,
};

enum SgStreamAccess : int32_t {
    SG_STREAM_READ = 1,
    SG_STREAM_WRITE = 2,
    SG_STREAM_APPEND = 3,
};

struct SgStreamMemory {
    uint32_t position;
    uint32_t size;
    uint8_t* buffer;
};

struct SgStreamCustom {
    int32_t (*close)(void* data, void* out);
    uint32_t (*read)(void* data, void* buffer, uint32_t length);
    int32_t (*write)(void* data, const void* buffer, uint32_t length);
    int32_t (*skip)(void* data, uint32_t count);
    void* data;
};

// Memory stream argument, and what closing a memory write stream hands back.
struct SgMemoryArg {
    uint8_t* start;
    uint32_t length;
};

struct SgStream {
    int32_t type;
    int32_t access;
    union {
        OsFile* file;
        SgStreamMemory memory;
        SgStreamCustom custom;
    };
    uint8_t fromFreeList;
};

// Chunk types.
enum : uint32_t {
    SG_CHUNK_STRUCT = 1,
    SG_CHUNK_STRING = 2,
    SG_CHUNK_EXTENSION = 3,
    SG_CHUNK_CAMERA = 5,
    SG_CHUNK_TEXTURE = 6,
    SG_CHUNK_MATERIAL = 7,
    SG_CHUNK_MATERIAL_LIST = 8,
    SG_CHUNK_FRAME_LIST = 14,
    SG_CHUNK_GEOMETRY = 15,
    SG_CHUNK_CLUMP = 16,
    SG_CHUNK_LIGHT = 18,
    SG_CHUNK_UNICODE_STRING = 19,
    SG_CHUNK_ATOMIC = 20,
    SG_CHUNK_TEXTURE_NATIVE = 21,
    SG_CHUNK_TEX_DICTIONARY = 22,
    SG_CHUNK_GEOMETRY_LIST = 26,
    SG_CHUNK_ANIMATION = 27,
    SG_CHUNK_RIGHT_TO_RENDER = 0x1F,
};

// Versions the object readers accept, and what the library writes.
enum : uint32_t {
    SG_VERSION_MIN = 0x34000,
    SG_VERSION_MAX = 0x36003,
    SG_VERSION_CURRENT = 0x36003,
    SG_BUILD_CURRENT = 0xffff,
};

constexpr uint32_t kSgChunkHeaderSize = 12;

struct SgChunkInfo {
    uint32_t type;
    uint32_t length;
    uint32_t version;
    uint32_t build;
    int32_t isComplex;   // container chunk
};

inline bool SgVersionIsSupported(uint32_t version) { return version >= SG_VERSION_MIN && version <= SG_VERSION_MAX; }
uint32_t SgChunkStampEncode(uint32_t version, uint32_t build);
void SgChunkStampDecode(uint32_t stamp, uint32_t* version, uint32_t* build);
int32_t SgChunkIsComplex(uint32_t type);

SgStream* SgStreamOpen(int32_t type, int32_t access, const void* argument);
SgStream* SgStreamInit(SgStream* stream, uint8_t fromFreeList, int32_t type, int32_t access, const void* argument);
uint32_t SgStreamRead(SgStream* stream, void* buffer, uint32_t length);
SgStream* SgStreamWrite(SgStream* stream, const void* buffer, uint32_t length);
SgStream* SgStreamSkip(SgStream* stream, uint32_t count);
int32_t SgStreamClose(SgStream* stream, SgMemoryArg* out);
// Bytes a read stream still holds, or UINT32_MAX when the stream cannot tell (callbacks). Readers use it to refuse
// counts and lengths that cannot fit before allocating for them.
uint32_t SgStreamBytesLeft(SgStream* stream);

int32_t SgStreamReadChunkHeader(SgStream* stream, uint32_t* type, uint32_t* length, uint32_t* version, uint32_t* build);
SgStream* SgStreamReadChunkInfo(SgStream* stream, SgChunkInfo* info);
SgStream* SgStreamWriteChunkHeader(SgStream* stream, uint32_t type, uint32_t length, uint32_t version, uint32_t build);
// Skips chunks of other types by length; gives the chunk's length and version (capped at the current version).
int32_t SgStreamFindChunk(SgStream* stream, uint32_t type, uint32_t* length, uint32_t* version);

// Reads a string chunk (8-bit or 16-bit characters) into buffer (at most bufferSize - 1 characters, always
// terminated); a null buffer gives an allocation the caller frees with SgFree.
char* SgStreamReadString(SgStream* stream, char* buffer, uint32_t bufferSize);

// Arrays of 32-bit integers and reals; a read that cannot fill the buffer fails.
SgStream* SgStreamReadInt32(SgStream* stream, void* buffer, uint32_t byteCount);
SgStream* SgStreamReadReal(SgStream* stream, void* buffer, uint32_t byteCount);
SgStream* SgStreamWriteInt32(SgStream* stream, const void* buffer, uint32_t byteCount);
SgStream* SgStreamWriteReal(SgStream* stream, const void* buffer, uint32_t byteCount);

// Reads bounded by a chunk's remaining length: nothing past it is read. The 32-bit integer and real reads raise the
// library's read error when the chunk is too short; the byte and field reads fail quietly.
struct SgChunkReader {
    SgStream* stream;
    uint32_t remaining;

    bool Int32(void* out, uint32_t count = 1);
    bool Real(float* out, uint32_t count = 1);
    bool Read(void* out, uint32_t n);
    bool Skip(uint32_t n);
    // Little-endian fields, widened to 32 bits.
    bool U32(uint32_t* v);
    bool U16(uint32_t* v);
    bool U8(uint32_t* v);
};

// Byte order of files and target agree; these are where a big-endian port would swap.
inline void* SgMemLittleEndian32(void* buffer, uint32_t) { return buffer; }
inline void* SgMemNative32(void* buffer, uint32_t) { return buffer; }
inline void* SgMemRealToLittleEndian32(void* buffer, uint32_t) { return buffer; }
inline void* SgMemRealNative32(void* buffer, uint32_t) { return buffer; }

// Engine plug-in 0x404 (the stream free list) and the engine's file function table.
int32_t SgStreamModuleAttach();
void SgStreamInstallFileFunctions(SgFileFunctions* table);
// Bytes between a file's position and its end.
uint32_t SgStreamFileBytesLeft(OsFile* file);

#pragma once
#include <cstdint>

#include "Code/render/RqBuffer.h"

// Immediate mode, meshes and pixel read-back of the fixed-function emulation (game thread).

// One immediate-mode array (position, texture coordinates, normals, colours).
struct EmuArray {
    uint8_t* data;
    uint32_t capacity;
    uint32_t length;
    uint32_t components;
    uint32_t stride;
    int32_t type; // queue component type
};

enum EmuArrayIndex : uint32_t { EMU_ARRAY_POSITION = 0, EMU_ARRAY_TEXCOORD, EMU_ARRAY_NORMAL, EMU_ARRAY_COLOUR };

struct EmuImmediate {
    EmuArray arrays[4];
    uint32_t mode;
    uint8_t initialised;
    // Elements refused because their form differed from the first element of their array in the batch.
    uint32_t rejectedElements;
};
extern EmuImmediate gEmuImmediate;

void EmuBegin(uint32_t mode);
void EmuVertex2(float x, float y);
void EmuVertex3(float x, float y, float z);
void EmuVertex3v(const float* xyz);
void EmuTexCoord2(float u, float v);
void EmuTexCoord2v(const float* uv);
void EmuColour4(float r, float g, float b, float a);
void EmuColour4v(const float* rgba);
void EmuColour4ub(const uint8_t* rgba);
void EmuEnd();
// EmuEnd with the program already made current (pre-building), without key selection.
void EmuEndWithCurrentProgram();
// Reads width x height RGBA bytes of the current target into destination; format and type are not used.
void EmuReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                   void* destination);

struct EmuMeshGroup;

struct EmuMesh {
    void* indexData;      // 16-bit indices, or 32-bit ones when wideIndices
    uint32_t indexType;   // GL code the caller gave
    uint32_t indexCount;
    uint32_t indexBytes;
    void* vertexData;
    uint32_t vertexBytes;
    uint32_t vertexCount;
    uint32_t stride;
    EmuMeshGroup* group;  // uploaded into, or null
    EmuMesh* next;        // in the open group's list
    uint32_t indexOffset; // bytes, in the group's index buffer
    RqVertexAttrib attributes[kRqAttribCount];
    uint8_t ownsData;
    // 32-bit indices that do not fit 16 bits: kept as they are, never grouped.
    uint8_t wideIndices;
    EmuMeshGroup* batchGroup; // the open group whose list holds the mesh, until it is uploaded
};

// The current description, filled field by field.
extern EmuMesh gEmuMeshCurrent;

void EmuMeshReset();
void EmuMeshSetIndices(const void* indices, uint32_t glType, uint32_t count);
void EmuMeshSetVertices(void* vertices, uint32_t bytes, uint32_t count, uint32_t stride);
void EmuMeshSetAttribute(uint32_t number, uint32_t components, uint32_t glType, uint32_t normalized, uint32_t offset);
EmuMesh* EmuMeshCreate(int32_t noGroup, int32_t adoptVertices);
void* EmuMeshLoad(const EmuMesh* mesh);
void EmuMeshStore(EmuMesh* mesh);
void EmuMeshDraw(EmuMesh* mesh, uint32_t mode);
void EmuMeshDrawRange(EmuMesh* vertexMesh, EmuMesh* indexMesh, uint32_t mode, uint32_t firstIndex,
                      uint32_t indexCount);
void EmuMeshDrawCurrent(uint32_t mode);
void EmuMeshDestroy(EmuMesh* mesh);
EmuMeshGroup* EmuMeshGetGroup(const EmuMesh* mesh);
void EmuSetMeshBatching(int32_t on);
int32_t EmuIsMeshBatching();
// Draw calls do nothing while mesh batching is on.
inline int32_t EmuIsDrawingSuppressed() { return EmuIsMeshBatching(); }

// Queue primitive code of an OpenGL primitive mode.
uint32_t EmuPrimitiveCode(uint32_t mode);
// Queue component type of a GL type code.
int32_t EmuQueueType(uint32_t glType);

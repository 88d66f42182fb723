#pragma once
#include <cstdint>

// Small engine services over scene objects: the default render-state sets, lookups on clumps, frames and atomics,
// the game's texture dictionary reader, camera sizing and destruction, material replacement and the 2-D immediate
// drawing wrappers.

struct SgAnimHierarchy;
struct SgAtomic;
struct SgCamera;
struct SgClump;
struct SgFrame;
struct SgFrameObject;
struct SgGeometry;
struct SgMaterial;
struct SgSkin;
struct SgSphere;
struct SgStream;
struct SgTexDictionary;
struct SgTexture;
struct SgV3d;

// The game's screen size: 640 x 480 until a camera is sized to the screen.
extern int32_t renderWidth;
extern int32_t renderHeight;

void SetDefaultRenderStates();
void SetDefault2DRenderStates();

// First attached object of the frame, or null; the second one, or the only one.
SgFrameObject* GetFirstObject(SgFrame* frame);
SgFrameObject* GetSecondObject(SgFrame* frame);
SgFrame* GetFirstChild(SgFrame* frame);
// A clump's first atomic whose geometry carries model-effect data, or null.
SgAtomic* GetFirstAtomicWith2DEffects(SgClump* clump);

SgAnimHierarchy* GetClumpSkinHierarchy(SgClump* clump);
// Sets the alpha of every material of the atomic's geometry and marks the geometry as modulating by material colour.
void SetAtomicAlpha(SgAtomic* atomic, int32_t alpha);
// The hierarchy attached to the frame, else the first one found depth-first among its descendants.
SgAnimHierarchy* GetFrameHierarchy(SgFrame* frame);
SgAnimHierarchy* GetClumpHierarchy(SgClump* clump);

// Bounding sphere of all atomics, centre in the clump frame's space (world or modelling matrices); null for null
// arguments or a clump without atomics.
SgClump* CalcClumpBoundingSphere(SgClump* clump, SgSphere* out, bool useWorldMatrices);

// Each bone's origin in its parent bone's space (bone 0 at zero), for the first atomic's skin. `out` holds one entry
// per bone.
void ComputeBoneOffsets(SgClump* clump, SgV3d* out);
void ComputeSkinBoneOffsets(const SgSkin* skin, const SgAnimHierarchy* hierarchy, SgV3d* out);

SgAtomic* ClearSkinnedAtomicAnimation(SgAtomic* atomic);

// Every mesh using `oldMaterial` gets `newMaterial`, which also takes its place in the material list.
bool ReplaceGeometryMaterial(SgGeometry* geometry, SgMaterial* oldMaterial, SgMaterial* newMaterial);

// A texture dictionary body: the struct with the texture count, then that many native textures. Null (with nothing
// left behind) when any texture fails.
SgTexDictionary* ReadTextureDictionary(SgStream* stream);
// One native texture chunk through the device; nearest filtering is read as linear.
SgTexture* ReadTextureNative(SgStream* stream);

// Sizes the camera's rasters to the rectangle {x, y, width, height} (null: the video mode or the raster) and sets its
// view window from the view value and aspect.
void SizeCameraToScreen(SgCamera* camera, const int32_t* rect, float viewValue, float aspect);
// Destroys the camera with its frame and rasters; 0 for null.
int32_t DestroyCamera(SgCamera* camera);

int32_t Im2DRenderLine(void* vertices, int32_t count, int32_t vert1, int32_t vert2);
int32_t Im2DRenderTriangle(void* vertices, int32_t count, int32_t vert1, int32_t vert2, int32_t vert3);
int32_t Im2DRenderPrimitive(int32_t primType, void* vertices, int32_t count);
int32_t Im2DRenderIndexedPrimitive(int32_t primType, void* vertices, int32_t count, void* indices, int32_t indexCount);

#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgList.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgPlugin.h"

// Transform hierarchy nodes. Edits queue the hierarchy's root in the engine's dirty-frame list; world matrices and the
// attached objects are brought up to date in one pass per camera update, or for one hierarchy on request.

struct SgFrame {
    SgObject object;     // type 0; parent is the parent frame (null for a root)
    SgLink dirtyLink;    // in the dirty-frame list while a root with pending work
    SgMatrix modelling;  // relative to the parent
    SgMatrix ltm;        // local to world
    SgLink objects;      // attached SgFrameObjects
    SgFrame* child;
    SgFrame* next;
    SgFrame* root;
    // frame extension data follows
};

// Private flags of a frame.
enum : uint8_t {
    SG_FRAME_HIERARCHY_SYNC_LTM = 0x1,   // on roots
    SG_FRAME_HIERARCHY_SYNC_OBJ = 0x2,   // on roots
    SG_FRAME_SUBTREE_SYNC_LTM = 0x4,
    SG_FRAME_SUBTREE_SYNC_OBJ = 0x8,
    SG_FRAME_HIERARCHY_SYNC = 0x3,
    SG_FRAME_SUBTREE_SYNC = 0xC,
};

// Atomics, lights and cameras: the header (parent = the frame), the link in the frame's object list and the callback
// the frame calls when its world matrix changed.
struct SgFrameObject;
using SgFrameObjectSyncFn = SgFrameObject* (*)(SgFrameObject* object);

struct SgFrameObject {
    SgObject object;
    SgLink inFrame;
    SgFrameObjectSyncFn sync;
};

struct SgFrameList {
    SgFrame** frames;
    int32_t count;
};

extern SgPluginRegistry sgFrameRegistry;

int32_t SgFrameModuleAttach();

SgFrame* SgFrameCreate();
int32_t SgFrameDestroy(SgFrame* frame);
int32_t SgFrameDestroyHierarchy(SgFrame* root);

SgFrame* SgFrameAddChild(SgFrame* parent, SgFrame* child);
SgFrame* SgFrameRemoveChild(SgFrame* child);
inline SgFrame* SgFrameGetParent(const SgFrame* frame) { return static_cast<SgFrame*>(frame->object.parent); }

using SgFrameCallback = SgFrame* (*)(SgFrame* frame, void* data);
using SgFrameObjectCallback = SgFrameObject* (*)(SgFrameObject* object, void* data);
SgFrame* SgFrameForEachChild(SgFrame* frame, SgFrameCallback callback, void* data);
SgFrame* SgFrameForEachObject(SgFrame* frame, SgFrameObjectCallback callback, void* data);

// Attaches the object to the frame (null: detaches it).
SgFrameObject* SgObjectSetFrame(SgFrameObject* object, SgFrame* frame);
SgFrameObject* SgObjectRemoveFromFrame(SgFrameObject* object);
// Sets up a frame object's header and link; the object is attached to no frame.
void SgFrameObjectInit(SgFrameObject* object, uint8_t type, SgFrameObjectSyncFn sync);

SgMatrix* SgFrameGetWorldMatrix(SgFrame* frame);
inline SgMatrix* SgFrameGetMatrix(SgFrame* frame) { return &frame->modelling; }
int32_t SgFrameIsDirty(const SgFrame* frame);

SgFrame* SgFrameTranslate(SgFrame* frame, const SgV3d* v, int32_t combine);
SgFrame* SgFrameRotate(SgFrame* frame, const SgV3d* axis, float degrees, int32_t combine);
SgFrame* SgFrameTransform(SgFrame* frame, const SgMatrix* matrix, int32_t combine);
SgFrame* SgFrameSetIdentity(SgFrame* frame);
SgFrame* SgFrameOrthonormalise(SgFrame* frame);
SgFrame* SgFrameMarkDirty(SgFrame* frame);

// Processes the whole dirty-frame list (camera begin update).
void SgFrameSyncDirty();

// Clones a hierarchy; until SgFrameUpdateRoots(root) each source frame's root field names its clone.
SgFrame* SgFrameCloneHierarchy(SgFrame* root);
SgFrame* SgFrameUpdateRoots(SgFrame* frame);

SgFrameList* SgFrameListStreamRead(SgStream* stream, SgFrameList* list);
void SgFrameListDeinit(SgFrameList* list);

int32_t SgFrameRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgFrameRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size);
int32_t SgFrameGetPluginOffset(uint32_t pluginId);

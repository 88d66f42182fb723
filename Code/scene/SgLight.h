#pragma once
#include <cstdint>

#include "Code/scene/SgFrame.h"
#include "Code/scene/SgPlugin.h"

// A light hung from a frame: ambient, directional, point, spot or soft spot, with colour, radius and cone angle.

struct SgColourF {
    float red;
    float green;
    float blue;
    float alpha;
};

struct SgLight {
    SgFrameObject base;   // type 3, subtype = light type; parent = the light's frame
    float radius;
    SgColourF colour;
    float minusCosAngle;
    SgLink sectorTies;
    SgLink inWorld;       // null links until the light is added to a world
    uint16_t lightFrame;
    uint8_t deviceByte;
    // light extension data follows
};

enum SgLightType : int32_t {
    SG_LIGHT_DIRECTIONAL = 1,
    SG_LIGHT_AMBIENT = 2,
    SG_LIGHT_POINT = 0x80,
    SG_LIGHT_SPOT = 0x81,
    SG_LIGHT_SOFT_SPOT = 0x82,
};

// Private flag bit 0: red, green and blue are equal.
constexpr uint8_t SG_LIGHT_GREY = 0x1;

extern SgPluginRegistry sgLightRegistry;

// Engine plug-in 0x505 (the light free list).
int32_t SgLightModuleAttach();

SgLight* SgLightCreate(int32_t type);
int32_t SgLightDestroy(SgLight* light);
SgLight* SgLightSetColour(SgLight* light, const SgColourF* colour);
SgLight* SgLightSetRadius(SgLight* light, float radius);
float SgLightGetConeAngle(const SgLight* light);
inline int32_t SgLightGetType(const SgLight* light) { return light->base.object.subtype; }
inline SgFrame* SgLightGetFrame(const SgLight* light) { return static_cast<SgFrame*>(light->base.object.parent); }

// Light chunk body (type 18): struct and extension.
SgLight* SgLightStreamRead(SgStream* stream);

int32_t SgLightRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgLightRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size);
int32_t SgLightGetPluginOffset(uint32_t pluginId);

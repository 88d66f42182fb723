#pragma once
#include <cstdio>
#include <cstdint>

#include "Code/Core/ColourRgba.h"

// INTERIM: a HUD widget; none is ever shown yet.
class CHudWidget {
public:
    static bool IsShown(const CHudWidget* widget);
};

// INTERIM: the radar's blips and tiles.
class CRadarMap {
public:
    static void Init();
    static void ReleaseTiles();
    static void Shutdown();
};

// INTERIM: the screen sprite batch.
class CScreenSprite {
public:
    static void FrameHook();
    static void BeginFrame();
    static void DrawRect(float left, float top, float right, float bottom, CColourRgba colour);
    static void DrawRectGradient(float left, float top, float right, float bottom, CColourRgba topLeft,
                                 CColourRgba topRight, CColourRgba bottomLeft, CColourRgba bottomRight);
    // INTERIM: a rotated screen quad for the sprite batch; nothing is drawn yet, the quads are counted and the last
    // one kept.
    static void QueueRotatedQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t intensity, uint8_t alpha, float x, float y,
                                 float depth, float halfWidth, float halfHeight, float ignored, float angle);
    struct Quad {
        uint8_t r, g, b, intensity, alpha;
        float x, y, depth, halfWidth, halfHeight, angle;
    };
    inline static int32_t queuedQuads = 0;
    inline static Quad lastQuad = {};
};

// INTERIM: the two script-created menu boxes.
class CScriptMenus {
public:
    static void Init();
    // INTERIM: whether a script menu box is shown; none is yet.
    static bool AnyShown() { return false; }
};

// INTERIM: the text renderer's state and queue; the state is kept, nothing is drawn.
class CTextRenderer {
public:
    static uint8_t fadeAlpha;
    static float scale;
    static void InitFrame();
    static void DrawQueuedText();
    static void ReleaseFonts();
    static void DrawString(const uint16_t* text, float x, float y);
    static float GetLineHeight();
    static void SetAlignment(int32_t alignment);
    static void SetBox(int32_t on, int32_t framed);
    static void SetBoxColour(CColourRgba colour);
    static void SetFadeAlpha(uint8_t alpha);
    static void SetFullJustify(int32_t on);
    static void SetOutlineSize(int32_t size);
    static void SetProportionalSpacing(int32_t on);
    static void SetShadowColour(CColourRgba colour);
    static void SetTextColour(CColourRgba colour);
    static void SetTextScale(float s);
    static void SetTypeface(int32_t typeface);
    static void SetWrapLimit(float x);
    // INTERIM: the language-dependent set-up and the fonts; the language and the widths are kept, no font is read.
    inline static int32_t language = -1;
    inline static float wrapWidth = 0.0f;
    inline static float centreWidth = 0.0f;
    inline static int32_t shadowOffset = 0;
    static void SetUpForLanguage(int32_t lang) { language = lang; }
    static void LoadFonts() {}
    static void SetWrapWidth(float width) { wrapWidth = width; }
    static void SetCentreWidth(float width) { centreWidth = width; }
    static void SetShadowOffset(int32_t offset) { shadowOffset = offset; }
};

// INTERIM: a screen sprite taken by name from the current texture dictionary; the names are kept.
class CSprite2D {
public:
    char name[24] = {};
    char mask[24] = {};
    void SetTexture(const char* textureName, const char* maskName)
    {
        std::snprintf(name, sizeof(name), "%s", textureName);
        std::snprintf(mask, sizeof(mask), "%s", maskName);
    }
};

// INTERIM: the shop texture data; none is read yet.
class CShopTextures {
public:
    static void Load() {}
};

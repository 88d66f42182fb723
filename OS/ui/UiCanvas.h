#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "OS/ui/UiTypes.h"

class UiFont;
class UiView;
class UiWindow;
struct UiImage;

// How painted pixels combine with what is there: over it, or over it and multiplied by it.
enum class UiBlendMode { Normal, Multiply };

// What a mask image's pixel lets through: its alpha, or the inverse of its first component (0 lets all through).
enum class UiMaskSource { Alpha, InvertedFirstComponent };

// A software raster of premultiplied RGBA8 pixels that the view tree is painted into.
class UiCanvas {
public:
    void resize(int32_t width, int32_t height);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    // Premultiplied RGBA of one pixel; zero outside.
    uint32_t pixel(int32_t x, int32_t y) const;
    // True when some pixel was painted non-clear since the last clear.
    bool anythingPainted() const { return m_painted; }

    void clear();
    // Clip rectangle in pixels (intersected with the canvas).
    void setClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void getClip(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;
    UiBlendMode blendMode() const { return m_blendMode; }
    void setBlendMode(UiBlendMode mode) { m_blendMode = mode; }
    // Painting goes only where the mask image, drawn into `r` through `toPixels`, lets it through; nothing outside
    // `r`. Replaces an earlier mask.
    void clipToMask(const UiImage& mask, const UiRect& r, const UiTransform& toPixels, UiMaskSource source);
    void clearClipMask() { m_mask.clear(); }

    // A rectangle of own points through `toPixels`, blended over what is there.
    void fillRect(const UiRect& r, const UiTransform& toPixels, const UiColor& c, float opacity);
    // Sets the rectangle clear (the game frame shows there).
    void punchRect(const UiRect& r, const UiTransform& toPixels);
    // The image stretched over `r`, which may be turned or flipped by the map.
    void drawImage(const UiImage& image, const UiRect& r, const UiTransform& toPixels, float opacity);
    // Lines through the points (closed: back to the first) `lineWidth` own points wide, centred on the path; the
    // ends are cut square at the end points, the corners rounded.
    void strokePath(const std::vector<UiPoint>& points, bool closed, float lineWidth, const UiTransform& toPixels,
                    const UiColor& c);
    // The ellipse inscribed in `r`.
    void strokeEllipse(const UiRect& r, float lineWidth, const UiTransform& toPixels, const UiColor& c);
    // One line of text with its baseline at `baseline` (own points); the glyphs follow the map's scale and offset.
    void drawText(UiFont& font, const char* text, size_t length, UiPoint baseline, const UiTransform& toPixels,
                  const UiColor& c, float opacity);

    // Paints the window's view tree, `scale` pixels per point.
    void paintWindow(UiWindow& window, float scale);
    // Paints a view and its subviews, its own points mapped by `toPixels`, over what is there.
    void paintViewTree(UiView& v, const UiTransform& toPixels);
    // The pixels as an image (straight alpha).
    std::shared_ptr<UiImage> image() const;

private:
    void paintView(UiView& v, const UiTransform& toPixels, float opacity);
    void blend(int32_t x, int32_t y, float r, float g, float b, float a);
    // Pixel box of a transformed rectangle, clipped; false when empty.
    bool pixelBox(const UiRect& r, const UiTransform& t, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;

    int32_t m_width = 0, m_height = 0;
    int32_t m_clipX0 = 0, m_clipY0 = 0, m_clipX1 = 0, m_clipY1 = 0;
    bool m_painted = false;
    UiBlendMode m_blendMode = UiBlendMode::Normal;
    std::vector<uint8_t> m_pixels;
    // One coverage byte a pixel; empty for no mask.
    std::vector<uint8_t> m_mask;
};

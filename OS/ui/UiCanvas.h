#pragma once
#include <cstdint>
#include <vector>

#include "OS/ui/UiTypes.h"

class UiFont;
class UiView;
class UiWindow;
struct UiImage;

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

    // A rectangle of own points through `toPixels`, blended over what is there.
    void fillRect(const UiRect& r, const UiTransform& toPixels, const UiColor& c, float opacity);
    // Sets the rectangle clear (the game frame shows there).
    void punchRect(const UiRect& r, const UiTransform& toPixels);
    void drawImage(const UiImage& image, const UiRect& r, const UiTransform& toPixels, float opacity);
    // One line of text with its baseline at `baseline` (own points); the glyphs follow the map's scale and offset.
    void drawText(UiFont& font, const char* text, size_t length, UiPoint baseline, const UiTransform& toPixels,
                  const UiColor& c, float opacity);

    // Paints the window's view tree, `scale` pixels per point.
    void paintWindow(UiWindow& window, float scale);

private:
    void paintView(UiView& v, const UiTransform& parentToPixels, float opacity);
    void blend(int32_t x, int32_t y, float r, float g, float b, float a);
    // Pixel box of a transformed rectangle, clipped; false when empty.
    bool pixelBox(const UiRect& r, const UiTransform& t, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;

    int32_t m_width = 0, m_height = 0;
    int32_t m_clipX0 = 0, m_clipY0 = 0, m_clipX1 = 0, m_clipY1 = 0;
    bool m_painted = false;
    std::vector<uint8_t> m_pixels;
};

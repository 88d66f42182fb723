#include "OS/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "OS/ui/UiFont.h"
#include "OS/ui/UiView.h"

void UiCanvas::resize(int32_t width, int32_t height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    setClip(0, 0, m_width, m_height);
    m_painted = false;
}

uint32_t UiCanvas::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void UiCanvas::clear()
{
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    setClip(0, 0, m_width, m_height);
    m_painted = false;
}

void UiCanvas::setClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    m_clipX0 = std::clamp(x0, 0, m_width);
    m_clipY0 = std::clamp(y0, 0, m_height);
    m_clipX1 = std::clamp(x1, m_clipX0, m_width);
    m_clipY1 = std::clamp(y1, m_clipY0, m_height);
}

void UiCanvas::getClip(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const
{
    x0 = m_clipX0, y0 = m_clipY0, x1 = m_clipX1, y1 = m_clipY1;
}

void UiCanvas::blend(int32_t x, int32_t y, float r, float g, float b, float a)
{
    if (a <= 0.0f)
        return;
    uint8_t* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    const float keep = 1.0f - a;
    const auto mix = [keep](uint8_t dst, float src) {
        return uint8_t(std::clamp(std::lround(src * 255.0f + float(dst) * keep), 0L, 255L));
    };
    p[0] = mix(p[0], r * a);
    p[1] = mix(p[1], g * a);
    p[2] = mix(p[2], b * a);
    p[3] = mix(p[3], a);
    m_painted = true;
}

bool UiCanvas::pixelBox(const UiRect& r, const UiTransform& t, int32_t& x0, int32_t& y0, int32_t& x1,
                        int32_t& y1) const
{
    const UiPoint corners[4] = {t.apply({r.x, r.y}), t.apply({r.maxX(), r.y}), t.apply({r.x, r.maxY()}),
                                t.apply({r.maxX(), r.maxY()})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const UiPoint& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    // Pixels whose centres lie inside.
    x0 = std::max(m_clipX0, int32_t(std::ceil(std::max(-1e6f, minX) - 0.5f)));
    y0 = std::max(m_clipY0, int32_t(std::ceil(std::max(-1e6f, minY) - 0.5f)));
    x1 = std::min(m_clipX1, int32_t(std::ceil(std::min(1e6f, maxX) - 0.5f)));
    y1 = std::min(m_clipY1, int32_t(std::ceil(std::min(1e6f, maxY) - 0.5f)));
    return x0 < x1 && y0 < y1;
}

void UiCanvas::fillRect(const UiRect& r, const UiTransform& t, const UiColor& c, float opacity)
{
    int32_t x0, y0, x1, y1;
    if (!pixelBox(r, t, x0, y0, x1, y1))
        return;
    const float a = c.a * opacity;
    if (t.isAxisAligned()) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                blend(x, y, c.r, c.g, c.b, a);
        return;
    }
    UiTransform inv;
    if (!t.inverted(inv))
        return;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (r.contains(inv.apply({float(x) + 0.5f, float(y) + 0.5f})))
                blend(x, y, c.r, c.g, c.b, a);
}

void UiCanvas::punchRect(const UiRect& r, const UiTransform& t)
{
    int32_t x0, y0, x1, y1;
    if (!pixelBox(r, t, x0, y0, x1, y1))
        return;
    for (int32_t y = y0; y < y1; ++y)
        std::fill_n(m_pixels.begin() + std::ptrdiff_t((size_t(y) * size_t(m_width) + size_t(x0)) * 4),
                    size_t(x1 - x0) * 4, uint8_t(0));
}

void UiCanvas::drawImage(const UiImage& image, const UiRect& r, const UiTransform& t, float opacity)
{
    if (image.width <= 0 || image.height <= 0 || r.width <= 0.0f || r.height <= 0.0f ||
        image.rgba.size() < size_t(image.width) * size_t(image.height) * 4)
        return;
    int32_t x0, y0, x1, y1;
    UiTransform inv;
    if (!pixelBox(r, t, x0, y0, x1, y1) || !t.inverted(inv))
        return;
    const float sx = float(image.width) / r.width, sy = float(image.height) / r.height;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const UiPoint p = inv.apply({float(x) + 0.5f, float(y) + 0.5f});
            if (!r.contains(p))
                continue;
            const int32_t u = std::clamp(int32_t((p.x - r.x) * sx), 0, image.width - 1);
            const int32_t v = std::clamp(int32_t((p.y - r.y) * sy), 0, image.height - 1);
            const uint8_t* s = &image.rgba[(size_t(v) * size_t(image.width) + size_t(u)) * 4];
            blend(x, y, float(s[0]) / 255.0f, float(s[1]) / 255.0f, float(s[2]) / 255.0f,
                  float(s[3]) / 255.0f * opacity);
        }
}

void UiCanvas::drawText(UiFont& font, const char* text, size_t length, UiPoint baseline, const UiTransform& t,
                        const UiColor& c, float opacity)
{
    const float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    if (!(scale > 0.0f))
        return;
    const UiPoint origin = t.apply(baseline);
    float penX = origin.x;
    const int32_t penY = int32_t(std::lround(origin.y));
    const std::string_view s(text, length);
    for (size_t pos = 0; pos < s.size();) {
        const uint32_t cp = UiNextCodePoint(s, pos);
        const UiGlyph& g = font.glyph(cp, scale);
        const int32_t gx = int32_t(std::lround(penX)) + g.left, gy = penY - g.top;
        for (int32_t y = 0; y < g.height; ++y) {
            const int32_t py = gy + y;
            if (py < m_clipY0 || py >= m_clipY1)
                continue;
            for (int32_t x = 0; x < g.width; ++x) {
                const int32_t px = gx + x;
                if (px < m_clipX0 || px >= m_clipX1)
                    continue;
                const uint8_t cov = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
                if (cov)
                    blend(px, py, c.r, c.g, c.b, c.a * opacity * float(cov) / 255.0f);
            }
        }
        penX += g.advance * scale;
    }
}

void UiCanvas::paintWindow(UiWindow& window, float scale)
{
    clear();
    paintView(*window.rootView(), UiTransform::Scaling(scale, scale).after(
                                      UiTransform::Translation(-window.bounds().x, -window.bounds().y)), 1.0f);
}

void UiCanvas::paintView(UiView& v, const UiTransform& parentToPixels, float opacity)
{
    if (v.hidden() || v.alpha() <= 0.0f)
        return;
    // The root view's frame is the window's bounds: its origin is already taken out.
    const UiTransform t = v.superview() ? parentToPixels.after(v.toSuperview())
                                        : parentToPixels.after(UiTransform::Translation(v.frame().x, v.frame().y));
    const float op = opacity * v.alpha();
    int32_t cx0, cy0, cx1, cy1;
    getClip(cx0, cy0, cx1, cy1);
    int32_t x0, y0, x1, y1;
    if (v.clipsToBounds()) {
        if (!pixelBox(v.bounds(), t, x0, y0, x1, y1))
            return;
        setClip(x0, y0, x1, y1);
    }
    if (v.maskRect().width > 0.0f && v.maskRect().height > 0.0f) {
        if (!pixelBox(v.maskRect(), t, x0, y0, x1, y1)) {
            setClip(cx0, cy0, cx1, cy1);
            return;
        }
        setClip(x0, y0, x1, y1);
    }
    if (v.showsGameFrame())
        punchRect(v.bounds(), t);
    else
        v.paintContent(*this, t, op);
    for (const auto& s : v.subviews())
        paintView(*s, t, op);
    setClip(cx0, cy0, cx1, cy1);
}

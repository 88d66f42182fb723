/*
 * Paints a tree of views in software into an RGBA buffer whose colours are premultiplied by alpha.
 * Shapes, images and text work out which pixels they touch inside the clip rectangle and send each
 * one through blend, which applies the optional mask and the blend mode. paintWindow clears the
 * buffer and walks the views from parent to child, carrying transform, opacity and clip along.
 * Clip and mask are state of the canvas, so a caller that changes the clip for a part must put it
 * back. image() hands out a copy with the premultiplication undone.
 */
#include "OS/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "OS/ui/UiFont.h"
#include "OS/ui/UiView.h"

// Drops the old content. The size is stored before setClip, which clamps against it; a negative
// size becomes an empty canvas.
void UiCanvas::resize(int32_t width, int32_t height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    setClip(0, 0, m_width, m_height);
    m_mask.clear();
    m_painted = false;
}

// Packs the bytes as 0xRRGGBBAA, still premultiplied. A position off the canvas reads as 0, the
// same as a transparent pixel.
uint32_t UiCanvas::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Keeps the size but resets clip and mask; the blend mode is left as it was.
void UiCanvas::clear()
{
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    setClip(0, 0, m_width, m_height);
    m_mask.clear();
    m_painted = false;
}

// The rectangle is half-open and kept inside the canvas. An end before its start is raised to the
// start, so 60 to 40 becomes the empty range 60 to 60 and loops over it do nothing.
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

// The position is not tested here: callers must stay inside the clip rectangle, which setClip
// keeps inside the canvas. The colour comes in unmultiplied.
void UiCanvas::blend(int32_t x, int32_t y, float r, float g, float b, float a)
{
    const size_t at = size_t(y) * size_t(m_width) + size_t(x);
    // An empty mask vector means no mask, not a mask that hides everything.
    if (!m_mask.empty())
        a *= float(m_mask[at]) / 255.0f;
    if (a <= 0.0f)
        return;
    uint8_t* p = &m_pixels[at * 4];
    const float keep = 1.0f - a;
    const auto store = [](float v) { return uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    // Read before the loop, since both blend modes need the destination's alpha as it was.
    const float dstA = float(p[3]) / 255.0f;
    const float src[3] = {r * a, g * a, b * a};
    for (int i = 0; i < 3; ++i) {
        const float dst = float(p[i]) / 255.0f;
        // Premultiplied: multiply adds the product where both are painted to the over of the rest.
        const float out = m_blendMode == UiBlendMode::Multiply ? src[i] * (1.0f - dstA) + dst * keep + src[i] * dst
                                                               : src[i] + dst * keep;
        p[i] = store(out);
    }
    // Alpha follows the over rule in both modes. White at alpha 0.5 on opaque black stores colour
    // 128 and alpha 0.5 + 1 * 0.5 = 1, that is 255.
    p[3] = store(a + dstA * keep);
    m_painted = true;
}

// Gives the half-open pixel range of the transformed rectangle's bounding box, cut to the clip;
// false when nothing is left. For a turned rectangle the box is larger than the shape, so painters
// that need the exact shape test each pixel as well.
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
    // The same rounding serves starts and ends: edges at 10.3 and 12.6 give 10 and 13, so pixels
    // 10, 11 and 12. A centre exactly on a shared edge belongs to the rectangle that starts there,
    // so neighbours neither overlap nor leave a gap.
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
    // Without a turn the pixel box is the shape itself, so the test per pixel can be skipped.
    if (t.isAxisAligned()) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                blend(x, y, c.r, c.g, c.b, a);
        return;
    }
    UiTransform inv;
    // A transform that cannot be inverted has flattened the rectangle to no area.
    if (!t.inverted(inv))
        return;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (r.contains(inv.apply({float(x) + 0.5f, float(y) + 0.5f})))
                blend(x, y, c.r, c.g, c.b, a);
}

// Writes transparent zeros straight into the pixel box, past mask, blend mode and opacity.
// Blending could not do this, as it never takes paint away.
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
    // Image data shorter than its stated size is refused, as the sampling below would read past
    // its end.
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
            // Works backwards from the centre of each canvas pixel to a place in the image, so an
            // enlarged image has no holes.
            const UiPoint p = inv.apply({float(x) + 0.5f, float(y) + 0.5f});
            if (!r.contains(p))
                continue;
            // Nearest texel, no smoothing: 64 texels over 32 points make 2 per point, so an offset
            // of 10.25 points takes texel 20. The clamp catches rounding at the far edge.
            const int32_t u = std::clamp(int32_t((p.x - r.x) * sx), 0, image.width - 1);
            const int32_t v = std::clamp(int32_t((p.y - r.y) * sy), 0, image.height - 1);
            const uint8_t* s = &image.rgba[(size_t(v) * size_t(image.width) + size_t(u)) * 4];
            blend(x, y, float(s[0]) / 255.0f, float(s[1]) / 255.0f, float(s[2]) / 255.0f,
                  float(s[3]) / 255.0f * opacity);
        }
}

// Replaces any earlier mask; blend then multiplies each alpha by it until the mask is dropped, as
// clear and resize do.
void UiCanvas::clipToMask(const UiImage& mask, const UiRect& r, const UiTransform& t, UiMaskSource source)
{
    // Starts fully hidden, so an unusable mask image or one lying off the canvas hides everything
    // painted after it.
    m_mask.assign(size_t(m_width) * size_t(m_height), 0);
    if (mask.width <= 0 || mask.height <= 0 || r.width <= 0.0f || r.height <= 0.0f ||
        mask.rgba.size() < size_t(mask.width) * size_t(mask.height) * 4)
        return;
    // The whole canvas, not only the clip rectangle: the mask outlives clip changes.
    int32_t cx0, cy0, cx1, cy1;
    // pixelBox cuts to the current clip, so the clip is opened for that one call and put back
    // before any return.
    getClip(cx0, cy0, cx1, cy1);
    setClip(0, 0, m_width, m_height);
    int32_t x0, y0, x1, y1;
    UiTransform inv;
    const bool any = pixelBox(r, t, x0, y0, x1, y1) && t.inverted(inv);
    setClip(cx0, cy0, cx1, cy1);
    if (!any)
        return;
    const float sx = float(mask.width) / r.width, sy = float(mask.height) / r.height;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const UiPoint p = inv.apply({float(x) + 0.5f, float(y) + 0.5f});
            if (!r.contains(p))
                continue;
            const int32_t u = std::clamp(int32_t((p.x - r.x) * sx), 0, mask.width - 1);
            const int32_t v = std::clamp(int32_t((p.y - r.y) * sy), 0, mask.height - 1);
            const uint8_t* s = &mask.rgba[(size_t(v) * size_t(mask.width) + size_t(u)) * 4];
            // Without the alpha source the red channel counts inverted: black (0) gives 255 and
            // lets paint through, white gives 0.
            m_mask[size_t(y) * size_t(m_width) + size_t(x)] =
                source == UiMaskSource::Alpha ? s[3] : uint8_t(255 - s[0]);
        }
}

// Strokes by distance: the points are taken to pixels first, then each pixel near the path gets a
// coverage from how far its centre lies from the segments and corners.
void UiCanvas::strokePath(const std::vector<UiPoint>& points, bool closed, float lineWidth, const UiTransform& t,
                          const UiColor& c)
{
    if (points.empty() || !(lineWidth > 0.0f))
        return;
    std::vector<UiPoint> px;
    px.reserve(points.size());
    for (const UiPoint& p : points)
        px.push_back(t.apply(p));
    const size_t n = px.size();
    // Closing needs at least three points; two make one segment, and a single point makes none and
    // paints nothing.
    const size_t segments = closed && n > 2 ? n : n - 1;
    const float half = lineWidth * std::sqrt(std::fabs(t.a * t.d - t.b * t.c)) * 0.5f;
    if (segments == 0 || !(half > 0.0f))
        return;
    float minX = px[0].x, maxX = minX, minY = px[0].y, maxY = minY;
    for (const UiPoint& p : px) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The extra pixel leaves room for the soft edge, which reaches half a pixel beyond the line.
    const int32_t x0 = std::max(m_clipX0, int32_t(std::floor(std::max(-1e6f, minX - half - 1.0f))));
    const int32_t y0 = std::max(m_clipY0, int32_t(std::floor(std::max(-1e6f, minY - half - 1.0f))));
    const int32_t x1 = std::min(m_clipX1, int32_t(std::ceil(std::min(1e6f, maxX + half + 1.0f))));
    const int32_t y1 = std::min(m_clipY1, int32_t(std::ceil(std::min(1e6f, maxY + half + 1.0f))));
    // Corners are the points other than the ends of an open path.
    const auto isCorner = [&](size_t i) { return closed || (i > 0 && i + 1 < n); };
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float qx = float(x) + 0.5f, qy = float(y) + 0.5f;
            // Coverage of the pixel: about how much of it lies within half the width of the path.
            float cover = 0.0f;
            // Takes the largest coverage, not the sum, and blends once per pixel, so a translucent
            // line does not darken where its segments meet. Full coverage ends the search early.
            for (size_t s = 0; s < segments && cover < 1.0f; ++s) {
                const UiPoint a = px[s], b = px[(s + 1) % n];
                const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
                // Repeated points make a segment without direction, which would divide by zero; a
                // corner there is still drawn below.
                if (len > 0.0f) {
                    // The pixel centre's position relative to the segment: distance along it from
                    // its start, and distance to the side of it.
                    const float along = ((qx - a.x) * dx + (qy - a.y) * dy) / len;
                    const float across = std::fabs((qx - a.x) * dy - (qy - a.y) * dx) / len;
                    // A path end is cut square and softened over a pixel; past a corner the rounding takes over.
                    const auto endCover = [&](float inside, size_t vertex) {
                        return isCorner(vertex) ? (inside >= 0.0f ? 1.0f : 0.0f)
                                                : std::clamp(inside + 0.5f, 0.0f, 1.0f);
                    };
                    // The edge fades over one pixel: with a half width of 1.5, a centre 1.8 to the
                    // side gets 1.5 + 0.5 - 1.8 = 0.2.
                    const float body = std::clamp(half + 0.5f - across, 0.0f, 1.0f) * endCover(along, s) *
                                       endCover(len - along, (s + 1) % n);
                    cover = std::max(cover, body);
                }
                // A disc around the segment's first point rounds the joint. The first point of an
                // open path is no corner and keeps its square end.
                if (isCorner(s)) {
                    const float d = std::sqrt((qx - a.x) * (qx - a.x) + (qy - a.y) * (qy - a.y));
                    cover = std::max(cover, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
                }
            }
            if (cover > 0.0f)
                blend(x, y, c.r, c.g, c.b, c.a * cover);
        }
}

// The outline is a closed polygon of 96 points, one every 3.75 degrees. They are set out before
// the transform, so a turned or stretched ellipse comes out right.
void UiCanvas::strokeEllipse(const UiRect& r, float lineWidth, const UiTransform& t, const UiColor& c)
{
    constexpr int kSteps = 96;
    std::vector<UiPoint> points;
    points.reserve(kSteps);
    const float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
    for (int i = 0; i < kSteps; ++i) {
        const float angle = float(i) * 6.2831853f / float(kSteps);
        points.push_back({cx + r.width * 0.5f * std::cos(angle), cy + r.height * 0.5f * std::sin(angle)});
    }
    strokePath(points, true, lineWidth, t, c);
}

// Only the start point and the mean scale are taken from the transform: glyphs stay upright and
// the line runs to the right even under a turn.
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
        // The pen keeps its fraction and is rounded for each glyph alone: advances of 7.4 place
        // glyphs at 0, 7 and 15, so rounding errors do not add up.
        const int32_t gx = int32_t(std::lround(penX)) + g.left, gy = penY - g.top;
        for (int32_t y = 0; y < g.height; ++y) {
            const int32_t py = gy + y;
            // Glyphs bypass pixelBox, so rows and columns outside the clip must be skipped here
            // before blend is called.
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
    // The root view's frame is the window's bounds: its origin is already taken out.
    UiView& root = *window.rootView();
    // The last transform applies first: the root's place in the window, then the bounds' origin,
    // then the scale. With both origins at 0 and scale 1.5, point (100, 40) lands on pixel (150,
    // 60).
    paintView(root,
              UiTransform::Scaling(scale, scale)
                  .after(UiTransform::Translation(-window.bounds().x, -window.bounds().y))
                  .after(UiTransform::Translation(root.frame().x, root.frame().y)),
              1.0f);
}

// Does not clear, so the tree is painted over what the canvas holds and within the current clip.
void UiCanvas::paintViewTree(UiView& v, const UiTransform& toPixels) { paintView(v, toPixels, 1.0f); }

std::shared_ptr<UiImage> UiCanvas::image() const
{
    auto out = std::make_shared<UiImage>();
    out->width = m_width;
    out->height = m_height;
    out->rgba = m_pixels;
    for (size_t i = 0; i + 3 < out->rgba.size(); i += 4) {
        uint8_t* p = &out->rgba[i];
        // Zero alpha leaves no colour to recover and would divide by zero below.
        if (p[3] == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        // Divides the alpha back out: colour 64 at alpha 128 becomes 128. The cap keeps a rounded
        // result from wrapping past 255.
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t(std::min(255L, std::lround(float(p[k]) * 255.0f / float(p[3]))));
    }
    return out;
}

// A hidden or fully transparent view takes its whole subtree with it. Opacity multiplies on the
// way down: a child at 0.5 in a parent at 0.5 paints at 0.25.
void UiCanvas::paintView(UiView& v, const UiTransform& t, float opacity)
{
    if (v.hidden() || v.alpha() <= 0.0f)
        return;
    const float op = opacity * v.alpha();
    int32_t cx0, cy0, cx1, cy1;
    getClip(cx0, cy0, cx1, cy1);
    int32_t x0, y0, x1, y1;
    if (v.clipsToBounds()) {
        // The box is already cut to the parent's clip, so nested clips can only shrink. Nothing
        // has been changed yet at this return, so nothing needs restoring.
        if (!pixelBox(v.bounds(), t, x0, y0, x1, y1))
            return;
        setClip(x0, y0, x1, y1);
    }
    if (v.maskRect().width > 0.0f && v.maskRect().height > 0.0f) {
        if (!pixelBox(v.maskRect(), t, x0, y0, x1, y1)) {
            // The bounds may have narrowed the clip above, so this early exit has to restore it
            // for the siblings.
            setClip(cx0, cy0, cx1, cy1);
            return;
        }
        setClip(x0, y0, x1, y1);
    }
    // Such a view clears its area instead of painting content, also over what was painted behind
    // it; its subviews are still drawn on top.
    if (v.showsGameFrame())
        punchRect(v.bounds(), t);
    else
        v.paintContent(*this, t, op);
    // Subviews paint in list order, so later ones cover earlier ones, all within this view's clip.
    for (const auto& s : v.subviews())
        paintView(*s, t.after(s->toSuperview()), op);
    setClip(cx0, cy0, cx1, cy1);
}

/*
 * Keeps a stack of offscreen canvases for each thread. Begin pushes one, the current-context and
 * image calls read the top one, and end pops it, so nested begins and ends must pair up on one
 * thread.
 */
#include "OS/ui/UiImageContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "OS/ui/UiView.h"

namespace {

thread_local std::vector<std::unique_ptr<UiImageContext>> t_contexts;

int32_t PixelCount(float points, float scale)
{
    const float pixels = points * scale;
    // The negated test also turns NaN into 0. At scale 2, 10.2 points are 20.4 pixels and give 21.
    if (!(pixels > 0.0f))
        return 0;
    // Sizes a rounding step above a whole number stay that number.
    return int32_t(std::ceil(std::min(pixels, 8192.0f) - 1e-3f));
}

} // namespace

UiImageContext& UiBeginImageContext(UiSize size, float scale)
{
    if (!(scale > 0.0f))
        scale = 1.0f;
    auto context = std::make_unique<UiImageContext>();
    context->canvas.resize(PixelCount(size.width, scale), PixelCount(size.height, scale));
    context->toPixels = UiTransform::Scaling(scale, scale);
    context->scale = scale;
    t_contexts.push_back(std::move(context));
    return *t_contexts.back();
}

UiImageContext* UiCurrentImageContext() { return t_contexts.empty() ? nullptr : t_contexts.back().get(); }

std::shared_ptr<UiImage> UiImageFromCurrentImageContext()
{
    return t_contexts.empty() ? nullptr : t_contexts.back()->canvas.image();
}

void UiEndImageContext()
{
    if (!t_contexts.empty())
        t_contexts.pop_back();
}

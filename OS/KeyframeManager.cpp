/*
 * Plays a keyframed sprite animation: tracks in one global list are sampled at a fractional frame
 * number and applied to a tree of views. setupData builds one view per track, play starts a
 * repeating timer, and each tick draws the current frame before advancing it. The run ends in
 * stop, through the end frame or a tap, and stop tells the delegate. Views, mask rectangles and
 * tracks share one index, so the track list must not change between setupData and cleanUp.
 */
#include "OS/KeyframeManager.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>

#include "appsengine/AppsEngine.h"

namespace {

std::vector<KeyframeSpriteTrack> g_tracks;

} // namespace

// The weight belongs to `from`: 1 gives `from`, 0 gives `to`. From 10 to 20 with weight 0.25 is
// 2.5 + 15 = 17.5.
float KeyframeLinear(float from, float to, float weight) { return from * weight + to * (1.0f - weight); }

// Ignores the next key and the weight, so the value stays put until the next key's time and then
// jumps.
float KeyframeHold(float from, float, float) { return from; }

// Hands out the live list for the caller to fill; references to its elements become invalid when
// it grows.
std::vector<KeyframeSpriteTrack>& KeyframeTrackList() { return g_tracks; }

int32_t KeyframeTrackCount() { return int32_t(g_tracks.size()); }

void KeyframeTracksClear() { g_tracks.clear(); }

// Keys must be in ascending time order. Before the first key and after the last the end values
// hold, and a track without keys gives its default.
void KeyframeVectorTrackEvaluate(const KeyframeVectorTrack& t, float f, float out[3])
{
    const auto copy = [out](const float v[3]) { std::copy(v, v + 3, out); };
    if (t.keys.empty())
        return copy(t.defaultValue);
    if (f <= t.keys.front().time)
        return copy(t.keys.front().value);
    if (f >= t.keys.back().time)
        return copy(t.keys.back().value);
    for (size_t i = 1; i < t.keys.size(); ++i) {
        const KeyframeVectorKey &k = t.keys[i], &p = t.keys[i - 1];
        // Finds the first key later than f, so among keys with equal times the last one is the
        // left neighbour. With keys at 10 and 20 and f = 12, w is 1 - 2/10 = 0.8, and linear
        // values 0 and 100 give 20.
        if (k.time > f) {
            const float span = k.time - p.time;
            const float w = span > 0.0f ? 1.0f - (f - p.time) / span : 0.0f;
            // The earlier key of the pair decides how the span is interpolated; a key without a
            // function is linear.
            KeyframeInterpolation op = p.op ? p.op : KeyframeLinear;
            for (int c = 0; c < 3; ++c)
                out[c] = op(p.value[c], k.value[c], w);
            return;
        }
    }
    // Sorted keys with an ordinary f have returned by now; a NaN frame fails every comparison
    // above and takes the last value.
    copy(t.keys.back().value);
}

// Follows the same rules as the vector version, for one value.
float KeyframeScalarTrackEvaluate(const KeyframeScalarTrack& t, float f)
{
    if (t.keys.empty())
        return t.defaultValue;
    if (f <= t.keys.front().time)
        return t.keys.front().value;
    if (f >= t.keys.back().time)
        return t.keys.back().value;
    for (size_t i = 1; i < t.keys.size(); ++i) {
        const KeyframeScalarKey &k = t.keys[i], &p = t.keys[i - 1];
        if (k.time > f) {
            const float span = k.time - p.time;
            const float w = span > 0.0f ? 1.0f - (f - p.time) / span : 0.0f;
            return (p.op ? p.op : KeyframeLinear)(p.value, k.value, w);
        }
    }
    return t.keys.back().value;
}

// On an index out of range it returns false and leaves `out` as it was.
bool KeyframeSpriteEvaluate(int32_t index, float frame, KeyframeSpriteState& out)
{
    if (index < 0 || index >= KeyframeTrackCount())
        return false;
    const KeyframeSpriteTrack& t = g_tracks[size_t(index)];
    out.hasImage = t.hasImage;
    out.imageName = t.imageName;
    KeyframeVectorTrackEvaluate(t.position, frame, out.position);
    KeyframeVectorTrackEvaluate(t.scale, frame, out.scale);
    KeyframeVectorTrackEvaluate(t.pivot, frame, out.pivot);
    out.rotation = KeyframeScalarTrackEvaluate(t.rotation, frame);
    out.alpha = KeyframeScalarTrackEvaluate(t.alpha, frame);
    out.maskIndex = t.maskIndex;
    return true;
}

iosKeyframeManager::~iosKeyframeManager()
{
    // The timer's callback holds a bare `this`, so it must not fire once the object is gone.
    if (m_updateTimer)
        m_updateTimer->invalidate();
}

void iosKeyframeManager::viewDidLoad()
{
    if (UiWindow* w = UiWindow::KeyWindow())
        w->statusBarHidden = true;
    appsengine::isIntroHidden(false);
    // A tap ends the run through the same path as the last frame, so the delegate hears of it in
    // the same way.
    view()->setTapAction([this] { stop(); });
    view()->setUserInteractionEnabled(true);
}

void iosKeyframeManager::setupData(DataCallback callback, KeyFrameManagerDelegate* delegate, bool scaleToWidth)
{
    m_delegate = delegate;
    // Runs before the tracks are first counted, so tracks the callback adds get their views below.
    if (callback)
        callback();
    const UiRect app = UiKeyWindowBounds();
    view()->setFrame({0.0f, 0.0f, app.width, app.height});
    view()->setClipsToBounds(true);
    view()->setBackgroundColor(UiColor::Black());

    // The artwork is laid out for 768 x 1024.
    const float sw = app.width / 768.0f, sh = app.height / 1024.0f;
    // The larger factor fills the window and may crop; the smaller one shows all of the artwork.
    // In a 640 x 1136 window the factors are about 0.83 and 1.11.
    const float scale = scaleToWidth ? std::max(sw, sh) : std::min(sw, sh);
    m_container = std::make_shared<UiView>(UiRect{0.0f, 0.0f, app.width, app.height});
    m_container->setTransform(
        UiTransform::Translation((app.width - 768.0f) / 2.0f, (app.height - 1024.0f - 200.0f) / 2.0f)
            .after(UiTransform::Scaling(scale, scale)));

    // One slot per track, empty at first. A track whose image is missing keeps its null slot, so
    // later indices and mask indices still match; users of the slots test for null.
    m_sprites.assign(size_t(KeyframeTrackCount()), nullptr);
    m_layers.assign(size_t(KeyframeTrackCount()), UiRect{});
    for (int32_t i = 0; i < KeyframeTrackCount(); ++i) {
        KeyframeSpriteState s;
        KeyframeSpriteEvaluate(i, 0.0f, s);
        std::shared_ptr<UiView> v;
        if (s.hasImage) {
            std::shared_ptr<UiImage> image = UiImage::Named(s.imageName + ".png");
            if (!image) {
                SDL_Log("Image not found: %s", s.imageName.c_str());
                continue;
            }
            v = std::make_shared<UiImageView>(image);
            v->setAlpha(0.5f);
        } else {
            // A track without an image becomes a black rectangle from -400 to 1224 on both axes,
            // which covers the whole 768 x 1024 layout with room to move.
            v = std::make_shared<UiView>(UiRect{-400.0f, -400.0f, 1624.0f, 1624.0f});
            v->setBackgroundColor(UiColor::Black());
        }
        // Such a sprite is never drawn; only its rectangle matters, as the mask of the sprite it
        // points to.
        if (s.maskIndex >= 0)
            v->setHidden(true);
        v->setTag(i);
        m_sprites[size_t(i)] = v;
    }
    // A second pass, because setSprite on a mask writes to the masked sprite's view, which must
    // already exist whichever of the two comes first in the list.
    for (int32_t i = KeyframeTrackCount() - 1; i >= 0; --i) {
        if (!m_sprites[size_t(i)])
            continue;
        KeyframeSpriteState s;
        KeyframeSpriteEvaluate(i, 0.0f, s);
        setSprite(*m_sprites[size_t(i)], s);
        m_container->addSubview(m_sprites[size_t(i)]); // the first track ends on top
    }
    m_container->setClipsToBounds(KeyframeTrackCount() > 0);
    view()->addSubview(m_container);
}

void iosKeyframeManager::play(float startFrame, float toFrame)
{
    // Zero marks that no tick has happened yet; updateVariableRate then does not measure from an
    // earlier run.
    m_lastFrameTime = 0.0;
    m_frame = startFrame;
    m_endFrame = toFrame;
    // Without this, a second play would leave two timers advancing the same frame counter.
    if (m_updateTimer)
        m_updateTimer->invalidate();
    m_updateTimer = UiScheduleTimer(double(1.0f / 30.0f), true, [this] { updateVariableRate(); });
}

void iosKeyframeManager::update(double dt)
{
    const float old = m_frame;
    m_frame += float(dt * 30.0);
    // The sound starts on the step that leaves its start frame: with a start frame of 10, the step
    // from 10.7 to 11.7 triggers it.
    if (std::floor(m_frame) != std::floor(old) && int32_t(std::floor(old)) == m_audioStartFrame)
        ZVAudio::playAudioSequence(m_audioPath);
    if (m_frame >= m_endFrame)
        stop();
}

void iosKeyframeManager::updateVariableRate()
{
    renderFrame();
    const double now = UiNow();
    double dt = m_lastFrameTime == 0.0 ? 0.0 : now - m_lastFrameTime;
    // Limits a tick to between a quarter of a frame and ten frames at 30 frames a second. The
    // first tick, with dt 0, is raised to the minimum, and a long stall cannot skip far ahead.
    dt = std::clamp(dt, double(1.0f / 120.0f), double(1.0f / 3.0f));
    update(dt);
    // Written after update, which may have called stop and the delegate, so the delegate must not
    // destroy this object from its callback.
    m_lastFrameTime = now;
}

// Advances one frame per call whatever time has passed.
void iosKeyframeManager::updateFixedRate()
{
    renderFrame();
    update(1.0 / 30.0);
}

void iosKeyframeManager::renderFrame()
{
    for (int32_t i = 0; i < int32_t(m_sprites.size()); ++i) {
        KeyframeSpriteState s;
        if (m_sprites[size_t(i)] && KeyframeSpriteEvaluate(i, m_frame, s))
            setSprite(*m_sprites[size_t(i)], s);
    }
}

void iosKeyframeManager::setSprite(UiView& v, const KeyframeSpriteState& s)
{
    const float w = v.frame().width, h = v.frame().height;
    UiTransform t;
    // Shifts the sprite so that its pivot lands on the view's centre, about which it turns. With a
    // width of 200 and a pivot of 50 the shift is +50. A pivot of (0, 0) means no shift, so the
    // sprite turns about its own centre.
    if (s.pivot[0] != 0.0f || s.pivot[1] != 0.0f)
        t = UiTransform::Translation(-(s.pivot[0] - w / 2.0f), -(s.pivot[1] - h / 2.0f));
    // The order matters: pivot shift, rotation in degrees, scale in percent, and position last, so
    // that the position is neither turned nor scaled.
    t = UiTransform::Rotation(s.rotation * float(M_PI) / 180.0f).after(t);
    t = UiTransform::Scaling(s.scale[0] / 100.0f, s.scale[1] / 100.0f).after(t);
    t = UiTransform::Translation(s.position[0], s.position[1]).after(t);
    v.setTransform(t);
    v.setAlpha(s.alpha / 100.0f);
    if (s.maskIndex >= 0 && s.maskIndex < int32_t(m_sprites.size()) && m_sprites[size_t(s.maskIndex)]) {
        // The masked sprite shows only this sprite's rectangle, placed relative to the masked sprite's state.
        KeyframeSpriteState m;
        KeyframeSpriteEvaluate(s.maskIndex, m_frame, m);
        // For a mask at x 130 with pivot 20 and scale 50, over a sprite at x 100 with pivot 50,
        // the left edge is 130 - 100 - 10 + 50 = 70. A mask view 200 wide then shows a strip 100
        // wide.
        const UiRect mask{s.position[0] - m.position[0] - s.pivot[0] * s.scale[0] / 100.0f + m.pivot[0],
                          s.position[1] - m.position[1] - s.pivot[1] * s.scale[1] / 100.0f + m.pivot[1],
                          w * s.scale[0] / 100.0f, h * s.scale[1] / 100.0f};
        m_layers[size_t(s.maskIndex)] = mask;
        m_sprites[size_t(s.maskIndex)]->setMaskRect(mask);
    }
}

// Notifies the delegate on each call, even when no timer is running, so the delegate must cope
// with more than one notice. The delegate is called last, when the timer is already gone.
void iosKeyframeManager::stop()
{
    ZVAudio::stopAudioSequenceWithCategory("Intro");
    if (m_updateTimer) {
        m_updateTimer->invalidate();
        m_updateTimer.reset();
    }
    if (m_delegate)
        m_delegate->keyframeAnimationDidFinish();
}

void iosKeyframeManager::cleanUp()
{
    // The container holds the views as well, so dropping the pointers alone would leave them on
    // screen.
    for (auto& s : m_sprites)
        if (s)
            s->removeFromSuperview();
    m_sprites.clear();
    m_layers.clear();
    // Empties the global list too, so another run has to supply its tracks again before or during
    // setupData.
    KeyframeTracksClear();
}

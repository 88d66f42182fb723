/*
 * Plays frame animations on a view, with an optional extra layer above the base image. Animations
 * sit in one registry shared by all views, keyed by name, and a view picks one with playAnimation.
 * Two calls then drive it: updateAnimation counts time and marks a frame as due, and renderFrame
 * draws that frame, fires its sound cues and advances the index. m_state carries the hand-over
 * between them, so m_currentFrame already names the next frame when updateAnimation judges loop
 * ends. Images come from the image cache as packed sheets, shown by shifting the sheet under a
 * clipping layer. initialize must run before the view can play, and cleanUp undoes it.
 */
#include "appsengine/appsengine/AnimationView.h"

#include <cmath>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "appsengine/appsengine/audio/ZVAudio.h"

namespace {

// Created by the first getAnimations call.
std::unique_ptr<std::map<std::string, std::shared_ptr<Animation>>> Animg_animations;

void AnimPoolCuePlayer(const std::string& sequence) { ZVAudio::playAudioSequence(sequence, 0.0f, 1.0f); }

// Never null, because setCuePlayer puts the default back for a null player; playAudio therefore
// calls it untested.
AnimationView::CuePlayer Animg_cuePlayer = AnimPoolCuePlayer;

// A device that cannot tell counts as a phone.
bool AnimIsTablet() { return OsDeviceIsPhone() == 0; }

// Only logs. Execution goes on, so each caller has to leave or recover by itself; the line is
// passed in because __LINE__ here would name this function.
void AnimAssertionFailure(const char* method, int line, const std::string& description)
{
    OsLogFormat("*** Assertion failure in %s, %s:%d: %s", method, __FILE__, line, description.c_str());
}

void AnimLogCallStack()
{
    OsLogString("Callstack:");
    OsLogFormat("%s", OsCallStackSymbols().c_str());
}

bool AnimNotANumber(Point2d p) { return std::isnan(p.x) || std::isnan(p.y); }

bool AnimNotANumber(const Rect2d& r)
{
    return std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height);
}

// True means the position was refused and logged, and the caller must return without touching the
// frame. Infinite values pass.
bool AnimRefuseNanPosition(Point2d p)
{
    if (!AnimNotANumber(p))
        return false;
    OsLogString("WARNING: NAN in animation position!");
    OsLogFormat("Offending vector: (%f, %f)", p.x, p.y);
    AnimLogCallStack();
    return true;
}

bool AnimRefuseNanBounds(const Rect2d& r)
{
    if (!AnimNotANumber(r))
        return false;
    OsLogString("WARNING: NAN in animation bounds!");
    OsLogFormat("Offending rect: (%f, %f, %f, %f)", r.x, r.y, r.width, r.height);
    AnimLogCallStack();
    return true;
}

} // namespace

// ---- AnimationLayer ----

AnimationLayer::AnimationLayer()
{
    m_offsetLayer = std::make_shared<UiView>();
    m_renderLayer = std::make_shared<UiImageView>();
    // The tint is a masked view: the mask layer's image lets the colour through only on the sprite's shape.
    m_colouredLayer = std::make_shared<UiMaskedView>();
    m_maskLayer = std::make_shared<UiImageView>();
    m_colouredLayer->setAlpha(0.5f);
    setClipsToBounds(true);
    m_offsetLayer->setClipsToBounds(true);
    m_offsetLayer->addSubview(m_renderLayer);
    // Added after the render layer, so the half-transparent tint lies over the sprite.
    m_offsetLayer->addSubview(m_colouredLayer);
    addSubview(m_offsetLayer);
}

void AnimationLayer::displayImage(const std::shared_ptr<cachedImage>& image)
{
    auto* tint = dynamic_cast<UiMaskedView*>(m_colouredLayer.get());
    // Without an image the layer goes blank, but its frame and m_currentImage keep their last
    // values.
    if (!image || !image->mImage) {
        m_renderLayer->setImage(nullptr);
        m_maskLayer->setImage(nullptr);
        if (tint)
            tint->setMaskImage(nullptr);
        m_colouredLayer->setBackgroundColor(UiColor::Clear());
        return;
    }
    const UiImage& packed = *image->mImage;
    // The negative offset brings the sub-image to the origin of m_offsetLayer, which clips the
    // rest. A sub-image at (64, 32) in a 256 by 256 sheet gives the frame (-64, -32, 256, 256).
    const UiRect packedFrame{-image->mRect.x, -image->mRect.y, float(packed.width), float(packed.height)};
    // The packed image itself is shown, clipped to the sub-image: no bitmap is copied.
    m_renderLayer->setImage(image->mImage);
    m_renderLayer->setFrame(packedFrame);
    if (!(m_colour == UiColor::Clear())) {
        m_maskLayer->setImage(image->mImage);
        // The coloured layer gets the shifted frame itself, so the mask starts at 0, 0; shifting
        // both would move the mask twice.
        m_maskLayer->setFrame({0.0f, 0.0f, packedFrame.width, packedFrame.height});
        if (tint)
            tint->setMaskImage(m_maskLayer->image());
        m_colouredLayer->setFrame(packedFrame);
        m_colouredLayer->setBackgroundColor(m_colour);
    }
    // The offset places the trimmed sub-image inside the full mWidth by mHeight picture, which
    // sizes this layer in the next step.
    m_offsetLayer->setFrame({float(image->mXOffset), float(image->mYOffset), image->mRect.width, image->mRect.height});
    setFrame({frame().x, frame().y, float(image->mWidth), float(image->mHeight)});
    m_currentImage = image;
}

void AnimationLayer::setPosition(Point2d position)
{
    if (AnimRefuseNanPosition(position))
        return;
    // loadImage halves positions on phones and this doubles them again, so the truncation between
    // leaves even steps: x = 101 becomes 50, then 99 here, against 100 on a tablet.
    const double k = AnimIsTablet() ? 1.0 : 2.0;
    setFrame({float(position.x * k - 1.0), float(position.y * k - 1.0), frame().width, frame().height});
}

void AnimationLayer::setBounds(const Rect2d& bounds)
{
    if (AnimRefuseNanBounds(bounds))
        return;
    setFrame({frame().x, frame().y, float(bounds.width), float(bounds.height)});
}

// ---- AnimationView ----

AnimationView::~AnimationView() = default;

std::map<std::string, std::shared_ptr<Animation>>& AnimationView::getAnimations()
{
    if (!Animg_animations)
        Animg_animations = std::make_unique<std::map<std::string, std::shared_ptr<Animation>>>();
    return *Animg_animations;
}

// Empties the registry but keeps the map object, so references from getAnimations stay valid. A
// view that is playing holds its animation by shared ownership.
void AnimationView::cleanUpAllAnimations() { getAnimations().clear(); }

void AnimationView::setCuePlayer(CuePlayer player) { Animg_cuePlayer = player ? player : AnimPoolCuePlayer; }

// Builds the view tree and the starting state. The layer list must exist before addAnimationLayer,
// which otherwise adds nothing. Prefix -1 selects plain frames without variants.
void AnimationView::initialize()
{
    m_scale = 1.0f;
    m_currentPrefix = -1;
    m_prefixes.reset();
    m_viewScale = 1.0f;
    m_direction = false;
    m_renderLayer = std::make_shared<UiImageView>();
    m_offsetLayer = std::make_shared<UiView>();
    m_offsetLayer->addSubview(m_renderLayer);
    addSubview(m_offsetLayer);
    m_animLayers = std::make_unique<std::vector<std::shared_ptr<AnimationLayer>>>();
    addAnimationLayer();
    m_audio = std::make_unique<ZVAudio>();
    m_color = UiColor::White();
    setClipsToBounds(true);
    m_offsetLayer->setClipsToBounds(true);
    setTransform(1.0f, 1.0f, 0.0f);
}

void AnimationView::addAnimations(const std::string& fileName)
{
    if (!Animation::loadAnimations(fileName, this))
        AnimAssertionFailure("addAnimations", __LINE__, "Animation " + fileName + " failed to load ");
}

void AnimationView::addAnimation(const std::shared_ptr<Animation>& animation)
{
    // A second animation of the same name replaces the first for later lookups; views already
    // playing the old one keep it.
    getAnimations()[animation->mName] = animation;
}

void AnimationView::playAnimation(const std::string& name, std::shared_ptr<AnimationViewDelegate> delegate)
{
    auto& registry = getAnimations();
    auto found = registry.find(name);
    // An unknown name leaves no current animation, and updateAnimation then does nothing. The old
    // delegate stays in place.
    m_currentAnimation = found == registry.end() ? nullptr : found->second;
    if (!m_currentAnimation) {
        AnimAssertionFailure("playAnimation", __LINE__, "Current animation " + name + " is null!");
        return;
    }
    const Animation& animation = *m_currentAnimation;
    m_currentFrame = 0;
    m_repeatCount = 0;
    m_frameCount = 0.0f;
    // A count of 0 or more starts in the loop phase; -1 starts outside it and is restarted by
    // updateAnimation after each pass.
    m_repeat = animation.mRepeatCount >= 0;
    m_delegate = std::move(delegate);
    m_speed = animation.mSpeed;
    if (m_speed == 0.0f)
        m_speed = MathHelper::rand(animation.mMinSpeed, animation.mMaxSpeed);
    // The first frame is drawn at the next renderFrame, without waiting for an interval.
    m_state = kFrameDue;
    if (AnimNotANumber(animation.baseLayerPosition)) {
        OsLogString("WARNING: NAN in mCurrentAnimation.baseLayerPosition!");
        OsLogFormat("Offending vector: (%f, %f)", animation.baseLayerPosition.x, animation.baseLayerPosition.y);
        AnimLogCallStack();
    }
}

// Asking for the current name changes nothing, not even the delegate. While isPlaying() holds,
// only the animation and delegate are swapped: frame index, speed and loop count carry on, and
// gotoNextFrame wraps an index too large for the new list. Otherwise this is a full start.
void AnimationView::changeAnimation(const std::string& name, std::shared_ptr<AnimationViewDelegate> delegate)
{
    if (m_currentAnimation && m_currentAnimation->mName == name)
        return;
    auto& registry = getAnimations();
    auto found = registry.find(name);
    m_currentAnimation = found == registry.end() ? nullptr : found->second;
    if (isPlaying())
        m_delegate = std::move(delegate);
    else
        playAnimation(name, std::move(delegate));
}

void AnimationView::updateAnimation(float dt)
{
    if (!isPlaying() || !m_currentAnimation)
        return;
    Animation& animation = *m_currentAnimation;
    const int32_t frames = int32_t(animation.mFrames.size());
    // m_speed is the time for one pass over all frames, in the unit of dt: a speed of 1 with 20
    // frames gives 0.05 per frame.
    const float interval = m_speed / float(frames);
    // Written as a negated test so that a NaN interval, from 0 / 0, waits as well. With an
    // interval of 0.05 and dt of 0.02, the count grows to 0.06 in three calls; the fourth makes a
    // frame due and leaves 0.01.
    if (!(m_frameCount > interval)) {
        m_frameCount += dt;
        return;
    }
    m_frameCount -= interval;
    int32_t& f = m_currentFrame;
    if (m_repeat) {
        // A loop pass ends at the end frame, or at the start frame when running backwards.
        const bool boundary =
            f >= animation.mEndLoopFrame || (f == animation.mStartLoopFrame && m_direction);
        if (!boundary) {
            m_state = kFrameDue;
            return;
        }
        // With a repeat count of 3, the first two boundaries begin another pass and the third ends
        // the loop. In a two-way loop each direction counts as one pass.
        m_repeatCount++;
        if (m_repeatCount < animation.mRepeatCount) {
            if (animation.mMultiDurectionLoop)
                m_direction = !m_direction;
            else
                f = animation.mStartLoopFrame;
            m_state = kFrameDue;
            return;
        }
        // A reversed ending goes back to the loop start and, once m_repeat is off, steps down to
        // frame 0. Without it the frames after the loop section play on to the last.
        if (animation.mReverseEnd)
            f = animation.mStartLoopFrame;
        m_direction = false;
        m_repeat = false;
        bool hold = false;
        // A delegate that answers true keeps this call from making the next frame due.
        if (m_delegate && m_delegate->answersFinishedRepeating())
            hold = m_delegate->finishedRepeating(this);
        // A loop section reaching the last frame leaves no ending to play.
        if (f >= frames) {
            animationFinished();
            return;
        }
        if (!hold)
            m_state = kFrameDue;
        return;
    }
    // Outside the loop phase the index leaves the range at either end: at the frame count going
    // forward, at -1 in a reversed ending.
    if (f >= 0 && f < frames) {
        m_state = kFrameDue;
        return;
    }
    animationFinished();
    // Endless play: the delegate has been told of the finished pass, and the pending stop is
    // overwritten to begin again at frame 0.
    if (animation.mRepeatCount == -1) {
        m_currentFrame = 0;
        m_state = kFrameDue;
    }
}

void AnimationView::renderFrame()
{
    if (m_state == kFrameDue || m_state == kExtraLayerOnly) {
        // Drawing comes before advancing, since loadImage shows m_currentFrame. kExtraLayerOnly
        // refreshes the extra layer, leaves the base image blank and does not advance.
        loadImage();
        if (m_state != kExtraLayerOnly)
            gotoNextFrame();
        m_state = kWaiting;
    } else if (m_state == kStopPending) {
        m_state = kIdle;
    }
}

// Resumes a paused animation where it stood; in other states it does nothing.
void AnimationView::playAnimation()
{
    if (m_state == kPaused)
        m_state = kWaiting;
}

// Blanks the images at once and drops the animation without telling the delegate. The state turns
// idle at the next renderFrame.
void AnimationView::stopAnimation()
{
    m_state = kStopPending;
    if (m_renderLayer)
        m_renderLayer->setImage(nullptr);
    m_currentAnimation.reset();
    if (m_animLayers)
        for (const auto& layer : *m_animLayers) {
            layer->setContents(nullptr);
            layer->renderLayer()->setImage(nullptr);
        }
}

void AnimationView::animationFinished()
{
    m_currentFrame = 0;
    m_repeatCount = 0;
    // Set before the delegate is told, so that an animation it starts keeps its own state.
    m_state = kStopPending;
    // The delegate may replace itself or the view's animation while it is told.
    const std::shared_ptr<AnimationViewDelegate> delegate = m_delegate;
    if (delegate)
        delegate->animationFinished(this);
}

void AnimationView::gotoNextFrame()
{
    if (!m_currentAnimation)
        return;
    // Held for the whole call, because the cue player or the delegate may change the view's
    // animation.
    const std::shared_ptr<Animation> held = m_currentAnimation;
    const Animation& animation = *held;
    const int32_t frames = int32_t(animation.mFrames.size());
    // Brings an index left over from a longer animation into range: 12 with 8 frames becomes 4. An
    // empty list is skipped, as the remainder by zero is undefined.
    if (frames > 0)
        m_currentFrame %= frames;
    // Cues belong to the frame just drawn, so they fire before the index moves. They sound while
    // loop passes remain or in endless play; the ending after a loop is silent.
    if (animation.mAudioData)
        for (const AudioData& cue : *animation.mAudioData)
            if (cue.mFrame == m_currentFrame &&
                (m_repeatCount < animation.mRepeatCount || animation.mRepeatCount == -1))
                playAudio(animation, cue);
    if (m_repeat)
        m_currentFrame += m_direction ? -1 : 1;
    else
        m_currentFrame += animation.mReverseEnd ? -1 : 1;
    const std::shared_ptr<AnimationViewDelegate> delegate = m_delegate;
    if (delegate && delegate->answersAnimationNextFrame())
        delegate->animationNextFrame(this);
}

void AnimationView::loadImage()
{
    const std::shared_ptr<cachedImage> base =
        m_state == kExtraLayerOnly ? nullptr : getTransformedImage(0);
    std::shared_ptr<cachedImage> layerImage;
    AnimationLayer* layer = getLayer(0);
    // The extra layer shows a variant from prefix 1 upwards. For lower prefixes layerImage stays
    // null, which blanks the layer.
    if (m_currentPrefix >= 1) {
        layerImage = getImageWithPrefix(m_currentPrefix, m_currentFrame);
        if (layer && m_currentAnimation) {
            const double k = AnimIsTablet() ? 1.0 : 0.5;
            const Point2d p = m_currentAnimation->baseLayerPosition;
            layer->setPosition({std::trunc(p.x * k), std::trunc(p.y * k)});
        }
    }
    if (layer)
        layer->displayImage(layerImage);
    displayImage(base, this);
}

// Prefix -2 means no image, -1 a plain frame whose index must be in range, and 0 or more a
// variant, with the index wrapped. A frame without variants serves any prefix from 0 up. Null is
// returned on failure and blanks the display.
std::shared_ptr<cachedImage> AnimationView::getImageWithPrefix(int32_t prefix, int32_t frameNumber)
{
    if (!m_currentAnimation || prefix == -2)
        return nullptr;
    const Animation& animation = *m_currentAnimation;
    const int32_t frames = int32_t(animation.mFrames.size());
    std::string name;
    int32_t position = 0;
    if (prefix == -1) {
        if (frameNumber < 0 || frameNumber >= frames || animation.mFrames[size_t(frameNumber)].isGroup) {
            AnimAssertionFailure("getImageWithPrefix", __LINE__, "frame is not a single frame in animation " + animation.mName);
            return nullptr;
        }
        name = animation.mFrames[size_t(frameNumber)].frames[0].getFileLocation(false);
    } else {
        // The remainder keeps the sign, so a negative index is still refused below; with no frames
        // the index is passed on and refused too.
        const int32_t wrapped = frames > 0 ? frameNumber % frames : frameNumber;
        if (wrapped < 0 || wrapped >= frames) {
            AnimAssertionFailure("getImageWithPrefix", __LINE__,
                             "current frame is more than the max frames in animation " + animation.mName + "!");
            return nullptr;
        }
        const AnimationFrameEntry& entry = animation.mFrames[size_t(wrapped)];
        if (!entry.isGroup) {
            name = entry.frames[0].getFileLocation(false);
        } else if (prefix < int32_t(entry.frames.size())) {
            name = entry.frames[size_t(prefix)].getFileLocation(false);
        } else {
            AnimAssertionFailure("getImageWithPrefix", __LINE__, "no image variant for a prefix in animation " + animation.mName);
            return nullptr;
        }
        position = prefix;
    }
    std::string category = "default";
    if (m_prefixes) {
        // Checked apart from the group size, because groups were built when the file was read and
        // the prefix list may differ by now.
        if (position < 0 || size_t(position) >= m_prefixes->size()) {
            AnimAssertionFailure("getImageWithPrefix", __LINE__, "no image prefix for a variant in animation " + animation.mName);
            return nullptr;
        }
        category = (*m_prefixes)[size_t(position)];
    }
    std::shared_ptr<cachedImage> image = ImageCache::instance().getCachedImage(name, category);
    if (!image)
        OsLogFormat("Failed to load image: %d : %d (%s, %s)", position, frameNumber, animation.mName.c_str(),
                    category.c_str());
    return image;
}

void AnimationView::displayImage(const std::shared_ptr<cachedImage>& image, UiView* layer)
{
    if (!m_renderLayer)
        return;
    if (!image || !image->mImage) {
        m_renderLayer->setImage(nullptr);
        m_renderLayer->setFrame({});
        return;
    }
    const UiImage& packed = *image->mImage;
    // The packed image itself is shown, clipped to the sub-image: no bitmap is copied.
    m_renderLayer->setImage(image->mImage);
    m_renderLayer->setFrame({-image->mRect.x, -image->mRect.y, float(packed.width), float(packed.height)});
    // loadImage passes the view itself as the layer, so the view takes the full picture size while
    // its position stays.
    if (layer)
        layer->setFrame({layer->frame().x, layer->frame().y, float(image->mWidth), float(image->mHeight)});
    m_offsetLayer->setFrame({float(image->mXOffset), float(image->mYOffset), image->mRect.width, image->mRect.height});
    m_currentImage = image;
}

void AnimationView::playAudio(const Animation&, const AudioData& audioData) { Animg_cuePlayer(audioData.mType); }

AnimationLayer* AnimationView::addAnimationLayer()
{
    if (!m_animLayers)
        return nullptr;
    auto layer = std::make_shared<AnimationLayer>();
    // -2 marks the new layer as showing no variant. The returned pointer is borrowed; the view
    // keeps ownership.
    layer->setMCurrentPrefix(-2);
    m_animLayers->push_back(layer);
    addSublayer(layer);
    return layer.get();
}

// Null for an index past the end and after cleanUp, so callers must test it.
AnimationLayer* AnimationView::getLayer(size_t index) const
{
    return m_animLayers && index < m_animLayers->size() ? (*m_animLayers)[index].get() : nullptr;
}

void AnimationView::setLayerPrefix(int32_t prefix, size_t index)
{
    if (AnimationLayer* layer = getLayer(index))
        layer->setMCurrentPrefix(prefix);
}

// A missing layer answers 0, the same as a layer with prefix 0.
int32_t AnimationView::getLayerPrefixWithLayer(size_t index) const
{
    const AnimationLayer* layer = getLayer(index);
    return layer ? layer->mCurrentPrefix() : 0;
}

void AnimationView::setMCurrentPrefix(int32_t prefix)
{
    m_currentPrefix = prefix;
    if (prefix == 0 && m_animLayers)
        for (const auto& layer : *m_animLayers)
            layer->setContents(nullptr);
}

// Maps a named point of the animation into the superview's coordinates. On a phone with view scale
// 1, orientation 4, width 320 and the frame at (10, 20), the point (200, 100) is halved to (100,
// 50), mirrored to (220, 50) and moved to (230, 70). Without an animation or transforms the answer
// is the origin, unlogged; an unknown name gives the origin and a log entry.
Point2d AnimationView::getTransform(const std::string& name)
{
    if (!m_currentAnimation || !m_currentAnimation->mTransforms)
        return {};
    const Animation& animation = *m_currentAnimation;
    auto found = animation.mTransforms->find(name);
    Point2d p = found == animation.mTransforms->end() ? Point2d{} : found->second.getPosition();
    if (!AnimIsTablet())
        p = Vector2::mulf(p, 0.5f);
    p = Vector2::mulf(p, m_viewScale);
    if (animation.mOrientation == 4)
        p.x = double(bounds().width) - p.x;
    p = Vector2::add(p, {double(frame().x), double(frame().y)});
    if (found == animation.mTransforms->end()) {
        AnimAssertionFailure("getTransform", __LINE__,
                         "Animation transfrom " + name + " doesnt exist for animation " + animation.mName + "!");
        return {};
    }
    return p;
}

Point2d AnimationView::getTransform(const std::string& name, float) { return getTransform(name); }

// Moves the centre, unlike AnimationLayer::setPosition, which moves the top left corner.
void AnimationView::setPosition(Point2d position)
{
    if (AnimRefuseNanPosition(position))
        return;
    setCenter({float(position.x), float(position.y)});
}

void AnimationView::setBounds(const Rect2d& rect)
{
    if (AnimRefuseNanBounds(rect))
        return;
    setFrame({frame().x, frame().y, float(rect.width), float(rect.height)});
}

void AnimationView::setTransform(float sx, float sy, float)
{
    // Phones show the view at half scale, so setTransform(1, 1, 0) gives 0.5 there. The third
    // argument has no effect.
    const float k = AnimIsTablet() ? 1.0f : 0.5f;
    UiView::setTransform(UiTransform::Scaling(sx * k, sy * k));
}

// An interrupted animation is not reported to the delegate.
void AnimationView::animationDidStop(bool finished)
{
    if (finished && m_delegate)
        m_delegate->animationFinished(this);
}

void AnimationView::cleanUp()
{
    // Must come first, as it walks the layer list to blank the images before the list is dropped.
    stopAnimation();
    if (m_animLayers) {
        for (const auto& layer : *m_animLayers)
            layer->removeFromSuperview();
        m_animLayers.reset();
    }
    m_audio.reset();
    if (m_prefixes)
        m_prefixes->clear();
    m_currentImage.reset();
    m_delegate.reset();
}

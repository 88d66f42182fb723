#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/Animation.h"
#include "appsengine/appsengine/ImageCache.h"
#include "appsengine/appsengine/MathHelper.h"
#include "appsengine/appsengine/audio/ZVAudio.h"

class AnimationView;

// Told about an animation's progress. finishedRepeating and animationNextFrame are optional: the view asks the
// answers...() first.
class AnimationViewDelegate {
public:
    virtual ~AnimationViewDelegate() = default;
    virtual void animationFinished(AnimationView* view) = 0;
    virtual bool answersFinishedRepeating() const { return false; }
    // True holds the next frame back for one frame interval.
    virtual bool finishedRepeating(AnimationView*) { return false; }
    virtual bool answersAnimationNextFrame() const { return false; }
    virtual void animationNextFrame(AnimationView*) {}
};

// The extra image layer of an animation view: a second image variant of the frame, placed in the untrimmed frame
// and optionally tinted.
class AnimationLayer : public UiView {
public:
    AnimationLayer();

    // Shows the image (null: shows nothing).
    void displayImage(const std::shared_ptr<cachedImage>& image);
    // Refuses a not-a-number coordinate; otherwise places the layer at (x * k - 1, y * k - 1), k 1 on a tablet and 2
    // on a phone.
    void setPosition(Point2d position);
    UiPoint position() const { return {frame().x, frame().y}; }
    // Refuses a not-a-number field; otherwise the size becomes the rectangle's.
    void setBounds(const Rect2d& bounds);
    void setContents(std::shared_ptr<UiImage> contents) { m_contents = std::move(contents), UiMarkDirty(); }
    const std::shared_ptr<UiImage>& contents() const { return m_contents; }

    int32_t mCurrentPrefix() const { return m_currentPrefix; }
    void setMCurrentPrefix(int32_t prefix) { m_currentPrefix = prefix; }
    const UiColor& colour() const { return m_colour; }
    void setColour(const UiColor& colour) { m_colour = colour; }
    const std::shared_ptr<UiImageView>& renderLayer() const { return m_renderLayer; }
    void setRenderLayer(std::shared_ptr<UiImageView> layer) { m_renderLayer = std::move(layer); }
    const std::shared_ptr<UiView>& colouredLayer() const { return m_colouredLayer; }
    void setColouredLayer(std::shared_ptr<UiView> layer) { m_colouredLayer = std::move(layer); }
    const std::shared_ptr<UiView>& offsetLayer() const { return m_offsetLayer; }
    void setOffsetLayer(std::shared_ptr<UiView> layer) { m_offsetLayer = std::move(layer); }
    const std::shared_ptr<UiImageView>& maskLayer() const { return m_maskLayer; }
    const std::shared_ptr<cachedImage>& currentImage() const { return m_currentImage; }

private:
    int32_t m_currentPrefix = 0;
    std::shared_ptr<UiImageView> m_renderLayer;
    std::shared_ptr<UiView> m_colouredLayer;
    std::shared_ptr<UiImageView> m_maskLayer;
    std::shared_ptr<cachedImage> m_currentImage;
    std::shared_ptr<UiView> m_offsetLayer;
    [[maybe_unused]] bool mColoured = false;
    UiColor m_colour = UiColor::Clear();
    std::shared_ptr<UiImage> m_contents;
};

// Plays frame animations from the process-wide registry. The owner calls initialize once, then updateAnimation with
// the elapsed time and renderFrame once per display tick. UI thread only.
class AnimationView : public UiView {
public:
    // Animation states.
    static constexpr int32_t kIdle = 0, kWaiting = 1, kPaused = 2, kStopPending = 3, kFrameDue = 4,
                             kExtraLayerOnly = 5;

    AnimationView() = default;
    explicit AnimationView(const UiRect& frame) : UiView(frame) {}
    ~AnimationView() override;

    // The registry: animation name to animation, shared by every view.
    static std::map<std::string, std::shared_ptr<Animation>>& getAnimations();
    static void cleanUpAllAnimations();
    // Plays a sound cue's sequence; the pool's playAudioSequence unless replaced (tests record with it; null
    // restores the pool).
    using CuePlayer = void (*)(const std::string& sequence);
    static void setCuePlayer(CuePlayer player);

    void initialize();
    void addAnimations(const std::string& fileName);
    void addAnimation(const std::shared_ptr<Animation>& animation);
    void playAnimation(const std::string& name, std::shared_ptr<AnimationViewDelegate> delegate);
    void changeAnimation(const std::string& name, std::shared_ptr<AnimationViewDelegate> delegate);
    void updateAnimation(float dt);
    void renderFrame();
    bool isPlaying() const { return m_state == kWaiting || m_state > kStopPending; }
    bool isPaused() const { return m_state == kPaused; }
    void pauseAnimation() { m_state = kPaused; }
    // Resumes from a pause; other states stay.
    void playAnimation();
    void restartAnimation() { m_state = kWaiting; }
    void stopAnimation();
    // Ends the loop section at its next boundary.
    void endAnimation() { m_repeatCount = 9999; }
    void animationFinished();
    void gotoNextFrame();
    void loadImage();
    std::shared_ptr<cachedImage> getImageWithPrefix(int32_t prefix, int32_t frameNumber);
    std::shared_ptr<cachedImage> getTransformedImage(int32_t prefix) { return getImageWithPrefix(prefix, m_currentFrame); }
    void displayImage(const std::shared_ptr<cachedImage>& image, UiView* layer);
    void playAudio(const Animation& animation, const AudioData& audioData);

    AnimationLayer* addAnimationLayer();
    AnimationLayer* getLayer(size_t index) const;
    void setLayerPrefix(int32_t prefix, size_t index);
    int32_t getLayerPrefixWithLayer(size_t index) const;
    void setMCurrentPrefix(int32_t prefix);
    int32_t mCurrentPrefix() const { return m_currentPrefix; }

    // The named transform point in the superview's coordinates; (0, 0) without a transform table.
    Point2d getTransform(const std::string& name);
    Point2d getTransform(const std::string& name, float scale);

    // Refuses a not-a-number coordinate; otherwise the view's centre.
    void setPosition(Point2d position);
    UiPoint position() const { return center(); }
    // Refuses a not-a-number field; otherwise the view's size (the origin stays).
    void setBounds(const Rect2d& bounds);
    // Scales by 1.0 on a tablet and 0.5 on a phone.
    void setTransform(float sx, float sy, float sz);
    void setContents(const std::shared_ptr<UiImage>&) {}
    void addSublayer(const std::shared_ptr<UiView>& layer) { addSubview(layer); }
    void animationDidStop(bool finished);
    void cleanUp();

    const std::shared_ptr<Animation>& mCurrentAnimation() const { return m_currentAnimation; }
    void setMCurrentAnimation(std::shared_ptr<Animation> animation) { m_currentAnimation = std::move(animation); }
    int32_t mCurrentFrame() const { return m_currentFrame; }
    void setMCurrentFrame(int32_t frame) { m_currentFrame = frame; }
    const UiColor& mColor() const { return m_color; }
    void setMColor(const UiColor& color) { m_color = color; }
    float mViewScale() const { return m_viewScale; }
    void setMViewScale(float scale) { m_viewScale = scale; }
    const std::shared_ptr<std::vector<std::string>>& mPrefixes() const { return m_prefixes; }
    void setMPrefixes(std::shared_ptr<std::vector<std::string>> prefixes) { m_prefixes = std::move(prefixes); }
    const std::shared_ptr<UiImageView>& renderLayer() const { return m_renderLayer; }
    void setRenderLayer(std::shared_ptr<UiImageView> layer) { m_renderLayer = std::move(layer); }
    const std::shared_ptr<UiView>& offsetLayer() const { return m_offsetLayer; }
    void setOffsetLayer(std::shared_ptr<UiView> layer) { m_offsetLayer = std::move(layer); }
    int32_t mRepeatCount() const { return m_repeatCount; }
    void setMRepeatCount(int32_t count) { m_repeatCount = count; }
    int32_t mAnimation_State() const { return m_state; }
    void setMAnimation_State(int32_t state) { m_state = state; }
    const std::shared_ptr<cachedImage>& currentImage() const { return m_currentImage; }
    bool mDirection() const { return m_direction; }
    float mSpeed() const { return m_speed; }
    const std::vector<std::shared_ptr<AnimationLayer>>* mAnimLayers() const { return m_animLayers.get(); }
    const std::shared_ptr<AnimationViewDelegate>& mDelegate() const { return m_delegate; }

private:
    int32_t m_state = kIdle;
    int32_t m_currentFrame = 0;
    std::shared_ptr<cachedImage> m_currentImage;
    int32_t m_repeatCount = 0;
    std::shared_ptr<Animation> m_currentAnimation;
    std::shared_ptr<AnimationViewDelegate> m_delegate;
    UiColor m_color;
    bool m_repeat = false;
    float m_scale = 0.0f;
    std::unique_ptr<ZVAudio> m_audio;
    float m_viewScale = 0.0f;
    bool m_direction = false;
    std::unique_ptr<std::vector<std::shared_ptr<AnimationLayer>>> m_animLayers;
    std::shared_ptr<std::vector<std::string>> m_prefixes;
    int32_t m_currentPrefix = 0;
    float m_frameCount = 0.0f;
    std::shared_ptr<UiImageView> m_renderLayer;
    std::shared_ptr<UiView> m_offsetLayer;
    float m_speed = 0.0f;
};

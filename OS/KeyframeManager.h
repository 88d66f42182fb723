/*
 * Holds keyframe tracks, free functions that evaluate them at a given frame, and a view controller
 * that shows the result on sprite views. The tracks sit in one list behind KeyframeTrackList, and
 * KeyframeSpriteEvaluate turns one of them into a KeyframeSpriteState. The controller takes its
 * data callback and delegate in setupData, its frame range in play, and cleans up when its view
 * disappears.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"

// Keyframe tracks of an app tile's intro and the player that animates sprites from them.

// How a value moves from one key to the next: `weight` is the share of `from` (1 at the first key, 0 at the next).
using KeyframeInterpolation = float (*)(float from, float to, float weight);
// By the share rule above, a weight of 0.25 between 10 and 20 means 0.25 * 10 + 0.75 * 20 = 17.5.
float KeyframeLinear(float from, float to, float weight);
float KeyframeHold(float from, float to, float weight);

struct KeyframeVectorKey {
    KeyframeInterpolation op = KeyframeLinear;
    float time = 0.0f;   // frames
    float value[3] = {};
};

struct KeyframeScalarKey {
    KeyframeInterpolation op = KeyframeLinear;
    float time = 0.0f;
    float value = 0.0f;
};

struct KeyframeVectorTrack {
    std::vector<KeyframeVectorKey> keys;
    float defaultValue[3] = {};
};

struct KeyframeScalarTrack {
    std::vector<KeyframeScalarKey> keys;
    float defaultValue = 0.0f;
};

// Scale and alpha start without keys and with a default of 100; position, pivot and rotation
// default to 0.
struct KeyframeSpriteTrack {
    bool hasImage = false;
    std::string imageName;
    KeyframeVectorTrack position, scale{{}, {100.0f, 100.0f, 100.0f}}, pivot;
    KeyframeScalarTrack rotation, alpha{{}, 100.0f};
    int32_t maskIndex = -1;
};

// A fresh state has scale and alpha 0, not the track default of 100, so it is no usable pose until
// KeyframeSpriteEvaluate has returned true for it.
struct KeyframeSpriteState {
    bool hasImage = false;
    std::string imageName;
    float position[3] = {}, scale[3] = {}, pivot[3] = {};
    float rotation = 0.0f, alpha = 0.0f;
    int32_t maskIndex = -1;
};

// Returned by reference, so callers change the list itself; adding a track may move the others, so
// keep no reference to one across that.
std::vector<KeyframeSpriteTrack>& KeyframeTrackList();
int32_t KeyframeTrackCount();
// False for an index outside the list.
bool KeyframeSpriteEvaluate(int32_t index, float frame, KeyframeSpriteState& out);
void KeyframeTracksClear();
void KeyframeVectorTrackEvaluate(const KeyframeVectorTrack& track, float frame, float out[3]);
float KeyframeScalarTrackEvaluate(const KeyframeScalarTrack& track, float frame);

class KeyFrameManagerDelegate {
public:
    virtual ~KeyFrameManagerDelegate() = default;
    virtual void keyframeAnimationDidFinish() = 0;
};

class iosKeyframeManager : public UiViewController {
public:
    using DataCallback = void (*)();
    ~iosKeyframeManager() override;

    void setupData(DataCallback callback, KeyFrameManagerDelegate* delegate, bool scaleToWidth);
    void play(float startFrame, float toFrame);
    void updateVariableRate();
    void updateFixedRate();
    void update(double dt);
    void renderFrame();
    void setSprite(UiView& view, const KeyframeSpriteState& state);
    void stop();
    void cleanUp();

    void setAudioStartFrame(int32_t f) { m_audioStartFrame = f; }
    const std::string& audioPath() const { return m_audioPath; }
    void setAudioPath(const std::string& p) { m_audioPath = p; }
    float frame() const { return m_frame; }
    // Entries can be null, so test each one before using it.
    const std::vector<std::shared_ptr<UiView>>& sprites() const { return m_sprites; }

    void viewDidLoad() override;
    void viewDidDisappear() override { cleanUp(); }
    int32_t supportedInterfaceOrientations() const override { return kUiOrientationMaskPortraitBoth; }
    bool shouldAutorotateToInterfaceOrientation(int32_t o) const override
    {
        return o == kUiOrientationPortrait || o == kUiOrientationPortraitUpsideDown;
    }

private:
    std::vector<std::shared_ptr<UiView>> m_sprites;   // by track; null where the image is missing
    std::vector<UiRect> m_layers;                     // mask rectangle per track
    std::shared_ptr<UiView> m_container;
    float m_frame = 0.0f, m_endFrame = 0.0f;
    std::shared_ptr<UiTimer> m_updateTimer;
    double m_lastFrameTime = 0.0;
    // Not owned: the delegate has to stay alive for as long as this manager may report to it.
    KeyFrameManagerDelegate* m_delegate = nullptr;
    int32_t m_audioStartFrame = 0;
    std::string m_audioPath;
};

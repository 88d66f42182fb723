#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appsengine/appsengine/MathHelper.h"

class AnimationView;

// The file reference of one frame image.
class AnimationFrame {
public:
    // mPath for true, mFileName for false.
    const std::string& getFileLocation(bool path) const { return path ? mPath : mFileName; }

    std::string mPath;
    // The image name without extension, folder prefix included, as the image cache expects it.
    std::string mFileName;
};

// One entry of an animation's frame list: a single frame, or (when the view had image prefixes at reading time) a
// group of one frame per prefix.
struct AnimationFrameEntry {
    bool isGroup = false;
    std::vector<AnimationFrame> frames;
};

// A sound cue: the sound sequence played when the frame shows.
class AudioData {
public:
    int32_t mFrame = 0;
    std::string mType;
    std::string mPath;
};

// One frame animation: numbered frames shown at a pace, an optional loop section, named transform points and sound
// cues.
class Animation {
public:
    Animation() { initialize(); }
    void initialize();

    // Reads the animation file "<fileName>.xml" of the data folder and hands each animation to the view; false for a
    // missing or malformed file (animations handed over before the fault stay registered).
    static bool loadAnimations(const std::string& fileName, AnimationView* view);

    std::vector<AnimationFrameEntry> mFrames;
    float mSpeed = 0.0f, mMinSpeed = 0.0f, mMaxSpeed = 0.0f;
    int32_t mStartLoopFrame = 0, mEndLoopFrame = 0, mRepeatCount = 0;
    std::string mName;
    std::string mFileName, mFolderName;
    std::string mType;
    int32_t mOrientation = 0;
    bool mUsingLowRez = false, mReverseEnd = false, mMultiDurectionLoop = false;
    // Absent until the file's "Transforms".
    std::unique_ptr<std::map<std::string, Vector2>> mTransforms;
    // Absent until the file's "AudioData".
    std::unique_ptr<std::vector<AudioData>> mAudioData;
    Point2d baseLayerPosition;
};

// The reader of an animation file. It does not track nesting: an element's meaning depends on the elements opened
// before it within the same animation.
class AnimationParser {
public:
    explicit AnimationParser(AnimationView* view) : mAnimationView(view) {}

    using Attributes = std::map<std::string, std::string>;
    void didStartElement(const std::string& name, const Attributes& attributes);
    void didEndElement(const std::string& name);
    // A load-stopping fault (inconsistent loop frames, too many frames).
    bool failed() const { return m_failed; }

    // Frame counts above this are refused as a malformed file.
    static constexpr int32_t kMaxFrames = 100000;

private:
    void readDefinition(const std::string& name, const Attributes& attributes);

    AnimationView* mAnimationView = nullptr;
    std::shared_ptr<Animation> mCurrentAnimation;
    std::map<std::string, Vector2> mTransforms;
    bool m_failed = false;
};

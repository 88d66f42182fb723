/*
 * Turns an animation XML file into Animation objects and hands them to an AnimationView.
 * loadAnimations reads the whole file, lets expat walk it, and passes its start and end callbacks
 * to an AnimationParser living on the stack for that one call. The parser fills one current
 * Animation as elements open and registers it when its definition element closes. Sections are
 * told apart by what has been opened so far, so a definition must come before "Transforms", and
 * "Transforms" before "AudioData". A fault in a definition sets m_failed, which stops the parse.
 */
#include "appsengine/appsengine/Animation.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "OS/OsHostPaths.h"
#include "OS/OsLog.h"
#include "appsengine/appsengine/AnimationView.h"
#include "appsengine/appsengine/DataText.h"

namespace {

size_t AnimSkipSpace(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    return i;
}

// Reads the number at the start of the text and ignores what follows: "1.5abc" gives 1.5, ".5"
// gives 0.5. Only plain decimal text reaches strtof, so "inf" or "nan" gives 0 and "0x10" stops
// after its first 0.
float AnimTextFloat(const std::string& text)
{
    size_t i = AnimSkipSpace(text);
    const size_t start = i;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            i++;
        return i > from;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        i++;
    bool any = digits();
    if (i < text.size() && text[i] == '.') {
        i++;
        // digits() must run first, because it also moves i; with the operands swapped, "1.5" would
        // stop after the point and read as 1.
        any = digits() || any;
    }
    if (!any)
        return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t mark = i++;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            i++;
        // An exponent without digits is not part of the number: "2e+" goes back to the "e" and
        // reads as 2.
        if (!digits())
            i = mark;
    }
    const float value = std::strtof(text.substr(start, i - start).c_str(), nullptr);
    return value;
}

// True when the text (after leading white space) begins with Y, y, T, t or a digit 1 to 9.
bool AnimTextFlag(const std::string& text)
{
    const size_t i = AnimSkipSpace(text);
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Frame i with at least four digits, zero-padded.
std::string AnimFrameNumber(int32_t i)
{
    std::string digits = std::to_string(i);
    // The test also guards the unsigned subtraction, which would wrap for five digits or more. 7
    // becomes "0007", 12345 stays as it is.
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

// Null means the attribute is absent, which callers can tell from an empty value. The pointer
// leads into the map and lives no longer than it does.
const std::string* AnimFind(const AnimationParser::Attributes& attributes, const char* key)
{
    auto it = attributes.find(key);
    return it == attributes.end() ? nullptr : &it->second;
}

std::string AnimValue(const AnimationParser::Attributes& attributes, const char* key)
{
    const std::string* v = AnimFind(attributes, key);
    return v ? *v : std::string();
}

// What the expat callbacks get as user data. Both pointers are borrowed from loadAnimations and
// hold only while XML_Parse runs.
struct AnimParserContext {
    AnimationParser* reader;
    XML_Parser parser;
};

void XMLCALL AnimOnStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* context = static_cast<AnimParserContext*>(user);
    AnimationParser::Attributes table;
    // Expat passes names and values alternately, ended by a null.
    for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2)
        table.emplace(attributes[i], attributes[i + 1]);
    context->reader->didStartElement(name, table);
    // Aborting makes XML_Parse report an error. Expat may still deliver the end of an empty
    // element afterwards, so didEndElement tests the failure too.
    if (context->reader->failed())
        XML_StopParser(context->parser, XML_FALSE);
}

void XMLCALL AnimOnEnd(void* user, const XML_Char* name)
{
    static_cast<AnimParserContext*>(user)->reader->didEndElement(name);
}

} // namespace

void Animation::initialize()
{
    mUsingLowRez = false;
    mReverseEnd = false;
    mFrames.clear();
}

bool Animation::loadAnimations(const std::string& fileName, AnimationView* view)
{
    std::string bytes;
    if (!ReadDataXml(fileName, bytes))
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    AnimationParser reader(view);
    AnimParserContext context{&reader, parser};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, AnimOnStart, AnimOnEnd);
    // The file goes in as one final chunk, so an unclosed element is an error here.
    const XML_Status status = XML_Parse(parser, bytes.data(), int(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    return status == XML_STATUS_OK && !reader.failed();
}

void AnimationParser::didStartElement(const std::string& name, const Attributes& attributes)
{
    if (m_failed || name == "Animations")
        return;
    if (name == "Animation") {
        // The previous animation lives on through the view's registry, which shares its ownership.
        mCurrentAnimation = std::make_shared<Animation>();
        return;
    }
    // Elements before the first animation belong to none.
    if (!mCurrentAnimation)
        return;
    Animation& animation = *mCurrentAnimation;
    if (name == "Transforms") {
        animation.mTransforms = std::make_unique<std::map<std::string, Vector2>>();
    } else if (name == "AudioData") {
        // From here on each further element up to the next "Animation" is taken as a cue, whatever
        // its name, because mAudioData is tested before mTransforms.
        animation.mAudioData = std::make_unique<std::vector<AudioData>>();
    } else if (animation.mAudioData) {
        AudioData cue;
        cue.mFrame = DataLeadingInteger(AnimValue(attributes, "frame"));
        cue.mType = AnimValue(attributes, "type");
        cue.mPath = AnimValue(attributes, "path");
        animation.mAudioData->push_back(std::move(cue));
    } else if (animation.mTransforms) {
        (*animation.mTransforms)[name] = Vector2(Vector2::cgPointFromNSString(AnimValue(attributes, "position"), ','));
    } else {
        readDefinition(name, attributes);
    }
}

void AnimationParser::readDefinition(const std::string& name, const Attributes& attributes)
{
    Animation& animation = *mCurrentAnimation;
    animation.mName = name;
    animation.baseLayerPosition = Vector2::cgPointFromNSString(AnimValue(attributes, "layerOffset"), ',');

    const int32_t count = DataLeadingInteger(AnimValue(attributes, "numberOfFrames"));
    // Tested before the loop, so that a huge count never builds a frame list. A zero or negative
    // count passes and leaves the list empty.
    if (count > kMaxFrames) {
        OsLogFormat("Too many frames (%d) in animation %s", count, name.c_str());
        m_failed = true;
        return;
    }
    const std::string stem = AnimValue(attributes, "fileName");
    const std::string fileType = AnimValue(attributes, "fileType");
    const std::string path = AnimValue(attributes, "path");
    // Kept as pointers because an absent default falls back to the animation's own path and name,
    // while an empty one is used as it stands.
    const std::string* defaultLayer = AnimFind(attributes, "defaultLayer");
    const std::string* defaultPath = AnimFind(attributes, "defaultPath");
    (void)AnimValue(attributes, "folderName");

    for (int32_t i = 0; i < count; i++) {
        // Numbering starts at 0: path "hero/", stem "run" and index 3 give "hero/run0003".
        const std::string number = AnimFrameNumber(i);
        const std::string baseName = stem + number;
        const std::string layerName = defaultLayer ? *defaultLayer + number : std::string();
        const std::shared_ptr<std::vector<std::string>> prefixes =
            mAnimationView ? mAnimationView->mPrefixes() : nullptr;
        AnimationFrameEntry entry;
        if (prefixes && !prefixes->empty()) {
            entry.isGroup = true;
            // Variant 0 uses the animation's own path and name; from variant 1 on, defaultPath and
            // defaultLayer replace them where given. The position in this list is the prefix
            // number getImageWithPrefix looks up later.
            for (size_t j = 0; j < prefixes->size(); j++) {
                AnimationFrame frame;
                const std::string& folder = j >= 1 && defaultPath ? *defaultPath : path;
                frame.mFileName = folder + (j >= 1 && defaultLayer ? layerName : baseName);
                entry.frames.push_back(std::move(frame));
            }
        } else {
            AnimationFrame frame;
            frame.mFileName = path + baseName;
            entry.frames.push_back(std::move(frame));
        }
        animation.mFrames.push_back(std::move(entry));
        animation.mType = fileType;
    }

    animation.mEndLoopFrame = DataLeadingInteger(AnimValue(attributes, "endLoopFrame"));
    animation.mStartLoopFrame = DataLeadingInteger(AnimValue(attributes, "startLoopFrame"));
    animation.mRepeatCount = DataLeadingInteger(AnimValue(attributes, "repeatCount"));
    // A speed of 0, also the result of an absent attribute, makes playAnimation draw one between
    // mMinSpeed and mMaxSpeed.
    animation.mSpeed = AnimTextFloat(AnimValue(attributes, "speed"));
    animation.mMinSpeed = AnimTextFloat(AnimValue(attributes, "minSpeed"));
    animation.mMaxSpeed = AnimTextFloat(AnimValue(attributes, "maxSpeed"));
    animation.mOrientation = DataLeadingInteger(AnimValue(attributes, "orientation"));
    // The flags are written only when their attribute exists; otherwise they keep the false they
    // started with.
    if (const std::string* v = AnimFind(attributes, "usingLowRes"))
        animation.mUsingLowRez = AnimTextFlag(*v);
    if (const std::string* v = AnimFind(attributes, "reverseEnding"))
        animation.mReverseEnd = AnimTextFlag(*v);
    if (const std::string* v = AnimFind(attributes, "multiDurectionLoop"))
        animation.mMultiDurectionLoop = AnimTextFlag(*v);

    // Only a counted loop needs a valid section; 0 and -1 skip the check. The end is exclusive, so
    // it may equal the count: 10 frames, numbered 0 to 9, accept an end of 10.
    if (animation.mRepeatCount >= 1) {
        // An assertion failure: logged, and the load stops.
        if (animation.mStartLoopFrame >= animation.mEndLoopFrame)
            OsLogFormat("Start frame cannot be more than the end frame in animation %s", name.c_str());
        else if (animation.mStartLoopFrame == animation.mEndLoopFrame)
            OsLogFormat("End and start animation frames cant be the same in animation %s", name.c_str());
        else if (animation.mEndLoopFrame > count)
            OsLogFormat("The end frame is higher than the amount of frames in animation %s", name.c_str());
        else
            return;
        m_failed = true;
    }
}

void AnimationParser::didEndElement(const std::string& name)
{
    if (m_failed)
        return;
    // The definition's closing tag registers the animation. Sections that follow it still reach
    // the registered object, since both sides share it.
    if (mCurrentAnimation && name == mCurrentAnimation->mName && mAnimationView)
        mAnimationView->addAnimation(mCurrentAnimation);
    // With the view dropped, nothing after the root element can be registered.
    if (name == "Animations")
        mAnimationView = nullptr;
}

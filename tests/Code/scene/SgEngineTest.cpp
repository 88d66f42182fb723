/*
 * Drives the engine through init, open, start, stop, close and term, and checks the state after
 * each step, the error slot, the plug-in registries, extension chunks and the device calls. The
 * first two fixture groups begin with an empty error slot and bring up the engine themselves where
 * they need it. The groups built on SceneTest begin with a started engine, so a test that
 * registers plug-ins in its body must stop and close it first. The engine, the error slot and the
 * static logs and counters are shared by the tests, so each test resets what it relies on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/render/SgDevice.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPlugin.h"
#include "Code/scene/SgStream.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/ChunkWriter.h"

namespace {

// Reading empties the slot, so call this once for each expected error and keep the result if it is
// needed twice. An error left unread would hide the next one, because the slot keeps the first
// failure.
SgError TakeError()
{
    SgError e;
    SgErrorGet(&e);
    return e;
}

// The error record outlives the engine's term: these tests start from an empty record and leave one behind.
class EmptyErrorRecord : public ::testing::Test {
protected:
    void SetUp() override { TakeError(); }
    void TearDown() override { TakeError(); }
};

class SgEngineLifeCycle : public EmptyErrorRecord {};
class SgErrorRecord : public EmptyErrorRecord {};

TEST_F(SgEngineLifeCycle, RunsThroughEveryStateTwice)
{
    int display = 0;
    // The second round shows that term leaves nothing behind that would block a new init.
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        EXPECT_EQ(sgEngine->state, SG_ENGINE_INITIALISED);
        // Init alone must have given the frame module its offset; the lookup works before open.
        const int32_t frameOffset = SgEngineGetPluginOffset(SG_PLUGIN_FRAME);
        EXPECT_GT(frameOffset, 0);
        ASSERT_EQ(SgEngineOpen(&display), 1);
        EXPECT_EQ(sgEngine->state, SG_ENGINE_OPENED);
        ASSERT_EQ(SgEngineStart(), 1);
        EXPECT_EQ(sgEngine->state, SG_ENGINE_STARTED);
        EXPECT_EQ(SgEngineTerm(), 0) << "term is refused while an instance is open";
        // A refused term must not change the state, or the stop that follows would start from the
        // wrong one.
        EXPECT_EQ(sgEngine->state, SG_ENGINE_STARTED);
        EXPECT_EQ(SgEngineStop(), 1);
        EXPECT_EQ(sgEngine->state, SG_ENGINE_OPENED);
        EXPECT_EQ(SgEngineClose(), 1);
        EXPECT_EQ(sgEngine->state, SG_ENGINE_INITIALISED);
        EXPECT_EQ(SgEngineTerm(), 1);
        EXPECT_EQ(sgEngine->state, SG_ENGINE_NONE);
        EXPECT_EQ(sgEngineRegistry.currentSize, sgEngineRegistry.baseSize) << "term empties the registries";
    }
}

TEST_F(SgEngineLifeCycle, OpenChecksStateAndDisplay)
{
    int display = 0;
    EXPECT_EQ(SgEngineOpen(&display), 0);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_ENGINE_NOT_INITIALISED}));
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    // This refusal must record no error of its own. The slot keeps the first failure, so an error
    // from here would turn up below in place of the missing argument.
    EXPECT_EQ(SgEngineInit(nullptr, 0, 0x400000), 0);
    EXPECT_EQ(SgEngineOpen(nullptr), 0);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_MISSING_ARGUMENT}));
    EXPECT_EQ(sgEngine->state, SG_ENGINE_INITIALISED);
    EXPECT_EQ(SgEngineTerm(), 1);
}

// A device that refuses chosen messages and passes the rest on.
int32_t s_refused = -1;
int32_t RefusingDevice(int32_t message, void* out, void* in, int32_t number)
{
    // A refused message never reaches GlDeviceSystem. The value -1 is used to refuse nothing.
    if (message == s_refused)
        return 0;
    const int32_t result = GlDeviceSystem(message, out, in, number);
    // Registering fills the device record at out, so the system pointer is set back to this
    // function afterwards. Otherwise later messages could go straight to GlDeviceSystem and miss
    // the refusal.
    if (message == SG_DEVICE_REGISTER)
        static_cast<SgDeviceRecord*>(out)->system = RefusingDevice;
    return result;
}

TEST_F(SgEngineLifeCycle, DeviceRefusalsRecordErrorTwentyFour)
{
    struct Case {
        int32_t message;
        bool openSucceeds;
        bool startSucceeds;
    };
    // A refused registration or function table is recorded as an error but does not stop open or
    // start. A refused open or start message makes that step itself fail.
    const Case cases[] = {
        {SG_DEVICE_REGISTER, true, true},
        {SG_DEVICE_STANDARD_FUNCTIONS, true, true},
        {SG_DEVICE_OPEN, false, false},
        {SG_DEVICE_START, true, false},
    };
    int display = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        // Swapped in after init and before open, so that the messages open sends already pass
        // through RefusingDevice.
        sgEngine->device.system = RefusingDevice;
        s_refused = c.message;
        EXPECT_EQ(SgEngineOpen(&display), c.openSucceeds ? 1 : 0);
        if (c.openSucceeds) {
            // The error module's open (at start) empties the slot, so each step is read on its own.
            const SgError afterOpen = TakeError();
            EXPECT_EQ(SgEngineStart(), c.startSucceeds ? 1 : 0);
            const SgError afterStart = TakeError();
            // If start succeeds, the error must stem from open; if not, from start. With
            // SG_DEVICE_START refused, open returns 1, start returns 0 and the error is taken from
            // afterStart.
            EXPECT_EQ(c.startSucceeds ? afterOpen : afterStart, (SgError{0, SG_ERR_DEVICE}));
            // A failed start leaves the engine opened, so close may follow without a stop.
            EXPECT_EQ(sgEngine->state, c.startSucceeds ? SG_ENGINE_STARTED : SG_ENGINE_OPENED);
            if (c.startSucceeds) {
                EXPECT_EQ(SgEngineStop(), 1);
            }
            // The refusal ends here, so close runs with a device that passes on what it gets.
            s_refused = -1;
            EXPECT_EQ(SgEngineClose(), 1);
        } else {
            EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_DEVICE}));
            // A failed open falls back to the initialised state, which is why term is accepted
            // without a close.
            EXPECT_EQ(sgEngine->state, SG_ENGINE_INITIALISED);
        }
        s_refused = -1;
        EXPECT_EQ(SgEngineTerm(), 1);
    }
}

TEST_F(SgEngineLifeCycle, SingleAllocationModeReleasesEverything)
{
    int display = 0;
    ASSERT_EQ(SgEngineInit(nullptr, SG_ENGINE_SINGLE_ALLOCATIONS, 0x1000), 1);
    // Registration must fall between init and open. The first plug-in's data begins right behind
    // the frame itself, so its offset equals sizeof(SgFrame).
    ASSERT_EQ(SgFrameRegisterPlugin(4, 0x253F202, nullptr, nullptr, nullptr), static_cast<int32_t>(sizeof(SgFrame)));
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    SgFrame* root = SgFrameCreate();
    SgFrameAddChild(root, SgFrameCreate());
    SgFrameDestroyHierarchy(root);
    EXPECT_EQ(SgEngineStop(), 1);
    EXPECT_EQ(SgEngineClose(), 1);
    EXPECT_EQ(SgEngineTerm(), 1);
    // Term takes the registry back to its base size and forgets the id, so the lookup that follows
    // gives -1.
    EXPECT_EQ(sgFrameRegistry.currentSize, sgFrameRegistry.baseSize);
    EXPECT_EQ(SgFrameGetPluginOffset(0x253F202), -1);
}

TEST_F(SgErrorRecord, KeepsTheFirstFailureUntilRead)
{
    struct Step {
        uint32_t pluginId;
        int32_t code;
    };
    struct Case {
        const char* name;
        std::vector<Step> raised;
        SgError expected;
    };
    const Case cases[] = {
        {"nothing pending", {}, kNoError},
        {"first of two is kept", {{0, SG_ERR_NO_CAMERA}, {0, SG_ERR_DEVICE}}, {0, SG_ERR_NO_CAMERA}},
        {"core codes lose the plug-in id", {{1, SG_ERR_OUT_OF_MEMORY}}, {0, SG_ERR_OUT_OF_MEMORY}},
        {"other codes keep it", {{1, SG_ERR_END_OF_STREAM}}, {1, SG_ERR_END_OF_STREAM}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.raised) {
            const SgError e = {s.pluginId, s.code};
            SgErrorSet(&e);
        }
        // With two errors raised, the second is dropped and not queued: the first read gives
        // SG_ERR_NO_CAMERA and the next one gives kNoError. Each case thus leaves an empty slot
        // for the one after it.
        EXPECT_EQ(TakeError(), c.expected);
        EXPECT_EQ(TakeError(), kNoError) << "reading clears the slot";
    }
}

TEST(SgStrings, LibraryVariants)
{
    EXPECT_EQ(SgStringCompareNoCase("Frame", "fRAME"), 0);
    EXPECT_LT(SgStringCompareNoCase("abc", "ABD"), 0);
    // A null string compares as 0, the same result as a match, so a caller can't tell the two
    // apart.
    EXPECT_EQ(SgStringCompareNoCase(nullptr, "x"), 0);
    const char* path = "a\\b\\c";
    // The string holds a, backslash, b, backslash, c, so the last backslash is at index 3.
    EXPECT_EQ(SgStringFindLast(path, '\\'), path + 3);
    EXPECT_EQ(SgStringFindLast(path, '/'), nullptr);
    // The space, the digit and the byte 0xE9 must come through both conversions unchanged.
    char text[] = "Mixed 9\xe9";
    EXPECT_STREQ(SgStringToUpper(text), "MIXED 9\xe9");
    EXPECT_STREQ(SgStringToLower(text), "mixed 9\xe9");
    EXPECT_EQ(SgStringToUpper(nullptr), nullptr);
}

// Registries

std::vector<std::string> s_calls;

// The callbacks log their name and offset, so a test can compare the order of calls. A non-null
// return means success.
void* Ctor(void* object, int32_t offset, int32_t) { s_calls.push_back("ctor" + std::to_string(offset)); return object; }
void* Dtor(void* object, int32_t offset, int32_t) { s_calls.push_back("dtor" + std::to_string(offset)); return object; }
// Returning null is what makes SgRegistryConstruct give up and undo the earlier constructors.
void* FailingCtor(void*, int32_t offset, int32_t) { s_calls.push_back("fail" + std::to_string(offset)); return nullptr; }
void* Copy(void* dst, const void*, int32_t offset, int32_t) { s_calls.push_back("copy" + std::to_string(offset)); return dst; }

class SgRegistryTest : public SceneTest {};

TEST_F(SgRegistryTest, OffsetsSizesAndRefusals)
{
    // The base size is 16 and the maximum 64, so the first plug-in lands at offset 16.
    SgPluginRegistry reg = SgRegistryMake(16, 64);
    struct Case {
        const char* name;
        int32_t size;
        uint32_t id;
        int32_t expectedOffset;
        int32_t expectedSize;
        SgError expectedError;
    };
    // The engine is open, so these go to a registry through the store directly after reopening below.
    const Case cases[] = {
        {"12 bytes advance by 16", 12, 0x100, 16, 32, kNoError},
        {"same id again gives the first offset", 4, 0x100, 16, 32, {0, SG_ERR_PLUGIN_REFUSED}},
        {"8 bytes", 8, 0x101, 32, 40, kNoError},
        {"past the maximum size", 32, 0x102, -1, 40, kNoError},
        {"up to the maximum exactly", 24, 0x103, 40, 64, kNoError},
    };
    EXPECT_EQ(SgRegistryAddPlugin(&reg, 12, 0x100, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_PLUGIN_REFUSED})) << "registration after open";

    ASSERT_EQ(SgEngineStop(), 1);
    ASSERT_EQ(SgEngineClose(), 1);
    // The cases share one registry and must run in order. Sizes round up to a multiple of 8: 12
    // takes 16 bytes and ends at 32, and 8 more end at 40. A further 32 would reach 72, past 64,
    // so the size stays 40, while 24 end at 64 exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SgRegistryAddPlugin(&reg, c.size, c.id, nullptr, nullptr, nullptr), c.expectedOffset);
        EXPECT_EQ(reg.currentSize, c.expectedSize);
        // The two refusals differ. A repeated id returns the existing offset and records an error,
        // while a lack of room returns -1 and records none.
        EXPECT_EQ(TakeError(), c.expectedError);
    }
    EXPECT_EQ(SgRegistryGetPluginOffset(&reg, 0x101), 32);
    EXPECT_EQ(SgRegistryGetPluginOffset(&reg, 0x999), -1);
    ASSERT_EQ(SgEngineOpen(&m_display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    // The registry is a local variable and term walks the registries that hold entries, so the
    // engine is taken down here, while reg still exists.
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    EXPECT_EQ(reg.currentSize, 16) << "term returns every registry to its base size";
    EXPECT_EQ(reg.first, nullptr);
    // Leaves the engine started again, as the test found it.
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    ASSERT_EQ(SgEngineOpen(&m_display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
}

TEST_F(SgRegistryTest, ConstructUndoesEarlierConstructorsOnFailure)
{
    // Registration is refused while the engine is open, so it is closed before the plug-ins are
    // added.
    SgEngineStop();
    SgEngineClose();
    // Static: term, in the tear-down, walks every registry that holds entries.
    static SgPluginRegistry ok;
    static SgPluginRegistry failing;
    ok = SgRegistryMake(8);
    failing = SgRegistryMake(8);
    SgRegistryAddPlugin(&ok, 4, 1, Ctor, Dtor, Copy);
    SgRegistryAddPlugin(&ok, 4, 2, Ctor, Dtor, Copy);
    SgRegistryAddPlugin(&failing, 4, 1, Ctor, Dtor, Copy);
    SgRegistryAddPlugin(&failing, 4, 2, Ctor, Dtor, Copy);
    SgRegistryAddPlugin(&failing, 4, 3, FailingCtor, Dtor, Copy);
    SgRegistryAddPlugin(&failing, 4, 4, Ctor, Dtor, Copy);
    SgEngineOpen(&m_display);
    SgEngineStart();

    // Four entries of 8 bytes behind a base of 8 reach 40, so 64 bytes hold either layout.
    uint8_t object[64] = {};
    s_calls.clear();
    EXPECT_NE(SgRegistryConstruct(&ok, object), nullptr);
    SgRegistryCopy(&ok, object, object);
    SgRegistryDestruct(&ok, object);
    // Construct and copy go in registration order and destruct goes in reverse. The offsets are 8
    // and 16 because a 4-byte entry takes up 8 bytes.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"ctor8", "ctor16", "copy8", "copy16", "dtor16", "dtor8"}));

    s_calls.clear();
    EXPECT_EQ(SgRegistryConstruct(&failing, object), nullptr);
    // Only the constructors that succeeded are undone, last one first. The failing entry at 24
    // gets no destructor call, and the fourth entry at 32 is never reached.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"ctor8", "ctor16", "fail24", "dtor16", "dtor8"}));
}

// Extension chunks: two plug-ins writing one 32-bit value each.
SgStream* ReadValue(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    // Checked before reading, so that a sub-chunk of another length is not read into the 4-byte
    // value. Null reports the failure.
    if (length != 4)
        return nullptr;
    return SgStreamReadInt32(stream, static_cast<uint8_t*>(object) + offset, 4);
}

SgStream* WriteValue(SgStream* stream, int32_t, const void* object, int32_t offset, int32_t)
{
    return SgStreamWriteInt32(stream, static_cast<const uint8_t*>(object) + offset, 4);
}

// The size returned here decides whether a sub-chunk is written: for 0 both its header and its
// value are left out.
int32_t ValueSize(const void* object, int32_t offset, int32_t)
{
    int32_t v;
    memcpy(&v, static_cast<const uint8_t*>(object) + offset, 4);
    return v ? 4 : 0;   // nothing written for zero
}

int s_alwaysCalls = 0;
void* Always(void* object, int32_t, int32_t)
{
    s_alwaysCalls++;
    return object;
}

class SgExtensionTest : public SceneTest {
protected:
    // Registration belongs in this hook because a registry refuses new plug-ins once the engine is
    // open.
    void RegisterPlugins() override
    {
        // With a base of 8 and 8 bytes for each entry, the values lie at 8 and 16 and an object
        // takes 24 bytes.
        m_reg = SgRegistryMake(8);
        SgRegistryAddPlugin(&m_reg, 4, 0x501, nullptr, nullptr, nullptr);
        SgRegistryAddPlugin(&m_reg, 4, 0x502, nullptr, nullptr, nullptr);
        SgRegistrySetStreamCallbacks(&m_reg, 0x501, ReadValue, WriteValue, ValueSize);
        SgRegistrySetStreamCallbacks(&m_reg, 0x502, ReadValue, WriteValue, ValueSize);
        SgRegistrySetAlwaysCallback(&m_reg, 0x502, Always);
    }
    // The id must be registered: for an unknown one the offset is -1 and the reference would point
    // in front of the object.
    int32_t& Value(uint8_t* object, uint32_t id) { return *reinterpret_cast<int32_t*>(object + SgRegistryGetPluginOffset(&m_reg, id)); }
    SgPluginRegistry m_reg;
};

TEST_F(SgExtensionTest, WritesAndReadsBackSkippingUnknownSubChunks)
{
    alignas(8) uint8_t object[24] = {};
    Value(object, 0x501) = 0;   // sized 0: not written
    Value(object, 0x502) = 77;
    // The entry 0x501 adds nothing. The entry 0x502 adds a 12-byte sub-chunk header and a 4-byte
    // value, which makes 16; the header of the extension chunk itself is not counted.
    EXPECT_EQ(SgRegistryGetExtensionSize(&m_reg, object), 16);
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, nullptr);
    ASSERT_NE(SgRegistryWriteExtension(&m_reg, out, object), nullptr);
    SgMemoryArg written = {};
    // Closing a memory stream hands its buffer to the caller, so the bytes are copied first and
    // the buffer is then released with SgFree.
    SgStreamClose(out, &written);
    std::vector<uint8_t> bytes(written.start, written.start + written.length);
    SgFree(written.start);

    testkit::ChunkWriter expected;
    expected.Begin(testkit::kChunkExtension).Begin(0x502).I32(77).End().End();
    EXPECT_EQ(bytes, expected.Take());

    // An unknown plug-in's sub-chunk ahead of the known one is skipped by length.
    testkit::ChunkWriter w;
    w.Begin(testkit::kChunkExtension).Begin(0x7777).Zeros(9).End().Begin(0x501).I32(5).End().Begin(0x502).I32(6).End().End();
    alignas(8) uint8_t read[24] = {};
    s_alwaysCalls = 0;
    ReadStream in(w.Take());
    ASSERT_NE(SgRegistryReadExtension(&m_reg, in, read), nullptr);
    EXPECT_EQ(Value(read, 0x501), 5);
    EXPECT_EQ(Value(read, 0x502), 6);
    // Only 0x502 has an Always callback, so one read of the extension must count exactly one call.
    EXPECT_EQ(s_alwaysCalls, 1);
    EXPECT_EQ(TakeError(), kNoError);
}

TEST_F(SgExtensionTest, SkipPassesOverTheWholeChunk)
{
    testkit::ChunkWriter w;
    w.Begin(testkit::kChunkExtension).Begin(0x501).I32(5).End().Begin(0x9).Zeros(3).End().End().I32(0x1234);
    ReadStream in(w.Take());
    // Reading and skipping both expect the stream at the header of the extension chunk, not behind
    // it. The marker 0x1234 follows the chunk, so reading it next proves that the skip ended
    // exactly at the chunk's end.
    ASSERT_NE(SgRegistrySkipExtension(&m_reg, in), nullptr);
    int32_t after = 0;
    ASSERT_NE(SgStreamReadInt32(in, &after, 4), nullptr);
    EXPECT_EQ(after, 0x1234);
}

class SgDevicePassThroughTest : public SceneTest {};

TEST_F(SgDevicePassThroughTest, RenderStatesNeedACamera)
{
    EXPECT_EQ(SgRenderStateSet(8, 1), 0);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_NO_CAMERA}));
    // Any non-null pointer passes the camera check here. It does not point to a camera, so it must
    // be cleared again before the test ends.
    sgEngine->currentCamera = reinterpret_cast<SgCamera*>(&m_display);
    EXPECT_EQ(SgRenderStateSet(8, 1), 1);
    intptr_t value = 0;
    EXPECT_EQ(SgRenderStateGet(8, &value), 1);
    EXPECT_EQ(value, 1);
    sgEngine->currentCamera = nullptr;
}

TEST_F(SgDevicePassThroughTest, VideoModesAndDepthRange)
{
    SgVideoMode mode = {};
    ASSERT_EQ(SgEngineGetVideoModeInfo(&mode, 0), &mode);
    EXPECT_EQ(mode.depth, 32);
    EXPECT_EQ(mode.flags & 1, 1);
    // Mode 3 is refused: the call returns null and not &mode, and it records a device error.
    EXPECT_EQ(SgEngineGetVideoModeInfo(&mode, 3), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_DEVICE}));
    EXPECT_EQ(SgEngineGetCurrentVideoMode(), 0);
    EXPECT_EQ(SgDeviceGetNearDepth(), 0.0f);
    EXPECT_EQ(SgDeviceGetFarDepth(), 1.0f);
    EXPECT_EQ(sgEngine->device.gamma, 1.0f);
    EXPECT_NE(sgEngine->stdFunc[SG_STD_RASTER_CREATE], nullptr);
}

} // namespace

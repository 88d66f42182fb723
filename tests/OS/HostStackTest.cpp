// Proof that this machine has the real GL ES and sound stacks the platform layer is built on.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include "testkit/Headless.h"

namespace {

TEST(HostStack, HeadlessGlEsContextClearsAndReadsBack)
{
    // SDL chooses its video driver during SDL_Init, so the headless choice has to be made before
    // it.
    testkit::UseHeadlessDevices();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL reads these attributes when it creates the window and the context, so setting them later
    // would have no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 64, 32, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    ASSERT_NE(ctx, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window, ctx), 0);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // An ES context names itself in its version string, so a desktop GL context would be caught
    // here.
    EXPECT_NE(std::string(version).find("OpenGL ES"), std::string::npos) << version;

    glViewport(0, 0, 64, 32);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], 255);
    // 0.5 * 255 is 127.5, which a driver may store as 127 or 128, hence the tolerance of one.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);

    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(HostStack, OpenAlNullDeviceTakesSourcesAndBuffers)
{
    testkit::UseHeadlessDevices();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(alcMakeContextCurrent(context));

    // 441 samples at 44100 Hz are 10 ms of silence.
    short samples[441] = {};
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof samples, 44100);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    alSourceStop(source);
    // The source goes first because OpenAL refuses to delete a buffer that is still attached to
    // one. The context is then released before it is destroyed, and the device can close only once
    // it has no contexts left.
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    EXPECT_TRUE(alcCloseDevice(device));
}

} // namespace

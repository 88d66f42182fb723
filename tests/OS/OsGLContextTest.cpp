/*
 * Passes one GL context from the test thread to a second thread and back, checking ownership on
 * the way. The second thread draws and stores what it saw in Share, and the test thread asserts on
 * that after the join.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <atomic>

#include "OS/OsGLContext.h"
#include "OS/OsThread.h"
#include "testkit/HeadlessGL.h"

namespace {

struct Share {
    // Starts at neither 0 (context made current) nor 1 (none registered), so a thread body that
    // never ran fails the check.
    std::atomic<int> made{-1};
    std::atomic<bool> owned{false};
    unsigned char pixel[4] = {};
};

TEST(OsGLContext, HandsTheContextToAnotherThreadAndBack)
{
    // With no context registered (a test before may have kept one) there is nothing to make current.
    OsGLContextRegister(nullptr, nullptr, false);
    EXPECT_EQ(OsMakeGLContextCurrent(), 1);
    testkit::HeadlessGL gl(32, 32);
    ASSERT_TRUE(gl.Ok());
    EXPECT_TRUE(OsGLContextOwnedByCaller());
    OsReleaseGLContext();
    EXPECT_FALSE(OsGLContextOwnedByCaller());

    Share share;
    OsThread* t = OsThreadCreate(
        [](void* p) {
            auto* s = static_cast<Share*>(p);
            s->made = OsMakeGLContextCurrent();
            s->owned = OsGLContextOwnedByCaller();
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, s->pixel);
            OsSwapBuffers();
            // A context can be current on only one thread at a time, so it is let go here for the
            // test thread to take back.
            OsReleaseGLContext();
        },
        &share, 2, "RenderQueue", 0, 3);
    ASSERT_NE(t, nullptr);
    OsThreadJoin(t);
    OsThreadDestroy(t);
    EXPECT_EQ(share.made, 0);
    EXPECT_TRUE(share.owned);
    EXPECT_EQ(share.pixel[1], 255);
    EXPECT_EQ(share.pixel[0], 0);

    EXPECT_EQ(OsMakeGLContextCurrent(), 0);
    EXPECT_TRUE(OsGLContextOwnedByCaller());
}

} // namespace

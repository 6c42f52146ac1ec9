// The upload thread: its jobs run in order on a thread of their own with a
// context of their own, what they upload is the main context's once Wait
// returns, their failures reach Wait, and a thread that could not make its
// context runs none.
#include "gfx/upload_thread.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "support/gl_context.h"

namespace {

class UploadThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGlContext()); }
};

TEST_F(UploadThreadTest, JobsRunInOrderInTheirOwnContextAndTheirTexturesAreSeenAfterWait) {
    std::unique_ptr<UploadThread> thread = UploadThread::Start();
    ASSERT_NE(thread, nullptr);
    GLuint name = 0;
    glGenTextures(1, &name);
    // State of the main context only: the thread's context keeps its own.
    glPixelTransferf(GL_RED_SCALE, 2.0f);

    const std::vector<uint8_t> texels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    std::vector<int> order;
    std::thread::id where;
    bool context = false;
    float redScale = 0.0f;
    thread->Submit([&] {
        order.push_back(1);
        where = std::this_thread::get_id();
        context = glGetString(GL_VERSION) != nullptr;
        glGetFloatv(GL_RED_SCALE, &redScale);
    });
    thread->Submit([&] {
        order.push_back(2);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    thread->Submit([&] { order.push_back(3); });
    thread->Wait();
    glPixelTransferf(GL_RED_SCALE, 1.0f);

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_TRUE(context);
    EXPECT_EQ(redScale, 1.0f);
    std::vector<uint8_t> back(texels.size(), 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(back, texels);
    glDeleteTextures(1, &name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(UploadThreadTest, AFailedJobReachesWaitAndTheNextOnesStillRun) {
    std::unique_ptr<UploadThread> thread = UploadThread::Start();
    ASSERT_NE(thread, nullptr);
    bool ran = false;
    thread->Submit([] { throw std::runtime_error("refused"); });
    thread->Submit([&] { ran = true; });
    EXPECT_THROW(thread->Wait(), std::runtime_error);
    EXPECT_TRUE(ran);
    thread->Submit([&] { ran = false; });
    EXPECT_NO_THROW(thread->Wait());
    EXPECT_FALSE(ran);
}

// The headless platform makes the shared context on the thread itself, so
// Start does not wait to learn that it failed there: every job then fails
// without running, and the next thread has its context again.
TEST_F(UploadThreadTest, AThreadWithoutItsContextRunsNoJob) {
    ASSERT_TRUE(plat::SharedContextOnAnyThread());
    plat::headless::FailNext(plat::headless::Step::SharedContext);
    std::unique_ptr<UploadThread> thread = UploadThread::Start();
    ASSERT_NE(thread, nullptr);
    bool ran = false;
    thread->Submit([&] { ran = true; });
    EXPECT_THROW(thread->Wait(), std::runtime_error);
    EXPECT_FALSE(ran);
    thread.reset();

    thread = UploadThread::Start();
    ASSERT_NE(thread, nullptr);
    thread->Submit([&] { ran = glGetString(GL_VERSION) != nullptr; });
    EXPECT_NO_THROW(thread->Wait());
    EXPECT_TRUE(ran);
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include "display/gl_window.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DirectDrawUseHeadless(true);
    static GLWindow window("borvindalesk 20005 invitation", 640, 480, 0);
    ASSERT_EQ(window.failure, "");
  }
  void SetUp() override {
    quitRequested = 0;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

TEST_F(WindowTest, WindowProcTurnsCloseAndEscapeIntoTheQuitRequest) {
  struct Case {
    UINT message;
    WPARAM key;
    int quit;
  };
  const Case cases[] = {{WM_KEYDOWN, VK_ESCAPE, 1}, {WM_KEYDOWN, 'A', 0}, {WM_KEYDOWN, VK_SPACE, 0},
                        {WM_CLOSE, 0, 1},           {WM_KEYUP, VK_ESCAPE, 0}, {WM_PAINT, 0, 0}};
  for (const Case& k : cases) {
    quitRequested = 0;
    EXPECT_EQ(WindowProc(windowHandle, k.message, k.key, 0), 0);
    EXPECT_EQ(quitRequested, k.quit) << "message " << k.message << " key " << k.key;
  }
  // Destruction posts the quit message and nothing else.
  quitRequested = 0;
  WindowProc(windowHandle, WM_DESTROY, 0, 0);
  EXPECT_EQ(quitRequested, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(WindowTest, PresentFrameCopiesThroughThePitchAndShowsAtTheClientOrigin) {
  std::vector<uint32_t> frame(640 * 480);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  EXPECT_EQ(PresentFrame(frame.data(), 640, 480), 1);  // no message pending: still drawn
  int w = 0, h = 0;
  const uint32_t* screen = DirectDrawHeadlessScreen(&w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(screen[i], frame[i]) << i;
}

TEST_F(WindowTest, PresentFrameDispatchesOneMessageAndStopsAtQuit) {
  std::vector<uint32_t> a(640 * 480, 0x111111), b(640 * 480, 0x222222);
  PresentFrame(a.data(), 640, 480);
  PostMessageA(windowHandle, WM_KEYDOWN, 'B', 0);
  PostMessageA(windowHandle, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(PresentFrame(a.data(), 640, 480), 1);
  EXPECT_EQ(quitRequested, 0);  // one message per frame: Escape still waits
  EXPECT_EQ(PresentFrame(a.data(), 640, 480), 1);
  EXPECT_EQ(quitRequested, 1);

  PostQuitMessage(0);
  EXPECT_EQ(PresentFrame(b.data(), 640, 480), 0);
  EXPECT_EQ(DirectDrawHeadlessScreen(nullptr, nullptr)[1234], 0x111111u);  // nothing drawn
}

TEST_F(WindowTest, OuterSizeFormulaGivesBackTheClientSize) {
  const int outerW = 640 + 2 * GetSystemMetrics(SM_CYFRAME);
  const int outerH = 480 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CXFRAME);
  EXPECT_GT(outerW, 640);
  EXPECT_GT(outerH, 480);
  int cw = 0, ch = 0;
  SDL_GetWindowSize(WindowSdlHandle(windowHandle), &cw, &ch);
  EXPECT_EQ(cw, 640);
  EXPECT_EQ(ch, 480);
}

}  // namespace

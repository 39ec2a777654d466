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
  const Case cases[] = {{WM_KEYDOWN, VK_ESCAPE, 1}, {WM_KEYDOWN, 'A', 0},       {WM_KEYDOWN, VK_SPACE, 0},
                        {WM_CLOSE, 0, 1},           {WM_KEYUP, VK_ESCAPE, 0},    {WM_PAINT, 0, 0},
                        {WM_SYSKEYDOWN, VK_ESCAPE, 1}, {WM_SYSKEYUP, VK_ESCAPE, 0}};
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

TEST_F(WindowTest, PresentFrameShowsTheFrameAsItIsNowAtTheClientOrigin) {
  std::vector<uint32_t> frame(640 * 480);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  int w = 0, h = 0;
  for (int round = 0; round < 2; ++round) {  // the second time, the same frame changed in place
    if (round == 1)
      for (size_t i = 0; i < frame.size(); i += 3) frame[i] ^= 0x5A5A5A;
    EXPECT_EQ(PresentFrame(frame.data(), 640, 480), 1);  // no message pending: still drawn
    const uint32_t* screen = DirectDrawHeadlessScreen(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(screen[i], frame[i]) << "round " << round << " pixel " << i;
  }
}

// The frame surface over the caller's pixels: rows through the given pitch, and the
// descriptions it refuses leave it as it was.
TEST_F(WindowTest, FrameSurfaceOverCallerPixelsBlitsThroughItsPitch) {
  constexpr int PAD = 5;
  std::vector<uint32_t> padded((640 + PAD) * 480, 0xABCDEF);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) padded[y * (640 + PAD) + x] = static_cast<uint32_t>(y * 640 + x);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_LPSURFACE | DDSD_PITCH;
  desc.lPitch = (640 + PAD) * 4;
  desc.lpSurface = padded.data();
  ASSERT_EQ(frameSurface->SetSurfaceDesc(&desc, 0), DD_OK);

  DDSURFACEDESC bad = desc;
  bad.lPitch = 639 * 4;  // shorter than a row
  EXPECT_EQ(frameSurface->SetSurfaceDesc(&bad, 0), DDERR_INVALIDPARAMS);
  bad = desc;
  bad.dwFlags |= DDSD_WIDTH;
  bad.dwWidth = 320;  // not the surface's size
  EXPECT_EQ(frameSurface->SetSurfaceDesc(&bad, 0), DDERR_INVALIDPARAMS);
  bad = desc;
  bad.lpSurface = nullptr;
  EXPECT_EQ(frameSurface->SetSurfaceDesc(&bad, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(primarySurface->SetSurfaceDesc(&desc, 0), DDERR_INVALIDPARAMS);

  POINT origin{0, 0};
  ClientToScreen(windowHandle, &origin);
  RECT to{origin.x, origin.y, origin.x + 640, origin.y + 480}, from{0, 0, 640, 480};
  ASSERT_EQ(primarySurface->Blt(&to, frameSurface, &from, DDBLT_WAIT, nullptr), DD_OK);
  const uint32_t* screen = DirectDrawHeadlessScreen(nullptr, nullptr);
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(screen[i], static_cast<uint32_t>(i)) << i;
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

// SDL key events become the key messages the window procedure reads: Alt held makes them
// system keys, function keys get their virtual keys, auto-repeat is marked.
TEST_F(WindowTest, SdlKeysBecomeKeyMessagesWithAltAsSystemKeys) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    bool down, repeat;
    UINT message;
    WPARAM vk;
    LPARAM lParam;
  } cases[] = {
      {SDLK_F11, KMOD_NONE, true, false, WM_KEYDOWN, VK_F11, 0},
      {SDLK_F1, KMOD_NONE, true, false, WM_KEYDOWN, VK_F1, 0},
      {SDLK_RETURN, KMOD_LALT, true, false, WM_SYSKEYDOWN, VK_RETURN, KEY_ALT_HELD},
      {SDLK_RETURN, KMOD_RALT, false, false, WM_SYSKEYUP, VK_RETURN, KEY_ALT_HELD},
      {SDLK_RETURN, KMOD_NONE, true, false, WM_KEYDOWN, VK_RETURN, 0},
      {SDLK_ESCAPE, KMOD_NONE, true, false, WM_KEYDOWN, VK_ESCAPE, 0},
      {SDLK_F11, KMOD_NONE, true, true, WM_KEYDOWN, VK_F11, KEY_WAS_DOWN},
      {SDLK_q, KMOD_NONE, false, false, WM_KEYUP, 'Q', 0},
  };
  // All queued first: SDL ends each polling pass at a marker it queues, so an event pushed
  // after a pass has started would only come out on the pass after.
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = c.key;
    e.key.keysym.mod = c.mod;
    e.key.repeat = c.repeat;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  for (const Case& c : cases) {
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << c.key;
    EXPECT_EQ(m.message, c.message) << c.key;
    EXPECT_EQ(m.wParam, c.vk) << c.key;
    EXPECT_EQ(m.lParam, c.lParam) << c.key;
  }
}

// F11 and Alt+Enter switch between window and fullscreen, once per press; the cursor is
// hidden exactly while fullscreen, and the window comes back at its client size.
TEST_F(WindowTest, F11AndAltEnterToggleFullscreenAndTheCursor) {
  struct Key {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    bool switches;
  } keys[] = {
      {WM_KEYDOWN, VK_F11, 0, true},
      {WM_KEYDOWN, VK_F11, KEY_WAS_DOWN, false},  // held down
      {WM_KEYUP, VK_F11, 0, false},
      {WM_KEYDOWN, VK_F11, 0, true},
      {WM_SYSKEYDOWN, VK_RETURN, KEY_ALT_HELD, true},
      {WM_KEYDOWN, VK_RETURN, 0, false},  // Enter alone
      {WM_SYSKEYDOWN, VK_RETURN, KEY_ALT_HELD, true},
      {WM_SYSKEYDOWN, VK_F11, KEY_ALT_HELD, true},
  };
  bool fullscreen = false;
  ASSERT_FALSE(IsWindowFullscreen(windowHandle));
  for (const Key& k : keys) {
    WindowProc(windowHandle, k.message, k.key, k.lParam);
    if (k.switches) fullscreen = !fullscreen;
    SCOPED_TRACE(testing::Message() << "message " << k.message << " key " << k.key);
    EXPECT_EQ(IsWindowFullscreen(windowHandle), fullscreen);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), fullscreen ? SDL_DISABLE : SDL_ENABLE);
    int w = 0, h = 0;
    SDL_GetWindowSize(WindowSdlHandle(windowHandle), &w, &h);
    if (!fullscreen) {
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 480);
    } else {
      SDL_Rect bounds;
      ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
      EXPECT_EQ(w, bounds.w);
      EXPECT_EQ(h, bounds.h);
    }
  }
  EXPECT_TRUE(IsWindowFullscreen(windowHandle));
  ToggleFullscreen(windowHandle);
  EXPECT_FALSE(IsWindowFullscreen(windowHandle));
  EXPECT_EQ(quitRequested, 0);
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

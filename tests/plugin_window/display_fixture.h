// The test program's one virtual display, started by the first test that needs it
// and stopped when the program ends, plus what the tests read back from it.
#pragma once

// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "tests/plugin_window/fake_host.h"
#include "tests/support/xvfb.h"

inline xvfb_server &shared_xvfb() {
  static xvfb_server server;
  return server;
}

inline bool start_shared_display() {
  xvfb_server &server = shared_xvfb();
  if (server.pid > 0) return true;
  return xvfb_start(&server);
}

// Tests without a display run with DISPLAY unset and the plug-in disconnected.
struct without_display {
  std::string saved;
  without_display() {
    reset_plugin();
    const char *display = getenv("DISPLAY");
    saved = display ? display : "";
    unsetenv("DISPLAY");
  }
  ~without_display() {
    reset_plugin();
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  }
};

// Each test starts with a fresh plug-in and its own observing connection.
class DisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(start_shared_display()) << "Xvfb did not start"; }
  void SetUp() override {
    reset_plugin();
    observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
  }
  void TearDown() override {
    if (observer) XCloseDisplay(observer);
    reset_plugin();
  }
  // Lets the server finish what the plug-in sent before anything is read back.
  void settle() {
    if (x11_display()) XSync(x11_display(), False);
    XSync(observer, False);
  }
  // The pixel of a window (0 for the root) as 0xRRGGBB.
  uint32_t pixel(uint64_t window, int x, int y) {
    settle();
    Window target = window ? window : DefaultRootWindow(observer);
    XImage *image = XGetImage(observer, target, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEF;
    uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
  }
  // How many pixels of the area have the colour.
  int count_colour(uint64_t window, int x, int y, int w, int h, uint32_t rgb) {
    settle();
    Window target = window ? window : DefaultRootWindow(observer);
    XImage *image = XGetImage(observer, target, x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++)
        if ((static_cast<uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFF) == rgb) count++;
    XDestroyImage(image);
    return count;
  }
  // Asks the window to close, as a window manager's close button does.
  void send_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    event.xclient.message_type = XInternAtom(observer, "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(observer, "WM_DELETE_WINDOW", False));
    XSendEvent(observer, window, False, NoEventMask, &event);
    XSync(observer, False);
  }
  Display *observer = nullptr;
};

class display_environment : public testing::Environment {
 public:
  // The plug-in lets go of the server first: losing it would end the program.
  void TearDown() override {
    reset_plugin();
    xvfb_stop(&shared_xvfb());
  }
};

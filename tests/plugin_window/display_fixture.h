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
  // Whether the window stands at (x, y) in its parent with the size given.
  testing::AssertionResult placed(uint64_t window, int x, int y, int width, int height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(observer, window, &attributes)) return testing::AssertionFailure() << "no window";
    if (attributes.x == x && attributes.y == y && attributes.width == width && attributes.height == height)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << attributes.width << "x" << attributes.height << "+" << attributes.x << "+"
                                       << attributes.y;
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

// A plain white window of 320 x 240 at (600, 400) that another program hands
// over: a preview window, or a screensaver manager's window.
class HandedWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(observer, DefaultScreen(observer));
    parent = XCreateWindow(observer, DefaultRootWindow(observer), 600, 400, 320, 240, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(observer, parent);
    XSync(observer, False);
  }
  void TearDown() override {
    if (parent) XDestroyWindow(observer, parent);
    DisplayTest::TearDown();
  }
  uint64_t parent_of(uint64_t window) {
    Window root = 0, found_parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(observer, window, &root, &found_parent, &children, &count)) return 0;
    if (children) XFree(children);
    return found_parent;
  }
  Window parent = 0;
};

class display_environment : public testing::Environment {
 public:
  // The plug-in lets go of the server first: losing it would end the program.
  void TearDown() override {
    reset_plugin();
    xvfb_stop(&shared_xvfb());
  }
};

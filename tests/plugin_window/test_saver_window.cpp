// The window under a screensaver manager: a child of the manager's window sized to
// it (or the root itself), keys, mouse and focus left to the manager, and the
// manager's SIGTERM or SIGINT, or its window going away, ending the window at the
// next message pump.
#include <signal.h>

#include "platform/screensaver.h"
#include "tests/plugin_window/display_fixture.h"

namespace {

// Holds SIGTERM and SIGINT for one test and takes back whatever was raised.
struct held_termination {
  sigset_t before;
  held_termination() {
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    saver_defer_termination();
  }
  ~held_termination() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal_number : {SIGTERM, SIGINT}) {
      if (sigismember(&pending, signal_number) != 1) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal_number);
      int taken = 0;
      sigwait(&one, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
};

win_msg message_of(win_msg_kind kind, int32_t vk = 0, int16_t x = 0, int16_t y = 0, bool left = false) {
  win_msg message{};
  message.kind = kind;
  message.window = vexaWinState.hwnd;
  message.vk = vk;
  message.x = x;
  message.y = y;
  message.left = left;
  return message;
}

// The handed window is the manager's window here.
class SaverWindowTest : public HandedWindowTest {
 protected:
  void TearDown() override {
    saver_hand_over({SAVER_NONE, 0});
    HandedWindowTest::TearDown();
  }
};

TEST_F(SaverWindowTest, ManagerWindowGetsAChildSizedToItThatTakesNoInput) {
  saver_hand_over({SAVER_WINDOW, parent});
  ASSERT_EQ(run_win({"win", "create", "-fullscreen"}).status, 0);
  uint64_t hwnd = vexaWinState.hwnd;
  EXPECT_EQ(fake_host::result, std::to_string(hwnd));
  EXPECT_EQ(vexaWinState.saver, 1);
  settle();
  EXPECT_EQ(parent_of(hwnd), parent);
  EXPECT_TRUE(placed(hwnd, 0, 0, 320, 240));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer, hwnd, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  // The manager's grabs and its own window see every key and pointer event.
  EXPECT_EQ(attributes.all_event_masks & (KeyPressMask | PointerMotionMask | ButtonPressMask | FocusChangeMask), 0);
  run_win({"win", "width"});
  EXPECT_EQ(fake_host::result, "320");
  run_win({"win", "height"});
  EXPECT_EQ(fake_host::result, "240");
  run_win({"win", "rect", "0", "0", "1000", "1000", "red", "1", "-fill"});
  EXPECT_EQ(pixel(0, 610, 410), 0xff0000u);
  EXPECT_NE(pixel(0, 590, 410), 0xff0000u);
  // No time limit and no preview: nothing ends it but the manager.
  EXPECT_EQ(vexaWinState.preview, 0);
  run_win({"win", "active"});
  EXPECT_EQ(fake_host::result, "1");
}

TEST_F(SaverWindowTest, KeysMouseAndFocusAreTheManagers) {
  saver_hand_over({SAVER_WINDOW, parent});
  ASSERT_EQ(run_win({"win", "create", "-fullscreen", "-movequit", "-closeonlostfocus"}).status, 0);
  int32_t cursor = x11_cursor_count();
  for (const win_msg &message :
       {message_of(WIN_MSG_KEYDOWN, WIN_VK_ESCAPE), message_of(WIN_MSG_KEYDOWN, WIN_VK_SPACE),
        message_of(WIN_MSG_MOUSEMOVE, 0, 300, 300, true), message_of(WIN_MSG_MOUSEMOVE, 0, 5, 5),
        message_of(WIN_MSG_MOUSEMOVE, 0, 200, 200), message_of(WIN_MSG_KILLFOCUS)}) {
    window_proc(vexaWinState.hwnd, message);
    EXPECT_EQ(vexaWinState.active, 1) << message.kind;
  }
  EXPECT_EQ(x11_cursor_count(), cursor);
  // Closing stays an exit event.
  window_proc(vexaWinState.hwnd, message_of(WIN_MSG_CLOSE));
  EXPECT_EQ(vexaWinState.active, 0);
}

TEST_F(SaverWindowTest, TerminationRequestEndsTheWindowAtTheNextPump) {
  held_termination held;
  for (int signal_number : {SIGTERM, SIGINT}) {
    reset_plugin();
    saver_hand_over({SAVER_WINDOW, parent});
    ASSERT_EQ(run_win({"win", "create", "-fullscreen"}).status, 0);
    run_win({"win", "cursor", "hide"});
    uint64_t hwnd = vexaWinState.hwnd;
    raise(signal_number);
    // "win active" answers before it pumps, as for any exit event.
    run_win({"win", "active"});
    EXPECT_EQ(fake_host::result, "1");
    run_win({"win", "active"});
    EXPECT_EQ(fake_host::result, "0") << signal_number;
    EXPECT_FALSE(x11_window_alive(hwnd));
    EXPECT_EQ(x11_cursor_count(), -1);  // hidden twice, shown once: as for ESC
    EXPECT_EQ(_lib_cleanup(0), 255);    // open until "win close", as for any exit event
    run_win({"win", "close"});
    EXPECT_EQ(_lib_cleanup(0), 0);
    EXPECT_EQ(vexaWinState.saver, 0);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    int taken = 0;
    sigwait(&one, &taken);
  }
}

TEST_F(SaverWindowTest, ManagerWindowGoingAwayEndsTheWindow) {
  saver_hand_over({SAVER_WINDOW, parent});
  ASSERT_EQ(run_win({"win", "create", "-fullscreen"}).status, 0);
  XDestroyWindow(observer, parent);
  XSync(observer, False);
  parent = 0;
  win_sleep_ms(50);
  run_win({"win", "active"});
  run_win({"win", "active"});
  EXPECT_EQ(fake_host::result, "0");
  EXPECT_EQ(run_win({"win", "rect", "10", "10", "40", "40", "red", "1", "-fill"}).status, 0);
  run_win({"win", "close"});
  EXPECT_EQ(_lib_cleanup(0), 0);
}

TEST_F(SaverWindowTest, PendingTerminationLeavesAnOrdinaryWindowAlone) {
  held_termination held;
  ASSERT_EQ(run_win({"win", "create", "-fullscreen"}).status, 0);
  raise(SIGTERM);
  run_win({"win", "snooze", "50"});
  run_win({"win", "active"});
  run_win({"win", "active"});
  EXPECT_EQ(fake_host::result, "1");
}

TEST_F(SaverWindowTest, RootTargetDrawsOnTheRootAndClearsItAtClose) {
  saver_hand_over({SAVER_ROOT, 0});
  ASSERT_EQ(run_win({"win", "create", "-fullscreen"}).status, 0);
  EXPECT_EQ(vexaWinState.hwnd, DefaultRootWindow(observer));
  int32_t width = 0, height = 0;
  x11_screen_size(&width, &height);
  run_win({"win", "width"});
  EXPECT_EQ(fake_host::result, std::to_string(width));
  run_win({"win", "rect", "10", "10", "50", "50", "red", "1", "-fill"});
  EXPECT_EQ(pixel(0, 20, 20), 0xff0000u);
  run_win({"win", "close"});
  EXPECT_EQ(pixel(0, 20, 20), 0u);
  // The root is still there for everyone else.
  XWindowAttributes attributes{};
  EXPECT_TRUE(XGetWindowAttributes(observer, DefaultRootWindow(observer), &attributes));
}

TEST_F(SaverWindowTest, ManagerWindowThatIsGoneFailsTheCreate) {
  saver_hand_over({SAVER_WINDOW, 12345});
  win_call call = run_win({"win", "create", "-fullscreen"});
  EXPECT_EQ(call.status, 1);
  EXPECT_NE(call.output.find("win create: Failed to create a window"), std::string::npos) << call.output;
  EXPECT_EQ(fake_host::result, "0");
  EXPECT_EQ(vexaWinState.open, 0);
  EXPECT_EQ(_lib_cleanup(0), 0);
}

}  // namespace

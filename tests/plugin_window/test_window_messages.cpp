// The window's message logic on neutral messages (no display needed), the
// translation of X events into them, and the window itself under a virtual display.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "tests/plugin_window/display_fixture.h"

namespace {

// Checks the window code at three depths, mostly from tables of rows. Hand-built win_msg values go
// straight to window_proc, and the tests then read the global vexaWinState and the cursor count.
// Hand-built XEvents go through x11_translate_event, and the tests inspect the win_msg it fills.
// The rest issue "win" commands through run_win and look at fake_host::result, the state and the
// observer connection. Because vexaWinState outlives a single window, loops that create one per
// round call reset_plugin first. The environment is registered during static initialisation,
// before the tests run, and googletest owns it.
testing::Environment *const kDisplayEnvironment = testing::AddGlobalTestEnvironment(new display_environment);

constexpr uint64_t kWindow = 0x400001;  // a window id for messages; no display is open

// Both buttons default to up, so a call with two coordinates is a plain move; setting either one
// makes it a drag, which window_proc judges by a different rule.
win_msg move(int16_t x, int16_t y, bool left = false, bool right = false) {
  win_msg message{};
  message.kind = WIN_MSG_MOUSEMOVE;
  message.window = kWindow;
  message.x = x;
  message.y = y;
  message.left = left;
  message.right = right;
  return message;
}

win_msg simple(win_msg_kind kind, int32_t vk = 0) {
  win_msg message{};
  message.kind = kind;
  message.window = kWindow;
  message.vk = vk;
  return message;
}

// Imitates an open, active window by setting the state by hand, so window_proc runs without a
// display. The reset in TearDown keeps the made-up handle from reaching a later test as if it were
// a real window.
class WindowProcTest : public testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because the fields set below must survive it. The move rows also
    // compare absolute cursor counts, so each test has to start from 0.
    reset_plugin();
    vexaWinState.hwnd = kWindow;
    vexaWinState.open = vexaWinState.active = 1;
  }
  void TearDown() override { reset_plugin(); }
};

// ---------------------------------------------------------------- exit events

struct ExitRow {
  const char *name;
  win_msg message;
  bool preview;           // after "win preview": no drag ends it, no focus loss
  bool closeonlostfocus;
  bool ends;              // active cleared
  int32_t cursor_shown;   // display count raised by
};

class WindowExitTest : public WindowProcTest, public testing::WithParamInterface<ExitRow> {};

TEST_P(WindowExitTest, ExitEventsEndTheWindowAndShowTheCursor) {
  const ExitRow &row = GetParam();
  if (row.preview) {
    // The same two values that "win preview" leaves behind, set directly because no parent window
    // exists here.
    vexaWinState.preview = 1;
    vexaWinState.quit_on_drag = 0;
  }
  vexaWinState.closeonlostfocus = row.closeonlostfocus;
  // Only the difference counts here: showing the cursor raises a counter, it does not set a flag.
  int32_t before = x11_cursor_count();
  window_proc(kWindow, row.message);
  EXPECT_EQ(vexaWinState.active, row.ends ? 0 : 1);
  EXPECT_EQ(x11_cursor_count() - before, row.cursor_shown);
  // Ending the window never clears the handle or the open flag.
  EXPECT_EQ(vexaWinState.hwnd, kWindow);
  EXPECT_EQ(vexaWinState.open, 1);
}

// The drag rows send a first move with no remembered point, so it is the held button that ends the
// window, not a distance. For a focus loss, closeonlostfocus decides whether anything happens at
// all, while preview only prevents the ending: "focus_loss_in_preview" still raises the cursor
// count by 1 but stays active.
INSTANTIATE_TEST_SUITE_P(
    Messages, WindowExitTest,
    testing::Values(ExitRow{"close", simple(WIN_MSG_CLOSE), false, false, true, 1},
                    ExitRow{"escape", simple(WIN_MSG_KEYDOWN, WIN_VK_ESCAPE), false, false, true, 1},
                    ExitRow{"space", simple(WIN_MSG_KEYDOWN, WIN_VK_SPACE), false, false, true, 1},
                    ExitRow{"other_key", simple(WIN_MSG_KEYDOWN, WIN_VK_OTHER), false, false, false, 0},
                    ExitRow{"left_drag", move(300, 300, true, false), false, false, true, 1},
                    ExitRow{"right_drag", move(300, 300, false, true), false, false, true, 1},
                    ExitRow{"drag_in_preview", move(300, 300, true, false), true, false, false, 0},
                    ExitRow{"focus_loss_ignored", simple(WIN_MSG_KILLFOCUS), false, false, false, 0},
                    ExitRow{"focus_loss_closes", simple(WIN_MSG_KILLFOCUS), false, true, true, 1},
                    ExitRow{"focus_loss_in_preview", simple(WIN_MSG_KILLFOCUS), true, true, false, 1},
                    ExitRow{"paint", simple(WIN_MSG_PAINT), false, false, false, 0}),
    [](const testing::TestParamInfo<ExitRow> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- plain moves

struct MoveStep {
  int16_t x, y;
  // The point that the next move is measured from. It follows small moves and stays put on big
  // ones.
  int32_t remembered_x, remembered_y;
  int32_t cursor_count;  // starting from 0
  int32_t active;
};

struct MoveRow {
  const char *name;
  bool movequit;
  // Run in order on one state, so each step starts from the point, count and active flag the
  // previous step left.
  std::vector<MoveStep> steps;
};

class WindowMoveTest : public WindowProcTest, public testing::WithParamInterface<MoveRow> {};

// Checks all four values after every step, since a wrong reference point would otherwise show only
// at a later move. With 100,100 remembered, 119,81 is 19 away on each axis and becomes the new
// point; 120,100 is 20 away on one axis, so the point stays and the count rises to 1. The axes are
// judged separately, not by their sum.
TEST_P(WindowMoveTest, PlainMovesFollowTheTwentyPixelRule) {
  vexaWinState.movequit = GetParam().movequit;
  for (const MoveStep &step : GetParam().steps) {
    window_proc(kWindow, move(step.x, step.y));
    EXPECT_EQ(vexaWinState.last_mouse_x, step.remembered_x) << "move to " << step.x << "," << step.y;
    EXPECT_EQ(vexaWinState.last_mouse_y, step.remembered_y) << "move to " << step.x << "," << step.y;
    EXPECT_EQ(x11_cursor_count(), step.cursor_count) << "move to " << step.x << "," << step.y;
    EXPECT_EQ(vexaWinState.active, step.active) << "move to " << step.x << "," << step.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WindowMoveTest,
    testing::Values(
        // The first move only remembers, however far it is.
        MoveRow{"first_move_remembers", false, {{500, 400, 500, 400, 0, 1}}},
        // 19 on both axes is absorbed and becomes the new point.
        MoveRow{"nineteen_absorbed", false, {{100, 100, 100, 100, 0, 1}, {119, 81, 119, 81, 0, 1}}},
        // 20 on one axis shows the cursor; the point stays.
        MoveRow{"twenty_shows_cursor", false, {{100, 100, 100, 100, 0, 1}, {120, 100, 100, 100, 1, 1}}},
        MoveRow{"twenty_upwards", false, {{100, 100, 100, 100, 0, 1}, {100, 80, 100, 100, 1, 1}}},
        // Each big move shows the cursor once more.
        MoveRow{"counts_add_up", false, {{100, 100, 100, 100, 0, 1}, {130, 100, 100, 100, 1, 1},
                                         {160, 100, 100, 100, 2, 1}}},
        MoveRow{"movequit_ends", true, {{100, 100, 100, 100, 0, 1}, {100, 120, 100, 100, 1, 0}}},
        MoveRow{"movequit_small_stays", true, {{100, 100, 100, 100, 0, 1}, {110, 110, 110, 110, 0, 1}}}),
    [](const testing::TestParamInfo<MoveRow> &info) { return std::string(info.param.name); });

TEST_F(WindowProcTest, PaintsAreCounted) {
  window_proc(kWindow, simple(WIN_MSG_PAINT));
  window_proc(kWindow, simple(WIN_MSG_PAINT));
  EXPECT_EQ(vexaWinState.paint_count, 2);
}

// ---------------------------------------------------------------- metrics

struct MetricRow {
  int32_t font_size;
  int32_t x_of_column_3, y_of_row_2;
};

class MetricsTest : public WindowProcTest, public testing::WithParamInterface<MetricRow> {};

// The expected values are the index times the cell size. Font size 20 has cells of 10 by 18, so
// column 3 starts at 30 and row 2 at 36; size 88 has 58 by 88, giving 174 and 176. Size 36 has no
// metrics, so both conversions give 0.
TEST_P(MetricsTest, CellsConvertByTheFontSize) {
  vexaWinState.font_size = GetParam().font_size;
  EXPECT_EQ(column_to_x(3), GetParam().x_of_column_3);
  EXPECT_EQ(row_to_y(2), GetParam().y_of_row_2);
}

INSTANTIATE_TEST_SUITE_P(Metrics, MetricsTest,
                         testing::Values(MetricRow{20, 30, 36}, MetricRow{88, 174, 176}, MetricRow{12, 24, 24},
                                         MetricRow{36, 0, 0}));

TEST_F(WindowProcTest, SizesWithoutMetricsKeepColumnsAndCountRows) {
  // No window: W and H are 1.
  vexaWinState.columns = 77;
  // Without metrics for size 36 there is no width to divide by, so the stored 77 comes back. Size
  // 20 gives 1 / 10 + 1 = 1, but size 88 gives 1 / 58 = 0, without the extra column.
  EXPECT_EQ(compute_columns(36), 77);
  EXPECT_EQ(compute_rows(36), 1);
  EXPECT_EQ(compute_columns(20), 1);
  EXPECT_EQ(compute_columns(88), 0);
}

// The open flag alone decides: active is still 1 when the second answer drops to 0.
TEST_F(WindowProcTest, BusyWhileOpen) {
  EXPECT_EQ(window_busy(), 255);
  vexaWinState.open = 0;
  EXPECT_EQ(window_busy(), 0);
}

// ---------------------------------------------------------------- translation

class TranslateTest : public DisplayTest {
 protected:
  // Atoms belong to the X server, not to a connection, so ids interned through the observer are
  // valid for any client of that display. False asks the server to create a name it does not know
  // yet.
  win_close_atoms atoms() {
    return {XInternAtom(observer, "WM_PROTOCOLS", False), XInternAtom(observer, "WM_DELETE_WINDOW", False)};
  }
  // Key events carry a keycode, which depends on the keyboard mapping, so the symbol is mapped
  // back through the server in use. The display field must be filled in because Xlib's key lookup
  // reads it from the event.
  XEvent key(KeySym symbol) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = observer;
    event.xkey.window = kWindow;
    event.xkey.keycode = XKeysymToKeycode(observer, symbol);
    return event;
  }
};

TEST_F(TranslateTest, KeysBecomeEscapeSpaceOrOther) {
  win_msg message{};
  XEvent event = key(XK_Escape);
  ASSERT_TRUE(x11_translate_event(&event, atoms(), &message));
  EXPECT_EQ(message.kind, WIN_MSG_KEYDOWN);
  EXPECT_EQ(message.vk, WIN_VK_ESCAPE);
  event = key(XK_space);
  x11_translate_event(&event, atoms(), &message);
  EXPECT_EQ(message.vk, WIN_VK_SPACE);
  // A key without a meaning of its own is still translated; window_proc is what ignores it.
  event = key(XK_a);
  x11_translate_event(&event, atoms(), &message);
  EXPECT_EQ(message.vk, WIN_VK_OTHER);
}

TEST_F(TranslateTest, MotionCarriesPositionAndButtons) {
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.window = kWindow;
  event.xmotion.x = 70000;  // taken as 16 bits
  event.xmotion.y = 12;
  event.xmotion.state = Button3Mask;
  win_msg message{};
  ASSERT_TRUE(x11_translate_event(&event, atoms(), &message));
  EXPECT_EQ(message.kind, WIN_MSG_MOUSEMOVE);
  // Only the low 16 bits survive: 70000 - 65536 = 4464.
  EXPECT_EQ(message.x, static_cast<int16_t>(70000));
  EXPECT_EQ(message.y, 12);
  EXPECT_FALSE(message.left);
  EXPECT_TRUE(message.right);
}

// An Expose event's count says how many more follow for the same exposure. Dropping those with a
// count above 0 gives one paint for the whole series instead of one per rectangle.
TEST_F(TranslateTest, OnlyTheLastExposureIsAPaint) {
  XEvent event{};
  event.xexpose.type = Expose;
  event.xexpose.count = 2;
  win_msg message{};
  EXPECT_FALSE(x11_translate_event(&event, atoms(), &message));
  event.xexpose.count = 0;
  EXPECT_TRUE(x11_translate_event(&event, atoms(), &message));
  EXPECT_EQ(message.kind, WIN_MSG_PAINT);
}

TEST_F(TranslateTest, OnlyDeleteWindowIsACloseRequest) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.format = 32;
  event.xclient.message_type = atoms().wm_protocols;
  // Every window manager protocol arrives with the same message type; the first data word tells
  // them apart. Changing only that word below is enough to turn the close request into an event
  // that is dropped.
  event.xclient.data.l[0] = static_cast<long>(atoms().wm_delete_window);
  win_msg message{};
  ASSERT_TRUE(x11_translate_event(&event, atoms(), &message));
  EXPECT_EQ(message.kind, WIN_MSG_CLOSE);
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(observer, "WM_TAKE_FOCUS", False));
  EXPECT_FALSE(x11_translate_event(&event, atoms(), &message));
}

struct FocusRow {
  int mode, detail;
  bool is_loss;
};

class FocusTranslateTest : public TranslateTest, public testing::WithParamInterface<FocusRow> {};

// The message starts out zeroed, so the second check also shows that a rejected event leaves no
// kind behind for window_proc to act on.
TEST_P(FocusTranslateTest, OnlyARealFocusLossCounts) {
  XEvent event{};
  event.xfocus.type = FocusOut;
  event.xfocus.mode = GetParam().mode;
  event.xfocus.detail = GetParam().detail;
  win_msg message{};
  EXPECT_EQ(x11_translate_event(&event, atoms(), &message), GetParam().is_loss);
  EXPECT_EQ(message.kind, GetParam().is_loss ? WIN_MSG_KILLFOCUS : WIN_MSG_NONE);
}

// Grab and ungrab modes report a keyboard grab starting or ending, not a focus that moved, whereas
// NotifyWhileGrabbed is a real change made during a grab. NotifyInferior means the focus went to a
// child, so it is still inside the window.
INSTANTIATE_TEST_SUITE_P(Translate, FocusTranslateTest,
                         testing::Values(FocusRow{NotifyNormal, NotifyNonlinear, true},
                                         FocusRow{NotifyNormal, NotifyAncestor, true},
                                         FocusRow{NotifyWhileGrabbed, NotifyNonlinearVirtual, true},
                                         FocusRow{NotifyNormal, NotifyPointer, false},  // from XSetInputFocus
                                         FocusRow{NotifyNormal, NotifyInferior, false},
                                         FocusRow{NotifyNormal, NotifyPointerRoot, false},
                                         FocusRow{NotifyNormal, NotifyDetailNone, false},
                                         FocusRow{NotifyGrab, NotifyNonlinear, false},
                                         FocusRow{NotifyUngrab, NotifyNonlinear, false}));

// ---------------------------------------------------------------- the window

class WindowTest : public DisplayTest {
 protected:
  // Answers "" when the window has no class hint or the query fails. Xlib allocates both strings,
  // so the class is copied before they are freed, and the name is freed although it is not used.
  std::string class_of(uint64_t window) {
    XClassHint hint{};
    if (!XGetClassHint(observer, window, &hint)) return "";
    std::string name = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
  }
};

TEST_F(WindowTest, FullScreenCoversTheRootRaisedAndFocused) {
  ASSERT_EQ(run_win({"win", "create", "-fullscreen"}).status, 0);
  uint64_t hwnd = vexaWinState.hwnd;
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(fake_host::result, std::to_string(hwnd));
  settle();
  EXPECT_TRUE(placed(hwnd, 0, 0, 1024, 768));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer, hwnd, &attributes));
  // Override-redirect keeps a window manager from placing or decorating the window, which
  // full-screen coverage relies on.
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.map_state, IsViewable);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(observer, &focus, &revert);
  EXPECT_EQ(focus, hwnd);
  EXPECT_EQ(class_of(hwnd), "Vexa");
  EXPECT_EQ(vexaWinState.win_w, 1024);
  EXPECT_EQ(vexaWinState.paint_count, 0);
  EXPECT_EQ(run_win({"win", "width"}).status, 0);
  EXPECT_EQ(fake_host::result, "1024");
  run_win({"win", "height"});
  EXPECT_EQ(fake_host::result, "768");
  // The sizes are one more than the window's 1024 by 768, divided by the 10 by 18 cell, plus one:
  // 103 columns and 43 rows.
  EXPECT_EQ(vexaWinState.columns, 1025 / 10 + 1);
  EXPECT_EQ(vexaWinState.rows, 769 / 18 + 1);
}

// Another client resizes the window between two questions: width and height follow
// without a pump in between, whatever the plug-in did last.
TEST_F(WindowTest, SizeFollowsAResizeByAnotherClient) {
  // Each entry leaves the plug-in in a different situation before the resize: just asked for a
  // size, just drew, or just pumped its messages.
  const std::vector<std::vector<std::string>> last_calls = {
      {"win", "width"}, {"win", "rect", "1", "1", "5", "5", "red", "1", "-fill"}, {"win", "active"}};
  int32_t side = 150;
  for (const auto &last : last_calls) {
    reset_plugin();
    run_win({"win", "create", "-w", "100", "-h", "100"});
    uint64_t hwnd = vexaWinState.hwnd;
    settle();
    run_win({"win", "height"});
    run_win(last);
    // The side grows by 20 each round and the height is 10 more than the width, so neither an old
    // size nor swapped values can pass.
    XResizeWindow(observer, hwnd, static_cast<unsigned>(side), static_cast<unsigned>(side + 10));
    XSync(observer, False);
    std::string width, height;
    // Asks repeatedly for up to two seconds. XSync only guarantees that the server has handled the
    // observer's request, not that the plug-in has noticed the new size.
    for (uint32_t start = win_clock_ms(); win_clock_ms() - start < 2000 && width != std::to_string(side);) {
      run_win({"win", "width"});
      width = fake_host::result;
    }
    run_win({"win", "height"});
    height = fake_host::result;
    EXPECT_EQ(width, std::to_string(side)) << last[1];
    EXPECT_EQ(height, std::to_string(side + 10)) << last[1];
    side += 20;
  }
}

TEST_F(WindowTest, TakingTheFocusIsNoFocusLoss) {
  run_win({"win", "create", "-fullscreen", "-closeonlostfocus"});
  for (int i = 0; i < 5; i++) {
    run_win({"win", "active"});
    win_sleep_ms(20);
  }
  // "win active" answers before it pumps, so whatever the last round's pump handled shows up only
  // in this extra call.
  run_win({"win", "active"});
  EXPECT_EQ(fake_host::result, "1");
}

// The class depends on history: once a full-screen window has been created, later windowed ones
// keep "Vexa", even across "win close". The first check therefore needs a state in which no
// full-screen window has been created yet.
TEST_F(WindowTest, WindowedCreateAfterFullScreenKeepsClassVexa) {
  run_win({"win", "create", "-w", "200", "-h", "150"});
  EXPECT_EQ(class_of(vexaWinState.hwnd), "WindowsScreenSaverClass");
  run_win({"win", "close"});
  run_win({"win", "create", "-fullscreen"});
  EXPECT_EQ(class_of(vexaWinState.hwnd), "Vexa");
  run_win({"win", "close"});
  run_win({"win", "create", "-w", "200", "-h", "150", "-x", "10", "-y", "20"});
  uint64_t hwnd = vexaWinState.hwnd;
  EXPECT_EQ(class_of(hwnd), "Vexa");
  settle();
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer, hwnd, &attributes));
  EXPECT_EQ(attributes.width, 200);
  EXPECT_EQ(attributes.height, 150);
  EXPECT_FALSE(attributes.override_redirect);
}

TEST_F(WindowTest, CentredWindowSitsInTheMiddle) {
  run_win({"win", "create", "-w", "301", "-h", "201", "-center"});
  settle();
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer, vexaWinState.hwnd, &attributes));
  // The odd sizes pin down the rounding: each half is cut separately, so 512 - 301 / 2 = 362,
  // where (1024 - 301) / 2 would give 361.
  EXPECT_EQ(attributes.x, 512 - 150);
  EXPECT_EQ(attributes.y, 384 - 100);
}

// A close request destroys the X window and clears active, but open and the handle stay until the
// script runs "win close". The limit of 300 ms leaves room for a slow machine while still proving
// that the 500 ms wait was cut short.
TEST_F(WindowTest, CloseRequestEndsPumpWaitEarly) {
  run_win({"win", "create", "-w", "100", "-h", "100"});
  send_close(vexaWinState.hwnd);
  uint32_t start = win_clock_ms();
  pump_wait(500);
  EXPECT_LT(win_clock_ms() - start, 300u);
  EXPECT_EQ(vexaWinState.active, 0);
  EXPECT_EQ(vexaWinState.open, 1);
  EXPECT_FALSE(x11_window_alive(vexaWinState.hwnd));
  // Busy until "win close", even though the user ended the window.
  EXPECT_EQ(_lib_cleanup(0), 255);
  run_win({"win", "close"});
  EXPECT_EQ(_lib_cleanup(0), 0);
}

// A script looping on "win active" therefore makes one more round after the close request arrives,
// and its drawing commands must cope with a window that is already gone.
TEST_F(WindowTest, ActiveAnswersBeforeItPumps) {
  run_win({"win", "create", "-w", "100", "-h", "100"});
  send_close(vexaWinState.hwnd);
  run_win({"win", "active"});
  EXPECT_EQ(fake_host::result, "1");  // the close was still waiting
  run_win({"win", "active"});
  EXPECT_EQ(fake_host::result, "0");
}

TEST_F(WindowTest, DrawingAfterTheUserEndedTheWindowDoesNothing) {
  run_win({"win", "create", "-w", "100", "-h", "100"});
  uint64_t hwnd = vexaWinState.hwnd;
  send_close(hwnd);
  // This call's pump handles the close request; before it, the drawing below would still reach a
  // live window.
  run_win({"win", "active"});
  // Discards errors from the setup, so the check after the drawing sees only what the drawing
  // caused. X reports errors asynchronously, hence the settle before that check.
  x11_take_error();
  for (const char *sub : {"rect", "ellipse", "line"})
    EXPECT_EQ(run_win({"win", sub, "1", "1", "20", "20", "red"}).status, 0) << sub;
  run_win({"win", "puts", "hello"});
  run_win({"win", "cls", "white"});
  run_win({"win", "pset", "5", "5"});
  settle();
  EXPECT_EQ(x11_take_error(), 0);
  run_win({"win", "width"});
  EXPECT_EQ(fake_host::result, "0");
  EXPECT_EQ(vexaWinState.hwnd, hwnd);
}

// ---------------------------------------------------------------- preview

using PreviewTest = HandedWindowTest;

// The id is accepted in decimal and in hexadecimal, and each form starts from a fresh full-screen
// window. That window must move from the root into the parent and shrink to 320 by 240.
TEST_F(PreviewTest, WindowBecomesAChildSizedToTheParent) {
  for (bool hex : {false, true}) {
    reset_plugin();
    run_win({"win", "create", "-fullscreen"});
    char id[32];
    snprintf(id, sizeof id, hex ? "0x%lx" : "%lu", parent);
    win_call call = run_win({"win", "preview", id});
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(fake_host::result, "");
    settle();
    uint64_t hwnd = vexaWinState.hwnd;
    EXPECT_EQ(parent_of(hwnd), parent) << id;
    EXPECT_TRUE(placed(hwnd, 0, 0, 320, 240));
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(observer, hwnd, &name));
    EXPECT_STREQ(name, "Preview");
    XFree(name);
    EXPECT_EQ(vexaWinState.preview, 1);
    EXPECT_EQ(vexaWinState.quit_on_drag, 0);
    run_win({"win", "width"});
    EXPECT_EQ(fake_host::result, "320");
    // Drawing stays inside the parent.
    run_win({"win", "cls", "red"});
    // The two points lie on either side of the parent's left edge: the red must reach the first
    // and stop before the second.
    EXPECT_EQ(pixel(0, 610, 410), 0xff0000u);
    EXPECT_NE(pixel(0, 590, 410), 0xff0000u);
  }
}

// A bad id is no script error: the command returns 0 with no output. Preview mode is entered all
// the same, which turns movequit off, but the window remains a child of the root and stays active.
TEST_F(PreviewTest, BadParentLeavesTheWindowFullScreen) {
  for (const char *id : {"12345", "4000000000", "0x7fffffff", "nonsense"}) {
    reset_plugin();
    run_win({"win", "create", "-fullscreen", "-movequit"});
    win_call call = run_win({"win", "preview", id});
    EXPECT_EQ(call.status, 0) << id;
    EXPECT_EQ(call.output, "") << id;
    EXPECT_EQ(vexaWinState.preview, 1);
    EXPECT_EQ(vexaWinState.movequit, 0);
    EXPECT_EQ(parent_of(vexaWinState.hwnd), DefaultRootWindow(observer)) << id;
    run_win({"win", "active"});
    EXPECT_EQ(fake_host::result, "1") << id;
  }
}

TEST_F(PreviewTest, ParentDestroyedMidRunIsSurvived) {
  run_win({"win", "create", "-fullscreen"});
  run_win({"win", "preview", std::to_string(parent)});
  // Destroying a window also destroys its children, so the plug-in's window disappears without any
  // request to the plug-in.
  XDestroyWindow(observer, parent);
  XSync(observer, False);
  // The id is dead from here on, so the fixture must not use it again.
  parent = 0;
  win_sleep_ms(50);
  run_win({"win", "active"});
  EXPECT_FALSE(x11_window_alive(vexaWinState.hwnd));
  // Several rounds, so that both the first drawing after the loss and later ones, each with a pump
  // in between, are seen to return 0.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(run_win({"win", "rect", "10", "10", "40", "40", "red", "1", "-fill"}).status, 0);
    run_win({"win", "active"});
  }
  // Still "active": only the user's actions end it; the script's time limit does.
  EXPECT_EQ(fake_host::result, "1");
}

}  // namespace

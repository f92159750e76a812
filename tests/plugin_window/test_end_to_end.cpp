// The plug-in inside a real host process under the virtual display, driven with
// XTest: the exit actions, plain mouse moves and the cursor, the preview inside a
// parent window, a bad parent, a parent destroyed mid-run, no display at all, and
// loading the plug-in again after unloading it.
#include "tests/plugin_window/display_fixture.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The screensaver's shape in a few lines: a rectangle that moves and changes
// colour every frame until the window stops being active, or after max frames.
std::string frames_script(const std::string &after_create, int max_frames) {
  // after_create is placed between hiding the cursor and the loop, which is where the preview
  // tests put their "win preview" line. Whether the loop ends by itself or because the window is
  // no longer active, the lines after it show the cursor, close the window and unload the plug-in.
  // The counter is compared after drawing: with max_frames 12 the break comes at n = 13, after 13
  // rectangles and 12 pauses of 30 ms.
  std::ostringstream script;
  script << "lib vexa_win\n"
            "win create -fullscreen\n"
            "win cursor hide\n"
         << after_create
         << "\nset x 100\n"
            "set n 0\n"
            "while {[win active]} {\n"
            "  win rect $x 120 60 60 [win rndcolor] 1 -fill\n"
            "  set x [+ $x 7]\n"
            "  if {> $x 300} {set x 100}\n"
            "  set n [+ $n 1]\n"
            "  if {> $n "
         << max_frames
         << "} {break}\n"
            "  win snooze 30\n"
            "}\n"
            "win cursor show\n"
            "win close\n"
            "lib vexa_win -unload\n";
  return script.str();
}

// One started host and the files its output goes to. A pid of -1 means there is no process to wait
// for or to kill.
struct host_run {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// Reads in binary, so "\r\n" reaches the comparisons unchanged. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EndToEndTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/win_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    // The test for a positive pid is essential: kill with -1 would signal every process this user
    // may signal. wait_exit sets the pid back to -1 after a normal end, so only a host that is
    // still unfinished is killed here and then reaped.
    if (run.pid > 0) {
      kill(run.pid, SIGKILL);
      waitpid(run.pid, nullptr, 0);
    }
    if (parent) XDestroyWindow(observer, parent);
    std::remove((folder + "/script.vx").c_str());
    std::remove(run.out_path.c_str());
    std::remove(run.err_path.c_str());
    // rmdir removes only an empty folder, so the script and both output files have to go first.
    rmdir(folder.c_str());
    DisplayTest::TearDown();
  }

  void start(const std::string &script, bool with_display = true) {
    std::string script_path = folder + "/script.vx";
    // The temporary stream is closed at the end of this statement, so the script is completely on
    // disk before the host starts.
    std::ofstream(script_path) << script;
    run.out_path = folder + "/out.txt";
    run.err_path = folder + "/err.txt";
    posix_spawn_file_actions_t actions;
    // The host reads nothing from standard input and writes its two output streams to separate
    // files, so that a test can demand an empty error stream while allowing ordinary output.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> env_text;
    // The host gets a copy of the environment in which DISPLAY may be left out. The test process
    // keeps its own variable and with it its connection.
    for (char **e = environ; *e; e++)
      if (with_display || strncmp(*e, "DISPLAY=", 8) != 0) env_text.push_back(*e);
    // The pointers refer to the strings inside env_text, so they are collected only once that
    // vector is complete. A later push_back could move the strings and leave the pointers
    // dangling. posix_spawn needs the closing null pointer.
    std::vector<char *> env;
    for (std::string &entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    std::string program = WIN_TEST_HOST;
    char *args[] = {program.data(), script_path.data(), nullptr};
    ASSERT_EQ(posix_spawn(&run.pid, program.c_str(), &actions, nullptr, args, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The exit code, or -1 when the process did not end in time (it is then killed).
  int wait_exit(int milliseconds) {
    // Time is counted in sleeps of 20 ms, and both ends are included: for 2000 ms there are 101
    // polls. On a timeout run.pid stays set, which is what lets TearDown kill the host.
    for (int waited = 0; waited <= milliseconds; waited += 20) {
      int status = 0;
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
        // The process has been reaped and its number may be given to another one, so it must not
        // be signalled or waited for again.
        run.pid = -1;
        // Death by a signal is reported the way a shell does it: signal 11 becomes 139. A crash
        // can therefore not pass for exit code 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      win_sleep_ms(20);
    }
    return -1;
  }
  // With WNOHANG, waitpid answers 0 while the child lives. If the child has ended, this call
  // itself reaps it and drops the status, so it belongs only at points where the host must still
  // be running.
  bool still_running() { return run.pid > 0 && waitpid(run.pid, nullptr, WNOHANG) == 0; }

  // Our windows: top-level ones of class "Vexa", or a child named "Preview".
  std::vector<Window> find_windows(Window under, bool preview) {
    std::vector<Window> found;
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    // Looks at the direct children of the given window only. If the query fails, the caller sees
    // an empty list, as if there were no windows.
    if (!XQueryTree(observer, under, &root, &up, &children, &count)) return found;
    for (unsigned i = 0; i < count; i++) {
      XWindowAttributes attributes{};
      // Windows that are not viewable are passed over, so a window that has been created but not
      // yet mapped does not count as found.
      if (!XGetWindowAttributes(observer, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (preview) {
        char *name = nullptr;
        if (XFetchName(observer, children[i], &name) && name) {
          if (strcmp(name, "Preview") == 0) found.push_back(children[i]);
          XFree(name);
        }
      } else {
        XClassHint hint{};
        if (XGetClassHint(observer, children[i], &hint)) {
          if (hint.res_class && strcmp(hint.res_class, "Vexa") == 0) found.push_back(children[i]);
          // XGetClassHint allocates both strings for the caller, so they are released whether or
          // not the class matched.
          XFree(hint.res_name);
          XFree(hint.res_class);
        }
      }
    }
    if (children) XFree(children);
    return found;
  }
  Window wait_for_window(Window under, bool preview, int milliseconds = 5000) {
    // Polls until a matching window is mapped and gives the first one. On timeout the answer is 0,
    // which is not a valid window id, so callers assert on it.
    for (int waited = 0; waited < milliseconds; waited += 20) {
      std::vector<Window> found = find_windows(under, preview);
      if (!found.empty()) return found[0];
      win_sleep_ms(20);
    }
    return 0;
  }

  bool cursor_hidden() {
    // Hiding is judged by the image the server is showing: the cursor counts as hidden when every
    // pixel has a zero alpha byte. If no image can be had, the answer is "not hidden".
    XFixesCursorImage *image = XFixesGetCursorImage(observer);
    if (!image) return false;
    bool hidden = true;
    for (int i = 0; i < image->width * image->height; i++)
      if (image->pixels[i] & 0xFF000000UL) hidden = false;
    XFree(image);
    return hidden;
  }
  // The host runs in its own time, so the cursor state is polled until it is the wanted one and
  // not read just once.
  bool wait_cursor(bool hidden, int milliseconds = 2000) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
      if (cursor_hidden() == hidden) return true;
      win_sleep_ms(20);
    }
    return false;
  }

  void key(KeySym symbol) {
    // XTest works with key codes, so the symbol is translated first. The press is followed by its
    // release, and XSync makes sure the server has processed both before the test goes on.
    KeyCode code = XKeysymToKeycode(observer, symbol);
    XTestFakeKeyEvent(observer, code, True, CurrentTime);
    XTestFakeKeyEvent(observer, code, False, CurrentTime);
    XSync(observer, False);
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(observer, DefaultScreen(observer), x, y, CurrentTime);
    XSync(observer, False);
  }
  void drag(unsigned button) {
    // The pointer is put in place before the button goes down. The two moves that follow are then
    // made with the button held, which is what sets a drag apart from the plain moves that must
    // not end the run.
    move(300, 300);
    XTestFakeButtonEvent(observer, button, True, CurrentTime);
    XSync(observer, False);
    move(320, 320);
    move(340, 340);
    XTestFakeButtonEvent(observer, button, False, CurrentTime);
    XSync(observer, False);
  }
  Window make_parent() {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(observer, DefaultScreen(observer));
    // The window covers x 600..919 and y 400..639. The preview tests grab and click at fixed
    // places that depend on this position and size. The id is kept in a member so that TearDown
    // can destroy the window.
    parent = XCreateWindow(observer, DefaultRootWindow(observer), 600, 400, 320, 240, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(observer, parent);
    XSync(observer, False);
    return parent;
  }
  std::vector<uint32_t> grab(int x, int y, int w, int h) {
    std::vector<uint32_t> pixels;
    // Reading from the root window includes what the windows above it show. The result is row by
    // row with only the 24 colour bits, or empty when no image could be taken.
    XImage *image = XGetImage(observer, DefaultRootWindow(observer), x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }
  static int count_differences(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    int differences = 0;
    // Only the length both vectors share is compared, so an empty grab contributes no differences.
    for (size_t i = 0; i < a.size() && i < b.size(); i++) differences += a[i] != b[i];
    return differences;
  }

  // After the run: exit 0, no window of ours left, nothing reported.
  void expect_clean_end(int milliseconds = 2000) {
    // Waiting comes first: the output files are complete and the windows gone only after the
    // process has ended. The output is then searched for the words that the plug-in's and the
    // host's error messages contain.
    EXPECT_EQ(wait_exit(milliseconds), 0);
    EXPECT_TRUE(find_windows(DefaultRootWindow(observer), false).empty());
    std::string out = read_file(run.out_path);
    EXPECT_EQ(out.find("vexa_win"), std::string::npos) << out;
    EXPECT_EQ(out.find("Exception"), std::string::npos) << out;
    EXPECT_EQ(out.find("Syntax"), std::string::npos) << out;
    EXPECT_EQ(read_file(run.err_path), "");
  }

  std::string folder;
  host_run run;
  // 0 means that no parent exists, and TearDown then leaves it alone.
  Window parent = 0;
};

// ---------------------------------------------------------------- full screen

enum exit_action { ACTION_ESCAPE, ACTION_SPACE, ACTION_LEFT_DRAG, ACTION_RIGHT_DRAG, ACTION_CLOSE };

// Indexed by the value of exit_action, so the order must stay that of the enum.
const char *const kActionNames[] = {"escape", "space", "left_drag", "right_drag", "close_request"};

// googletest accepts only letters, digits and underscores in these names and wants them unique,
// hence "left_drag" and not "left drag".
std::string action_name(const testing::TestParamInfo<exit_action> &info) { return kActionNames[info.param]; }

class ExitActionTest : public EndToEndTest, public testing::WithParamInterface<exit_action> {};

TEST_P(ExitActionTest, EndsTheScreensaverCleanly) {
  // 100000 frames with a pause of 30 ms each would last at least 50 minutes, so within the test's
  // time limits only the exit action can end the run.
  start(frames_script("", 100000));
  Window window = wait_for_window(DefaultRootWindow(observer), false);
  ASSERT_NE(window, 0u) << read_file(run.out_path);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer, window, &attributes));
  EXPECT_EQ(attributes.width, 1024);
  EXPECT_EQ(attributes.height, 768);
  EXPECT_TRUE(attributes.override_redirect);
  // The window can be visible before the script reaches "win cursor hide", so the cursor is waited
  // for.
  EXPECT_TRUE(wait_cursor(true));
  if (GetParam() == ACTION_ESCAPE) {
    // The picture changes from frame to frame.
    win_sleep_ms(200);
    std::vector<uint32_t> first = grab(0, 0, 1024, 400);
    win_sleep_ms(300);
    std::vector<uint32_t> second = grab(0, 0, 1024, 400);
    // The script's rectangle is 60 x 60 = 3600 pixels at y 120..179, inside the grabbed area.
    // Requiring 1600 pixels that are not black leaves room for a grab in the middle of drawing,
    // and an empty grab fails.
    EXPECT_GE(first.size() - std::count(first.begin(), first.end(), 0u), 1600u);
    // In 300 ms up to about ten frames pass, each shifting the rectangle by 7 pixels and choosing
    // a new colour.
    EXPECT_GE(count_differences(first, second), 50);
  }
  // Proves that the host had not ended before the action, so the clean end that follows can be put
  // down to it.
  ASSERT_TRUE(still_running());
  switch (GetParam()) {
    case ACTION_ESCAPE: key(XK_Escape); break;
    case ACTION_SPACE: key(XK_space); break;
    case ACTION_LEFT_DRAG: drag(1); break;
    case ACTION_RIGHT_DRAG: drag(3); break;
    case ACTION_CLOSE: send_close(window); break;
  }
  expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(Actions, ExitActionTest,
                         testing::Values(ACTION_ESCAPE, ACTION_SPACE, ACTION_LEFT_DRAG, ACTION_RIGHT_DRAG,
                                         ACTION_CLOSE),
                         action_name);

TEST_F(EndToEndTest, PlainMovesOnlyShowTheCursor) {
  start(frames_script("", 100000));
  ASSERT_NE(wait_for_window(DefaultRootWindow(observer), false), 0u);
  ASSERT_TRUE(wait_cursor(true));
  move(500, 500);  // the first move is only remembered
  // The pauses give the host time to handle each move by itself. Its effect on the display count
  // can then be checked one step at a time.
  win_sleep_ms(300);
  move(530, 500);  // display count -2 -> -1: still hidden
  win_sleep_ms(300);
  EXPECT_TRUE(cursor_hidden());
  move(560, 500);  // -1 -> 0: visible
  EXPECT_TRUE(wait_cursor(false));
  win_sleep_ms(1000);
  EXPECT_TRUE(still_running());
  key(XK_Escape);
  expect_clean_end();
}

TEST_F(EndToEndTest, WithoutDisplayCreateFailsAndTheRunEnds) {
  // The false leaves DISPLAY out of the host's environment. The failed create must not stop the
  // script: the loop ends without any input and the exit code is still 0.
  start(frames_script("", 100000), false);
  EXPECT_EQ(wait_exit(10000), 0);  // a loaded machine may take seconds to start a checked build
  std::string out = read_file(run.out_path);
  EXPECT_NE(out.find("win create: Failed to create a window\r\n"), std::string::npos) << out;
}

TEST_F(EndToEndTest, LoadingAgainAfterUnloadStartsFresh) {
  // The host prints the value of the last command, so the final "set" joins both numbers into the
  // one line that is checked. With whole-number division, 51 / 18 + 1 is 3 rows, whereas the old
  // size would give 51 / 30 + 1 = 2.
  start("lib vexa_win\n"
        "win create -w 50 -h 50\n"
        "win font -size 30\n"
        "win close\n"
        "lib vexa_win -unload\n"
        "lib vexa_win\n"
        "set calls [win instances]\n"
        "win create -w 50 -h 50\n"
        "set rows [win rows]\n"
        "win close\n"
        "set summary \"$calls $rows\"\n");
  EXPECT_EQ(wait_exit(3000), 0);
  std::string out = read_file(run.out_path);
  // The call count starts at 1 again, and the font size is back at 20 (51 / 18 + 1
  // rows rather than the 51 / 30 + 1 of the size set before unloading).
  EXPECT_NE(out.find("win_test_host: result 1 3\n"), std::string::npos) << out;
  EXPECT_EQ(read_file(run.err_path), "");
}

TEST_F(EndToEndTest, LosingTheServerEndsTheRunWithOneLine) {
  // This test stops the server under the host, so it needs one of its own. The shared server and
  // the observer's connection must survive.
  xvfb_server own;
  std::string shared = getenv("DISPLAY");
  ASSERT_TRUE(xvfb_start(&own));  // sets DISPLAY for the host
  start(frames_script("", 100000));
  // The host received its copy of the environment when it was started, so the variable can be put
  // back at once for this process and the tests after it.
  setenv("DISPLAY", shared.c_str(), 1);
  Display *watcher = XOpenDisplay(own.display.c_str());
  ASSERT_NE(watcher, nullptr);
  bool created = false;
  for (int waited = 0; waited < 5000 && !created; waited += 20) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(watcher, DefaultRootWindow(watcher), &root, &up, &children, &count);
    // The server has just been started for this test, so the first child of its root window is
    // taken to be the host's.
    created = count > 0;
    if (children) XFree(children);
    win_sleep_ms(20);
  }
  // The watcher has to be closed before the server stops: Xlib's default reaction to a lost
  // connection is to end the process, which here would be the test program.
  XCloseDisplay(watcher);
  ASSERT_TRUE(created);
  // Gives the host time to get into its drawing loop, so that the connection is lost while it is
  // in use.
  win_sleep_ms(200);
  xvfb_stop(&own);
  EXPECT_EQ(wait_exit(3000), 0);
  EXPECT_EQ(read_file(run.err_path), "vexa_win: display connection lost\n");
}

// ---------------------------------------------------------------- preview

TEST_F(EndToEndTest, PreviewDrawsOnlyInsideItsParent) {
  Window id = make_parent();
  start(frames_script("win preview " + std::to_string(id), 100000));
  Window child = wait_for_window(id, true);
  ASSERT_NE(child, 0u) << read_file(run.out_path);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer, child, &attributes));
  EXPECT_EQ(attributes.width, 320);
  EXPECT_EQ(attributes.height, 240);
  win_sleep_ms(200);
  // The first area is exactly the parent's 320 x 240 at (600, 400). The second is the strip to its
  // left, x 0..589 over the full height. The first must change between grabs, and the second must
  // stay the same to the pixel.
  std::vector<uint32_t> inside = grab(600, 400, 320, 240), outside = grab(0, 0, 590, 768);
  win_sleep_ms(300);
  EXPECT_GT(count_differences(inside, grab(600, 400, 320, 240)), 50);
  EXPECT_EQ(count_differences(outside, grab(0, 0, 590, 768)), 0);
  // A drag over the preview does not end it.
  move(700, 500);
  // Both pointer positions, (700, 500) and (740, 540), lie within the parent's area, so the drag
  // really lands on the preview. The same gesture ends a full-screen run.
  XTestFakeButtonEvent(observer, 1, True, CurrentTime);
  move(740, 540);
  XTestFakeButtonEvent(observer, 1, False, CurrentTime);
  XSync(observer, False);
  win_sleep_ms(500);
  EXPECT_TRUE(still_running());
  send_close(child);
  expect_clean_end();
}

TEST_F(EndToEndTest, BadPreviewHandleKeepsTheWindowFullScreen) {
  // One handle is small and the other, 4000000000, is above 2147483647, the largest signed 32-bit
  // number. Neither may move the window into a parent or end the run.
  for (const char *handle : {"12345", "4000000000"}) {
    start(frames_script(std::string("win preview ") + handle, 100000));
    Window window = wait_for_window(DefaultRootWindow(observer), false);
    ASSERT_NE(window, 0u) << handle;
    win_sleep_ms(300);
    ASSERT_TRUE(still_running()) << handle;
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(observer, window, &attributes));
    EXPECT_EQ(attributes.width, 1024) << handle;
    key(XK_Escape);
    // This also resets run.pid, so the next round can start a new host. It reuses the folder, and
    // the output files are emptied when they are opened.
    expect_clean_end();
  }
}

TEST_F(EndToEndTest, ParentDestroyedMidRunIsSurvived) {
  Window id = make_parent();
  // The limit of 12 frames means at least 12 * 30 = 360 ms of drawing, so the parent, destroyed
  // 200 ms after the child was seen, should vanish in the middle of the run.
  start(frames_script("win preview " + std::to_string(id), 12));
  ASSERT_NE(wait_for_window(id, true), 0u);
  win_sleep_ms(200);
  // Destroying a window destroys its children as well, so the host loses its preview window
  // without having closed it.
  XDestroyWindow(observer, parent);
  XSync(observer, False);
  // TearDown would otherwise destroy the same window a second time.
  parent = 0;
  // The run goes on drawing to nothing until its own limit ends it.
  expect_clean_end(8000);
}

}  // namespace

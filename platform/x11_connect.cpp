// XOpenDisplay waits for the server's answer without a limit, and holds Xlib's
// global lock meanwhile, so it cannot be left waiting on a thread of its own.
// The server is first asked on a plain XCB connection, made on a helper thread
// that is given up after the time limit; only a server that answered is opened
// with Xlib. A given-up thread keeps its code loaded and closes whatever
// connection it gets in the end. The asking connection stays open until Xlib's
// is made: a server that resets when its last client leaves (as X servers do
// by default) would otherwise be resetting, and refuse Xlib, just then.
#include "platform/x11_connect.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/library.h"

namespace {

struct Attempt {
  std::mutex lock;
  std::condition_variable finished_signal;
  std::string name;
  xcb_connection_t *connection = nullptr;  // an answered connection, for the caller to close
  bool finished = false;
  bool abandoned = false;
};

std::mutex pending_lock;
std::shared_ptr<Attempt> pending;  // a given-up attempt that has not ended yet
std::string failure;

void run_attempt(const std::shared_ptr<Attempt> &attempt) {
  xcb_connection_t *connection = xcb_connect(attempt->name.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    connection = nullptr;
  }
  std::lock_guard<std::mutex> hold(attempt->lock);
  attempt->finished = true;
  if (attempt->abandoned) {
    if (connection) xcb_disconnect(connection);
    std::lock_guard<std::mutex> hold_pending(pending_lock);
    if (pending == attempt) pending.reset();
    return;
  }
  attempt->connection = connection;
  attempt->finished_signal.notify_all();
}

// The code of a given-up thread must stay mapped even when its library is released.
void keep_this_code_loaded() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&run_attempt), &info) && info.dli_fname) library_keep_resident(info.dli_fname);
}

_XDisplay *fail(const char **why, const std::string &text) {
  failure = text;
  if (why) *why = failure.c_str();
  return nullptr;
}

std::string no_answer(const std::string &display_name, int milliseconds) {
  return "display \"" + display_name + "\" did not answer within " + std::to_string(milliseconds / 1000) + " s";
}

}  // namespace

_XDisplay *x11_open_display_within(const char *name, int milliseconds, const char **why) {
  if (why) *why = "";
  const char *shown = XDisplayName(name);
  std::string display_name = shown ? shown : "";
  if (display_name.empty()) return fail(why, "no display: DISPLAY is not set");
  {
    std::lock_guard<std::mutex> hold(pending_lock);
    if (pending && pending->name == display_name) return fail(why, no_answer(display_name, milliseconds));
    if (pending)
      return fail(why, "display \"" + pending->name + "\" has still not answered; \"" + display_name + "\" not tried");
  }
  auto attempt = std::make_shared<Attempt>();
  attempt->name = display_name;
  std::unique_lock<std::mutex> hold(attempt->lock);
  try {
    std::thread(run_attempt, attempt).detach();
  } catch (const std::system_error &) {
    hold.unlock();
    Display *display = XOpenDisplay(display_name.c_str());  // no thread to be had: no limit either
    return display ? display : fail(why, "cannot open display \"" + display_name + "\"");
  }
  bool finished = attempt->finished_signal.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                                     [&] { return attempt->finished; });
  if (finished) {
    hold.unlock();
    Display *display = attempt->connection ? XOpenDisplay(display_name.c_str()) : nullptr;
    if (attempt->connection) xcb_disconnect(attempt->connection);
    return display ? display : fail(why, "cannot open display \"" + display_name + "\"");
  }
  attempt->abandoned = true;
  {
    std::lock_guard<std::mutex> hold_pending(pending_lock);
    pending = attempt;
  }
  keep_this_code_loaded();
  return fail(why, no_answer(display_name, milliseconds));
}

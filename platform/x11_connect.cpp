// XOpenDisplay waits for the server's answer without a limit, so it runs on a
// helper thread that is given up after the time limit. A given-up thread keeps
// its code loaded and closes whatever display it gets in the end.
#include "platform/x11_connect.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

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
  Display *display = nullptr;
  bool finished = false;
  bool abandoned = false;
};

std::mutex pending_lock;
std::shared_ptr<Attempt> pending;  // a given-up attempt that has not ended yet
std::string failure;

void run_attempt(const std::shared_ptr<Attempt> &attempt) {
  Display *display = XOpenDisplay(attempt->name.empty() ? nullptr : attempt->name.c_str());
  std::lock_guard<std::mutex> hold(attempt->lock);
  attempt->finished = true;
  if (attempt->abandoned) {
    if (display) XCloseDisplay(display);
    std::lock_guard<std::mutex> hold_pending(pending_lock);
    if (pending == attempt) pending.reset();
    return;
  }
  attempt->display = display;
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

}  // namespace

_XDisplay *x11_open_display_within(const char *name, int milliseconds, const char **why) {
  if (why) *why = "";
  const char *shown = XDisplayName(name);
  std::string display_name = shown ? shown : "";
  if (display_name.empty()) return fail(why, "no display: DISPLAY is not set");
  {
    std::lock_guard<std::mutex> hold(pending_lock);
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
    return XOpenDisplay(name);  // no thread to be had: connect without the limit
  }
  bool finished = attempt->finished_signal.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                                     [&] { return attempt->finished; });
  if (finished) {
    if (attempt->display) return attempt->display;
    return fail(why, "cannot open display \"" + display_name + "\"");
  }
  attempt->abandoned = true;
  {
    std::lock_guard<std::mutex> hold_pending(pending_lock);
    pending = attempt;
  }
  keep_this_code_loaded();
  return fail(why, "display \"" + display_name + "\" did not answer within " + std::to_string(milliseconds / 1000) +
                       " s");
}

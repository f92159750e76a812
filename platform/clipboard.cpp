// The clipboard on the X CLIPBOARD selection. Reading converts the selection to
// UTF8_STRING (else STRING), large texts through the INCR protocol. Setting forks
// a detached helper that owns the selection and serves it until another client
// takes it, so the text outlives the call. With no display: a private clipboard.
#include "platform/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/x11_display.h"

namespace {

// A clipboard text larger than this is refused when read.
constexpr size_t kMaxClipboardBytes = 64u << 20;
constexpr int64_t kReplyWaitMs = 3000;

struct ClipAtoms {
  Atom clipboard, utf8, targets, incr, text, plain, plain_utf8, timestamp, property;
};

void intern_atoms(Display *display, ClipAtoms *atoms) {
  static const char *names[] = {"CLIPBOARD", "UTF8_STRING",       "TARGETS",   "INCR",
                                "TEXT",      "text/plain",        "text/plain;charset=utf-8",
                                "TIMESTAMP", "VEXA_CLIPBOARD"};
  Atom found[9];
  XInternAtoms(display, const_cast<char **>(names), 9, False, found);
  *atoms = {found[0], found[1], found[2], found[3], found[4], found[5], found[6], found[7], found[8]};
}

// One open connection with a small unmapped window that receives replies.
struct XSession {
  Display *display = nullptr;
  Window window = 0;
  ClipAtoms atoms{};

  bool open() {
    display = x11_open_display();
    if (!display) return false;
    intern_atoms(display, &atoms);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    return true;
  }
  ~XSession() {
    if (!display) return;
    if (window) XDestroyWindow(display, window);
    x11_close_display(display);
  }
};

// ---- The private clipboard (no display) ----

std::string private_text;
bool private_has_text = false;

// ---- Reading ----

bool wait_for(Display *display, XEvent *event, int64_t deadline, bool (*match)(const XEvent &, Window),
              Window window) {
  while (x11_next_event(display, event, deadline)) {
    if (match(*event, window)) return true;
  }
  return false;
}

bool is_selection_reply(const XEvent &event, Window window) {
  return event.type == SelectionNotify && event.xselection.requestor == window;
}

bool is_new_value(const XEvent &event, Window window) {
  return event.type == PropertyNotify && event.xproperty.window == window &&
         event.xproperty.state == PropertyNewValue;
}

// Reads and deletes the reply property; false when it is not 8-bit data.
bool take_property(XSession &s, Atom *type, std::string *into) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(s.display, s.window, s.atoms.property, 0, LONG_MAX / 4, True, AnyPropertyType,
                         &actual, &format, &count, &after, &data) != Success)
    return false;
  *type = actual;
  bool ok = false;
  if (actual == s.atoms.incr) {
    ok = true;
  } else if (actual != None && format == 8 && into->size() + count <= kMaxClipboardBytes) {
    into->append(reinterpret_cast<char *>(data), count);
    ok = true;
  }
  if (data) XFree(data);
  return ok;
}

// The INCR protocol: each new value of the property is one chunk; an empty one ends.
bool read_incremental(XSession &s, std::string *into) {
  into->clear();
  for (;;) {
    XEvent event;
    if (!wait_for(s.display, &event, x11_now_ms() + kReplyWaitMs, is_new_value, s.window)) return false;
    if (event.xproperty.atom != s.atoms.property) continue;
    size_t before = into->size();
    Atom type = None;
    if (!take_property(s, &type, into)) return false;
    if (into->size() == before) return true;
  }
}

bool convert_selection(XSession &s, Atom target, std::string *into) {
  XConvertSelection(s.display, s.atoms.clipboard, target, s.atoms.property, s.window, CurrentTime);
  XFlush(s.display);
  XEvent event;
  if (!wait_for(s.display, &event, x11_now_ms() + kReplyWaitMs, is_selection_reply, s.window)) return false;
  if (event.xselection.property == None) return false;
  Atom type = None;
  into->clear();
  if (!take_property(s, &type, into)) return false;
  return type == s.atoms.incr ? read_incremental(s, into) : true;
}

char *x_get_text(XSession &s, size_t *length) {
  if (XGetSelectionOwner(s.display, s.atoms.clipboard) == None) return nullptr;
  std::string text;
  if (!convert_selection(s, s.atoms.utf8, &text) && !convert_selection(s, XA_STRING, &text)) return nullptr;
  char *copy = static_cast<char *>(malloc(text.size() + 1));
  if (!copy) return nullptr;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  if (length) *length = text.size();
  return copy;
}

// ---- The helper that owns the selection ----

struct Transfer {
  Window requestor;
  Atom property;
  Atom type;
  size_t offset;
};

struct Owner {
  XSession session;
  const char *text;
  size_t length;
  Time since = CurrentTime;
  size_t chunk = 4096;
  std::vector<Transfer> transfers;
};

bool is_own_property_change(const XEvent &event, Window window) {
  return event.type == PropertyNotify && event.xproperty.window == window;
}

// A server timestamp for the ownership claim: the time of a zero-length append.
Time server_time(XSession &s) {
  static const unsigned char nothing = 0;
  XChangeProperty(s.display, s.window, s.atoms.property, XA_STRING, 8, PropModeAppend, &nothing, 0);
  XEvent event;
  if (!wait_for(s.display, &event, x11_now_ms() + kReplyWaitMs, is_own_property_change, s.window))
    return CurrentTime;
  return event.xproperty.time;
}

bool is_text_target(const ClipAtoms &atoms, Atom target) {
  return target == atoms.utf8 || target == XA_STRING || target == atoms.text || target == atoms.plain ||
         target == atoms.plain_utf8;
}

void send_chunk(Owner &owner, Transfer &transfer) {
  size_t n = owner.length - transfer.offset;
  if (n > owner.chunk) n = owner.chunk;
  XChangeProperty(owner.session.display, transfer.requestor, transfer.property, transfer.type, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(owner.text) + transfer.offset,
                  static_cast<int>(n));
  transfer.offset += n;
  if (n == 0) transfer.requestor = None;  // the empty chunk ended it
}

void answer_request(Owner &owner, const XSelectionRequestEvent &request) {
  Display *display = owner.session.display;
  const ClipAtoms &atoms = owner.session.atoms;
  Atom property = request.property != None ? request.property : request.target;  // old clients
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = property;
  if (request.selection != atoms.clipboard) {
    reply.xselection.property = None;
  } else if (request.target == atoms.targets) {
    Atom offered[] = {atoms.targets, atoms.timestamp, atoms.utf8, XA_STRING, atoms.text, atoms.plain,
                      atoms.plain_utf8};
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(offered), 7);
  } else if (request.target == atoms.timestamp) {
    long since = static_cast<long>(owner.since);
    XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&since), 1);
  } else if (is_text_target(atoms, request.target)) {
    Atom type = request.target == atoms.text ? atoms.utf8 : request.target;
    if (owner.length > owner.chunk) {
      XSelectInput(display, request.requestor, PropertyChangeMask);
      long size = static_cast<long>(owner.length);
      XChangeProperty(display, request.requestor, property, atoms.incr, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&size), 1);
      owner.transfers.push_back({request.requestor, property, type, 0});
    } else {
      XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(owner.text), static_cast<int>(owner.length));
    }
  } else {
    reply.xselection.property = None;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

void continue_transfer(Owner &owner, const XPropertyEvent &event) {
  if (event.state != PropertyDelete) return;
  for (Transfer &transfer : owner.transfers) {
    if (transfer.requestor == event.window && transfer.property == event.atom) send_chunk(owner, transfer);
  }
  std::erase_if(owner.transfers, [](const Transfer &t) { return t.requestor == None; });
  XFlush(owner.session.display);
}

// The helper's whole life: claim the selection, report to the parent through the
// pipe, serve requests until another client takes the selection or the display ends.
[[noreturn]] void serve_selection(int ready_fd, const char *text, size_t length) {
  Owner owner;
  owner.text = text;
  owner.length = length;
  char answer = '0';
  if (owner.session.open()) {
    XSession &s = owner.session;
    long units = XExtendedMaxRequestSize(s.display);
    if (units == 0) units = XMaxRequestSize(s.display);
    size_t limit = static_cast<size_t>(units) * 4;
    owner.chunk = limit > 8192 ? (limit - 4096 < 262144 ? limit - 4096 : 262144) : 4096;
    owner.since = server_time(s);
    XSetSelectionOwner(s.display, s.atoms.clipboard, s.window, owner.since);
    if (XGetSelectionOwner(s.display, s.atoms.clipboard) == s.window) answer = '1';
  }
  ssize_t written = write(ready_fd, &answer, 1);
  close(ready_fd);
  if (answer != '1' || written != 1) _exit(0);
  for (;;) {
    XEvent event;
    if (!x11_next_event(owner.session.display, &event, x11_now_ms() + 3600000)) {
      if (x11_connection_lost(owner.session.display)) _exit(0);
      continue;
    }
    if (event.type == SelectionClear && event.xselectionclear.selection == owner.session.atoms.clipboard)
      _exit(0);
    if (event.type == SelectionRequest) answer_request(owner, event.xselectionrequest);
    if (event.type == PropertyNotify) continue_transfer(owner, event.xproperty);
  }
}

// Detaches the helper from the parent's descriptors, terminal and signals.
void become_detached(int *ready_fd) {
  int keep = fcntl(*ready_fd, F_DUPFD, 64);
  if (keep < 0) _exit(0);
  int null_fd = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) dup2(null_fd, fd);
  if (keep > 3) close_range(3, static_cast<unsigned>(keep - 1), 0);
  close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
  *ready_fd = keep;
  for (int sig : {SIGINT, SIGHUP, SIGPIPE, SIGQUIT}) signal(sig, SIG_IGN);
  signal(SIGTERM, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool x_set_text(const char *text, size_t length) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    // The first child only forks the helper and ends, so the helper is never our zombie.
    close(fds[0]);
    setsid();
    pid_t helper = fork();
    if (helper != 0) _exit(helper < 0 ? 1 : 0);
    int ready = fds[1];
    become_detached(&ready);
    serve_selection(ready, text, length);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  char answer = 0;
  pollfd ready{fds[0], POLLIN, 0};
  if (poll(&ready, 1, 3000) > 0 && read(fds[0], &answer, 1) != 1) answer = 0;
  close(fds[0]);
  return answer == '1';
}

}  // namespace

char *clip_get_text(size_t *length) {
  if (length) *length = 0;
  XSession s;
  if (s.open()) return x_get_text(s, length);
  if (!private_has_text) return nullptr;
  char *copy = static_cast<char *>(malloc(private_text.size() + 1));
  if (!copy) return nullptr;
  memcpy(copy, private_text.data(), private_text.size());
  copy[private_text.size()] = 0;
  if (length) *length = private_text.size();
  return copy;
}

bool clip_set_text(const char *text, size_t length) {
  if (!text) return false;
  if (x11_display_named()) {
    XSession probe;  // the helper opens its own connection; this one proves there is a display
    if (probe.open()) return x_set_text(text, length);
  }
  private_text.assign(text, length);
  private_has_text = true;
  return true;
}

bool clip_clear() {
  XSession s;
  if (s.open()) {
    XSetSelectionOwner(s.display, s.atoms.clipboard, None, CurrentTime);
    XSync(s.display, False);
    return !x11_connection_lost(s.display);
  }
  private_text.clear();
  private_has_text = false;
  return true;
}

bool clip_is_empty() {
  XSession s;
  if (s.open()) return XGetSelectionOwner(s.display, s.atoms.clipboard) == None;
  return !private_has_text;
}

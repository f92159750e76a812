// Runs one table of script cases through the interpreter's test driver and
// compares each case's output, final status and result with its expectation.
// Every case runs twice, the second time with VEXA_NO_CACHE=1: the cached forms
// of scripts, expressions and values must never change what a script does, so
// the two runs must agree in everything they print and in their exit code.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string name;
  int line = 0;
  std::string script;
  std::vector<std::string> args;
  std::string expect;
  bool prefix_only = false;
  bool closed = false;  // "--- end" closed the expectation: keep its blank lines
  int exit_code = 0;
};

bool starts_with(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }

std::vector<std::string> split_words(const std::string &s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::vector<Case> parse_table(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Case> cases;
  enum { NONE, SCRIPT, EXPECT } section = NONE;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (starts_with(line, "=== ")) {
      cases.push_back({});
      cases.back().name = line.substr(4);
      cases.back().line = number;
      section = SCRIPT;
    } else if (cases.empty()) {
      continue;
    } else if (starts_with(line, "--- args:")) {
      cases.back().args = split_words(line.substr(9));
    } else if (starts_with(line, "--- exit:")) {
      cases.back().exit_code = std::atoi(line.c_str() + 9);
    } else if (line == "--- end") {
      cases.back().closed = true;
      section = NONE;
    } else if (line == "--- expect" || line == "--- expect-prefix") {
      cases.back().prefix_only = line == "--- expect-prefix";
      section = EXPECT;
    } else if (section == SCRIPT) {
      cases.back().script += line + "\n";
    } else if (section == EXPECT) {
      cases.back().expect += line + "\n";
    }
  }
  // The blank lines that separate cases belong to no expectation.
  for (Case &c : cases)
    while (!c.closed && c.expect.size() >= 2 && c.expect.compare(c.expect.size() - 2, 2, "\n\n") == 0) c.expect.pop_back();
  return cases;
}

struct Outcome {
  std::string out, err;
  int exit_code = -1;
  bool timed_out = false;
};

// Runs the driver on the script file, collecting both streams, with a time limit.
Outcome run_driver(const char *driver, const std::string &file, const std::vector<std::string> &args,
                   bool caches_off) {
  int out_pipe[2], err_pipe[2];
  Outcome o;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return o;
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (caches_off)
      setenv("VEXA_NO_CACHE", "1", 1);
    else
      unsetenv("VEXA_NO_CACHE");
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char *> argv{const_cast<char *>(driver), const_cast<char *>("-r"), const_cast<char *>(file.c_str())};
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(driver, argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      o.timed_out = true;
      break;
    }
    if (poll(fds, 2, left) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_fds;
      } else {
        (k == 0 ? o.out : o.err).append(buf, (size_t)n);
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

std::string without_cr(const std::string &s) {
  std::string r;
  for (char c : s)
    if (c != '\r') r += c;
  return r;
}

// The output with every record address ("0x" and six or more hex digits, as
// walk and vars print them) masked: where an allocation lands depends on what
// was allocated before it, and the caches allocate.
std::string without_addresses(const std::string &s) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    size_t digits = 0;
    if (s.compare(i, 2, "0x") == 0)
      while (i + 2 + digits < s.size() && isxdigit(static_cast<unsigned char>(s[i + 2 + digits]))) ++digits;
    if (digits >= 6) {
      r += "0x?";
      i += 2 + digits;
    } else {
      r += s[i++];
    }
  }
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: script_runner DRIVER TABLE\n");
    return 2;
  }
  std::vector<Case> cases = parse_table(argv[2]);
  if (cases.empty()) {
    std::fprintf(stderr, "%s: no cases\n", argv[2]);
    return 1;
  }
  char dir_template[] = "/tmp/vexa_cases_XXXXXX";
  if (!mkdtemp(dir_template)) return 2;
  int failed = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case &c = cases[k];
    std::string file = std::string(dir_template) + "/case" + std::to_string(k) + ".vx";
    std::ofstream(file, std::ios::binary) << c.script;
    Outcome cached = run_driver(argv[1], file, c.args, false);
    Outcome uncached = run_driver(argv[1], file, c.args, true);
    bool failed_case = false;
    for (const Outcome *o : {&cached, &uncached}) {
      const char *mode = o == &cached ? "" : " (VEXA_NO_CACHE=1)";
      std::string got = without_cr(o->out);
      bool ok = !o->timed_out && o->exit_code == c.exit_code && o->err.empty() &&
                (c.prefix_only ? starts_with(got, c.expect.c_str()) : got == c.expect);
      if (ok) continue;
      failed_case = true;
      std::printf("FAIL%s %s:%d: %s\n", mode, argv[2], c.line, c.name.c_str());
      std::printf("--- expected (exit %d)\n%s--- got (exit %d%s)\n%s", c.exit_code, c.expect.c_str(), o->exit_code,
                  o->timed_out ? ", timed out" : "", got.c_str());
      if (!o->err.empty()) std::printf("--- stderr\n%s", o->err.c_str());
      std::printf("\n");
    }
    if (!failed_case &&
        (without_addresses(cached.out) != without_addresses(uncached.out) || cached.exit_code != uncached.exit_code)) {
      failed_case = true;
      std::printf("FAIL %s:%d: %s: output differs with VEXA_NO_CACHE=1\n--- cached\n%s--- uncached\n%s\n", argv[2],
                  c.line, c.name.c_str(), without_cr(cached.out).c_str(), without_cr(uncached.out).c_str());
    }
    if (failed_case) ++failed;
    unlink(file.c_str());
  }
  rmdir(dir_template);
  std::printf("%zu cases, %d failed\n", cases.size(), failed);
  return failed ? 1 : 0;
}

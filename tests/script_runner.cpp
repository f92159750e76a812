// Runs one table of script cases through the interpreter's test driver and
// compares each case's output, final status and result with its expectation.
// Every case runs twice, the second time with VEXA_NO_CACHE=1: the cached forms
// of scripts, expressions and values must never change what a script does, so
// the two runs must agree in everything they print and in their exit code.
//
// Usage: script_runner [--shard K/N] TABLE [DRIVER]
// Each run of a case is "vexa_script -r FILE WORDS" in a process of its own, so
// every case starts from a fresh interpreter and a fresh process: by default a
// forked copy of this runner, which carries the driver's entry point; with
// DRIVER, that program. --shard K/N runs only the cases K, K+N, K+2N ... (from 0),
// so that a long table can be spread over several tests.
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

int vexa_script_main(int argc, char **argv);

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

// Runs the driver on the script file, collecting both streams, with a time limit:
// the program DRIVER when one is named, else the entry point linked in here.
Outcome run_driver(const char *driver, const std::string &file, const std::vector<std::string> &args,
                   bool caches_off) {
  int out_pipe[2], err_pipe[2];
  Outcome o;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return o;
  std::fflush(nullptr);  // nothing buffered here may be written again by the child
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
    std::vector<char *> argv{const_cast<char *>(driver ? driver : "vexa_script"), const_cast<char *>("-r"),
                             const_cast<char *>(file.c_str())};
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    if (!driver) std::exit(vexa_script_main((int)argv.size() - 1, argv.data()));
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

struct Options {
  const char *table = nullptr;
  const char *driver = nullptr;  // null: the linked-in entry point
  int shard = 0, shards = 1;
};

bool parse_options(int argc, char **argv, Options *opt) {
  int k = 1;
  if (k + 1 < argc && strcmp(argv[k], "--shard") == 0) {
    if (std::sscanf(argv[k + 1], "%d/%d", &opt->shard, &opt->shards) != 2 || opt->shards < 1 || opt->shard < 0 ||
        opt->shard >= opt->shards)
      return false;
    k += 2;
  }
  if (k >= argc || argc - k > 2) return false;
  opt->table = argv[k];
  if (k + 1 < argc) opt->driver = argv[k + 1];
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options opt;
  if (!parse_options(argc, argv, &opt)) {
    std::fprintf(stderr, "usage: script_runner [--shard K/N] TABLE [DRIVER]\n");
    return 2;
  }
  std::vector<Case> cases = parse_table(opt.table);
  if (cases.empty()) {
    std::fprintf(stderr, "%s: no cases\n", opt.table);
    return 1;
  }
  char dir_template[] = "/tmp/vexa_cases_XXXXXX";
  if (!mkdtemp(dir_template)) return 2;
  int failed = 0;
  size_t ran = 0;
  for (size_t k = (size_t)opt.shard; k < cases.size(); k += (size_t)opt.shards) {
    const Case &c = cases[k];
    ++ran;
    std::string file = std::string(dir_template) + "/case" + std::to_string(k) + ".vx";
    std::ofstream(file, std::ios::binary) << c.script;
    Outcome cached = run_driver(opt.driver, file, c.args, false);
    Outcome uncached = run_driver(opt.driver, file, c.args, true);
    bool failed_case = false;
    for (const Outcome *o : {&cached, &uncached}) {
      const char *mode = o == &cached ? "" : " (VEXA_NO_CACHE=1)";
      std::string got = without_cr(o->out);
      bool ok = !o->timed_out && o->exit_code == c.exit_code && o->err.empty() &&
                (c.prefix_only ? starts_with(got, c.expect.c_str()) : got == c.expect);
      if (ok) continue;
      failed_case = true;
      std::printf("FAIL%s %s:%d: %s\n", mode, opt.table, c.line, c.name.c_str());
      std::printf("--- expected (exit %d)\n%s--- got (exit %d%s)\n%s", c.exit_code, c.expect.c_str(), o->exit_code,
                  o->timed_out ? ", timed out" : "", got.c_str());
      if (!o->err.empty()) std::printf("--- stderr\n%s", o->err.c_str());
      std::printf("\n");
    }
    if (!failed_case &&
        (without_addresses(cached.out) != without_addresses(uncached.out) || cached.exit_code != uncached.exit_code)) {
      failed_case = true;
      std::printf("FAIL %s:%d: %s: output differs with VEXA_NO_CACHE=1\n--- cached\n%s--- uncached\n%s\n", opt.table,
                  c.line, c.name.c_str(), without_cr(cached.out).c_str(), without_cr(uncached.out).c_str());
    }
    if (failed_case) ++failed;
    unlink(file.c_str());
  }
  rmdir(dir_template);
  if (opt.shards > 1)
    std::printf("shard %d/%d: %zu of %zu cases, %d failed\n", opt.shard, opt.shards, ran, cases.size(), failed);
  else
    std::printf("%zu cases, %d failed\n", ran, failed);
  return failed ? 1 : 0;
}

// shell, exec, "@" and spawn: other programs started through the command
// interpreter named by COMSPEC (by default /bin/sh, whose "-c" takes the place
// of "/C"), or directly with their words as the argument vector.
#include "commands/system/processes.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/system/option_commands.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/system_services.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/child_process.h"

namespace {

constexpr int32_t kTitleSize = 1025;  // a saved title: 1024 characters and the terminator
constexpr size_t kPipeChunk = 4096;            // the unit a NUL byte cuts the output in
constexpr size_t kPipeRead = 16 * kPipeChunk;   // one read: small enough to be scanned while in the cache

// The command interpreter: COMSPEC when set, else the system's shell.
const char *command_interpreter() {
  const char *comspec = getenv("COMSPEC");
  return comspec && *comspec ? comspec : "/bin/sh";
}

// argv[first..argc-1] joined by single blanks, as a new dynamic string (never null).
char *join_words(int32_t argc, char **argv, int32_t first) {
  char *line = nullptr;
  append_dynamic(&line, "", 0);
  for (int32_t k = first; k < argc; ++k) {
    if (k > first) append_char_dynamic(&line, ' ');
    append_dynamic(&line, argv[k] ? argv[k] : "", 0);
  }
  return line;
}

// Keeps the console title across a child's run.
struct TitleKeeper {
  char saved[kTitleSize] = {};
  int32_t length = console_get_title(saved, kTitleSize);
  ~TitleKeeper() {
    char now[kTitleSize];
    console_get_title(now, kTitleSize);
    if (length > 0 || strcmp(now, saved) != 0) console_set_title(saved);
  }
};

int not_started(vexaInterp *interp) {
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

// What the child of spawn runs: its words, each unescaped while the escape
// option is on, and the command line they stand for (blank-holding words quoted).
struct SpawnWords {
  std::vector<char *> words;  // owned, then a null end
  char *line = nullptr;
  SpawnWords(int32_t argc, char **argv, int32_t first) {
    for (int32_t k = first; k < argc; ++k) {
      char *word = nullptr;
      append_dynamic(&word, argv[k] ? argv[k] : "", 0);
      if (opt_escape) vexaUnescape(word);
      bool quote = strchr(word, ' ') != nullptr;
      if (k > first) append_char_dynamic(&line, ' ');
      if (quote) append_char_dynamic(&line, '"');
      append_dynamic(&line, word, 0);
      if (quote) append_char_dynamic(&line, '"');
      words.push_back(word);
    }
    words.push_back(nullptr);
  }
  ~SpawnWords() {
    for (char *&word : words) free_and_null(&word);
    free_and_null(&line);
  }
  SpawnWords(const SpawnWords &) = delete;
  SpawnWords &operator=(const SpawnWords &) = delete;
};

int spawn_failed(vexaInterp *interp, char **argv, int32_t program, int32_t argc, const char *line) {
  (void)interp;
  if (opt_verbose || debug_flag) {
    console_printf("%s: Error creating child process for:\n'%s'\r\nCommand:'%s'\r\n", argv[0],
                   program < argc ? argv[program] : "", line ? line : "");
    console_printf("%s: Try prefixing the command with: cmd.exe /c or $::env(COMSPEC) /c\r\n", argv[0]);
  }
  return VEXA_ERROR;
}

// The output of a child read so far, in a block that grows by doubling (the C
// library moves a large block by remapping it, not by copying) and at the end
// becomes the variable's value itself. The escapes its text needs are counted as it is read, while each
// chunk is fresh in the cache.
struct PipeOutput {
  char *bytes = nullptr;
  size_t size = 0;
  size_t length = 0;
  size_t escapes = 0;
  PipeOutput() = default;
  PipeOutput(const PipeOutput &) = delete;
  PipeOutput &operator=(const PipeOutput &) = delete;
  ~PipeOutput() { free(bytes); }
  // Room for more bytes and a terminator after the text; false when memory runs out.
  // The room is made present at once (see child_output_prepare).
  bool reserve(size_t more) {
    size_t needed = length + more + 1;
    if (needed <= size) return true;
    size_t grown = std::max(size * 2, needed);
    char *block = static_cast<char *>(realloc(bytes, grown));
    if (!block) return false;
    bytes = block;
    size = grown;
    child_output_prepare(bytes + length, size - length);
    return true;
  }
  // The text read, terminated ("" when nothing was read).
  const char *text() {
    if (!bytes) return "";
    bytes[length] = 0;
    return bytes;
  }
  // Hands the terminated text over in a block no larger than it needs; null
  // when memory runs out.
  char *release() {
    if (!reserve(0)) return nullptr;
    bytes[length] = 0;
    char *block = static_cast<char *>(realloc(bytes, length + 1));
    if (!block) block = bytes;
    bytes = nullptr;
    size = 0;
    return block;
  }
};

// Keeps of the got bytes just read past the output's text what a reader of
// kPipeChunk bytes at a time would keep: each chunk's text up to its first NUL
// byte, whose escapes are counted in the same pass. With echo each whole chunk
// is written out first; false when that write failed, which ends the reading.
bool keep_chunks(PipeOutput &output, size_t got, bool echo) {
  char *read_at = output.bytes + output.length;
  for (size_t at = 0; at < got; at += kPipeChunk) {
    char *chunk = read_at + at;
    size_t size = std::min(kPipeChunk, got - at);
    bool written = !echo || SafeWriteFile(chunk, size);
    size_t kept = 0;
    output.escapes += vexaMeasureEscapesWithin(chunk, size, &kept);
    char *end = output.bytes + output.length;
    if (end != chunk) memmove(end, chunk, kept);
    output.length += kept;
    if (!written) return false;
  }
  return true;
}

// Reads the pipe into output until it ends or fails, as readPipeOutput says.
void read_pipe(int handle, bool echo, PipeOutput &output) {
  for (;;) {
    if (!output.reserve(kPipeRead)) return;
    long got = child_pipe_read(handle, output.bytes + output.length, kPipeRead);
    if (got <= 0 || !keep_chunks(output, static_cast<size_t>(got), echo)) return;
  }
}

// Hands spawn's captured output, escaped, to the variable or, for a name
// beginning with "-", to the result.
int spawn_answer(vexaInterp *interp, const char *name, PipeOutput &output) {
  size_t length = output.length + output.escapes;
  char *text = nullptr;
  if (output.escapes) {
    text = vexaEscapeString(output.text());
    if (!text) return VEXA_ERROR;
  } else {
    text = output.release();
    if (!text) return VEXA_ERROR;
  }
  if (name[0] == '-') {
    vexaSetResult(interp, text, 0);
    free(text);
    return VEXA_OK;
  }
  int status = vexaSetVarAdopting(interp, name, text, length, length + 1);
  vexaSetIntResult(interp, static_cast<int64_t>(length));
  return status;
}

}  // namespace

// shell ?words?; exec words; @ words; spawn varname ?-echo? ?-nowait? program ?arguments?
// The evaluator also hands a command word that is not in the table to
// vexaCommandExec (private data null) while autoexec is on.
static int vexaCommandShell(vexaInterp *interp, int32_t argc, char **argv, void *) {
  const char *comspec = command_interpreter();
  char *words = join_words(argc, argv, 1);
  // "/K": run the words, then stay in the interpreter. The words travel as an
  // argument of the interpreter's script, never spliced into it.
  const char *keep_open = "eval \"$1\"; exec \"$0\"";
  const char *with_words[] = {comspec, "-c", keep_open, comspec, words, nullptr};
  const char *alone[] = {comspec, nullptr};
  TitleKeeper title;
  int32_t pid = 0;
  bool started = child_start(argc > 1 ? with_words : alone, &pid);
  free_and_null(&words);
  if (!started) return not_started(interp);
  console_set_title("Command Shell");
  if (argc < 2) console_printf("Type EXIT to exit the shell and return to %s\r\n\r\n", "Vexa");
  child_wait(pid, pump_messages);
  vexaSetResult(interp, "0", 0);
  return VEXA_OK;
}

int vexaCommandExec(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // The command word is dropped for "exec", and for "@": the system's shell
  // echoes no command anyway and knows no "@" sign.
  int32_t first = str_icmp(argv[0], "exec") == 0 || strcmp(argv[0], "@") == 0 ? 1 : 0;
  char *line = join_words(argc, argv, first);
  if (opt_escape) vexaUnescape(line);
  const char *child_argv[] = {command_interpreter(), "-c", line, nullptr};
  TitleKeeper title;
  int32_t pid = 0;
  bool started = child_start(child_argv, &pid);
  free_and_null(&line);
  if (!started) return not_started(interp);
  return vexaSetIntResult(interp, child_wait(pid, nullptr));
}

static int vexaCommandSpawn(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool echo = false, nowait = false;
  int32_t options = 0;
  for (int32_t k = 2; k < argc && k < 4; ++k) {
    if (strcmp(argv[k], "-echo") == 0) {
      echo = true;
      ++options;
    } else if (strcmp(argv[k], "-nowait") == 0) {
      nowait = true;
      ++options;
    }
  }
  int32_t program = 2 + options;
  SpawnWords child(argc, argv, program);
  if (program >= argc) return spawn_failed(interp, argv, program, argc, child.line);
  TitleKeeper title;
  int fd = -1;
  child_start_status started =
      child_start_detached(const_cast<const char *const *>(child.words.data()), nowait, nowait ? nullptr : &fd);
  if (started == CHILD_NO_PIPE) return VEXA_ERROR;
  if (started != CHILD_STARTED) return spawn_failed(interp, argv, program, argc, child.line);
  PipeOutput output;
  if (!nowait) {
    read_pipe(fd, echo, output);
    child_pipe_close(fd);
  }
  if (output.length == 0) return set_var(interp, argv[1], "", nullptr);
  return spawn_answer(interp, argv[1], output);
}

char *readPipeOutput(int handle, int16_t echo) {
  PipeOutput output;
  read_pipe(handle, echo != 0, output);
  if (output.length == 0) return nullptr;
  return output.release();
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"@", vexaCommandExec},
    {"exec", vexaCommandExec},
    {"shell", vexaCommandShell},
    {"spawn", vexaCommandSpawn},
};

}  // namespace

const vexaBuiltinTable vexaProcessCommands = vexaTableOf(builtins);

// The stream handle table and the stream commands. Handles count up from 1 and
// are never reused, so a stale handle can not reach a newer stream; every handle
// is checked against the table before the standard library sees its stream.
#include "commands/system/streams.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "commands/system/option_commands.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/line_reader.h"
#include "incw/number_text.h"
#include "incw/size_limit.h"
#include "incw/splitters.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

// Scripts reach C streams here through integer handles: opening a file puts its FILE pointer in
// this table under a new number, and the later commands turn that number back into the pointer
// before they touch the stream. The standard streams are never in the table; commands that accept
// them match their names first. Most failures to find a handle end in one shared report, while the
// outcome of an operation usually comes back as a "1" or "0" result with an OK status. The CSV
// reader stands apart: it opens, reads and closes its file within one command and leaves no handle
// behind.
std::map<int64_t, FILE *> open_streams;
// Raised before each use, so the first handle is 1. Zero therefore stays free to mean "no handle",
// and several commands test for it before they look in the table.
int64_t last_handle = 0;

constexpr int32_t max_open_retries = 100;
constexpr int32_t max_csv_retries = 200;
// One below INT32_MAX, so that a length plus its terminator still fits an int32_t.
constexpr int64_t max_read_length = 2147483646;

int64_t handle_value(const char *text) { return read_int64(text); }

// Returns the error status so that a command can end with "return invalid_handle(...)". The word
// is the command's own name, not the handle the script passed.
int invalid_handle(const char *word) {
  report_exception(word, "Invalid handle");
  return VEXA_ERROR;
}

// Writes to a stream: standard output goes through the console writer, so that
// output order is kept; standard error after it has been flushed.
bool write_to(FILE *stream, const char *text, size_t length) {
  if (stream == stdout) return SafeWriteFile(text, length) != 0;
  if (stream == stderr) term_flush();
  // Compares with the length asked for, so an empty text counts as written. For a table stream the
  // bytes may only have reached the C library's buffer; a full disk can then show up as late as
  // the flush or the close.
  return fwrite(text, 1, length, stream) == length;
}

// The reason of a failed write to a stream: the console writer's for standard output.
int write_error_of(FILE *stream) { return stream == stdout ? console_last_write_error() : errno; }

// Forces a count into 0..most: with a most of 100, "250" gives 100 and "-3" gives 0.
int64_t clamp_count(const char *text, int64_t most) {
  int64_t value = read_int64(text);
  return value < 0 ? 0 : value > most ? most : value;
}

}  // namespace

FILE *vexaStreamFromHandle(const char *handle) {
  // Uses find, not the index operator: indexing would insert a null stream for an unknown handle,
  // and vexaCloseAllStreams would later pass that null to fclose.
  auto found = open_streams.find(handle_value(handle));
  return found == open_streams.end() ? nullptr : found->second;
}

int vexaCommandOpen(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *mode = argc > 2 ? argv[2] : "rb";
  int32_t retries = argc > 3 ? static_cast<int32_t>(clamp_count(argv[3], max_open_retries)) : 0;
  // Unescaped in place, so the open and the error messages below both use the resulting name. The
  // mode word is taken as written.
  if (opt_escape) vexaUnescape(argv[1]);
  FILE *stream = open_with_retries(argv[1], mode, retries);
  if (stream) {
    open_streams[++last_handle] = stream;
    vexaSetIntResult(interp, last_handle);
    return VEXA_OK;
  }
  int status;
  // errno is looked at before any other call is made, because a later call could overwrite the
  // reason for the failed open.
  if (errno == EACCES)
    status = vexaReportErrorAt(interp, "%s: Access denied opening '%s' for %s access", argv[0], argv[1], mode);
  else if (retries == 0)
    status = vexaReportErrorAt(interp, "%s: Failed to open '%s' (%s)", argv[0], argv[1], mode);
  else
    status = vexaReportErrorAt(interp, "%s: Failed to open '%s' (%s) after %li retries", argv[0], argv[1], mode,
                               static_cast<long>(retries));
  // Set after the report so that "0" is what stands in the result. A script that catches the error
  // then holds a value no open stream can have.
  vexaSetResult(interp, "0", -1);
  return status;
}

// Closes the table's streams and leaves the standard ones open. The handle counter is not reset,
// so streams opened afterwards get new numbers and handles from before stay invalid.
void vexaCloseAllStreams() {
  for (auto &entry : open_streams) fclose(entry.second);
  open_streams.clear();
}

int vexaCommandClose(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  int64_t handle = handle_value(argv[1]);
  if (handle == 0) {
    int status = vexaReportErrorAt(interp, "%s: %s handle", argv[0], "Invalid");
    vexaSetResult(interp, "0", -1);
    return status;
  }
  auto found = open_streams.find(handle);
  if (found == open_streams.end()) return invalid_handle(argv[0]);
  FILE *stream = found->second;
  // The entry goes before fclose is called, because the FILE pointer is unusable afterwards even
  // if fclose fails. A failed close thus answers "0" with an OK status, and the handle is gone all
  // the same.
  open_streams.erase(found);
  vexaSetResult(interp, fclose(stream) == 0 ? "1" : "0", -1);
  return VEXA_OK;
}

// Tells whether an earlier read has already hit the end; it does not look ahead. A freshly opened
// empty file answers "0" until something is read from it. The three stream names must be in lower
// case here, unlike in flush.
int vexaCommandEof(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  FILE *stream = nullptr;
  if (strcmp(argv[1], "stderr") == 0)
    stream = stderr;
  else if (strcmp(argv[1], "stdin") == 0)
    stream = stdin;
  else if (strcmp(argv[1], "stdout") == 0)
    stream = stdout;
  else if (handle_value(argv[1]) == 0) {
    // A zero handle counts as being at its end, so a loop that reads until eof stops when its open
    // failed and gave "0".
    vexaSetResult(interp, "1", -1);
    return VEXA_OK;
  } else if (!(stream = vexaStreamFromHandle(argv[1])))
    return invalid_handle(argv[0]);
  vexaSetResult(interp, feof(stream) ? "1" : "0", -1);
  return VEXA_OK;
}

int vexaCommandFlush(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool flushed;
  if (argc < 2 || str_icmp(argv[1], "stdout") == 0) {
    // Standard output is written through the console writer, so its pending text is flushed before
    // the C library's own buffer.
    term_flush();
    flushed = fflush(stdout) == 0;
  } else if (str_icmp(argv[1], "stderr") == 0) {
    flushed = fflush(stderr) == 0;
  } else if (handle_value(argv[1]) == 0) {
    term_flush();
    // With a null argument fflush writes out every output stream of the process, the table's
    // streams included.
    flushed = fflush(nullptr) == 0;
  } else {
    FILE *stream = vexaStreamFromHandle(argv[1]);
    if (!stream) return invalid_handle(argv[0]);
    flushed = fflush(stream) == 0;
  }
  vexaSetResult(interp, flushed ? "1" : "0", -1);
  return VEXA_OK;
}

namespace {

// Reads one line of at most length characters from stdin or a table stream.
int read_line_into(vexaInterp *interp, FILE *stream, int64_t length, const char *var, const char *word) {
  if (!vexaBlockFits(length)) return vexaRefuseBlock(interp, word);
  char *line = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
  if (!line) {
    report_exception(word, "Out of memory");
    return VEXA_ERROR;
  }
  if (stream == stdin) console_line_input();
  int status = VEXA_OK;
  if (fgetstr(stream, line, static_cast<int32_t>(length), 0, 0) == -1) {
    if (var) status = set_var(interp, var, "", nullptr);
    vexaSetResult(interp, "", -1);
  } else {
    // Removes the whole run of line-end characters, so "ab\r\n" becomes "ab" with length 2. The
    // length answered is the one after this cut.
    size_t len = strlen(line);
    while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n')) line[--len] = 0;
    if (var) {
      status = set_var(interp, var, line, nullptr);
      if (status == VEXA_OK) vexaSetIntResult(interp, static_cast<int64_t>(len));
    } else {
      vexaSetResult(interp, line, -1);
    }
  }
  free(line);
  return status;
}

}  // namespace

int vexaCommandGets(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 5) return vexaWrongArgs(interp, argc, argv);
  FILE *stream = stdin;
  const char *handle = nullptr;
  const char *var = nullptr;
  int64_t length = 4096;
  if (argc > 1) {
    // The first word may be "stdin", a number, or else a variable name: "gets 3" reads handle 3,
    // while "gets name" reads standard input into name. The empty branch is needed so that "stdin"
    // is not taken for a variable.
    if (strcmp(argv[1], "stdin") == 0) {
    } else if (is_number_chars(argv[1])) {
      handle = argv[1];
    } else {
      var = argv[1];
    }
  }
  // A second word replaces a variable named by the first one. A "-" holds the place without naming
  // a variable, so that "-length" can follow it.
  if (argc > 2 && strcmp(argv[2], "-") != 0) var = argv[2];
  // At most five words are accepted, so the option can only be the fourth word with its value as
  // the fifth, as in "gets 3 line -length 80".
  for (int32_t i = 3; i + 1 < argc; i++)
    if (strcmp(argv[i], "-length") == 0) length = read_int64(argv[i + 1]);
  // Keeps room for at least one character; zero and negative lengths become 1.
  if (length < 1) length = 1;
  if (handle) {
    if (handle_value(handle) == 0) return vexaReportErrorAt(interp, "%s: Exception. Check file handle", argv[0]);
    stream = vexaStreamFromHandle(handle);
    if (!stream) return invalid_handle(argv[0]);
  }
  return read_line_into(interp, stream, length, var, argv[0]);
}

static int vexaCommandRead(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (handle_value(argv[1]) == 0) {
    vexaSetResult(interp, "", -1);
    return VEXA_ERROR;
  }
  FILE *stream = vexaStreamFromHandle(argv[1]);
  if (!stream) return invalid_handle(argv[0]);
  bool line_mode = false, tabs = false, have_length = false;
  int64_t length = 0;
  for (int32_t i = 2; i < argc; i++) {
    if (strcmp(argv[i], "-line") == 0)
      line_mode = true;
    else if (strcmp(argv[i], "-tab") == 0)
      tabs = true;
    else if (strcmp(argv[i], "-bytes") == 0 && i + 1 < argc) {
      length = read_int64(argv[++i]);
      have_length = true;
    }
  }
  // Without "-bytes" the line mode allows 1024 characters, and the plain mode asks the stream for
  // its length.
  if (!have_length) length = line_mode ? 1024 : stream_length(stream);
  char *buffer = nullptr;
  // A length given by the script goes through the general block limit; a measured or default one
  // has only to stay within max_read_length.
  bool allowed = have_length ? vexaBlockFits(length) : length <= max_read_length;
  // A length below 1, a refused length and a failed allocation all leave the buffer null and share
  // the error path below. A measured length of 0 therefore reports a read error instead of
  // answering an empty text.
  if (length >= 1 && allowed) buffer = static_cast<char *>(calloc(static_cast<size_t>(length) + 1, 1));
  if (!buffer) {
    vexaSetResult(interp, "", -1);
    int status = line_mode ? vexaReportErrorAt(interp, "%s -line: Error reading file", argv[0])
                           : vexaReportErrorAt(interp, "%s: Error reading file", argv[0]);
    vexaSetResult(interp, "", -1);
    return status;
  }
  if (line_mode) {
    if (fgetstr(stream, buffer, static_cast<int32_t>(length), tabs ? 1 : 0, 1) == -1) buffer[0] = 0;
  } else {
    // Reading starts at the stream's current position, so fewer bytes than asked for are normal;
    // the terminator goes after those that arrived.
    size_t got = fread(buffer, 1, static_cast<size_t>(length), stream);
    buffer[got] = 0;
  }
  vexaSetResult(interp, buffer, -1);
  free(buffer);
  return VEXA_OK;
}

namespace {

// The stream of rewind, tell and the seek: "stdin" (any case) or a table handle.
// Answers null with *status set when the command must stop.
FILE *positioned_stream(const char *word, const char *handle, int *status) {
  *status = VEXA_OK;
  // Standard input is returned without a table lookup; the other standard streams have no name
  // here.
  if (str_icmp(handle, "stdin") == 0) return stdin;
  *status = VEXA_ERROR;
  // A zero handle fails without a report, whereas an unknown number is reported as invalid.
  if (handle_value(handle) == 0) return nullptr;
  FILE *stream = vexaStreamFromHandle(handle);
  if (!stream) {
    invalid_handle(word);
    return nullptr;
  }
  *status = VEXA_OK;
  return stream;
}

}  // namespace

int vexaCommandRewind(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  int status;
  FILE *stream = positioned_stream(argv[0], argv[1], &status);
  if (!stream) return status;
  rewind(stream);
  // rewind returns nothing, so success is judged by asking for the position. On a pipe ftello
  // answers -1 and the result is "0".
  vexaSetResult(interp, ftello(stream) == 0 ? "1" : "0", -1);
  return VEXA_OK;
}

int vexaCommandTell(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  int status;
  FILE *stream = positioned_stream(argv[0], argv[1], &status);
  if (!stream) return status;
  // A stream that can not be positioned gives -1 as the result, with an OK status.
  vexaSetIntResult(interp, static_cast<int64_t>(ftello(stream)));
  return VEXA_OK;
}

// The handle is checked before the offset, so a bad handle is what gets reported when both are
// wrong. With origin 2 the offset counts from the end: -10 lands ten bytes before it.
int vexaStreamSeek(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int status;
  FILE *stream = positioned_stream(argv[0], argv[1], &status);
  if (!stream) return status;
  if (argc < 3) {
    report_exception(argv[0], "Missing offset");
    return VEXA_ERROR;
  }
  int64_t origin = argc > 3 ? read_int64(argv[3]) : 0;
  // The origin is used as an index into whence, so it is forced into 0..2: -1 acts as SEEK_SET and
  // 7 as SEEK_END.
  if (origin < 0) origin = 0;
  if (origin > 2) origin = 2;
  const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  bool ok = fseeko(stream, static_cast<off_t>(read_int64(argv[2])), whence[origin]) == 0;
  vexaSetResult(interp, ok ? "1" : "0", -1);
  return VEXA_OK;
}

static int vexaCommandPuts(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return VEXA_OK;
  char **words = argv + 1;
  int32_t count = argc - 1;
  bool newline = true;
  // The option is looked for at the end first and removed only once, so "puts -nonewline
  // -nonewline" writes the word "-nonewline" without a line end.
  if (strcmp(words[count - 1], "-nonewline") == 0) {
    newline = false;
    count--;
  } else if (strcmp(words[0], "-nonewline") == 0) {
    newline = false;
    words++;
    count--;
  }
  if (count > 3) return vexaReportErrorAt(interp, "%s: Too many arguments (%li)", argv[0], static_cast<long>(argc - 1));
  // Reached by "puts -nonewline" alone, which writes nothing and succeeds.
  if (count < 1) return VEXA_OK;
  FILE *stream = stdout;
  char *text = words[0];
  if (count >= 2) {
    const char *name = words[0];
    text = words[1];
    // A name beginning with "s" is never looked up in the table; unless it matches one of the
    // names below, the text goes to standard output.
    if (name[0] == 's' || name[0] == 'S') {
      if (str_icmp(name, "stderr") == 0)
        stream = stderr;
      else if (strcmp(name, "stdin") == 0)
        stream = stdin;
    } else if (!(stream = vexaStreamFromHandle(name))) {
      return vexaReportErrorAt(interp, "%s: Invalid stream handle '%li'", argv[0],
                               static_cast<long>(handle_value(name)));
    }
  }
  if (opt_escape) vexaUnescape(text);
  // Cleared so that a write that fails without setting errno does not report the reason of some
  // earlier failure.
  errno = 0;
  if (!write_to(stream, text, strlen(text)) || (newline && !write_to(stream, "\r\n", 2)))
    return vexaWriteFailed(interp, argv[0], write_error_of(stream));
  vexaSetResult(interp, "", -1);
  return VEXA_OK;
}

static int vexaCommandEcho(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return VEXA_OK;
  bool by_name = false, hex = false, newline = true;
  // Options are searched from the second word on; the first is always the text, even when it reads
  // "-hex".
  for (int32_t i = 2; i < argc; i++) {
    if (strcmp(argv[i], "-var") == 0) by_name = true;
    if (strcmp(argv[i], "-hex") == 0) hex = true;
    if (strcmp(argv[i], "-nonewline") == 0) newline = false;
  }
  std::string value = argv[1];
  if (by_name) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return vexaReportErrorAt(interp, "%s: Syntax is puts ?stream? string ?-nonewline?", argv[0]);
    value = var->val ? var->val : "";
  }
  std::string out;
  if (hex) {
    static const char digits[] = "0123456789abcdef";
    // The unsigned type keeps bytes above 127 from giving a negative index. "A" is 0x41 and comes
    // out as "41".
    for (unsigned char c : value) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  } else {
    out = value;
  }
  if (newline) out += "\r\n";
  if (!SafeWriteFile(out.data(), out.size())) return vexaWriteFailed(interp, argv[0], console_last_write_error());
  // The result is the plain value, without the hex form or the line end that were written.
  vexaSetResult(interp, value.c_str(), static_cast<int32_t>(value.size()));
  return VEXA_OK;
}

// Joins the fields of a CSV text into one list and returns how many there were. The list is a new
// dynamic string that the caller frees; it stays null when there are no fields. With line_end each
// field, not each row, is followed by a line end.
int32_t csv_line_to_list(const char *text, char **list, int16_t line_end, int32_t maximum) {
  *list = nullptr;
  if (!text || !*text) return 0;
  char **fields = nullptr;
  int32_t count = split_csv_fields(text, &fields, maximum < 0 ? 0 : maximum);
  std::string joined;
  for (int32_t i = 0; i < count; i++) {
    std::string field = fields[i];
    // Noted before the trailing blanks are cut, so a field "x " comes out as "{x}" and "a b " as
    // "{a b}".
    bool blank = field.find(' ') != std::string::npos;
    while (!field.empty() && field.back() == ' ') field.pop_back();
    if (i > 0) joined += ' ';
    joined += blank ? "{" + field + "}" : field;
    if (line_end) joined += "\r\n";
  }
  free_string_array(&fields, count);
  if (count > 0) append_dynamic(list, joined.c_str(), static_cast<int32_t>(joined.size()));
  return count;
}

namespace {

struct csv_options {
  const char *var = nullptr;
  const char *array = nullptr;
  bool crlf = false;
  bool reverse = false;
  int32_t maximum = 0;
  int32_t retries = 0;
};

csv_options read_csv_options(int32_t argc, char **argv) {
  csv_options o;
  // The third word names the variable unless it begins with "-". The loop starts at the same word,
  // so an option standing there is still seen.
  if (argc > 2 && strcmp(argv[2], "-") != 0 && argv[2][0] != '-') o.var = argv[2];
  for (int32_t i = 2; i < argc; i++) {
    // An option that needs a value is ignored when it is the last word. Otherwise the value is
    // consumed with it and not examined as an option itself: "-array -crlf" names an array
    // "-crlf".
    bool has_value = i + 1 < argc;
    if (strcmp(argv[i], "-crlf") == 0)
      o.crlf = true;
    else if (strcmp(argv[i], "-r") == 0)
      o.reverse = true;
    else if (strcmp(argv[i], "-max") == 0 && has_value)
      o.maximum = static_cast<int32_t>(clamp_count(argv[++i], INT32_MAX));
    else if (strcmp(argv[i], "-array") == 0 && has_value)
      o.array = argv[++i];
    else if (strcmp(argv[i], "-retries") == 0 && has_value)
      o.retries = static_cast<int32_t>(clamp_count(argv[++i], max_csv_retries));
  }
  return o;
}

int csv_into_array(vexaInterp *interp, char **argv, const csv_options &o) {
  char **lines = nullptr;
  int32_t error = 0;
  int32_t count = read_file_lines(argv[1], &lines, &error, "rb", nullptr, 0, o.retries);
  if (count == 0) return vexaReportErrorAt(interp, "%s: Failed to read file '%s'", argv[0], argv[1]);
  int status = VEXA_OK;
  for (int32_t i = 0; i < count && status == VEXA_OK; i++) {
    char *list = nullptr;
    // A line without fields sets no element but still uses up its number, so an empty second line
    // leaves elements 0 and 2. The maximum applies to each line separately.
    if (csv_line_to_list(lines[i], &list, o.crlf, o.maximum) > 0) {
      char number[16];
      snprintf(number, sizeof number, "%" PRId32, i);
      // With "-r" the two change places: the line's list becomes the index and its number the
      // value, which lets a script look up a line by its content.
      const char *index = o.reverse ? list : number;
      const char *value = o.reverse ? number : list;
      if (vexaArraySet(interp, o.array, index, value, 0, 0, 0) != VEXA_OK)
        status = vexaReportErrorAt(interp, "%s: Failed to set array %s(%s)=%s", argv[0], o.array, number, list);
    }
    free_and_null(&list);
  }
  free_string_array(&lines, count);
  return status;
}

// The whole file as a text; "" after a partial read.
std::string whole_file(const char *name, int32_t retries, int64_t size) {
  FILE *f = open_with_retries(name, "rb", retries);
  if (!f) return "";
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = fread(text.data(), 1, text.size(), f);
  fclose(f);
  // The size was measured before the file was opened. If the file has shrunk since, the read falls
  // short and nothing is used; if it has grown, the extra bytes are left out.
  if (got != text.size()) return "";
  // Cuts the text at its first NUL byte, so the string's size agrees with what C string functions
  // see.
  text.resize(strlen(text.c_str()));
  return text;
}

}  // namespace

static int vexaCommandInputCsv(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  csv_options o = read_csv_options(argc, argv);
  int64_t size = file_exists(argv[1]) ? file_size64(argv[1]) : 0;
  // A missing file is treated like an empty one: an empty result and no error, also when an array
  // was asked for.
  if (size <= 0) {
    vexaSetResult(interp, "", -1);
    return VEXA_OK;
  }
  if (o.array) return csv_into_array(interp, argv, o);
  char *list = nullptr;
  // The file is converted as one text, so the maximum covers all of it, not each line as with
  // "-array". The temporary string lives until the call ends, which is enough because the list is
  // a separate copy.
  int32_t count = csv_line_to_list(whole_file(argv[1], o.retries, size).c_str(), &list, o.crlf, o.maximum);
  if (!list || !*list) {
    free_and_null(&list);
    vexaSetResult(interp, "", -1);
    return VEXA_OK;
  }
  size_t len = strlen(list);
  while (len > 0 && list[len - 1] == ' ') list[--len] = 0;
  int status = VEXA_OK;
  if (o.var) {
    status = set_var(interp, o.var, list, nullptr);
    // With a variable the list goes there and the result is the field count; without one the list
    // is the result.
    if (status == VEXA_OK) vexaSetIntResult(interp, count);
  } else {
    vexaSetResult(interp, list, -1);
  }
  free_and_null(&list);
  return status;
}

// ---- The built-in words ----

namespace {

// vexaStreamSeek has no row here: it lacks the private data parameter that the handlers in this
// table share.
const vexaBuiltin builtins[] = {
    {"close", vexaCommandClose},
    {"echo", vexaCommandEcho},
    {"eof", vexaCommandEof},
    {"flush", vexaCommandFlush},
    {"gets", vexaCommandGets},
    {"input_csv", vexaCommandInputCsv},
    {"open", vexaCommandOpen},
    {"puts", vexaCommandPuts},
    {"read", vexaCommandRead},
    {"rewind", vexaCommandRewind},
    {"tell", vexaCommandTell},
};

}  // namespace

const vexaBuiltinTable vexaStreamCommands = vexaTableOf(builtins);

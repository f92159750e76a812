// The plug-in's small commands: ini (nemboINI), bellcode (nemboCommandBellcode),
// rgb (nemboCommandRGB) and get_csidl (nemboGetCSIDL). Each answers 0 or 1, prints
// its messages straight to the console and turns any fault into status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "incw/paths.h"
#include "incw/source_line.h"
#include "incw/subcommands.h"
#include "plugin/bell_player.h"
#include "plugin/ini_file.h"
#include "plugin/plugin_main.h"

namespace {

// A word's number as the 32-bit atol reads it.
int32_t number(const char *word) {
  // The value is clamped, not wrapped: 4294967297 becomes 2147483647, where the bare cast would
  // give 1.
  int64_t value = read_int64(word);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Compares whole words and ignores case. The list has no count, so its last entry must be a null
// pointer or the loop runs past the end.
bool is_any_nocase(const char *word, const char *const *words) {
  for (; *words; words++)
    if (str_icmp(word, *words) == 0) return true;
  return false;
}

void print_syntax(char **argv) { console_printf("%s %s: Syntax is: %s \n", argv[0], "", argv[0]); }

// ---------------------------------------------------------------- ini

int ini_invalid(vexaInterp *interp) {
  // Both a call with too few words and a failed subcommand lookup end here, so a script sees the
  // result "0" together with status 1.
  console_printf("INI: Invalid command (Check syntax)\r\n");
  host_set_result(interp, "0");
  return 1;
}

// The value of the key, or "" when there is none.
void answer_value(vexaInterp *interp, const char *file, const char *section, const char *key) {
  // The string from ini_read belongs to this function. The host takes a copy of the result, so the
  // string can be freed straight afterwards; free accepts the null of a missing key.
  char *value = ini_read(file, section, key);
  host_set_result(interp, value ? value : "");
  free(value);
}

// "1" for a true word, "0" for a false one, "" for a missing key; any other value
// leaves the result as it was.
void answer_bool(vexaInterp *interp, const char *file, const char *section, const char *key) {
  static const char *const kTrue[] = {"true", "1", "yes", nullptr};
  static const char *const kFalse[] = {"false", "0", "no", nullptr};
  char *value = ini_read(file, section, key);
  if (!value)
    host_set_result(interp, "");
  else if (is_any_nocase(value, kTrue))
    host_set_result(interp, "1");
  else if (is_any_nocase(value, kFalse))
    host_set_result(interp, "0");
  free(value);
}

// The file the words name: the third word, or the fourth after "bool".
void ini_file_of(char **argv, char *file) {
  // With "bool" as the third word, the file, section and key each move one place to the right.
  bool boolean = str_icmp(argv[2], "bool") == 0;
  full_path(argv[boolean ? 3 : 2], file);
}

int ini_read_words(vexaInterp *interp, int32_t argc, char **argv) {
  char file[PATH_BUFFER] = "";
  ini_file_of(argv, file);
  // In the bool form the key is argv[5], which exists only from six words on, hence the count test
  // before it is read.
  if (str_icmp(argv[2], "bool") == 0 && argc >= 6)
    answer_bool(interp, file, argv[4], argv[5]);
  else
    answer_value(interp, file, argv[3], argv[4]);
  return 0;
}

int ini_write_words(vexaInterp *interp, int32_t, char **argv) {
  char file[PATH_BUFFER] = "";
  ini_file_of(argv, file);
  char text[16];
  // A failed write still ends with status 0; the 1 or 0 from ini_write reaches the script only as
  // the result text.
  snprintf(text, sizeof text, "%i", static_cast<int>(ini_write(file, argv[3], argv[4], argv[5])));
  host_set_result(interp, text);
  return 0;
}

typedef int (*ini_subcommand)(vexaInterp *interp, int32_t argc, char **argv);

// The handlers index argv without checking it, read up to argv[4] and write up to argv[5], so the
// minimum counts 5 and 6 must rise if a handler reads further words.
const vexaSubcommand<ini_subcommand> kIniSubcommands[] = {
    {"read", ini_read_words, 5, VEXA_ANY_WORDS, VEXA_MATCH_EXACT, "?bool? file section key"},
    {"write", ini_write_words, 6, VEXA_ANY_WORDS, VEXA_MATCH_EXACT, "file section key value"},
};

int ini_command(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return ini_invalid(interp);
  SOURCE_LINE();
  // The captures carry the call's own arguments, so the dispatcher only has to pass the chosen
  // row.
  auto run = [=](const vexaSubcommand<ini_subcommand> &row) { return row.handler(interp, argc, argv); };
  return vexaDispatchSubcommand(kIniSubcommands, argv[1], argc, run,
                                [interp](vexaSubcommandLookup) { return ini_invalid(interp); });
}

// ---------------------------------------------------------------- bellcode

int bellcode_command(vexaInterp *interp, int32_t argc, char **argv) {
  // Cleared first, so a call with too few words leaves an empty result and not the one of an
  // earlier command.
  host_set_result(interp, "");
  if (argc < 2) {
    print_syntax(argv);
    return 1;
  }
  bool nocomplain = false;
  // The scan starts after the bell code, so argv[1] is never taken for the option; the match is
  // case-sensitive.
  for (int32_t i = 2; i < argc; i++)
    if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = true;
  const char *wav_file = argc > 2 ? argv[2] : "ding.wav";
  SOURCE_LINE();
  if (file_exists(wav_file)) {
    // The "1" means that the file was found. Nothing play_bell_code reports is looked at here.
    play_bell_code(argv[1], wav_file, bell_embedded_sound);
    host_set_result(interp, "1");
    return 0;
  }
  if (nocomplain) {
    host_set_result(interp, "0");
    return 0;
  }
  // The text is built piece by piece, such as "bellcode: File 'x.wav' not found". It may be freed
  // only after both the result and the console have used it; the null tests cover a message that
  // was never allocated.
  char *message = nullptr;
  append_dynamic(&message, argv[0], 0);
  append_dynamic(&message, ": File '", 0);
  append_dynamic(&message, wav_file, 0);
  append_dynamic(&message, "' not found", 0);
  host_set_result(interp, message ? message : "");
  console_printf("%s\r\n", message ? message : "");
  free_and_null(&message);
  return 1;
}

// ---------------------------------------------------------------- get_csidl

int get_csidl_command(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 2) {
    print_syntax(argv);
    return 1;
  }
  SOURCE_LINE();
  // Two narrowings follow each other: number clamps to 32 bits, then the cast keeps the low 16, so
  // 65541 asks for folder 5. A null path becomes an empty result with status 0.
  char *path = shell_folder_path(static_cast<int16_t>(number(argv[1])));
  host_set_result(interp, path ? path : "");
  free_and_null(&path);
  return 0;
}

}  // namespace

VEXA_EXPORT int nemboINI(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // The host calls this through a plain C entry point, so no exception may leave it. The link
  // check sits inside the try as well, and its failure returns 1 without touching the result.
  try {
    if (vexa_init(interp)) return 1;
    SOURCE_LINE();
    return ini_command(interp, argc, argv);
  } catch (...) {
    console_printf("INI: Exception at line %li\r\n", static_cast<long>(_source_line));
    host_set_result(interp, "0");
    return 1;
  }
}

VEXA_EXPORT int nemboCommandBellcode(vexaInterp *interp, int32_t argc, char **argv, void *) {
  try {
    if (vexa_init(interp)) return 1;
    SOURCE_LINE();
    return bellcode_command(interp, argc, argv);
  } catch (...) {
    console_printf("vexa_win: Exception near line %li\r\n", static_cast<long>(_source_line));
    host_set_result(interp, "bellcode: Exception in vexa_win.dll");
    return 1;
  }
}

VEXA_EXPORT int nemboGetCSIDL(vexaInterp *interp, int32_t argc, char **argv, void *) {
  try {
    if (vexa_init(interp)) return 1;
    SOURCE_LINE();
    return get_csidl_command(interp, argc, argv);
  } catch (...) {
    console_printf("vexa_win: Exception near line %li\n", static_cast<long>(_source_line));
    host_set_result(interp, "get_profile_dir: Exception in vexa_win.dll");
    return 1;
  }
}

// Three numbers as six lower-case hexadecimal digits: two a value, cut to six in
// all, so a value above 255 pushes the last digits out.
VEXA_EXPORT int nemboCommandRGB(vexaInterp *interp, int32_t argc, char **argv, void *) {
  static char text[7];
  uint32_t value[3] = {0, 0, 0};
  // Missing words keep their 0, so "rgb 255" gives ff0000 and "rgb" alone gives 000000.
  for (int32_t i = 0; i < 3 && i + 1 < argc; i++) {
    int32_t n = number(argv[i + 1]);
    value[i] = n < 0 ? 0 : static_cast<uint32_t>(n);
  }
  // Each value needs at most eight digits, so 24 characters and the terminator fit.
  char full[32];
  snprintf(full, sizeof full, "%2.2x%2.2x%2.2x", value[0], value[1], value[2]);
  // For 256, 1 and 2 the full text is 1000102, which is cut to 100010.
  strcpy_n(text, full, 6);
  host_set_result(interp, text);
  return 0;
}

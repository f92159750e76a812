// vexa_script: runs a Vexa script exactly as driftglow runs its embedded script,
// from a file, standard input or the command line, or starts the interactive
// shell; its exit code tells how the script ended.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interp/host.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

const char usage_text[] =
    "usage: vexa_script [-r] [FILE | - | -e TEXT] [WORD...]\n"
    "       vexa_script -h | --help | --version\n"
    "Runs a Vexa script: the file FILE, standard input (\"-\", or no FILE when input\n"
    "is not a terminal) or TEXT. With no FILE on a terminal, starts the interactive shell.\n"
    "The script's argv0 and argv(0) are FILE, \"-\" or \"-e\"; argv(1) onward the WORDs.\n"
    "  -r         print \"STATUS RESULT\" after the script; exit code 0 once it ran\n"
    "  -e TEXT    run TEXT as the script\n"
    "  -h, --help print this text\n"
    "  --version  print the version\n"
    "Exit code: 0; N modulo 256 after \"exit N\"; 1 when the script ends with an error;\n"
    "2 when the script cannot be read.\n";

// Where the script comes from.
enum ScriptSource { SCRIPT_FILE, SCRIPT_INPUT, SCRIPT_TEXT, SCRIPT_SHELL };

struct CommandLine {
  bool report = false;
  ScriptSource source = SCRIPT_SHELL;
  const char *name = "";  // the file's name, "-" or "-e"
  const char *text = nullptr;
  std::vector<char *> words;  // the script's words after its name
};

int usage_error(const char *format, const char *word) {
  fprintf(stderr, "vexa_script: ");
  fprintf(stderr, format, word);
  fprintf(stderr, "\n%s", usage_text);
  return 2;
}

// Reads the options and the script's place; -1 when the command line is
// whole, otherwise the exit code (help, version or a usage error).
int read_command_line(int argc, char **argv, CommandLine *line) {
  int k = 1;
  for (; k < argc && argv[k][0] == '-' && argv[k][1]; ++k) {
    const char *word = argv[k];
    if (strcmp(word, "-r") == 0) {
      line->report = true;
    } else if (strcmp(word, "-h") == 0 || strcmp(word, "--help") == 0) {
      fputs(usage_text, stdout);
      return 0;
    } else if (strcmp(word, "--version") == 0) {
      printf("vexa_script %s (Vexa language %s)\n", VEXA_PROJECT_VERSION, vexaLanguageVersion);
      return 0;
    } else if (strcmp(word, "-e") == 0) {
      if (k + 1 >= argc) return usage_error("%s needs the script's text", word);
      line->source = SCRIPT_TEXT;
      line->name = word;
      line->text = argv[k + 1];
      line->words.assign(argv + k + 2, argv + argc);
      return -1;
    } else if (strcmp(word, "--") == 0) {
      ++k;
      break;
    } else {
      return usage_error("unknown option '%s'", word);
    }
  }
  if (k < argc) {
    line->source = strcmp(argv[k], "-") == 0 ? SCRIPT_INPUT : SCRIPT_FILE;
    line->name = argv[k];
    line->words.assign(argv + k + 1, argv + argc);
  } else if (!term_input_is_terminal()) {
    line->source = SCRIPT_INPUT;
    line->name = "-";
  }
  return -1;
}

// Reads the script of a file or of standard input into text; false after saying
// why it cannot be read. A file stays open while its script runs: started with
// standard output closed, the program then finds that descriptor taken, and the
// script's output fails there instead of reaching a file the script opens.
bool read_script(const CommandLine &line, std::string *text) {
  bool input = line.source == SCRIPT_INPUT;
  int error = fs_read_whole(input ? nullptr : line.name, text, true);
  if (!error) return true;
  fprintf(stderr, "vexa_script: cannot read %s: %s\n", input ? "standard input" : line.name, strerror(error));
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  platform_start_program();
  CommandLine line;
  int code = read_command_line(argc, argv, &line);
  if (code >= 0) return code;
  std::string text;
  if (line.source == SCRIPT_FILE || line.source == SCRIPT_INPUT) {
    if (!read_script(line, &text)) return 2;
    if (int32_t nul_line = vexaNulByteLine(text.data(), text.size())) {
      std::string message = vexaNulByteMessage(line.name, nul_line);
      if (!line.report) {
        fprintf(stderr, "vexa_script: %s\n", message.c_str());
        return 1;
      }
      printf("1 %s\n", message.c_str());
      return 0;
    }
  } else if (line.source == SCRIPT_TEXT) {
    text = line.text;
  }

  // The words the script sees: its name and WORD... in place of driftglow's own
  // words, checked as driftglow checks its command line.
  std::vector<char *> words;
  if (line.source != SCRIPT_SHELL) words.push_back(const_cast<char *>(line.name));
  words.insert(words.end(), line.words.begin(), line.words.end());
  std::vector<char *> checked(words);
  checked.insert(checked.begin(), argv[0]);
  bool echo = vexaHostCheckArguments((int)checked.size(), checked.data());

  vexaScriptRun run{line.source == SCRIPT_SHELL ? nullptr : text.c_str(), line.name, (int)words.size(), words.data(),
                    echo, line.report};
  return vexaHostRunScriptFile(run);
}

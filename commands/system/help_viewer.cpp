// The help viewer: reads the help file line by line (no index), follows its ".."
// markup lines for colours and code sections, and either shows one topic a page at
// a time or collects one row per topic holding a keyword.
#include "commands/system/help_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/line_reader.h"
#include "incw/pager.h"
#include "incw/splitters.h"
#include "incw/string_search.h"
#include "interp/host.h"

namespace {

// Streams a help file from top to bottom, strips trailing blanks from each line and passes it
// first to the markup step, then to either the topic display or the keyword search. One reader
// object carries the state between lines: the open colour or section, whether the topic has been
// reached, the lines on the current page and the rows collected. Because that state builds up line
// by line, lines must arrive in file order, and markup also runs on the topics being skipped. The
// two commands only pass on a topic or keyword and print the outcome.
constexpr const char *kHelpFile = "vexa.man";
// Given to fgetstr as its limit; the buffer in vexaHelpView is one byte larger, which leaves room
// for the terminator.
constexpr int32_t kLineLimit = 256;
constexpr int32_t kHeaderColour = console_attr_of(CONSOLE_YELLOW, CONSOLE_DARK_CYAN);

// The math functions that code sections colour besides the command names.
const char *const math_words[] = {
    "abs",   "acos",     "asin",  "atan",  "bool", "ceil",  "decr",  "div",  "cos",  "cosh", "degrees",
    "double", "exp",     "fib",   "fix",   "floor", "fmod", "fraction", "hypot", "incr", "int", "integral",
    "log",   "log10",    "max",   "min",   "mul",  "pow",   "rand",  "rnd",  "round", "sgn", "sin",
    "sinh",  "sqr",      "sqrt",  "srand", "tan",  "tanh",  "wide",  "error",
};

// The words that batch sections colour ("ERRORLEVELERASE" and "SYSTEMINF" as they stand).
const char *const batch_words[] = {
    "ASSOC",   "ATTRIB",   "BREAK",   "CALL",    "CD",       "CHCP",     "CHDIR",   "CHKDSK",          "CLS",
    "CMD",     "COLOR",    "COMP",    "COPY",    "DATE",     "DEFINED",  "DEL",     "DIR",             "DO",
    "ECHO",    "ELSE",     "ENDLOCAL", "ERRORLEVELERASE", "EXIST", "EXIT",  "FIND",    "FINDSTR",         "FOR",
    "GOTO",    "IF",       "IN",      "LABEL",   "MD",       "MKDIR",    "MKLINK",  "MODE",            "MORE",
    "MOVE",    "NOT",      "OFF",     "ON",      "PATH",     "PAUSE",    "POPD",    "PROMPT",          "PUSHD",
    "RD",      "REM",      "REN",     "RENAME",  "REPLACE",  "RMDIR",    "ROBOCOPY", "SET",            "SETLOCAL",
    "SC",      "SHIFT",    "SHUTDOWN", "SORT",   "START",    "SUBST",    "SYSTEMINF", "TASKLIST",      "TASKKILL",
    "TIME",    "TITLE",    "TREE",    "TYPE",    "VER",      "VERIFY",   "VOL",     "XCOPY",           "WMIC",
    "EQU",     "NEQ",      "LSS",     "LEQ",     "GTR",      "GEQ",
};

const char *const summary_lines[] = {
    " Useful Commands:",
    "",
    " help topic           Show detailed help",
    " help faq             Read the FAQ",
    " help tutorial        Read a short tutorial",
    " help troubleshooting Solve unexpected issues",
    " find keyword         List topics containing keyword",
    " run  ?filename?      Run a script file",
    " option               Show the current option settings",
    " <command>            Run a Windows command if autoexec is on",
    " exit ?n?             Exit the Vexa shell with optional errorlevel",
    " vexa.exe /?         Detailed command-line help",
    "",
};

bool equals_nocase(const char *a, const char *b) { return str_icmp(a, b) == 0; }

// Works in place. A text made up solely of characters from set ends up empty, and an empty text is
// left alone.
void trim_trailing(std::string &text, const char *set) {
  while (!text.empty() && strchr(set, text.back())) text.pop_back();
}

// Markup lines that only change the colour, with the colour they select.
struct ColourMarkup {
  const char *line;
  int32_t colour;
};
// Whole lines are compared without regard to case, so "..RED" matches but "..red text" does not.
// "..grey" is handled apart in markup because it resets the attribute instead of selecting a
// colour.
const ColourMarkup colour_markups[] = {
    {"..red", CONSOLE_RED},         {"..yellow", CONSOLE_YELLOW}, {"..orange", CONSOLE_DARK_YELLOW},
    {"..magenta", CONSOLE_MAGENTA}, {"..cyan", CONSOLE_CYAN},     {"..white", CONSOLE_WHITE},
    {"..green", CONSOLE_GREEN},
};

// The state of one pass over the help file. vexaHelpView makes a fresh one per call, so an open
// colour or a page count cannot leak from one view into the next.
struct HelpReader {
  vexaInterp *interp;
  bool search;
  bool skip_see_also;
  int32_t section_colour;
  // In topic mode this is the heading line to look for, such as ".string length"; in search mode
  // it is the bare keyword.
  std::string pattern;
  // Borrowed pointers into the interpreter's command table and the constant arrays; they are valid
  // only while that table stays unchanged, which is why the list is rebuilt for each view.
  std::vector<const char *> script_words;

  // A flag, not a stack: "..red" followed by "..yellow" is closed by a single "..end".
  bool colour_open = false;
  bool in_section = false;
  bool batch = false;
  bool link_pending = false;  // the next "..end" does nothing
  bool found = false;
  bool title_shown = false;
  bool finished = false;
  int32_t page_height = 0;
  // Lines printed since the last pause; markup and heading lines are not counted because show_line
  // returns before reaching count_line.
  int32_t page_count = 0;
  std::string topic;  // search: the current topic, "" once it gave a row
  // Grown by append_string_array and given back by print_rows, so a search has to end in
  // print_rows.
  char **rows = nullptr;
  int32_t row_count = 0;

  // A null interpreter is allowed: code sections then colour just "at_exit" and the math
  // functions. Table slots without a name are skipped, since the highlighter gets this list as
  // plain C strings.
  void build_script_words() {
    for (int32_t k = 0; interp && k < interp->cmd_count; ++k)
      if (interp->cmd_table[k].name) script_words.push_back(interp->cmd_table[k].name);
    script_words.push_back("at_exit");
    for (const char *word : math_words) script_words.push_back(word);
  }

  void close_colour() {
    console_reset_attr();
    highlight_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
  }

  void open_section(bool batch_words) {
    in_section = true;
    batch = batch_words;
    console_set_attr(section_colour);
  }

  // Applies a markup line; the tests run in the order of the markup table.
  void markup(const char *line) {
    for (const ColourMarkup &m : colour_markups) {
      if (equals_nocase(line, m.line)) {
        console_set_attr(m.colour);
        colour_open = true;
        return;
      }
    }
    // This still counts as an open colour, so it needs its own "..end"; otherwise that "..end"
    // would close the surrounding section or the topic.
    if (equals_nocase(line, "..grey")) {
      console_reset_attr();
      colour_open = true;
    } else if (equals_nocase(line, "..bat")) {
      open_section(true);
    } else if (equals_nocase(line, "..code") || equals_nocase(line, "..asm") || equals_nocase(line, "..html")) {
      // "..asm" has to be tested before the "..a" prefix further down, or an assembler section
      // would be taken for a link.
      open_section(false);
    } else if (vexaStartsNoCase(line, "..url")) {
      // Tested as a prefix because the address may follow on the same line.
      console_set_attr(CONSOLE_BLUE);
      colour_open = true;
    } else if (equals_nocase(line, "..end")) {
      // One "..end" closes one thing, innermost first: a pending link, then a colour, then a
      // section. After "..code" and "..red", the first "..end" closes the red, the second the code
      // section, and a third, with nothing left open, ends the topic.
      if (link_pending) {
        link_pending = false;
      } else if (colour_open) {
        close_colour();
        colour_open = false;
      } else if (in_section) {
        close_colour();
        in_section = batch = false;
      } else if (!search && found) {
        // Only the topic being shown can stop the reading; in a search, or before the topic is
        // reached, a bare "..end" is passed over and the file is read on.
        finished = true;
      }
    } else if (vexaStartsNoCase(line, "..link") || vexaStartsNoCase(line, "..a")) {
      link_pending = true;
    }
  }

  // Counts a printed line; at a full page asks for a key. False when Esc ends the topic.
  bool count_line() {
    // With a page height of 23 the prompt comes after the 23rd line. The count starts at 1 here,
    // so a height of 0 or less is not reached and no prompt appears.
    if (++page_count != page_height) return true;
    int key = wait_for_key("-- more --", 0);
    // The prompt is wiped from its own line, so the next help line starts where it stood.
    console_printf("\r");
    console_clear_to_eol(' ');
    console_printf("\r");
    if (key == 27) return false;
    // Starting below zero makes later pages one line longer: with a height of 23, the next prompt
    // comes after 24 more lines.
    page_count = -1;
    return true;
  }

  void show_line(const char *line) {
    // Until the heading matches, lines are only compared, never printed. The heading itself is not
    // printed either.
    if (!found) {
      if (equals_nocase(line, pattern.c_str())) found = true;
      return;
    }
    // Besides markup this skips further single-dot headings, so several topic names can stand
    // above one shared text.
    if (line[0] == '.') return;
    if (!title_shown) {
      title_shown = true;
      // The first line after the heading that has no leading dot is the title. It is padded or cut
      // to 79 characters, which gives the coloured bar the same width for short and long titles.
      console_set_attr(kHeaderColour);
      console_printf("%-79.79s", line);
      console_set_attr(CONSOLE_PLAIN);
      console_printf("\r\n");
    } else if (in_section && batch) {
      highlight_line(0, batch_words, sizeof batch_words / sizeof batch_words[0], line, 0, CONSOLE_MAGENTA, 0,
                     CONSOLE_YELLOW, 1);
    } else if (in_section) {
      highlight_line(0, script_words.data(), static_cast<int32_t>(script_words.size()), line, 0, CONSOLE_CYAN, 0,
                     CONSOLE_YELLOW, 0);
    } else {
      console_printf("%s\r\n", line);
    }
    if (!count_line()) finished = true;
  }

  void search_line(const char *line) {
    // One leading dot opens a topic, two are markup. The heading itself is not searched, so a
    // keyword that appears only there gives no row.
    if (line[0] == '.' && line[1] != '.') {
      topic = line + 1;
      return;
    }
    // An empty topic means either that no heading has come yet or that this topic already gave its
    // row; both keep the result at one row per topic at most.
    if (topic.empty() || line[0] == '.' || stripos(line, pattern.c_str()) == 0) return;
    if (skip_see_also && stripos(line, "see also") != 0) return;
    while (*line == ' ' || *line == '\t') ++line;
    // The row needs 25 + 1 + 54 = 80 characters plus the terminator, so it fits.
    char row[96];
    snprintf(row, sizeof row, "%-25.25s %-54.54s", topic.c_str(), line);
    const char *item = row;
    row_count = append_string_array(&rows, row_count, &item, 1, 0);
    // Must follow the building of the row, which still uses the name.
    topic.clear();
  }

  void print_rows() {
    sort_strings(&rows, row_count, 1, 1);
    for (int32_t k = 0; k < row_count; ++k) {
      const char *row = rows[k] ? rows[k] : "";
      // The first 25 characters are the topic column laid out in search_line; splitting there
      // colours the name alone. Without an open console the row goes out in one piece.
      if (console_is_open && strlen(row) > 25) {
        console_set_attr(CONSOLE_WHITE);
        console_printf("%.25s", row);
        console_reset_attr();
        console_printf("%s\r\n", row + 25);
      } else {
        console_printf("%s\r\n", row);
      }
    }
    free_string_array(&rows, row_count);
  }
};

// The order matters for input like "\"copy\"\r\n": the line break has to go before the closing
// quote is the last character and can be removed. Spaces are kept, as they may be part of the
// keyword.
std::string search_pattern(const char *text) {
  std::string pattern = text;
  if (!pattern.empty() && pattern.front() == '"') pattern.erase(0, 1);
  trim_trailing(pattern, "\t\r\n");
  if (!pattern.empty() && pattern.back() == '"') pattern.pop_back();
  trim_trailing(pattern, "\t\r\n");
  return pattern;
}

}  // namespace

int vexaHelpView(vexaInterp *interp, const char *file_name, const char *text, int32_t search, int32_t skip_see_also,
                 int32_t section_colour) {
  if (!file_name || !*file_name || !text || !*text) return 0;
  HelpReader reader{};
  reader.interp = interp;
  reader.search = search != 0;
  reader.skip_see_also = skip_see_also != 0;
  reader.section_colour = section_colour;
  // Two lines fewer than the console shows, so a full page leaves room for the prompt.
  reader.page_height = console_height() - 2;
  reader.build_script_words();
  console_clear(' ', -1);
  if (reader.search) {
    console_set_attr(kHeaderColour);
    console_printf("Topic                     Text");
    console_clear_to_eol(' ');
    console_reset_attr();
    console_printf("\r\n\r\n");
    reader.pattern = search_pattern(text);
  } else {
    // Headings in the file start with a dot. The trailing blank that vexaCommandHelp leaves after
    // the last word must go, since the file lines are compared without theirs: "string length "
    // becomes ".string length".
    reader.pattern = std::string(".") + text;
    trim_trailing(reader.pattern, "\t\r\n ");
  }
  FILE *file = fopen(file_name, "rb");
  // The screen has already been cleared by now, so callers print their message on an empty screen.
  if (!file) return -1;
  char line[kLineLimit + 1];
  while (!reader.finished && fgetstr(file, line, kLineLimit, 2, 0) != -1) {
    std::string trimmed = line;
    trim_trailing(trimmed, "\t ");
    // Runs before the line is shown or searched, so that a colour or section is in force for the
    // text after it.
    reader.markup(trimmed.c_str());
    if (reader.finished) break;
    if (reader.search)
      reader.search_line(trimmed.c_str());
    else
      reader.show_line(trimmed.c_str());
  }
  fclose(file);
  if (reader.search) {
    // Read before print_rows, which frees the rows.
    int32_t rows = reader.row_count;
    reader.print_rows();
    return rows;
  }
  return reader.found ? 1 : 0;
}

int vexaCommandHelp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) {
    print_banner(console_attr_of(CONSOLE_BLACK, CONSOLE_DARK_BLUE), CONSOLE_WHITE, CONSOLE_BLACK);
    console_set_attr(CONSOLE_PLAIN);
    for (const char *line : summary_lines) console_printf("%s\r\n", line);
    return VEXA_OK;
  }
  std::string joined;
  // The words are joined with blanks so that a topic name of several words needs no quotes; a null
  // word adds only its blank.
  for (int32_t k = 1; k < argc; ++k) {
    joined += argv[k] ? argv[k] : "";
    joined += ' ';
  }
  int shown = vexaHelpView(interp, kHelpFile, joined.c_str(), 0, 1, CONSOLE_WHITE);
  if (shown == -1) {
    console_printf("Help file '%s' not found\r\n", kHelpFile);
  } else if (shown == 0) {
    // Takes off the blank left by the joining loop, which would otherwise show inside the quotes.
    trim_trailing(joined, " ");
    console_printf("Help topic '%s' not found\r\n", joined.c_str());
  }
  return VEXA_OK;
}

// find keyword: the topics holding the keyword. Status 0.
static int vexaCommandFind(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return VEXA_OK;
  std::string heading = std::string(" Help topics containing keyword '") + (argv[1] ? argv[1] : "") + "'";
  console_set_attr(kHeaderColour);
  console_printf("%-79.79s", heading.c_str());
  console_set_attr(CONSOLE_PLAIN);
  console_printf("\r\n\r\n");
  int found = vexaHelpView(interp, kHelpFile, argv[1], 1, 1, CONSOLE_WHITE);
  console_printf("\r\nFound %i topic(s)\r\n", found);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"find", vexaCommandFind},
    {"help", vexaCommandHelp},
};

}  // namespace

const vexaBuiltinTable vexaHelpCommands = vexaTableOf(builtins);

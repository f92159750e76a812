// The macro preprocessor: a first pass over the script text (comments, escapes,
// directives, word macros and the balance counts), a second pass over its calc
// and expr groups, the failure report of mppRun, and the radix rewriter.
#include "interp/preprocessor.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "incw/buffer.h"
#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/date_format.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/identity.h"
#include "incw/keyvalue_list.h"
#include "incw/number_text.h"
#include "incw/paths.h"
#include "incw/radix.h"
#include "incw/stack.h"
#include "incw/string_search.h"
#include "interp/calc.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/lifecycle.h"
#include "interp/options.h"
#include "interp/subst.h"
#include "interp/vexa.h"
#include "platform/clock.h"

// Script text enters mppPreprocess through the caller's slot, is walked character by character
// into an Output by run_first_pass, and that result is walked again by run_second_pass before it
// replaces the slot. The second walk depends on the first for the macro definitions, the final
// quote state and the line count, so the order is fixed. Both share one interpreter that is built
// on first use, while RunGuard puts the global one back. mppRun turns the counters left by the
// passes into a length or a negative code. vexaConvertRadixLiterals works on a slot of its own,
// apart from both passes.
int32_t expand_hint_line = 0;
// Nonzero makes report_failure wrap its messages in an HTML header and a pre block and leave the
// console colours alone.
int16_t cgi_mode = 0;

namespace {

constexpr int32_t kChunkSize = 32768;
// Braces nested deeper than this are still counted, but their lines are not remembered;
// FirstPass::brace_overflow keeps the pairing right.
constexpr int32_t kBraceLineCapacity = 1000;
constexpr size_t kTokenLimit = 1024;
// The chain limits end circular definitions: with A defined as B and B as A, follow_chain would
// otherwise loop forever.
constexpr int kMacroChainLimit = 100;
constexpr int kDefineChainLimit = 1000;
// These two codes lie outside the -1 to -10 of report_failure, and mppRun returns them without
// calling it.
constexpr int32_t kExitFailure = -12;
constexpr int32_t kPrecedenceFailure = -13;
// Ends a word-macro token.
constexpr const char *kTokenEnd = "'\r\n\t}]) ";
// Separate the words of mppExpandWords.
constexpr const char *kWordSeparators = " \t{}[]()';";
constexpr const char *kInlineWords[] = {"#__LINE__", "#__TIME__", "#__FILE__", "#__DATE__", "#__USER__", "#__HOST__"};
// All the inline words have this length, so one constant serves for comparing them, stepping over
// them and cutting values after them.
constexpr size_t kInlineWordLength = 9;

// Outlives a single run, so several failing runs in one process send the header once.
bool html_header_sent = false;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_word_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The inline word the text begins with, compared exactly; null for none.
const char *exact_inline_word(const char *text) {
  // Just the first nine characters are compared, so the text may go on after the word.
  for (const char *word : kInlineWords)
    if (strncmp(text, word, kInlineWordLength) == 0) return word;
  return nullptr;
}

// The same compared without regard to case, answered in upper case.
const char *inline_word_nocase(const char *text) {
  for (const char *word : kInlineWords)
    if (str_nicmp(text, word, kInlineWordLength) == 0) return word;
  return nullptr;
}

void trim_right(std::string &s, const char *set) {
  while (!s.empty() && strchr(set, s.back())) s.pop_back();
}

// The right end goes first, so a text made wholly of set characters is already empty when the left
// end is scanned.
void trim_both(std::string &s, const char *set) {
  trim_right(s, set);
  size_t k = 0;
  while (k < s.size() && strchr(set, s[k])) ++k;
  s.erase(0, k);
}

// Output collected through a fixed chunk that is flushed into a growing text.
struct Output {
  // Owned here and freed by the destructor until take() gives it away.
  char *built = nullptr;
  std::vector<char> chunk = std::vector<char>(kChunkSize + 1, '\0');
  int32_t fill = 0;
  bool any = false;  // something was emitted
  char last = 0;     // the last character emitted (end of line sets it too)
  ~Output() { free(built); }
  void add(const char *text) {
    // Empty text must leave any and last as they were; the last-character lookup below would
    // otherwise read before the start of the string.
    if (!*text) return;
    chunk_addstr(&built, text, chunk.data(), &fill, kChunkSize);
    any = true;
    last = text[strlen(text) - 1];
  }
  // A zero character turns into an empty string and is dropped, which is why translate_escape
  // handles the value 0 apart.
  void add(char c) {
    const char text[2] = {c, '\0'};
    add(text);
  }
  // Hands the collected text ("" when nothing) to the caller.
  char *take() {
    // The tail still in the chunk has to join the text before the pointer is handed out. The
    // caller then owns the result and releases it with free.
    chunk_flush(&built, chunk.data(), &fill);
    char *text = built ? built : strdup("");
    built = nullptr;
    return text;
  }
};

// The preprocessor's own interpreter, made when a directive or a calc group first
// needs it (nothing else can observe it) and released with the run.
struct PrivateInterp {
  std::unique_ptr<vexaInterp> record;
  ~PrivateInterp() {
    if (record) vexaFreeInterp(record.get());
  }
  vexaInterp *get() {
    if (!record) {
      record = std::make_unique<vexaInterp>();
      vexaCreateProgramInterp(record.get());
    }
    return record.get();
  }
};

// Restores the global interpreter and autoexec on every way out of a run.
struct RunGuard {
  vexaInterp *saved_interp = _pglobal_interp;
  int16_t saved_autoexec = opt_autoexec;
  // The member initialisers have already saved both globals when this body switches autoexec off
  // for the length of the run.
  RunGuard() { opt_autoexec = 0; }
  ~RunGuard() {
    _pglobal_interp = saved_interp;
    opt_autoexec = saved_autoexec;
  }
};

// State of the first pass.
struct FirstPass {
  const char *text;
  size_t len;
  size_t p = 0;
  // When zero, "#if" and "#exec" lines are still read and expanded but not evaluated, so an "#if"
  // section is kept.
  int16_t conditions;
  Output out;
  KeyValueList definitions;
  // Holds the one-based line of each open brace, stored as a pointer value. A line is at least 1,
  // so a null from pop can stand for an empty stack.
  Stack brace_lines{kBraceLineCapacity, 0};
  int32_t brace_overflow = 0;  // braces opened while the stack was full
  int32_t matched_brace_line = 0;
  PrivateInterp &own;
  // Line feeds passed so far, counted from zero; code that names the current line adds 1. Whatever
  // moves P over a line feed must count it here.
  int32_t line = 0;
  // Counts the quotes seen. It goes in step with in_quote except in "#define" values, where
  // read_quoted_value counts quotes without touching in_quote.
  int32_t quotes = 0;
  bool in_quote = false;
  bool skipping = false;
  // Sections opened by "#if", "#ifdef" and "#ifndef" and not yet closed by "#endif".
  int32_t depth = 0;
  int32_t open_braces = 0, close_braces = 0, open_brackets = 0, close_brackets = 0;
  int32_t open_parens = 0, close_parens = 0;
  int32_t last_close_brace_line = 0, last_open_bracket_line = 0, last_close_bracket_line = 0;
  int32_t directive_line = 0;
  int32_t error_line = 0;
  bool error_recorded = false;
  bool bad_escape = false;
  int32_t failure = 0;
  // Ends the walk, yet the text collected up to that point still goes to the second pass unless
  // abandoned is set as well.
  bool stopped = false;
  bool abandoned = false;
  FirstPass(const char *t, int16_t c, PrivateInterp &interp) : text(t), len(strlen(t)), conditions(c), own(interp) {
    // This entry makes the list start with a count of 1, so run_first_pass reads a count above 1
    // as "the script defined something".
    definitions.setstr("__LINE__", "0");
  }
};

void record_error(FirstPass &ps, int32_t line) {
  ps.error_line = line;
  ps.error_recorded = true;
}

void set_line_macro(FirstPass &ps, int32_t value) {
  char number[16];
  snprintf(number, sizeof number, "%ld", static_cast<long>(value));
  ps.definitions.setstr("__LINE__", number);
}

// P moves past the next line feed; a line break is kept in the output.
void end_of_line(FirstPass &ps) {
  // With no line feed left, P goes to the end of the text and neither a break nor a line is added.
  const char *lf = strchr(ps.text + ps.p, '\n');
  if (!lf) {
    ps.p = ps.len;
    return;
  }
  ps.p = static_cast<size_t>(lf - ps.text) + 1;
  // A break is written only after other output, so a run of directive lines leaves no blank lines
  // behind.
  if (ps.out.any && ps.out.last != '\n') ps.out.add("\r\n");
  ps.line++;
  // Set even when no break was written, so that line_feed also drops bare line feeds that follow a
  // directive at the very top of the text.
  ps.out.last = '\n';
}

std::string local_time_text(const char *format) {
  tm now{};
  if (!clock_local_time(clock_wall_seconds(), &now)) return "";
  char out[kDateTextSize];
  return format_date(format, out, &now);
}

// The escaped full path of the script in hand, or the stored name; "" for none.
std::string file_word_text() {
  if (!script_path[0]) return "";
  char full[PATH_BUFFER] = "";
  full_path(script_path, full);
  // An empty buffer means no full path was produced, and the name is then returned as stored,
  // without escaping.
  if (!full[0]) return script_path;
  char *escaped = vexaEscapeString(full);
  std::string text = escaped ? escaped : "";
  free(escaped);
  return text;
}

std::string user_text() {
  char *name = user_name_bstr();
  std::string text = name ? name : "";
  free(name);
  return text;
}

// What an inline word (given in upper case) stands for now; "" when it has nothing.
std::string inline_word_text(const FirstPass &ps, const char *word) {
  // The count starts at zero, so with four line feeds passed the word stands for 5.
  if (strcmp(word, "#__LINE__") == 0) return std::to_string(ps.line + 1);
  if (strcmp(word, "#__DATE__") == 0) return local_time_text("Ymd");
  if (strcmp(word, "#__TIME__") == 0) return local_time_text("H:i:s");
  if (strcmp(word, "#__USER__") == 0) return user_text();
  if (strcmp(word, "#__HOST__") == 0) return shell_host_text;
  return file_word_text();
}

// Follows a value while it names another macro, at most limit steps.
std::string follow_chain(const KeyValueList &definitions, std::string value, int limit) {
  // With A defined as B and B as 5, the value "B" becomes "5", and the failed lookup of "5" ends
  // the walk. A value that names no macro comes back unchanged.
  for (int step = 0; step < limit; ++step) {
    const char *next = definitions.getstr(value.c_str());
    if (!next) break;
    value = next;
  }
  return value;
}

// Rule of the word macros: replaces a defined token at P. True when replaced.
bool replace_word_macro(FirstPass &ps) {
  const char *start = ps.text + ps.p;
  // The token needs an ending character after it; one that runs to the end of the text stays as
  // written.
  const char *end = strpbrk(start, kTokenEnd);
  if (!end || end == start) return false;
  // Refreshed before the lookup, since the token itself or a word in its value may be __LINE__.
  set_line_macro(ps, ps.line + 1);
  size_t n = static_cast<size_t>(end - start);
  std::string token(start, n < kTokenLimit ? n : kTokenLimit);
  const char *value = ps.definitions.getstr(token.c_str());
  if (!value) return false;
  std::string chained = follow_chain(ps.definitions, value, kMacroChainLimit);
  if (chained.empty()) return false;
  char *expansion = strdup(chained.c_str());
  // The chain handles a value that is one macro name; this handles macro names among other words
  // in the value. With B defined as 10, a value "B + 1" becomes "10 + 1".
  mppExpandWords(&expansion, &ps.definitions);
  // An empty expansion, such as that of a value of two quotes, counts as no replacement, and the
  // token is then copied character by character.
  bool replaced = expansion && *expansion;
  if (replaced) {
    ps.out.add(expansion);
    // P stops on the ending character, which the main loop still has to count or copy. The
    // expansion itself is not scanned again.
    ps.p = static_cast<size_t>(end - ps.text);
  }
  free(expansion);
  return replaced;
}

// A backslash escape at P with the escape option on. False when the backslash is
// an ordinary character.
bool translate_escape(FirstPass &ps) {
  const char *s = ps.text + ps.p;
  char next = s[1];
  int32_t count = 0;
  switch (next) {
    case '"':
      // The pair is kept as written and bypasses ordinary_character, so an escaped quote changes
      // neither the quote count nor in_quote.
      ps.out.add("\\\"");
      ps.p += 2;
      return true;
    case '\\':
      ps.out.add("\\\\");
      ps.p += 2;
      return true;
    case 'x':
    case 'X': {
      // Fewer than two characters after the x cannot be read as hex here, so the backslash goes on
      // as plain text.
      if (!s[2] || !s[3]) return false;
      int32_t value = parse_hex_escape(s + 2, &count);
      // No digits after the x is an error that ends the pass; returning true keeps the main loop
      // from treating the backslash as text.
      if (count == 0) {
        ps.bad_escape = true;
        ps.stopped = true;
        return true;
      }
      // Zero and the double quote stay in escaped form: Output would drop a zero character, and a
      // bare quote would open or close a string for later readers. Other values are written as the
      // character, so \x41 read with a count of 2 gives "A" and moves P by 4.
      if (value == 0)
        ps.out.add("\\x00");
      else if (value == 34)
        ps.out.add("\\x22");
      else
        ps.out.add(static_cast<char>(value));
      ps.p += 2 + static_cast<size_t>(count);
      return true;
    }
    case 'r':
      ps.out.add('\r');
      break;
    case 'n':
      ps.out.add('\n');
      break;
    case 'a':
      ps.out.add('\a');
      break;
    case 'b':
      ps.out.add('\b');
      break;
    case 'f':
      ps.out.add('\f');
      break;
    case 't':
      ps.out.add('\t');
      break;
    case 'v':
      ps.out.add('\v');
      break;
    default: {
      if (!isdigit(static_cast<unsigned char>(next))) return false;
      int32_t value = parse_octal_escape(s + 1, &count);
      if (count == 0) return false;
      // Output cannot hold a zero character, so a question mark takes its place.
      ps.out.add(value == 0 ? '?' : static_cast<char>(value));
      ps.p += 1 + static_cast<size_t>(count);
      return true;
    }
  }
  // Shared end of the one-letter escapes, each two characters long.
  ps.p += 2;
  return true;
}

void ordinary_character(FirstPass &ps, char c) {
  if (c == '"') {
    ps.quotes++;
    ps.in_quote = !ps.in_quote;
  }
  // Brackets inside quotes are text and stay out of the balance. A closing quote has already
  // cleared in_quote here but matches none of the cases.
  if (!ps.in_quote) {
    switch (c) {
      case '{':
        ps.open_braces++;
        // The first brace that does not fit sets the overflow to 1, and deeper ones raise it
        // without trying the stack. With 1000 lines stored, brace 1001 gives 1, its "}" brings
        // that back to 0, and the next "}" pops the line of brace 1000.
        if (ps.brace_overflow == 0 && ps.brace_lines.push(reinterpret_cast<void *>(intptr_t(ps.line + 1))) < 0)
          ps.brace_overflow++;
        else if (ps.brace_overflow > 0)
          ps.brace_overflow++;
        break;
      case '}': {
        ps.close_braces++;
        ps.last_close_brace_line = ps.line + 1;
        if (ps.brace_overflow > 0) {
          ps.brace_overflow--;
          break;
        }
        void *top = ps.brace_lines.pop();
        // The brace was counted above before the stop, so the balance is negative and the report
        // names "}" as the surplus.
        if (!top) {  // a "}" too many ends the pass; it is not emitted
          ps.stopped = true;
          ps.p++;
          return;
        }
        ps.matched_brace_line = static_cast<int32_t>(reinterpret_cast<intptr_t>(top));
        break;
      }
      case '[':
        ps.open_brackets++;
        ps.last_open_bracket_line = ps.line + 1;
        break;
      case ']':
        ps.close_brackets++;
        ps.last_close_bracket_line = ps.line + 1;
        break;
      case '(':
        ps.open_parens++;
        break;
      case ')':
        ps.close_parens++;
        break;
      default:
        break;
    }
  }
  ps.out.add(c);
  ps.p++;
}

// A line feed at P. False when it goes on as an ordinary character.
bool line_feed(FirstPass &ps) {
  // Counted before the checks, so the number in the message is the one-based line that has just
  // ended.
  ps.line++;
  // An odd count outside a string comes from a "#define" value left open, as ordinary_character
  // changes both together. A normal string may therefore run over several lines.
  if (!ps.in_quote && !ps.error_recorded && ps.quotes % 2 != 0) {
    console_printf("Error: Quote mismatch near line %ld (Count:%ld)\r\n", static_cast<long>(ps.line),
                   static_cast<long>(ps.quotes));
    console_printf("       Check \\\\path escapes, \\\" combinations and mismatched \"quotes\r\n");
    record_error(ps, ps.line);
    ps.abandoned = true;
    ps.stopped = true;
    return true;
  }
  // A blank line ended by carriage return and line feed survives, because its carriage return was
  // the last character emitted.
  if (ps.out.last == '\n') {  // runs of bare line feeds collapse
    ps.p++;
    return true;
  }
  return false;
}

// The name after a keyword and one blank or tab: [start, end) of the text.
void directive_name(const FirstPass &ps, size_t keyword_length, size_t *start, size_t *end) {
  *start = ps.p + keyword_length + 1;
  size_t q = *start;
  while (ps.text[q] && !vexaIsBlank(ps.text[q]) && !is_line_end(ps.text[q])) ++q;
  *end = q;
}

void undefine_macro(FirstPass &ps) {
  ps.directive_line = ps.line + 1;
  size_t start, end;
  directive_name(ps, 6, &start, &end);
  // A name that ends with the text, with no blank or line end after it, is not removed.
  if (ps.text[end] && end > start) {
    std::string name(ps.text + start, end - start);
    ps.definitions.remove(name.c_str(), 0);
    // The ndebug macro is mirrored in the option of that name, in any letter case; RunGuard does
    // not restore it.
    if (str_icmp(name.c_str(), "ndebug") == 0) opt_ndebug = 0;
  }
  ps.p = end;
  end_of_line(ps);
}

// A quoted "#define" value from the quote at q. Returns where the value ended;
// *unclosed when a line feed ended it.
size_t read_quoted_value(FirstPass &ps, size_t q, std::string &value, bool *unclosed) {
  const char *t = ps.text;
  // The value carries its quotes for now; store_definition takes the pair off.
  value = "\"";
  ps.quotes++;
  ++q;
  bool after_pair = false;  // the character after a \" pair never closes the value
  while (t[q]) {
    char c = t[q];
    // The line feed stays unread, so the main loop reaches it with an odd quote count and
    // line_feed reports the mismatch.
    if (c == '\n') {
      *unclosed = true;
      return q;
    }
    // A backslash at a line end joins the lines: neither it nor the line ends enter the value, but
    // the line feeds are counted.
    if (c == '\\' && is_line_end(t[q + 1])) {
      for (++q; is_line_end(t[q]); ++q)
        if (t[q] == '\n') ps.line++;
      continue;
    }
    if (c == '\\' && t[q + 1] == '"') {
      q += 2;
      after_pair = true;
      continue;
    }
    value += c;
    ++q;
    if (c == '"' && !after_pair) {
      ps.quotes++;
      return q;
    }
    after_pair = false;
  }
  return q;
}

// A plain "#define" value: the rest of the line, up to a "#" after its first
// character that no backslash precedes. Returns the line end it stopped at.
size_t read_plain_value(const FirstPass &ps, size_t q, std::string &value) {
  const char *t = ps.text;
  size_t eol = q;
  while (t[eol] && !is_line_end(t[eol])) ++eol;
  if (!t[eol]) return eol;  // the last line of a text without a line end
  // "10 # ten" gives "10 ", which is trimmed later. A "#" in first place is let through so that an
  // inline word such as "#__DATE__" can be a value.
  size_t stop = q;
  while (stop < eol && !(stop > q && t[stop] == '#' && t[stop - 1] != '\\')) ++stop;
  value.assign(t + q, stop - q);
  // The line end is returned, not the place of the cut, so the trailing comment is passed over as
  // well.
  return eol;
}

// Cuts a define value at its first "#" no backslash precedes, from index from on.
void cut_at_hash(std::string &value, size_t from) {
  for (size_t k = from; k < value.size(); ++k)
    if (value[k] == '#' && (k == 0 || value[k - 1] != '\\')) {
      value.resize(k);
      return;
    }
}

void replace_all(std::string &s, const char *from, const char *to) {
  size_t from_len = strlen(from), to_len = strlen(to);
  // The search resumes after the inserted text, so a replacement is not matched again.
  for (size_t k = s.find(from); k != std::string::npos; k = s.find(from, k + to_len)) s.replace(k, from_len, to);
}

void store_definition(FirstPass &ps, const std::string &name, std::string value) {
  trim_right(value, "\r\n \t");
  if (str_icmp(name.c_str(), "ndebug") == 0) opt_ndebug = 1;
  // A bare "#define X" gets the value 1, so that X is found by "#ifdef" and expands to something.
  if (value.empty()) {
    ps.definitions.setstr(name.c_str(), "1");
    return;
  }
  // For an inline word the search starts after its nine characters, which saves its own "#". For
  // "#define X # note" it starts at 0, the value becomes empty, and X is stored as 1.
  cut_at_hash(value, exact_inline_word(value.c_str()) ? kInlineWordLength : 0);
  trim_right(value, " \t");
  // One enclosing pair of quotes is removed, but a value of just two quotes is kept so that it
  // does not turn into 1.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"' && value != "\"\"")
    value = value.substr(1, value.size() - 2);
  if (value.empty()) {
    ps.definitions.setstr(name.c_str(), "1");
    return;
  }
  const char *word = value.size() == kInlineWordLength ? inline_word_nocase(value.c_str()) : nullptr;
  // The word is resolved now, not at each use: a macro defined as "#__LINE__" keeps the line of
  // its definition. When the word has no text, nothing is stored and an earlier definition stays.
  if (word) {
    std::string text = inline_word_text(ps, word);
    if (!text.empty()) ps.definitions.setstr(name.c_str(), text.c_str());
    return;
  }
  replace_all(value, "\\\"", "\"");
  // The chain is followed at definition time. With A as 5, "#define B A" stores 5 under B, and a
  // later change of A leaves B at 5.
  value = follow_chain(ps.definitions, value, kDefineChainLimit);
  ps.definitions.setstr(name.c_str(), value.c_str());
}

void define_macro(FirstPass &ps) {
  ps.directive_line = ps.line + 1;
  const char *t = ps.text;
  size_t q = ps.p + 7;
  while (vexaIsBlank(t[q])) ++q;
  size_t name_start = q;
  while (t[q] && !vexaIsBlank(t[q]) && !is_line_end(t[q])) ++q;
  // Without a name, or when the text ends right after it, the line is dropped and nothing is
  // defined.
  if (!t[q] || q == name_start) {
    ps.p = q;
    end_of_line(ps);
    return;
  }
  std::string name(t + name_start, q - name_start);
  std::string value;
  bool unclosed = false;
  if (vexaIsBlank(t[q])) {
    ++q;
    while (vexaIsBlank(t[q])) ++q;
  }
  if (t[q] == '"')
    q = read_quoted_value(ps, q, value, &unclosed);
  else if (!is_line_end(t[q]))
    q = read_plain_value(ps, q, value);
  store_definition(ps, name, value);
  ps.p = q;
  if (!unclosed) end_of_line(ps);  // an open quote is reported at its line feed
}

void conditional_name(FirstPass &ps, size_t keyword_length, bool want_defined) {
  ps.depth++;
  ps.directive_line = ps.line + 1;
  size_t start, end;
  directive_name(ps, keyword_length, &start, &end);
  std::string name(ps.text + start, end - start);
  // A missing name counts as undefined, so "#ifdef" skips its section and "#ifndef" keeps it.
  bool defined = !name.empty() && ps.definitions.find(name.c_str(), 0);
  if (defined == want_defined) {
    ps.p = end;
    end_of_line(ps);
  } else {
    ps.skipping = true;
    // The main loop walks over the rest of this line as skipped text and counts its line feed
    // there, so end_of_line must not run too.
    ps.p = start;
  }
}

// The text of a directive from start to the line feed, cut at its first "#" and
// before a "/*". False when a "/*" has no "*/" after it.
bool directive_text(const FirstPass &ps, size_t start, std::string &text, size_t *eol) {
  const char *lf = strchr(ps.text + start, '\n');
  *eol = lf ? static_cast<size_t>(lf - ps.text) : ps.len;
  text.assign(ps.text + start, *eol - start);
  size_t hash = text.find('#');
  if (hash != std::string::npos) text.resize(hash);
  size_t comment = text.find("/*");
  if (comment == std::string::npos) return true;
  if (text.find("*/", comment + 2) == std::string::npos) return false;
  text.resize(comment);
  return true;
}

void echo_message(FirstPass &ps) {
  size_t start = ps.p + 6;
  size_t eol;
  std::string message;
  if (!directive_text(ps, start, message, &eol)) {
    console_printf("Error: Mismatched /* ... */ comment\r\n");
    record_error(ps, ps.line);
    ps.stopped = true;
    return;
  }
  // "#echo" directly followed by carriage return and line feed also lands here, since the start is
  // one place past the carriage return. It prints an empty line.
  if (eol == start) {
    console_printf("\r\n");
    end_of_line(ps);
    return;
  }
  trim_both(message, " \t\r\n");
  // Done after the trim, so breaks and tabs that the message asks for at its ends are not trimmed
  // away.
  replace_all(message, "\\r", "\r");
  replace_all(message, "\\n", "\n");
  replace_all(message, "\\t", "\t");
  if (!message.empty() && message.front() == '"') {
    message.erase(0, 1);
    if (!message.empty() && message.back() == '"') message.pop_back();
  }
  set_line_macro(ps, ps.line + 1);
  char *text = strdup(message.c_str());
  mppExpandWords(&text, &ps.definitions);
  // The message goes through "%s", so percent signs in a script are printed as they are.
  console_printf("%s\r\n", text ? text : "");
  free(text);
  end_of_line(ps);
}

bool is_enclosed(const std::string &s) {
  if (s.size() < 2) return false;
  char a = s.front(), b = s.back();
  return (a == '"' && b == '"') || (a == '{' && b == '}') || (a == '[' && b == ']');
}

// "#if" and "#exec": evaluates the rest of the line in the private interpreter.
void evaluate_directive(FirstPass &ps, bool is_if) {
  ps.directive_line = ps.line + 1;
  set_line_macro(ps, ps.directive_line);
  size_t eol;
  std::string expression;
  // The offsets cover the keyword and the one blank after it: 4 for "#if " and 6 for "#exec ".
  if (!directive_text(ps, ps.p + (is_if ? 4 : 6), expression, &eol)) {
    if (opt_verbose || debug_flag) console_printf("Error: Mismatched /* ... */ comment\r\n");
    record_error(ps, ps.line);
    ps.stopped = true;
    return;
  }
  trim_both(expression, " \t\r\n");
  if (is_enclosed(expression)) {
    expression = expression.substr(1, expression.size() - 2);
    trim_both(expression, " \t\r\n");
  }
  char *script = strdup(expression.c_str());
  mppExpandWords(&script, &ps.definitions);
  if (ps.conditions) {
    vexaInterp *own = ps.own.get();
    // The interpreter is shared by all directives of the run, so an earlier result is cleared
    // before it could be taken for this one's.
    vexaSetResult(own, "", 0);
    if (vexaEval(own, script, 0, 0, nullptr) != VEXA_OK) {
      if (opt_verbose || debug_flag) console_printf("Error: Error in #if or #exec macro expression '%s'\r\n", script);
      free(script);
      record_error(ps, ps.line);
      ps.stopped = true;
      return;
    }
    const char *result = vexaResultText(own);
    // An empty result keeps the section; it takes a result that reads as zero to skip it.
    if (is_if && *result && read_decimal(result) == 0) ps.skipping = true;
  }
  free(script);
  // P stays on the line feed, so the main loop counts it, whether or not skipping has just begun.
  ps.p = eol;
}

void list_definitions(const FirstPass &ps) {
  console_set_attr(CONSOLE_MAGENTA);
  console_printf("MPP deflist:\r\n------------\r\n");
  console_reset_attr();
  for (KeyValueNode *node = ps.definitions.head; node; node = node->next) {
    const char *name = node->key_tag == KV_TAG_TEXT ? reinterpret_cast<const char *>(node->key) : "";
    const char *value = node->value_tag == KV_TAG_TEXT ? reinterpret_cast<const char *>(node->value) : "";
    console_printf("%-15.15s\t%s\r\n", name, value);
  }
  console_printf("\n");
}

// A "#" at P outside double quotes: a directive, an inline word or a comment.
void directive(FirstPass &ps) {
  const char *s = ps.text + ps.p;
  // A doubled "#" or a "#" before a blank or tab is a comment to the end of the line. The keywords
  // below also need their separator, so "#define" without one ends as a comment at the bottom of
  // this method.
  if (s[1] == '#' || vexaIsBlank(s[1])) return end_of_line(ps);
  if (vexaStartsNoCase(s, "#__LINE__")) {
    ps.directive_line = ps.line + 1;
    ps.out.add(std::to_string(ps.line + 1).c_str());
    ps.p += kInlineWordLength;
    return;
  }
  if (vexaStartsNoCase(s, "#undef") && vexaIsBlank(s[6])) return undefine_macro(ps);
  if (vexaStartsNoCase(s, "#define") && vexaIsBlank(s[7])) return define_macro(ps);
  if (vexaStartsNoCase(s, "#ifdef") && vexaIsBlank(s[6])) return conditional_name(ps, 6, true);
  if (vexaStartsNoCase(s, "#ifndef") && vexaIsBlank(s[7])) return conditional_name(ps, 7, false);
  if (vexaStartsNoCase(s, "#exit")) {
    // The text before "#exit" still goes through the second pass and replaces the slot, while
    // mppRun returns the exit code without printing a report.
    ps.failure = kExitFailure;
    ps.stopped = true;
    return;
  }
  if (vexaStartsNoCase(s, "#echo") && (vexaIsBlank(s[5]) || s[5] == '\r')) return echo_message(ps);
  if (vexaStartsNoCase(s, "#if") && vexaIsBlank(s[3])) {
    ps.depth++;
    return evaluate_directive(ps, true);
  }
  if (vexaStartsNoCase(s, "#exec") && vexaIsBlank(s[5])) return evaluate_directive(ps, false);
  if (const char *word = inline_word_nocase(s)) {
    ps.directive_line = ps.line + 1;
    std::string text = inline_word_text(ps, word);
    // Date and time are left empty when the clock gives nothing; the other words show that their
    // text is missing.
    bool may_be_unknown = strcmp(word, "#__DATE__") != 0 && strcmp(word, "#__TIME__") != 0;
    ps.out.add(text.empty() && may_be_unknown ? "<unknown>" : text.c_str());
    ps.p += kInlineWordLength;
    return;
  }
  if (vexaStartsNoCase(s, "#deflist")) {
    list_definitions(ps);
    // Just the word is consumed; what follows on the line goes on as script text.
    ps.p += 8;
    return;
  }
  end_of_line(ps);
}

// "#else" and "#endif", met anywhere outside double quotes. False when the pass ends.
bool else_or_endif(FirstPass &ps) {
  const char *s = ps.text + ps.p;
  if (vexaStartsNoCase(s, "#else")) {
    // One flip serves both cases: after a kept section the skipping begins, and after a skipped
    // one it ends.
    ps.skipping = !ps.skipping;
    ps.directive_line = ps.line + 1;
  } else if (vexaStartsNoCase(s, "#endif")) {
    ps.depth--;
    ps.skipping = false;
    ps.directive_line = ps.line + 1;
    // A stray "#endif" leaves -1 here and the inner one of two open sections leaves 1;
    // report_failure tells them apart by the sign.
    if (ps.depth != 0) {  // sections do not nest
      record_error(ps, ps.line);
      ps.stopped = true;
      return false;
    }
  }
  return true;
}

// Drops the backslash and the whole run of line ends after it, so "ab\" and "cd" on the next line
// join as "abcd". A run of carriage returns alone counts as one line.
void line_continuation(FirstPass &ps) {
  size_t q = ps.p + 1;
  int32_t line_feeds = 0;
  for (; is_line_end(ps.text[q]); ++q)
    if (ps.text[q] == '\n') line_feeds++;
  ps.line += line_feeds > 0 ? line_feeds : 1;
  ps.p = q;
}

void run_first_pass(FirstPass &ps) {
  const char *t = ps.text;
  bool after_escaped_hash = false;  // the character after "\#" starts at the escapes
  while (!ps.stopped && ps.p < ps.len) {
    char c = t[ps.p];
    // Right after "\#" these tests are left out for one character, so what follows is neither
    // expanded as a macro nor taken as a comment start.
    if (!after_escaped_hash) {
      if (!ps.in_quote && c == '/' && t[ps.p + 1] == '*') {
        const char *close = strstr(t + ps.p + 2, "*/");
        // A comment without an end swallows the rest of the text. Its line feeds are counted so
        // that later messages name the right line.
        size_t end = close ? static_cast<size_t>(close - t) + 2 : ps.len;
        for (size_t k = ps.p; k < end; ++k)
          if (t[k] == '\n') ps.line++;
        ps.p = end;
        continue;
      }
      // Holds the zero-based line of the last "{*}" met, quoted or not, unless a backslash
      // precedes it or it opens the text.
      if (c == '{' && ps.p > 0 && strncmp(t + ps.p, "{*}", 3) == 0 && t[ps.p - 1] != '\\') expand_hint_line = ps.line;
      if (!ps.in_quote && vexaIsBlank(c)) {
        size_t q = ps.p;
        while (vexaIsBlank(t[q])) ++q;
        // Drops blanks before a line end, a directive or a comment. Before an inline word they
        // stay, as that word becomes part of the line.
        if (is_line_end(t[q]) || (t[q] == '#' && !exact_inline_word(t + q))) {
          ps.p = q;
          continue;
        }
      }
      if (!ps.in_quote && !ps.skipping && ps.definitions.count > 1 && is_word_char(c) && replace_word_macro(ps))
        continue;
      // Has to come before the skipping test, because it is the way out of a skipped section. A
      // kept "#else" or "#endif" then falls through to directive, which discards the rest of its
      // line.
      if (!ps.in_quote && c == '#' && !else_or_endif(ps)) break;
      if (ps.skipping) {
        if (c == '\n') ps.line++;
        ps.p++;
        continue;
      }
      if (c == '\\' && is_line_end(t[ps.p + 1])) {
        line_continuation(ps);
        continue;
      }
      if (c == '\\' && t[ps.p + 1] == '#') {
        ps.out.add('#');
        ps.p += 2;
        after_escaped_hash = true;
        continue;
      }
    }
    after_escaped_hash = false;
    if (c == '\\') {
      // With escapes off, the backslash and its next character are copied as a pair, so an escaped
      // quote or brace is left out of the counts.
      if (!opt_escape) {
        ps.out.add('\\');
        ps.p++;
        if (t[ps.p]) ps.out.add(t[ps.p++]);
        continue;
      }
      if (translate_escape(ps)) continue;
    }
    if (c == '\n' && line_feed(ps)) continue;
    // The check on the last output character lets a "#" right after an escaped one pass as text,
    // so "\##" gives "##".
    if (c == '#' && !ps.in_quote && ps.out.last != '#') {
      directive(ps);
      continue;
    }
    ordinary_character(ps, c);
  }
}

// ---- Second pass: calc and expr groups ----

bool is_group_start(const char *s, size_t k, bool ended_in_quote) {
  char c = s[k];
  // A "{" opens a group only when the first pass ended outside a string; a "[" does either way. A
  // backslash in front rules out both.
  if (c != '[' && !(c == '{' && !ended_in_quote)) return false;
  return k == 0 || s[k - 1] != '\\';
}

// The keyword after the opening character ("calc" or "expr" and a blank or tab):
// its offset from k, or 0 when there is none.
size_t group_keyword(const char *s, size_t k) {
  size_t q = k + 1;
  while (vexaIsBlank(s[q])) ++q;
  // The result counts from the opening character and is at least 1, which leaves 0 free for
  // "none": "[ calc 1]" gives 2.
  if ((strncmp(s + q, "calc", 4) == 0 || strncmp(s + q, "expr", 4) == 0) && vexaIsBlank(s[q + 4])) return q - k;
  return 0;
}

// The body of a group: trimmed, without its keyword, and without one pair of
// braces that encloses all of it.
std::string group_body(const char *inside, size_t length) {
  std::string body(inside, length);
  trim_both(body, " \t");
  body.erase(0, 4);
  trim_both(body, " \t");
  // The match position counts from 1, so it equals the size only when the first brace closes at
  // the very end. "{a}+{b}" matches at 3 of 7 and keeps its braces.
  if (body.size() >= 2 && body.front() == '{' &&
      find_matching_close(body.c_str(), '{', '}') == static_cast<int32_t>(body.size()))
    body = body.substr(1, body.size() - 2);
  return body;
}

// A calc body as the translation reads it: every ":" not after "$" or ":"
// becomes the byte 5, and a trailing "-explain" goes.
void prepare_calc_body(std::string &body) {
  for (size_t k = 1; k < body.size(); ++k)
    if (body[k] == ':' && body[k - 1] != '$' && body[k - 1] != ':') body[k] = '\x05';
  if (body.size() >= 8 && str_icmp(body.c_str() + body.size() - 8, "-explain") == 0) body.resize(body.size() - 8);
}

void report_precedence_failure(int32_t code, const std::string &body) {
  if (code == 1)
    vexaReportError(nullptr, "%s: Improper combination of + or - in '%s'\r\n", "Preprocessor", body.c_str());
  else
    vexaReportError(nullptr, "%s: Failed to decompose expression '%s'\r\n", "Preprocessor", body.c_str());
}

// The precedence pass over a body in place; its code (0 done).
int32_t apply_precedence(std::string &body) {
  char *slot = strdup(body.c_str());
  int32_t code = vexaApplyOperatorPrecedence(&slot);
  // On failure the body stays as it was, so the message can show the expression as it was passed
  // in.
  if (code == 0 && slot) body = slot;
  free(slot);
  return code;
}

// The line comes from the end of the first pass, as the second pass keeps no count; the quoted
// text points to the group.
void report_bad_expression(int32_t line_count, const char *near) {
  vexaReportError(nullptr, "%s: Bad expression at line %li, near '%-.50s'\r\n", "Preprocessor",
                  static_cast<long>(line_count) + 1, near);
}

// State of the second pass.
struct SecondPass {
  const char *text;
  bool ended_in_quote;
  int32_t line_count;
  KeyValueList &definitions;
  PrivateInterp &own;
  Output out;
  // Stays 0 for a bad expression; the null text alone then tells mppRun, which ends in code -8.
  int32_t failure = 0;
};

// A calc body's translation into prefix commands, without one enclosing pair of
// brackets. False when the run is abandoned.
bool write_calc(SecondPass &sp, std::string body, const char *near) {
  prepare_calc_body(body);
  if (body.empty() || body == "\"\"" || body == "{}") {
    sp.out.add("expr {}");
    return true;
  }
  sp.own.get();  // constant parts are folded in the preprocessor's interpreter
  if (int32_t code = apply_precedence(body)) {
    report_precedence_failure(code, body);
    sp.failure = kPrecedenceFailure;
    return false;
  }
  char *translation = nullptr;
  if (DecomposeExpression(body.c_str(), &translation, &sp.definitions) != 0) {
    free(translation);
    report_bad_expression(sp.line_count, near);
    return false;
  }
  std::string text = translation ? translation : "";
  free(translation);
  trim_right(text, " \t");
  // run_second_pass writes the group's own opening and closing characters, so a pair around the
  // translation would double them. The match test leaves text such as "[a] [b]" whole.
  if (text.size() >= 2 && text.front() == '[' &&
      find_matching_close(text.c_str(), '[', ']') == static_cast<int32_t>(text.size()))
    text = text.substr(1, text.size() - 2);
  sp.out.add(text.c_str());
  return true;
}

bool write_expr(SecondPass &sp, std::string body) {
  // An expr group keeps its command and has just its operators regrouped; unlike a calc body it is
  // not translated.
  sp.out.add("expr ");
  if (body.empty()) {
    sp.out.add("{}");
    return true;
  }
  if (int32_t code = apply_precedence(body)) {
    report_precedence_failure(code, body);
    sp.failure = kPrecedenceFailure;
    return false;
  }
  sp.out.add(body.c_str());
  return true;
}

// Copies the text, rewriting the calc and expr groups. False when the run is
// abandoned.
bool run_second_pass(SecondPass &sp) {
  const char *s = sp.text;
  size_t k = 0;
  while (s[k]) {
    size_t keyword = is_group_start(s, k, sp.ended_in_quote) ? group_keyword(s, k) : 0;
    if (!keyword) {
      sp.out.add(s[k++]);
      continue;
    }
    char open = s[k], close = open == '[' ? ']' : '}';
    const char *word = s + k + keyword;
    int32_t m = find_matching_close(s + k, open, close);
    if (m <= 0) {
      report_bad_expression(sp.line_count, word);
      return false;
    }
    // The match position counts from 1: for "[calc 1+2]" it is 10, so the "]" is at k + 9 and the
    // body becomes "1+2".
    size_t close_at = k + static_cast<size_t>(m) - 1;
    std::string body = group_body(s + k + 1, close_at - k - 1);
    sp.out.add(open);
    bool written = strncmp(word, "calc", 4) == 0 ? write_calc(sp, body, word) : write_expr(sp, body);
    if (!written) return false;
    sp.out.add(close);
    // The scan resumes after the group, so this loop does not look for further groups inside a
    // body it has handed on.
    k = close_at + 1;
  }
  return true;
}

void trim_text(char **slot) {
  std::string text = *slot;
  trim_both(text, "\t\r\n ");
  free(*slot);
  *slot = strdup(text.c_str());
}

// ---- The failure report ----

int32_t report_failure(const MppCounters &c, const char *text, const char *slot_text) {
  if (cgi_mode && !html_header_sent) {
    console_printf("%s<font color=\"grey\"><pre>", "Content-type: text/html\r\n\r\n");
    html_header_sent = true;
  }
  if (!cgi_mode) console_reset_attr();
  // The recorded line counts from zero, hence the 1 added.
  if (c.error_recorded) console_printf("Preprocessor error near line %ld\r\n", static_cast<long>(c.error_line) + 1);
  if (c.depth > 0) {
    console_printf("Error: %s near line: %ld\r\n", "#if(def) without matching #endif, or nested #if(def)",
                   static_cast<long>(c.directive_line));
    console_printf("       Did you intend a macro '#if' or the comment '# if' ?\r\n");
    return -1;
  }
  if (c.depth < 0) {
    console_printf("Error: %s near line: %ld\r\n", "Unexpected #endif", static_cast<long>(c.directive_line));
    return -2;
  }
  if (c.bad_escape) {
    console_printf("Error: %s near line %ld\r\n", "Invalid Hex or Octal escape sequence",
                   static_cast<long>(c.line_count) + 1);
    return -3;
  }
  if (c.quote_count % 2 != 0) {
    console_printf("Error: %s (%ld)\r\n", "Mismatched double quotes", static_cast<long>(c.quote_count));
    return -4;
  }
  if (c.brace_balance || c.bracket_balance || c.paren_balance) {
    if (c.error_recorded) console_printf("Error: Near line %ld\r\n", static_cast<long>(c.error_line));
  }
  if (c.brace_balance) {
    console_printf("Error: %i too many %c braces\r\n", abs(c.brace_balance), c.brace_balance < 0 ? '}' : '{');
    console_printf("Error: Open brace started at line %ld, last closing brace at %ld\r\n",
                   static_cast<long>(c.open_brace_line), static_cast<long>(c.last_close_brace_line));
    return -5;
  }
  if (c.bracket_balance < 0) {
    console_printf("Error: %i too many '%c' brackets. Missing '%c' bracket(s) near line %ld\r\n",
                   abs(c.bracket_balance), ']', '[', static_cast<long>(c.last_close_bracket_line));
    return -6;
  }
  if (c.bracket_balance > 0) {
    console_printf("Error: %i too many '%c' brackets. Missing '%c' bracket(s) near line %ld\r\n", c.bracket_balance,
                   '[', ']', static_cast<long>(c.last_open_bracket_line));
    return -6;
  }
  if (c.paren_balance) {
    console_printf("Error: %i too many %c brackets\r\n", abs(c.paren_balance), c.paren_balance < 0 ? ')' : '(');
    return -7;
  }
  if (!text) return -8;
  if (c.error_recorded) {
    console_printf("%s near line %i\r\n", "Unhandled error", static_cast<int>(c.error_line));
    return -9;
  }
  if (cgi_mode) console_printf("</pre>\r\n");
  return slot_text ? static_cast<int32_t>(strlen(slot_text)) : -10;
}

}  // namespace

char *mppPreprocess(char **slot, int16_t conditions, MppCounters *counters) {
  MppCounters unused{};
  MppCounters &c = counters ? *counters : unused;
  c = MppCounters{};
  // Declared before the private interpreter, so it is destroyed after it: the globals are restored
  // once that interpreter has been freed.
  RunGuard guard;
  PrivateInterp own;
  // The pass reads the caller's text in place, so the slot must stay untouched until both passes
  // are over.
  FirstPass ps(slot && *slot ? *slot : "", conditions, own);
  run_first_pass(ps);
  c.brace_balance = ps.open_braces - ps.close_braces;
  c.bracket_balance = ps.open_brackets - ps.close_brackets;
  c.paren_balance = ps.open_parens - ps.close_parens;
  c.quote_count = ps.quotes;
  c.line_count = ps.line;
  void *top = ps.brace_lines.top();
  // The innermost brace still open is the best place to point at; with none open, the line of the
  // last matched pair is used.
  c.open_brace_line = top ? static_cast<int32_t>(reinterpret_cast<intptr_t>(top)) : ps.matched_brace_line;
  c.last_close_brace_line = ps.last_close_brace_line;
  c.last_open_bracket_line = ps.last_open_bracket_line;
  c.last_close_bracket_line = ps.last_close_bracket_line;
  c.directive_line = ps.directive_line;
  c.error_line = ps.error_line;
  c.error_recorded = ps.error_recorded;
  c.bad_escape = ps.bad_escape;
  c.depth = ps.depth;
  c.failure = ps.failure;
  // The counters are filled by now, so the caller can report even without text. On each null
  // return the slot keeps its old text.
  if (ps.abandoned || !slot) return nullptr;
  char *first = ps.out.take();
  SecondPass sp{first, ps.in_quote, ps.line, ps.definitions, own, {}, 0};
  bool done = run_second_pass(sp);
  c.failure = sp.failure ? sp.failure : c.failure;
  free(first);
  if (!done) return nullptr;
  char *second = sp.out.take();
  trim_text(&second);
  free(*slot);
  *slot = second;
  // The result is the same pointer as in the slot, so it must be freed once, through either.
  return second;
}

int32_t mppRun(char **slot, const char *command, int16_t conditions, int16_t unused) {
  (void)command;
  (void)unused;
  if (!slot) return -10;
  MppCounters c{};
  char *text = mppPreprocess(slot, conditions, &c);
  // These two outcomes come first, because an exit may leave an "#if" open, which the report would
  // otherwise present as an error.
  if (c.failure == kExitFailure) return kExitFailure;
  if (c.failure == kPrecedenceFailure) return kPrecedenceFailure;
  bool balanced = c.brace_balance == 0 && c.bracket_balance == 0 && c.paren_balance == 0;
  if (!c.error_recorded && c.depth == 0 && !c.bad_escape && c.quote_count % 2 == 0 && balanced && text)
    return static_cast<int32_t>(strlen(text));
  return report_failure(c, text, *slot);
}

// Replaces whole words in one sweep without looking at the inserted values again. With A defined
// as 5, "A + 1" becomes "5 + 1", but "A+1" is a single word and stays, as "+" does not separate.
char *mppExpandWords(char **slot, KeyValueList *definitions) {
  // Empty text returns null and leaves the slot alone, so callers go on using their own pointer
  // rather than the return value.
  if (!slot || !*slot || !**slot) return nullptr;
  const char *s = *slot;
  std::string result;
  for (size_t k = 0; s[k];) {
    if (strchr(kWordSeparators, s[k])) {
      result += s[k++];
      continue;
    }
    size_t end = k;
    while (s[end] && !strchr(kWordSeparators, s[end])) ++end;
    std::string word(s + k, end - k);
    const char *value = definitions ? definitions->getstr(word.c_str()) : nullptr;
    result += value ? value : word;
    k = end;
  }
  if (!result.empty() && result.front() == '"') result.erase(0, 1);
  if (!result.empty() && result.back() == '"') result.pop_back();
  free(*slot);
  *slot = strdup(result.c_str());
  return *slot;
}

namespace {

bool is_literal_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '&' || c == '.'; }

// The decimal text of a collected radix literal; false when it stays as written.
bool radix_literal_value(const std::string &literal, char *number, size_t size) {
  char prefix = static_cast<char>(tolower(static_cast<unsigned char>(literal[1])));
  // A literal of two characters gets 0 here, fails the digit tests and stays as written.
  unsigned char third = literal.size() > 2 ? static_cast<unsigned char>(literal[2]) : 0;
  bool zero = literal[0] == '0';
  // Hex is written 0x or &h, binary takes either lead and octal needs the zero: 0x1F gives 31,
  // &b101 gives 5 and 0o17 gives 15. Mixed forms such as 0h1 stay.
  if (((zero && prefix == 'x') || (!zero && prefix == 'h')) && isxdigit(third)) {
    snprintf(number, size, "%" PRIu64, static_cast<uint64_t>(hex_text_to_int64(literal.c_str())));
    return true;
  }
  if (prefix == 'b' && (third == '0' || third == '1')) {
    snprintf(number, size, "%" PRIu64, static_cast<uint64_t>(binary_text_to_int64(literal.c_str())));
    return true;
  }
  if (zero && prefix == 'o' && isdigit(third)) {
    snprintf(number, size, "%" PRId64, octal_text_to_int64(literal.c_str()));
    return true;
  }
  return false;
}

}  // namespace

int vexaConvertRadixLiterals(char **slot) {
  if (!slot || !*slot) return 0;
  const char *s = *slot;
  Buffer out;
  char previous = 0;
  bool in_quote = false;
  for (size_t k = 0; s[k];) {
    char c = s[k];
    // A doubled backslash is copied as a pair without touching previous, so a quote after it still
    // opens or closes a string.
    if (c == '\\' && s[k + 1] == '\\') {
      out.addstr("\\\\");
      k += 2;
      continue;
    }
    if (c == '"' && previous != '\\') in_quote = !in_quote;
    if (!in_quote && (c == '0' || c == '&') && s[k + 1] && strchr("xXhHbBoO", s[k + 1])) {
      size_t end = k;
      while (is_literal_char(s[end])) ++end;
      // The whole run is taken, so when it is no valid literal it is copied in one piece and its
      // tail is not examined again.
      std::string literal(s + k, end - k);
      char number[32];
      out.addstr(radix_literal_value(literal, number, sizeof number) ? number : literal.c_str());
      previous = s[end - 1];
      k = end;
      continue;
    }
    out.addchar(c);
    previous = c;
    ++k;
  }
  char *text = out.detach();
  if (!text) return 0;
  free(*slot);
  *slot = text;
  // Reports that the slot holds new text, even when no literal was converted; 0 means the slot was
  // left as it was.
  return 1;
}

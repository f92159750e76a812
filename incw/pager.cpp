// The console pager and the script syntax highlighter. Output goes through the
// console writer; the highlighter gathers the characters of one colour and writes
// them in one piece before the colour changes.
#include "incw/pager.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/string_search.h"
#include "platform/cp437.h"

// Prints an array of text lines to the console, a page at a time if asked, and moves through them
// by key. page_lines holds the position and passes each line to highlight_line, which scans it
// once from left to right with a new LineHighlighter and writes it through a ColourWriter. These
// two flags are the only scan state that outlives a line, so a string or block comment left open
// goes on in the next call. Lines must therefore be passed in reading order, with a reset call
// before a jump.
int16_t hl_in_string = 0;
int16_t hl_in_comment = 0;

namespace {

constexpr int32_t kCommentColour = 2;
constexpr int32_t kNumberColour = 6;
constexpr int32_t kBracketColour = 15;
constexpr int32_t kVariableColour = 10;
constexpr int32_t kProcedureColour = 13;
constexpr int32_t kOperatorColour = 11;
constexpr int32_t kMarkerColour = 15;

// Scan codes of the extended keys the pager knows.
constexpr int kKeyHome = 71, kKeyUp = 72, kKeyPageUp = 73, kKeyEnd = 79, kKeyDown = 80, kKeyPageDown = 81;
constexpr int kEsc = 27;

// Null means keys come from the console. An installed reader is called once per code, so for an
// extended key it must give the prefix first and the scan code on the next call.
pager_key_reader key_reader = nullptr;

bool is_alnum(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(int c) { return is_alnum(c) || c == '_'; }

// The characters of one colour, written when the colour changes or the line ends.
struct ColourWriter {
  std::string pending;
  void put(char c) { pending.push_back(c); }
  void put(const char *text, size_t length) { pending.append(text, length); }
  void flush() {
    if (pending.empty()) return;
    SafeWriteFile(pending.data(), pending.size());
    pending.clear();
  }
  void colour(int32_t attr) {
    // The gathered characters belong to the old colour, so they must be written before the
    // attribute changes.
    flush();
    console_set_attr(attr);
  }
  void reset() {
    flush();
    console_reset_attr();
  }
  void glyph(unsigned char byte) {
    char bytes[4];
    put(bytes, utf8_encode(cp437_glyph(byte), bytes));
  }
};

// The text must be null-terminated: the terminator ends the comparison before it can read past the
// end. Only the end of the word is checked here; run() checks the character before it.
bool keyword_matches(const char *text, const char *word, size_t length, bool ignore_case) {
  for (size_t k = 0; k < length; ++k) {
    if (text[k] == '\0') return false;
    if (ignore_case ? downcase_char(text[k]) != downcase_char(word[k]) : text[k] != word[k]) return false;
  }
  // Operator words need no boundary, so "&&" matches in "a&&b". Other words must not run on: "if"
  // matches "if(" but neither "iffy" nor "if.x".
  if (vexaInSet("+-/*%!~&|^<>?=", word[0])) return true;
  char next = text[length];
  return !(is_word_char(static_cast<unsigned char>(next)) || next == '.');
}

// Scans one line. Each step called from run() starts at the character under at and moves at past
// what it wrote.
struct LineHighlighter {
  ColourWriter out;
  const char *text;
  size_t length;
  size_t at = 0;
  // Set by plain() and single() to the character they wrote. It tells run() whether it is in the
  // middle of a word or just after a backslash.
  int prev = 0;  // 0: none
  bool in_variable = false;
  const char *const *keywords;
  int32_t keyword_count;
  int32_t keyword_colour, bits, string_colour;
  bool ignore_case;

  // Gives a null character past the end, so looking ahead from the last character is harmless.
  char here(size_t offset = 0) const { return at + offset < length ? text[at + offset] : '\0'; }

  void line_comment() {
    out.colour(kCommentColour);
    while (at < length && text[at] != '\r') out.put(text[at++]);
    out.reset();
    if (at < length) ++at;  // the carriage return is skipped
  }

  // Handles one character, or the closing mark, per call, for a comment that was opened on an
  // earlier line.
  void inside_block_comment() {
    out.colour(kCommentColour);
    if (here() == '*' && here(1) == '/') {
      out.put("*/", 2);
      out.reset();
      hl_in_comment = 0;
      at += 2;
    } else {
      out.put(text[at++]);
    }
  }

  void block_comment() {
    out.colour(kCommentColour);
    hl_in_comment = 1;
    out.put("/*", 2);
    at += 2;
    while (at < length) {
      if (here() == '*' && here(1) == '/') {
        out.put("*/", 2);
        at += 2;
        out.reset();
        hl_in_comment = 0;
        return;
      }
      out.put(text[at++]);
    }
  }

  void number() {
    out.colour(kNumberColour);
    while (at < length && vexaInSet("0123456789abcdefABCDEF.xob", text[at])) out.put(text[at++]);
    out.reset();
  }

  // Takes a whole variable with its braced parts: in "$list{$i}.n + 1" it stops at the blank after
  // "n". Inside braces any character but a line break is accepted; outside them a "}" ends the
  // variable, so the closing brace of "{$x}" is left to run().
  void variable() {
    out.colour(kVariableColour);
    in_variable = true;
    int depth = 0;
    while (at < length) {
      char c = text[at];
      if (depth > 0 && (c == '\r' || c == '\n')) break;
      if (c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == '{') {
        ++depth;
      } else if (depth == 0 && !is_alnum(static_cast<unsigned char>(c)) && !vexaInSet("$:_.", c)) {
        break;
      }
      out.put(c);
      ++at;
    }
    out.reset();
  }

  void quote() {
    if (!hl_in_string) {
      out.colour(string_colour);
      hl_in_string = 1;
      out.put('"');
    } else {
      out.put('"');
      out.reset();
      hl_in_string = 0;
    }
    ++at;
  }

  void single(int32_t attr) {
    out.colour(attr);
    out.put(text[at]);
    out.reset();
    prev = static_cast<unsigned char>(text[at]);
    ++at;
  }

  // Tries the entries in list order and the first match wins. A leading "#" marks a procedure name
  // and is not part of the word; null, empty and bare "#" entries are skipped.
  bool keyword() {
    for (int32_t k = 0; k < keyword_count; ++k) {
      const char *entry = keywords[k];
      if (!entry || !*entry) continue;
      bool procedure = entry[0] == '#';
      const char *word = procedure ? entry + 1 : entry;
      size_t word_length = strlen(word);
      if (word_length == 0 || !keyword_matches(text + at, word, word_length, ignore_case)) continue;
      if (procedure) {
        out.colour(bits | kProcedureColour);
        // A procedure is written as the list spells it, not as the text does: when case is
        // ignored, "print" matched by "#Print" appears as "Print". Both have the same length, so
        // at still moves correctly.
        out.put(word, word_length);
      } else {
        out.colour(bits | keyword_colour);
        out.put(text + at, word_length);
      }
      out.reset();
      at += word_length;
      return true;
    }
    return false;
  }

  // Prints one character as it is; an escaped backslash escapes nothing after it.
  void plain(char shown_as) {
    char c = text[at++];
    out.put(shown_as);
    prev = (c == '\\' && prev == '\\') ? 0 : static_cast<unsigned char>(c);
  }

  void run() {
    // quote() sets the colour only when a string opens, so a line that begins inside one must set
    // it here.
    if (hl_in_string) out.colour(string_colour);
    // The order of the tests decides what a character means. Each pass moves at forward, except
    // the one that ends a variable.
    while (at < length) {
      char c = text[at];
      if (!hl_in_string && c == '#') {
        line_comment();
      } else if (hl_in_comment) {
        inside_block_comment();
      } else if (!hl_in_string && c == '/' && here(1) == '*') {
        block_comment();
      } else if (!is_word_char(prev) && !hl_in_string && !in_variable && vexaInSet("01234567890.", c)) {
        number();
      } else if (!hl_in_string && !in_variable && vexaInSet("[]{}();", c)) {
        single(kBracketColour);
      } else if (in_variable) {
        if (is_alnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '.') {
          plain(c);
        } else {
          // at stays put, so the same character goes through the tests again as ordinary text: in
          // "$a+1" the "+" is then coloured as an operator.
          in_variable = false;
          prev = 0;
        }
      } else if (!hl_in_string && c == '$') {
        variable();
      } else if (c == '"' && prev != '\\') {
        quote();
      } else if (hl_in_string) {
        if (c == '\r' || c == '\n') {
          // A raw line break inside a string would split the output line, so it is shown as the
          // two characters \r or \n.
          out.put('\\');
          plain(c == '\r' ? 'r' : 'n');
        } else {
          plain(c);
        }
      } else if (vexaInSet("+-*/%^~!<>=?", c)) {
        // These characters never reach the keyword lookup, so a listed word such as "<=" is
        // coloured one character at a time, while "&&" is looked up.
        single(bits | kOperatorColour);
      } else if (is_word_char(prev) || !keyword()) {
        plain(c);
      }
    }
  }
};

void end_line(ColourWriter &out, int32_t end_marker) {
  if (end_marker) {
    out.colour(kMarkerColour);
    out.glyph(17);
    out.glyph(217);
  }
  out.reset();
  out.put("\r\n", 2);
  // ColourWriter does not write its rest when destroyed, so without this the line break would be
  // lost.
  out.flush();
}

// The first code of the key that answers a prompt; the prompt is already shown.
int read_prompt_key() { return key_reader ? key_reader() : wait_for_key("", 0); }
// The second code of an extended key.
int read_next_code() { return key_reader ? key_reader() : console_read_key(); }

// A key as the pager sees it: Esc, or an extended key's scan code, or another key.
struct PagerKey {
  int last;  // the last code read
  bool extended;
};

PagerKey read_key() {
  int code = read_prompt_key();
  // 0 and 224 announce an extended key whose scan code follows. The flag is needed because the
  // codes overlap with letters: Up is 72, and so is a typed "H".
  if (code == 0 || code == 224) return {read_next_code(), true};
  return {code, false};
}

// A page is at least one line, so that a tiny console still pages.
int32_t page_height(int32_t count) {
  int32_t height = console_height() - 2;
  if (height > count) height = count;
  // The lower limit also keeps the page arithmetic in page_lines from dividing by zero.
  return height < 1 ? 1 : height;
}

void clear_for_page() {
  console_clear(' ', -1);
  // The next line shown does not follow the last one, so an open string or comment must not colour
  // it. A reset call ignores the other arguments.
  highlight_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
}

void erase_prompt_line() {
  console_printf("\r");
  console_clear_to_eol(' ');
}

void print_title(const char *line, int32_t attr) {
  // The foreground is kept only if bit 128 is set and bits 8 and 16 are clear; otherwise all four
  // low bits are set, so 0x1E becomes 0x1F.
  bool keep_foreground = (attr & 128) && !(attr & 8) && !(attr & 16);
  console_set_attr(keep_foreground ? attr : (attr | 0x0F));
  console_printf("%-79s", line);
  console_reset_attr();
  console_printf("\r\n");
}

}  // namespace

int highlight_line(int32_t reset, const char *const *keywords, int32_t keyword_count, const char *text,
                   int32_t end_marker, int32_t keyword_colour, int32_t bits, int32_t string_colour,
                   int32_t ignore_case) {
  if (reset) {
    hl_in_string = 0;
    hl_in_comment = 0;
    return 0;
  }
  LineHighlighter line{};
  line.text = text ? text : "";
  line.length = strlen(line.text);
  line.keywords = keywords;
  line.keyword_count = keywords ? keyword_count : 0;
  line.keyword_colour = keyword_colour;
  line.bits = bits;
  line.string_colour = string_colour;
  line.ignore_case = ignore_case != 0;
  line.run();
  end_line(line.out, end_marker);
  return 0;
}

int page_lines(const char *const *lines, int32_t count, int32_t title_attr, int32_t, int32_t, int32_t end_marker,
               int32_t paging, int32_t title, const char *const *keywords, int32_t keyword_count) {
  // A null first entry counts as no text at all; a later null entry is shown as an empty line.
  if (!lines || count <= 0 || !lines[0]) return 0;
  int32_t page = page_height(count);
  console_reset_attr();
  clear_for_page();
  int last_key = 0;
  int32_t start = 0;
  for (;;) {
    int32_t m = start;
    while (m < count) {
      const char *line = lines[m] ? lines[m] : "";
      if (m == 0 && title)
        print_title(line, title_attr);
      else if (keywords)
        highlight_line(0, keywords, keyword_count, line, end_marker, 11, 0, 14, 0);
      else
        console_printf("%s\r\n", line);
      fflush(stdout);
      int32_t next = m + 1;
      // Pages are counted from the first line, not from start: with 23 lines a page the prompt
      // comes after indexes 22 and 45. The test on m matters when a page is one line.
      if (paging && m > 0 && (m + 1) % page == 0) {
        console_printf("-- More (PgUp, PgDn, Home, End, Esc quits) --");
        PagerKey key = read_key();
        last_key = key.last;
        erase_prompt_line();
        console_printf("\r");
        if (key.extended) {
          if (key.last == kKeyHome) {
            clear_for_page();
            next = 0;
          } else if (key.last == kKeyPageUp || key.last == kKeyUp) {
            clear_for_page();
            // Goes back to the start of the page before the one just shown: at index 45 with 23
            // lines a page, 46 - 46 gives 0.
            next = m + 1 - 2 * page;
            if (next < 0) next = 0;
          } else if (key.last == kKeyEnd) {
            console_clear(' ', -1);
            // Start of the last, partial page: 50 lines at 23 a page give 50 - 4 = 46.
            next = count - count % page;
          } else if (key.last == kKeyPageDown || key.last == kKeyDown) {
            // Only the screen is cleared, since the next line follows directly and an open string
            // or comment must go on.
            console_clear(' ', -1);
          }
        } else if (key.last == kEsc) {
          console_printf("\r");
          console_clear_to_eol(' ');
          return kEsc;
        }
      }
      m = next;
      // The height is read again after each line, so a resized console takes effect at once.
      page = page_height(count);
    }
    // No key has been read without paging, so this returns 0. With paging, only Esc leaves the
    // loop.
    if (!paging) return last_key;

    console_set_attr(console_attr_of(CONSOLE_BLACK, CONSOLE_GREY));
    console_printf("-- End - ESC to Close --");
    console_reset_attr();
    console_clear_to_eol(' ');
    PagerKey key = read_key();
    last_key = key.last;
    if (!key.extended && key.last == kEsc) {
      console_printf("\r");
      console_clear_to_eol(' ');
      return kEsc;
    }
    if (key.extended && (key.last == kKeyPageUp || key.last == kKeyUp)) {
      int32_t back = page < count ? page : count;
      // Start of the last full page before the partial one: 50 lines at 23 a page give 50 - 4 - 23
      // = 23. Keys not handled here leave start alone, and the text is printed again from there.
      start = count - count % page - back;
      if (start < 0) start = 0;
    } else if (key.extended && key.last == kKeyHome) {
      start = 0;
    }
    clear_for_page();
  }
}

// Null brings back reading from the console.
void pager_set_key_reader(pager_key_reader reader) { key_reader = reader; }

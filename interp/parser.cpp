// The script parser: cuts a script into tokens (bare and quoted word parts,
// braced words, bracketed commands, variable references, separators, line ends).
// No escape is applied here; the scanners consult the previous token's type.
#include "interp/vexa.h"

#include <new>
#include <unordered_map>
#include <vector>

#include "incw/char_class.h"
#include "interp/nesting_limits.h"

namespace {

inline bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

inline void advance(vexaParser *p, int32_t n = 1) {
  p->p += n;
  p->len -= n;
}

// A run of blanks, tabs, line ends and ";" ends a command.
int parse_eol(vexaParser *p) {
  p->start = p->p;
  while (p->len > 0 && (vexaIsWhite(*p->p) || *p->p == ';')) advance(p);
  p->end = p->p - 1;
  p->type = PT_EOL;
  return 0;
}

int parse_separator(vexaParser *p, int prev_type) {
  p->start = p->p;
  bool line_end = prev_type == PT_EOL;
  while (p->len > 0 && vexaIsWhite(*p->p)) {
    if (*p->p == '\n' || *p->p == '\r') line_end = true;
    advance(p);
  }
  p->end = p->p - 1;
  p->type = line_end ? PT_EOL : PT_SEP;
  return 0;
}

// ---- Ends of nested brackets ----
// A bracketed command is scanned to its "]" before it runs, and the command
// nested in it is scanned again when that runs, and so on down. For deep
// nesting the first scan notes the end of each "[" inside, so that the nested
// evaluations, while the scanned text lives (see vexaBracketScope), look it up
// instead of scanning what the first scan saw.

// Where a scan from a "[" ends: at its "]" (closed), or else nowhere before at.
struct BracketEnd {
  const char *at;
  bool closed;
};

struct KnownBrackets {
  std::unordered_map<const char *, BracketEnd> ends;  // by the "[" they belong to
  std::vector<const char *> added;  // the keys of ends, in the order they came
};
KnownBrackets known;

// A token nested at least this deep has the ends inside it noted.
constexpr int kDeepToken = 32;

// The scan of a bracketed command that ends at stop: at the "]" when closed,
// else at the end of the text.
void finish_command(vexaParser *p, const char *stop, bool closed) {
  advance(p, (int32_t)(stop - p->p));
  p->end = p->p - 1;
  p->type = PT_CMD;
  if (closed) advance(p);
}

// Finishes the token of the "[" just passed from its noted end; false when
// none is known that holds for the rest of this parser's text.
__attribute__((noinline)) bool finish_known_command(vexaParser *p) {
  auto found = known.ends.find(p->p - 1);
  if (found == known.ends.end()) return false;
  const BracketEnd &end = found->second;
  const char *text_end = p->p + p->len;
  if (end.closed && end.at < text_end) {
    finish_command(p, end.at, true);
    return true;
  }
  // No "]" before the noted point: none before the text's end either, if that comes first.
  if (end.at < text_end) return false;
  finish_command(p, text_end, false);
  return true;
}

void note_end(const char *open, BracketEnd end) {
  known.added.push_back(open);
  try {
    if (known.ends.emplace(open, end).second) {
      vexa_noted_brackets = known.added.size();
      return;
    }
  } catch (const std::bad_alloc &) {
    // Only saves work: this end is scanned for again when needed.
  }
  known.added.pop_back();
}

// An inner "[" met by the noting scan. A scan from it starts outside quotes;
// when this scan is inside quotes there, the two agree only while no brace
// comes (quotes count for nothing else).
struct InnerOpen {
  const char *at;
  bool quoted;
  int32_t braces_seen;
};

// Notes the end of every inner "[" of the token from open (its "[") to stop,
// up to the depth where evaluations are refused. closed: stop is its "]";
// else the token runs to the text's end at stop and no inner "[" has a "]".
__attribute__((noinline)) void note_inner_ends(const char *open, const char *stop, bool closed) {
  const int32_t noted_depth = vexaLimits.eval_depth + 1;
  std::vector<InnerOpen> opens;
  int32_t level = 1, braces = 0, braces_seen = 0;
  bool quoted = false;
  auto agrees = [&](const InnerOpen &inner) { return !inner.quoted || inner.braces_seen == braces_seen; };
  try {
    for (const char *q = open + 1; q < stop; ++q) {
      char c = *q;
      if (c == '[' && braces == 0) {
        if (++level - 1 <= noted_depth) opens.push_back({q, quoted, braces_seen});
      } else if (c == ']' && braces == 0) {
        if (level-- - 1 <= noted_depth) {
          if (agrees(opens.back())) note_end(opens.back().at, {q, true});
          opens.pop_back();
        }
      } else if (c == '\\') {
        if (q + 1 < stop) ++q;
      } else if (c == '{' || c == '}') {
        ++braces_seen;
        if (quoted) continue;
        if (c == '{') {
          braces++;
        } else if (braces > 0) {
          braces--;
        }
      } else if (c == '"') {
        quoted = !quoted;
      }
    }
    if (!closed)
      for (const InnerOpen &inner : opens)
        if (agrees(inner)) note_end(inner.at, {stop, false});
  } catch (const std::bad_alloc &) {
    // Only saves work: what was noted holds.
  }
}

// "[" ... "]": nesting counted outside braces; quotes toggle; backslash skips one.
int parse_command(vexaParser *p) {
  const char *open = p->p;
  advance(p);
  p->start = p->p;
  if (vexa_noted_brackets != 0 && finish_known_command(p)) return 0;
  const char *q = p->p, *text_end = p->p + p->len;
  int level = 1, braces = 0, deepest = 1;
  bool quoted = false;
  for (; q < text_end; ++q) {
    switch (*q) {
      case '[':
        if (braces == 0 && ++level > deepest) deepest = level;
        break;
      case ']':
        if (braces == 0 && --level == 0) goto scanned;
        break;
      case '\\':
        if (q + 1 < text_end) ++q;
        break;
      case '{':
        if (!quoted) braces++;
        break;
      case '}':
        if (!quoted && braces > 0) braces--;
        break;
      case '"':
        quoted = !quoted;
        break;
      default:
        break;
    }
  }
scanned:
  bool closed = q < text_end;
  if (deepest >= kDeepToken && vexa_bracket_scope && vexa_bracket_scope->parser == p)
    note_inner_ends(open, q, closed);
  finish_command(p, q, closed);
  return 0;
}

// Records a balanced "(...)" right after a variable name as its subscript.
void parse_subscript(vexaParser *p) {
  int depth = 0;
  const char *q = p->p;
  int32_t left = p->len;
  while (left > 0) {
    if (*q == '(') {
      depth++;
    } else if (*q == ')') {
      if (--depth == 0) break;
    }
    q++;
    left--;
  }
  if (left == 0) return;  // unmatched: the "(" stays for the next token
  p->is_subscript = 1;
  p->sub_start = p->p + 1;
  p->sub_end = q;
  p->sub_len = (int32_t)(q - p->p - 1);
  advance(p, (int32_t)(q - p->p) + 1);
}

int parse_var(vexaParser *p) {
  const char *dollar = p->p;
  advance(p);  // the first "$"
  p->start = p->p;
  p->is_subscript = 0;
  while (p->len > 0 && *p->p == '$') advance(p);
  if (p->len > 0 && (*p->p == '(' || *p->p == ')')) return 1;
  if (p->len >= 2 && p->p[0] == ':' && p->p[1] == ':') advance(p, 2);
  int braces = 0;
  const char *name_start = p->p;
  while (p->len > 0) {
    char c = *p->p;
    if (braces > 0) {
      if (c == '{') {
        braces++;
      } else if (c == '}' && --braces == 0) {
        advance(p);
        p->end = p->p - 1;
        p->type = PT_VAR;
        return 0;
      }
      advance(p);
    } else if (c == '{') {
      braces++;
      advance(p);
    } else if (is_name_char(c)) {
      advance(p);
    } else if (c == ':' && p->len >= 2 && p->p[1] == ':' && !(p->len >= 3 && p->p[2] == ':')) {
      advance(p, 2);
    } else {
      break;
    }
  }
  if (braces > 0) return 1;
  p->end = p->p - 1;
  if (p->p == name_start) {
    // No name: the dollar signs are ordinary characters.
    p->start = dollar;
    p->type = PT_STR;
    return 0;
  }
  p->type = PT_VAR;
  if (p->len > 0 && *p->p == '(') parse_subscript(p);
  return 0;
}

int parse_brace(vexaParser *p) {
  int level = 1;
  bool quoted = false;
  advance(p);
  p->start = p->p;
  if (p->len >= 2 && p->p[0] == '*' && p->p[1] == '}') {
    if (p->len >= 3 && (p->p[2] == ' ' || p->p[2] == '\t')) return 1;
    advance(p, 2);
    p->start = p->p;
    p->end = p->p - 1;
    p->type = PT_EXPAND;
    return 0;
  }
  while (p->len > 0) {
    char c = *p->p;
    if (c == '\\' && p->len >= 2) {
      advance(p, 2);
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '{' && !quoted) {
      level++;
    } else if (c == '}' && !quoted && --level == 0) {
      p->end = p->p - 1;
      advance(p);
      p->type = PT_STR;
      return 0;
    }
    advance(p);
  }
  p->end = p->p - 1;
  p->type = PT_STR;
  return 0;
}

inline bool quote_escapable(char c) {
  switch (c) {
    case '$': case '"': case '{': case '}': case '[': case '(': case ')': case ']': case '\\': case ' ':
      return true;
    default:
      return false;
  }
}

int parse_string(vexaParser *p, int prev_type) {
  bool new_word = prev_type == PT_SEP || prev_type == PT_EOL || prev_type == PT_STR || prev_type == PT_EXPAND ||
                  prev_type == PT_ESC;
  if (new_word && !p->insidequote) {
    if (*p->p == '{') return parse_brace(p);
    if (*p->p == '"') {
      p->insidequote = 1;
      advance(p);
    }
  }
  p->start = p->p;
  while (p->len > 0) {
    char c = *p->p;
    if (c == '\\') {
      if (!p->insidequote) {
        if (p->len >= 2) {
          bool escaped_blank = p->p[1] == ' ';
          advance(p, 2);
          if (escaped_blank && p->len > 0) advance(p);
          continue;
        }
      } else if (p->len >= 2 && quote_escapable(p->p[1])) {
        advance(p, 2);
        continue;
      }
    } else if ((c == '$' || c == '[') && !(p->len >= 2 && p->p[1] == '"')) {
      break;
    } else if (!p->insidequote && (vexaIsWhite(c) || c == ';')) {
      break;
    } else if (c == '"') {
      if (p->insidequote) {
        bool keep = p->len >= 2 && p->p[1] == ')';
        p->end = keep ? p->p : p->p - 1;
        advance(p);
        p->insidequote = 0;
        p->type = PT_ESC;
        return 0;
      }
      p->insidequote = 1;  // a quote opened mid-word stays in the word
    }
    advance(p);
  }
  p->end = p->p - 1;
  p->type = PT_ESC;
  return 0;
}

}  // namespace

const vexaBracketScope *vexa_bracket_scope = nullptr;
size_t vexa_noted_brackets = 0;

void vexaForgetBracketsFrom(size_t mark) {
  while (known.added.size() > mark) {
    known.ends.erase(known.added.back());
    known.added.pop_back();
  }
  vexa_noted_brackets = known.added.size();
}

void vexaParserInit(vexaParser *p, const char *text) {
  p->text = text;
  p->p = text;
  p->len = 0;
  if (text)
    while (text[p->len]) p->len++;
  p->start = nullptr;
  p->end = nullptr;
  p->type = PT_EOL;
  p->insidequote = 0;
  p->is_subscript = 0;
  p->sub_start = nullptr;
  p->sub_end = nullptr;
  p->sub_len = 0;
}

int vexaGetToken(vexaParser *p) {
  for (;;) {
    int prev = p->type;
    if (!p->p) {
      p->type = PT_EOF;
      return 0;
    }
    if (p->len <= 0) {
      p->start = p->p;
      p->end = p->p - 1;
      p->type = (prev == PT_EOL || prev == PT_EOF) ? PT_EOF : PT_EOL;
      return 0;
    }
    switch (*p->p) {
      case ' ':
      case '\t':
      case '\r':
        if (p->insidequote) return parse_string(p, prev);
        return parse_separator(p, prev);
      case '\n':
      case ';':
        if (p->insidequote) return parse_string(p, prev);
        return parse_eol(p);
      case '#':
        if (prev == PT_EOL) {
          while (p->len > 0 && *p->p != '\n') advance(p);
          continue;  // the comment is skipped; the type stays PT_EOL
        }
        return parse_string(p, prev);
      case '$':
        return parse_var(p);
      case '[':
        return parse_command(p);
      default:
        return parse_string(p, prev);
    }
  }
}

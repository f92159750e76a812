// The script parser: cuts a script into tokens (bare and quoted word parts,
// braced words, bracketed commands, variable references, separators, line ends).
// No escape is applied here; the scanners consult the previous token's type.
#include "interp/vexa.h"

#include "incw/char_class.h"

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

// "[" ... "]": nesting counted outside braces; quotes toggle; backslash skips one.
int parse_command(vexaParser *p) {
  int level = 1, braces = 0;
  bool quoted = false;
  advance(p);
  p->start = p->p;
  while (p->len > 0) {
    char c = *p->p;
    if (c == '[' && braces == 0) {
      level++;
    } else if (c == ']' && braces == 0) {
      if (--level == 0) break;
    } else if (c == '\\') {
      if (p->len > 1) advance(p);
    } else if (c == '{' && !quoted) {
      braces++;
    } else if (c == '}' && !quoted) {
      if (braces > 0) braces--;
    } else if (c == '"') {
      quoted = !quoted;
    }
    advance(p);
  }
  p->end = p->p - 1;
  p->type = PT_CMD;
  if (p->len > 0 && *p->p == ']') advance(p);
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

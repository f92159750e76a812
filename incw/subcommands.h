// The one table shape of commands with subcommands ("dict get", "file exists", "win
// box"): a row per word with its handler, the word counts it takes and how the word
// is compared, and one lookup and dispatcher over such rows. Header-only, so the
// plug-in uses it without linking the interpreter; the command keeps its own texts
// for an unknown word and a wrong word count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "incw/char_class.h"
#include "incw/dynamic_strings.h"

enum vexaWordMatch : uint8_t {
  VEXA_MATCH_EXACT,     // byte for byte
  VEXA_MATCH_ANY_CASE,  // the whole word, ignoring ASCII case
  VEXA_MATCH_PREFIX,    // any word that begins with the row's word, ignoring case
};

// A row's max_words when it takes any number of words past its minimum.
constexpr int32_t VEXA_ANY_WORDS = INT32_MAX;

// Counts include the command's own word and the subcommand word. Usage shows the
// words after the subcommand, for readers of the table, where the table gives it.
template <typename Handler>
struct vexaSubcommand {
  const char *word;
  Handler handler;
  int32_t min_words;
  int32_t max_words;
  vexaWordMatch match;
  const char *usage = nullptr;
};

enum vexaSubcommandLookup : uint8_t {
  VEXA_SUBCOMMAND_FOUND,
  VEXA_SUBCOMMAND_UNKNOWN,     // no row has the word
  VEXA_SUBCOMMAND_WRONG_COUNT  // rows have the word, none takes this many words
};

// Whether a row's word may match a word whose first character is first (and,
// folded to lower case, first_folded): most rows differ in it and are told apart
// here without a call.
inline bool vexaSubcommandFirstMatches(vexaWordMatch match, const char *row_word, char first, char first_folded) {
  const char row_first = row_word[0];
  return !row_first || (match == VEXA_MATCH_EXACT ? first == row_first : first_folded == downcase_char(row_first));
}

inline bool vexaSubcommandWordMatches(vexaWordMatch match, const char *row_word, const char *word) {
  if (!vexaSubcommandFirstMatches(match, row_word, word[0], downcase_char(word[0]))) return false;
  switch (match) {
    case VEXA_MATCH_EXACT:
      return strcmp(word, row_word) == 0;
    case VEXA_MATCH_ANY_CASE:
      return str_icmp(word, row_word) == 0;
    case VEXA_MATCH_PREFIX:
      return str_nicmp(word, row_word, strlen(row_word)) == 0;
  }
  return false;
}

// The first row, in table order, whose word matches and which takes `words`
// words; null when none does, with *lookup saying whether the word was known.
template <typename Handler, size_t N>
const vexaSubcommand<Handler> *vexaFindSubcommand(const vexaSubcommand<Handler> (&rows)[N], const char *word,
                                                  int32_t words, vexaSubcommandLookup *lookup) {
  *lookup = VEXA_SUBCOMMAND_UNKNOWN;
  const char first = word[0], first_folded = downcase_char(word[0]);
  for (const vexaSubcommand<Handler> &row : rows) {
    if (!vexaSubcommandFirstMatches(row.match, row.word, first, first_folded)) continue;
    if (!vexaSubcommandWordMatches(row.match, row.word, word)) continue;
    if (words >= row.min_words && words <= row.max_words) {
      *lookup = VEXA_SUBCOMMAND_FOUND;
      return &row;
    }
    *lookup = VEXA_SUBCOMMAND_WRONG_COUNT;
  }
  return nullptr;
}

// Runs the row chosen for `word` and `words` through call(row), or returns
// refuse(lookup) for an unknown word or a wrong count.
template <typename Handler, size_t N, typename Call, typename Refuse>
int vexaDispatchSubcommand(const vexaSubcommand<Handler> (&rows)[N], const char *word, int32_t words, Call &&call,
                           Refuse &&refuse) {
  vexaSubcommandLookup lookup;
  const vexaSubcommand<Handler> *row = vexaFindSubcommand(rows, word, words, &lookup);
  return row ? call(*row) : refuse(lookup);
}

// A row handler that hands the words from the subcommand on to a command of its
// own, as if that command had been called by the subcommand's name.
template <auto command, typename Interp>
int vexaRunFromSubcommand(Interp *interp, int32_t argc, char **argv) {
  return command(interp, argc - 1, argv + 1, nullptr);
}

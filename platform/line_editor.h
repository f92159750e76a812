// Line editing on a terminal: one typed line read with the editing keys, a
// history walked with Up and Down and searched with Ctrl-R, and the history's file.
#pragma once

#include <string>
#include <vector>

// True when standard input and output are one terminal that can show the edits
// (TERM is not "dumb") and no test has taken the output.
bool term_line_editing_available();

enum term_edit_status {
  TERM_EDIT_LINE,    // a line was read
  TERM_EDIT_END,     // end of input
  TERM_EDIT_FAILED,  // no editor could be started; nothing was read
};

// Shows prompt and reads one edited line into *line, without its line end. A
// line that is not empty and does not start with a blank or tab is kept in the
// history (not twice in a row) and appended to history_file when one is named;
// the file is written with mode 0600 and holds at most the last 1000 lines. The
// history is loaded from history_file whenever it names another file.
term_edit_status term_edit_line(const char *prompt, const char *history_file, std::string *line);

// What Tab may put in place of the word that ends at the cursor: where the word
// begins in the text before the cursor, the names that begin with it (sorted),
// and what follows a name that is the only one.
struct term_completion {
  size_t word_start = 0;
  std::vector<std::string> names;
  std::string after_single;
};
typedef term_completion (*term_completer)(void *context, const std::string &before_cursor);
// Tab completes through completer while lines are edited: one name is written
// whole, several give their longest common beginning, and a Tab that adds
// nothing lists them. A null completer leaves Tab without effect.
void term_edit_set_completer(term_completer completer, void *context);

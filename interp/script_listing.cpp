// The highlighted script listing: the keyword list is every command name plus the
// procedures the listed text defines, sorted longest first so that the
// highlighter prefers the longest match.
#include "interp/script_listing.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/pager.h"

namespace {

// Adds "#name" for every "proc"/"sub" followed by a blank or tab and a name that
// a blank ends, scanning the whole text (also inside longer words).
void add_defined_procedures(const std::string &text, std::vector<std::string> &names) {
  size_t at = 0;
  while (at < text.size()) {
    size_t skip = 0;
    if (text.compare(at, 4, "proc") == 0 && at + 4 < text.size() && (text[at + 4] == ' ' || text[at + 4] == '\t'))
      skip = 5;
    else if (text.compare(at, 3, "sub") == 0 && at + 3 < text.size() && (text[at + 3] == ' ' || text[at + 3] == '\t'))
      skip = 4;
    if (skip == 0) {
      ++at;
      continue;
    }
    size_t name_start = at + skip;
    size_t blank = text.find(' ', name_start);
    if (blank == std::string::npos) {
      at = name_start;
      continue;
    }
    names.push_back("#" + text.substr(name_start, blank - name_start));
    at = blank;
  }
}

}  // namespace

int compare_length_desc(const void *a, const void *b) {
  const char *first = *static_cast<const char *const *>(a);
  const char *second = *static_cast<const char *const *>(b);
  return static_cast<int>(strlen(second ? second : "")) - static_cast<int>(strlen(first ? first : ""));
}

int dump_with_highlight(vexaInterp *interp, const char *const *lines, int32_t count, int32_t end_marker,
                        int32_t paging) {
  if (!interp || !interp->cmd_table) return page_lines(lines, count, 64, 0, 0, end_marker, paging, 0, nullptr, 0);
  std::vector<std::string> names;
  for (int32_t k = 0; k < interp->cmd_count; ++k)
    if (interp->cmd_table[k].name) names.push_back(interp->cmd_table[k].name);
  std::string joined;
  for (int32_t k = 0; lines && k < count; ++k) joined += lines[k] ? lines[k] : "";
  add_defined_procedures(joined, names);
  std::vector<const char *> keywords;
  for (const std::string &name : names) keywords.push_back(name.c_str());
  if (!keywords.empty()) qsort(keywords.data(), keywords.size(), sizeof(const char *), compare_length_desc);
  return page_lines(lines, count, 64, 0, 0, end_marker, paging, 0, keywords.data(),
                    static_cast<int32_t>(keywords.size()));
}

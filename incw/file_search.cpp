// Pattern searches over the platform's folder listing. Names are sorted so
// that listings do not depend on the order a file system happens to keep.
#include "incw/file_search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "incw/paths.h"
#include "incw/wildcard.h"

namespace {

// Turns a path pattern into a name-sorted list of folder entries. A last part without wildcards is
// answered by one direct look-up; otherwise the folder is listed with collect as callback, which
// reaches the pattern and the caller's vector through the search passed as context.
struct search {
  const char *pattern;
  bool every_name;
  std::vector<fs_dir_entry> *found;
};

int collect(const fs_dir_entry *entry, void *context) {
  auto *s = static_cast<search *>(context);
  if (s->every_name || wildcard_match(entry->name, s->pattern, 0)) s->found->push_back(*entry);
  return 1;
}

}  // namespace

int32_t find_entries(const char *pattern, std::vector<fs_dir_entry> *found) {
  found->clear();
  if (!pattern || !*pattern) return 0;
  std::string text = pattern;
  size_t sep = text.find_last_of("/\\");
  std::string name = sep == std::string::npos ? text : text.substr(sep + 1);
  if (!has_wildcards(name.c_str())) {
    fs_dir_entry entry;
    if (name.empty() || !fs_entry_info(pattern, &entry)) return 0;
    found->push_back(entry);
    return 1;
  }
  std::string folder = sep == std::string::npos ? "." : sep == 0 ? "/" : text.substr(0, sep);
  search s{name.c_str(), name == "*" || name == "*.*", found};
  if (!fs_list_folder(folder.c_str(), collect, &s)) return 0;
  std::sort(found->begin(), found->end(),
            [](const fs_dir_entry &a, const fs_dir_entry &b) { return strcmp(a.name, b.name) < 0; });
  return static_cast<int32_t>(found->size());
}

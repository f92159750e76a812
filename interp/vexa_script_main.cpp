// Test driver: runs a script file exactly as driftglow runs its embedded script.
// Usage: vexa_script [-r] FILE [WORD...]; with -r it prints "STATUS RESULT" last.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interp/host.h"
#include "platform/process.h"

int main(int argc, char **argv) {
  platform_start_program();
  int first = 1;
  bool report = false;
  if (first < argc && strcmp(argv[first], "-r") == 0) {
    report = true;
    ++first;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: vexa_script [-r] FILE [WORD...]\n");
    return 2;
  }
  std::ifstream in(argv[first], std::ios::binary);
  if (!in) {
    fprintf(stderr, "vexa_script: cannot read %s\n", argv[first]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  // The words the script sees: FILE and WORD... in place of driftglow's own words.
  std::vector<char *> words(argv + first, argv + argc);
  words.insert(words.begin(), argv[0]);
  bool echo = vexaHostCheckArguments((int)words.size(), words.data());
  return vexaHostRunScript(script.c_str(), (int)words.size() - 1, words.data() + 1, echo, report);
}

// The script test driver's own entry point, compiled into script_runner under
// another name: a case then runs as "vexa_script -r FILE WORDS" in a forked copy
// of the runner, with the same code and the same words, without a new program
// being loaded, relocated and set up by the sanitizers for every case.
#define main vexa_script_main
#include "interp/vexa_script_main.cpp"
#undef main

// Binary data: the base64 command, the binary command's byte strings (hex, Base64,
// escapes, memory copies and whole files kept in plain variables with their byte
// count in the variable's size) and encrypt/decrypt over the value scrambler.
#include "commands/language/binary_data.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "commands/language/memory_blocks.h"
#include "incw/base64.h"
#include "incw/buffer.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "incw/random.h"
#include "incw/subcommands.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/variables.h"

namespace {

// A heap block freed when it goes out of scope.
struct HeapBytes {
  // The block must come from malloc's family, because free releases it. Copying the struct would
  // free the same block twice, so keep it as a local and pass its pointer on.
  unsigned char *bytes = nullptr;
  ~HeapBytes() { free(bytes); }
};

// The same for a char block; here it takes the text that Buffer::detach or EncodeString64 hands
// over. The block goes back to the heap on each return and also when a bad_alloc passes through.
struct HeapText {
  char *text = nullptr;
  ~HeapText() { free(text); }
};

// The record that holds what var shows (var itself when not a link).
vexaVar *holder_of(vexaVar *var) {
  // A null target means there is no link to follow, so var is its own holder. Callers read val,
  // size and type from the holder, since those describe the value that is actually shown.
  vexaVar *target = vexaVarTarget(var);
  return target ? target : var;
}

// The stored byte count of a variable's value: 0 for a value written as text.
int32_t byte_count(vexaVar *var) {
  vexaVar *holder = holder_of(var);
  // A size of 0 or less marks a value without a byte count, even when its text is not empty.
  // "binary update" is the step that gives such a value a count.
  return holder->val && holder->size > 0 ? holder->size : 0;
}

// Replaces the variable's value by count bytes and a terminator; its size becomes
// count. False when memory runs out.
bool store_bytes(vexaVar *var, const unsigned char *bytes, int32_t count) {
  // vexaStoreBytes answers 0 for success; the comparison turns that into true. Callers in the
  // binary command throw std::bad_alloc on false, except base64 decoding, which reports a failed
  // decode.
  return vexaStoreBytes(var, reinterpret_cast<const char *>(bytes), count) == 0;
}

// Makes or resets the variable to "" and answers it; null when it cannot be made.
vexaVar *fresh_variable(vexaInterp *interp, const char *name) {
  // An existing value is lost here, so callers finish their checks on the input first and ask for
  // the variable only when they have something to put in it.
  if (set_var(interp, name, "", nullptr) != 0) return nullptr;
  return vexaGetVar(interp, name, -1);
}

int report_not_found(vexaInterp *interp, char **argv, const char *name) {
  return vexaReportErrorAt(interp, "%s %s: Variable '%s' not found", argv[0], argv[1], name);
}

int report_failed_encode(vexaInterp *interp, char **argv) {
  return vexaReportErrorAt(interp, "%s %s: Failed to encode", argv[0], argv[1]);
}

int report_unexpected(vexaInterp *interp, char **argv) {
  return vexaReportErrorAt(interp, "%s %s: Unexpected error", argv[0], argv[1]);
}

int report_cannot_create(vexaInterp *interp, char **argv, const char *name) {
  return vexaReportErrorAt(interp, "%s %s: Can't create new variable '%s'", argv[0], argv[1], name);
}

int report_exception_text(vexaInterp *interp, char **argv) {
  return vexaReportErrorAt(interp, "Exception in %s %s %s", argv[0], argv[1], argv[2]);
}

// A count word: negative gives 0, beyond 32 bits saturates.
int32_t count_word(const char *word) {
  // For example "-5" gives 0, "12" gives 12 and "3000000000" gives 2147483647. Callers treat 0 as
  // no limit or as an invalid length, so they need no separate test for negative words.
  int64_t value = read_int64(word);
  if (value < 0) return 0;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// ---- binary tohex / fromhex / update ----

int binary_tohex(vexaInterp *interp, int32_t argc, char **argv) {
  // Without "-var" the word itself is the input, and strlen ends it at its first zero byte. Only
  // the "-var" form can carry zero bytes, because it takes the count from the variable.
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(argv[2]);
  int32_t count = static_cast<int32_t>(strlen(argv[2]));
  if (argc > 3 && strcmp(argv[3], "-var") == 0) {
    vexaVar *var = vexaGetVar(interp, argv[2], -1);
    if (!var) return report_not_found(interp, argv, argv[2]);
    vexaVar *holder = holder_of(var);
    count = byte_count(var);
    // A variable that was written as plain text has a count of 0 and fails here, even when it
    // shows characters. Running "binary update" on it first stores the count and makes it
    // acceptable.
    if (holder->type != VAR_AUTO || !holder->val || count < 1) return report_failed_encode(interp, argv);
    bytes = reinterpret_cast<const unsigned char *>(holder->val);
  }
  Buffer hex;
  // Room for two digits and the terminator. The bytes are unsigned, so a value above 127 is not
  // sign-extended into more digits: 10 gives "0a" and 255 gives "ff".
  char pair[4];
  for (int32_t k = 0; k < count; ++k) {
    snprintf(pair, sizeof pair, "%2.2x", bytes[k]);
    hex.addstr(pair);
  }
  HeapText text{hex.detach()};
  if (!text.text) throw std::bad_alloc();
  return vexaSetResult(interp, text.text, 0);
}

int binary_fromhex(vexaInterp *interp, int32_t argc, char **argv) {
  const char *hex = argv[2];
  size_t length = strlen(hex);
  // The variable is touched only when a name was given and the digits form whole pairs. An empty
  // or odd-length text such as "abc" leaves it as it was and ends in the same report as a variable
  // that cannot be made.
  vexaVar *var = argc > 3 && length >= 2 && length % 2 == 0 ? fresh_variable(interp, argv[3]) : nullptr;
  if (!var) {
    vexaSetResult(interp, "0", 1);
    return report_failed_encode(interp, argv);
  }
  std::string bytes;
  for (size_t k = 0; k < length; k += 2) {
    // Each pair is cut out with its own terminator, so the parser cannot run on into the next
    // pair. "414200" becomes the three bytes 41, 42 and 00, and the variable's size becomes 3. The
    // used count is not needed, since the loop moves on by two in any case.
    char digits[3] = {hex[k], hex[k + 1], 0};
    int32_t used = 0;
    bytes += static_cast<char>(parse_hex_escape(digits, &used));
  }
  if (!store_bytes(var, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int32_t>(bytes.size())))
    throw std::bad_alloc();
  return vexaSetResult(interp, "1", 1);
}

int binary_update(vexaInterp *interp, int32_t, char **argv) {
  vexaVar *var = vexaGetVar(interp, argv[2], -1);
  if (!var) {
    vexaSetResult(interp, "0", 1);
    return report_not_found(interp, argv, argv[2]);
  }
  vexaVar *holder = holder_of(var);
  // A variable that exists but holds no plain value is not an error: the answer is "0" and the
  // script can test it.
  if (!holder->val || holder->type != VAR_AUTO) return vexaSetResult(interp, "0", 1);
  // Only a missing count is filled in. A count already stored stays, because measuring with strlen
  // would cut a byte string at its first zero byte. An empty value keeps 0 and still answers "1".
  if (holder->size == 0) {
    holder->size = static_cast<int32_t>(strlen(holder->val));
    holder->changed = 1;
  }
  return vexaSetResult(interp, "1", 1);
}

// ---- binary set / length / memcpy / readfile ----

// The escapes of binary set: "\\" one backslash, "\xHH" one byte, any other
// escaped character nothing; a "\x" with fewer than two characters after it ends
// the text.
std::string decode_escapes(const char *text) {
  std::string bytes;
  for (const char *p = text; *p;) {
    if (*p != '\\') {
      bytes += *p++;
      continue;
    }
    // At the end of the text this reads the terminator, which is within bounds. A lone trailing
    // backslash then reaches the last branch and is dropped.
    char next = p[1];
    if (next == '\\') {
      bytes += '\\';
      p += 2;
    } else if (next == 'x' || next == 'X') {
      // p[2] is tested before p[3], so the check stops at the terminator and does not read beyond
      // it. What was decoded before the incomplete escape is kept.
      if (!p[2] || !p[3]) break;
      int32_t used = 0;
      bytes += static_cast<char>(parse_hex_escape(p + 2, &used));
      // Moves past the backslash, the x and as many characters as the parser took. The text
      // a\x41\\b thus gives four bytes: a, 41 in hex, one backslash and b.
      p += 2 + used;
    } else if (next) {
      // The backslash and the character after it both go: a\nb written with a literal backslash
      // gives "ab", not a line break.
      p += 2;
    } else {
      break;
    }
  }
  return bytes;
}

int binary_set(vexaInterp *interp, int32_t argc, char **argv, vexaVar *var) {
  // The subcommand table asks for three words only, so the value word is checked here. By then
  // on_variable has already made a missing variable.
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  std::string bytes = decode_escapes(argv[3]);
  // Options start after the value word, and k + 1 < argc ensures that "-length" has a word after
  // it. The break makes the first "-length" decide.
  for (int32_t k = 4; k + 1 < argc; ++k) {
    if (strcmp(argv[k], "-length") != 0) continue;
    int32_t limit = count_word(argv[k + 1]);
    // The limit only shortens. With four decoded bytes, 2 keeps the first two, while 9 and 0 both
    // keep all four. It counts decoded bytes, not characters of the escaped text.
    if (limit > 0 && static_cast<size_t>(limit) < bytes.size()) bytes.resize(static_cast<size_t>(limit));
    break;
  }
  if (!store_bytes(var, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int32_t>(bytes.size())))
    throw std::bad_alloc();
  return vexaSetResult(interp, "1", 1);
}

int binary_length(vexaInterp *interp, int32_t, char **, vexaVar *var) {
  const char *bytes = nullptr;
  // Only the count is used, not the pointer. A missing variable does not get this far, because
  // on_variable answers for it.
  return vexaSetIntResult(interp, vexaByteCount(var, &bytes));
}

int binary_memcpy(vexaInterp *interp, int32_t argc, char **argv, vexaVar *var) {
  if (argc < 5) return vexaWrongArgs(interp, argc, argv);
  int64_t reference = read_int64(argv[3]);
  int32_t length = count_word(argv[4]);
  VexaMemView view{};
  // The length is tested first, so no reference is resolved for an empty or negative request. A
  // reference that does not resolve for the full length, or has no bytes behind it, gives the same
  // report, and the variable keeps its value.
  if (length < 1 || !vexaMemResolve(reference, length, &view) || !view.bytes) return report_exception_text(interp, argv);
  // A copy first: the source may be the variable's own value.
  std::string bytes(reinterpret_cast<const char *>(view.bytes + view.offset), static_cast<size_t>(length));
  if (!store_bytes(var, reinterpret_cast<const unsigned char *>(bytes.data()), length)) throw std::bad_alloc();
  return vexaSetResult(interp, "1", 1);
}

int binary_readfile(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  int64_t size = file_size_stream(argv[2]);
  // The upper bound keeps the byte count within the 32-bit size of a variable. An empty file is
  // refused together with one whose size cannot be used, before the variable is made or reset.
  if (size <= 0 || size >= INT32_MAX) return report_unexpected(interp, argv);
  vexaVar *var = fresh_variable(interp, argv[3]);
  if (!var) return report_cannot_create(interp, argv, argv[3]);
  FILE *file = open_with_retries(argv[2], "rb", 0);
  if (!file) return report_unexpected(interp, argv);
  // fread may deliver less than size. calloc has zeroed the block, so the size bytes stored below
  // are defined in that case too: a file measured at 5 bytes of which 3 arrive ends in two zero
  // bytes.
  HeapBytes buffer{static_cast<unsigned char *>(calloc(static_cast<size_t>(size) + 1, 1))};
  size_t got = buffer.bytes ? fread(buffer.bytes, 1, static_cast<size_t>(size), file) : 0;
  // Closed before the allocation check, so that the throw does not leave the file open.
  fclose(file);
  if (!buffer.bytes) throw std::bad_alloc();
  if (got > 0 && !store_bytes(var, buffer.bytes, static_cast<int32_t>(size))) throw std::bad_alloc();
  return vexaSetResult(interp, "1", 1);
}

typedef int (*VariableHandler)(vexaInterp *interp, int32_t argc, char **argv, vexaVar *var);

int report_unknown(vexaInterp *interp, int32_t, char **argv, vexaVar *) {
  return report_exception_text(interp, argv);
}

// set, length, memcpy and any unknown word work on the variable named by the
// third word, made when missing; length of a missing name measures the name.
template <VariableHandler handler>
int on_variable(vexaInterp *interp, int32_t argc, char **argv) {
  const char *name = argv[2];
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) {
    // handler is a template argument, so this picks out the length instance. It answers before
    // fresh_variable, so asking for a length does not create a variable.
    if (handler == binary_length) return vexaSetIntResult(interp, static_cast<int64_t>(strlen(name)));
    var = fresh_variable(interp, name);
    if (!var) return report_cannot_create(interp, argv, name);
  }
  vexaVar *holder = holder_of(var);
  // The type tested is the holder's, so a link to a plain variable passes. The handlers rely on
  // this check and do not repeat it.
  if (holder->type != VAR_AUTO)
    return vexaReportErrorAt(interp, "%s %s: Requires a simple variable, Found %li (%s)", argv[0], argv[1],
                             static_cast<long>(holder->type), var_type_name(holder->type));
  return handler(interp, argc, argv, var);
}

// ---- binary base64 ----

int binary_base64(vexaInterp *interp, int32_t argc, char **argv) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(argv[2]);
  int32_t count = static_cast<int32_t>(strlen(argv[2]));
  if (argc > 3 && strcmp(argv[3], "-var") == 0) {
    vexaVar *var = vexaGetVar(interp, argv[2], -1);
    if (!var) return report_not_found(interp, argv, argv[2]);
    vexaVar *holder = holder_of(var);
    if (!holder->val || holder->type != VAR_AUTO)
      return vexaReportErrorAt(interp, "%s %s: Invalid variable '%s'", argv[0], argv[1], argv[2]);
    bytes = reinterpret_cast<const unsigned char *>(holder->val);
    count = byte_count(var);
  }
  const char *output = nullptr;
  bool decode = false;
  // The scan stops at the first "-encode" or "-decode" that has a word after it, and that word
  // names the output variable. Without one, output stays null and the input is encoded into the
  // result.
  for (int32_t k = 3; k + 1 < argc && !output; ++k) {
    if (strcmp(argv[k], "-encode") == 0 || strcmp(argv[k], "-decode") == 0) {
      output = argv[k + 1];
      // The second character tells the two options apart: d in "-decode", e in "-encode".
      decode = argv[k][1] == 'd';
    }
  }
  // Also reached by a "-var" input without a stored count. The output variable is left alone.
  if (count < 1) return vexaSetResult(interp, "", 0);
  if (decode) {
    // DecodeString64 takes no length and needs a terminated text, so exactly count bytes are
    // copied into a string that supplies the terminator.
    std::string text(reinterpret_cast<const char *>(bytes), static_cast<size_t>(count));
    HeapBytes decoded;
    size_t got = DecodeString64(text.c_str(), &decoded.bytes);
    // The output is reset only after decoding gave bytes, so a failed decode keeps its old value.
    // As the input has been used up by then, input and output may be the same variable.
    vexaVar *var = got > 0 && got < INT32_MAX ? fresh_variable(interp, output) : nullptr;
    if (var && store_bytes(var, decoded.bytes, static_cast<int32_t>(got))) return vexaSetResult(interp, "1", 1);
    vexaSetResult(interp, "0", 1);
    return vexaReportErrorAt(interp, "%s %s: Failed to decode", argv[0], argv[1]);
  }
  // The encoded text gets its own block before the output variable is reset, so a variable can be
  // encoded into itself.
  HeapText encoded;
  if (!EncodeString64(bytes, &encoded.text, static_cast<size_t>(count), 0, 0)) return vexaSetResult(interp, "", 0);
  if (!output) return vexaSetResult(interp, encoded.text, 0);
  vexaVar *var = fresh_variable(interp, output);
  if (!var) return VEXA_OK;
  if (!store_bytes(var, reinterpret_cast<const unsigned char *>(encoded.text), static_cast<int32_t>(strlen(encoded.text))))
    throw std::bad_alloc();
  return vexaSetResult(interp, "1", 1);
}

typedef int (*BinaryHandler)(vexaInterp *interp, int32_t argc, char **argv);

// Compared byte for byte.
const vexaSubcommand<BinaryHandler> kSubcommands[] = {
    {"tohex", binary_tohex, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"fromhex", binary_fromhex, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"update", binary_update, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"base64", binary_base64, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"readfile", binary_readfile, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT, "file variable"},
    {"set", on_variable<binary_set>, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"length", on_variable<binary_length>, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
    {"memcpy", on_variable<binary_memcpy>, 3, VEXA_ANY_WORDS, VEXA_MATCH_EXACT},
};

int binary_dispatch(vexaInterp *interp, int32_t argc, char **argv) {
  auto run = [=](const vexaSubcommand<BinaryHandler> &row) { return row.handler(interp, argc, argv); };
  // A word that matches no row still passes through on_variable, so the variable is looked up or
  // made and its type checked before the report.
  auto unknown = [=](vexaSubcommandLookup) { return on_variable<report_unknown>(interp, argc, argv); };
  return vexaDispatchSubcommand(kSubcommands, argv[1], argc, run, unknown);
}

// ---- encrypt / decrypt ----

// The key (the last word from the third on that is not "-var") and the input:
// the first word, or with "-var" the value of the variable it names. VEXA_OK, or
// the status of a report.
int scramble_input(vexaInterp *interp, int32_t argc, char **argv, const char *verb, const char **text,
                   const char **key) {
  // The text and key handed back are borrowed: they point into argv or into the variable's value.
  // The caller must not free or change them, and must use them before that variable changes.
  bool by_variable = false;
  *key = "";
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-var") == 0)
      by_variable = true;
    else
      *key = argv[k];
  }
  *text = argv[1];
  if (!by_variable) return VEXA_OK;
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var) return vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], argv[1]);
  if (var->type != VAR_AUTO)
    return vexaReportErrorAt(interp, "%s: Can't %s type '%s'", argv[0], verb, var_type_name(var->type));
  *text = var->val ? var->val : "";
  return VEXA_OK;
}

}  // namespace

// "base64 text ?-decode? ?-var? ?-wrap n? ?-format n?"
static int vexaCommandBase64(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool decode = false;
  bool by_variable = false;
  int32_t width = 0;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-decode") == 0) decode = true;
    if (strcmp(argv[k], "-var") == 0) by_variable = true;
    // The bound k + 1 < argc lets a trailing "-wrap" without a number pass unnoticed. If several
    // widths are given, the last one counts.
    if ((strcmp(argv[k], "-wrap") == 0 || strcmp(argv[k], "-format") == 0) && k + 1 < argc) width = count_word(argv[k + 1]);
  }
  const char *text = argv[1];
  if (by_variable) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], argv[1]);
    if (var->type != VAR_AUTO)
      return vexaReportErrorAt(interp, "%s: Can't encode type '%s'", argv[0], var_type_name(var->type));
    text = var->val ? var->val : "";
  }
  if (!*text) return vexaSetResult(interp, "", 0);
  if (decode) {
    HeapBytes decoded;
    if (DecodeString64(text, &decoded.bytes) == 0) return vexaSetResult(interp, "", 0);
    // The decoded count is not passed on. Data that may contain zero bytes belongs in "binary
    // base64" with "-decode", which stores the count with the variable.
    return vexaSetResult(interp, reinterpret_cast<const char *>(decoded.bytes), 0);
  }
  HeapText encoded;
  // The input is measured with strlen, even with "-var", so it ends at the first zero byte.
  // "binary base64" with "-var" uses the stored count instead.
  if (!EncodeString64(reinterpret_cast<const unsigned char *>(text), &encoded.text, strlen(text), width, 1))
    return vexaReportErrorAt(interp, "%s: Unexpected error", argv[0]);
  return vexaSetResult(interp, encoded.text, 0);
}

// "binary tohex|fromhex|update|set|length|memcpy|readfile|base64 ..."
static int vexaCommandBinary(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Guarantees argv[2] for the path of unknown words, which does not pass the word minimum of a
  // table row.
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // The subcommand handlers throw std::bad_alloc when memory runs out. It is caught here and
  // becomes a status, so it does not reach the interpreter, and the heap holders have released
  // their blocks by then.
  try {
    return binary_dispatch(interp, argc, argv);
  } catch (const std::bad_alloc &) {
    report_exception("vexaCommandBinary", argv[0]);
    return VEXA_ERROR;
  }
}

// "encrypt text key ?-var?", "decrypt base64text key ?-var?"
static int vexaCommandEncrypt(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = nullptr;
  const char *key = nullptr;
  // VEXA_OK is 0, so any other status has already been reported and is passed on.
  if (int status = scramble_input(interp, argc, argv, "encrypt", &text, &key)) return status;
  // Decrypt seeds from the same key and makes the same scramble_bytes call. Seeding, scrambling
  // and key must stay alike in both commands, or texts encrypted before can no longer be read.
  seed_c_rand(key_seed(key));
  // Scrambling works in place, so it needs a copy; the input is still the caller's word or the
  // variable's value.
  std::string bytes = text;
  scramble_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int32_t>(bytes.size()), key);
  HeapText encoded;
  // Scrambled bytes may include zeros, so the length comes from the string and not from strlen.
  // Base64 then makes the result an ordinary text.
  if (!EncodeString64(reinterpret_cast<const unsigned char *>(bytes.data()), &encoded.text, bytes.size(), 0, 0)) {
    vexaSetResult(interp, "", 0);
    return VEXA_ERROR;
  }
  return vexaSetResult(interp, encoded.text, 0);
}

static int vexaCommandDecrypt(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = nullptr;
  const char *key = nullptr;
  if (int status = scramble_input(interp, argc, argv, "decrypt", &text, &key)) return status;
  HeapBytes decoded;
  size_t count = DecodeString64(text, &decoded.bytes);
  // scramble_bytes takes a 32-bit count, hence the upper bound. Input that decodes to nothing
  // gives an empty result, not an error.
  if (count == 0 || count >= INT32_MAX) return vexaSetResult(interp, "", 0);
  seed_c_rand(key_seed(key));
  scramble_bytes(decoded.bytes, static_cast<int32_t>(count), key);
  return vexaSetResult(interp, reinterpret_cast<const char *>(decoded.bytes), 0);
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"base64", vexaCommandBase64},
    {"binary", vexaCommandBinary},
    {"decrypt", vexaCommandDecrypt},
    {"encrypt", vexaCommandEncrypt},
};

}  // namespace

// The header's extern declaration gives this constant external linkage. Without that include a
// const at namespace scope would be private to this source file, and the registration table could
// not link to it.
const vexaBuiltinTable vexaBinaryDataCommands = vexaTableOf(builtins);

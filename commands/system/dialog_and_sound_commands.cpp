// doevents, inputbox, msgbox, clipboard, play_wav, stop_wav and beep: thin
// commands over the message pump, the dialogs, the clipboard and the sound
// service. A message box and a beep have no desktop here: the box asks on the
// console, the beep is a sine tone through the sound service.
#include "commands/system/dialog_and_sound_commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "commands/system/plugin_loader.h"
#include "incw/base64.h"
#include "incw/clipboard.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dialogs.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/sound.h"
#include "incw/string_search.h"
#include "incw/subcommands.h"
#include "incw/system_services.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/clock.h"
#include "platform/sound.h"

namespace {

// Pause after each pump of "doevents -sleep" and after storing clipboard text.
constexpr uint32_t kPauseMs = 10;
constexpr int32_t kTitleLimit = 64;
// Information icon, box brought to the foreground.
constexpr int32_t kDefaultBoxFlags = 0x10040;
constexpr int32_t kDefaultBeepHz = 700;
constexpr int32_t kDefaultBeepMs = 200;

// The integer of a word's leading sign and digits (0 without digits), as the
// 32-bit atol reads it.
int32_t word_number(const char *word) {
  int64_t value = read_int64(word);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t not_negative(int32_t value) { return value < 0 ? 0 : value; }

bool is(const char *word, const char *option) { return strcmp(word, option) == 0; }

int answer(vexaInterp *interp, const char *text) {
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

int answer_flag(vexaInterp *interp, bool flag) { return answer(interp, flag ? "1" : "0"); }

// ---------------------------------------------------------------- the message box

// The system's button sets, by the low four bits of the flags, and the numbers of
// their buttons (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 10 Try
// Again, 11 Continue). Escape answers the set's Cancel (OK for a box with OK
// only); a set without one answers its default button, so no box outlives the end
// of input.
struct box_button {
  const char *label;
  char key;
  int32_t id;
};

struct box_buttons {
  box_button buttons[3];
  int32_t count;
  int32_t escape_id;  // 0: the default button
};

const box_buttons kButtonSets[] = {
    {{{"OK", 'o', 1}}, 1, 1},
    {{{"OK", 'o', 1}, {"Cancel", 'c', 2}}, 2, 2},
    {{{"Abort", 'a', 3}, {"Retry", 'r', 4}, {"Ignore", 'i', 5}}, 3, 0},
    {{{"Yes", 'y', 6}, {"No", 'n', 7}, {"Cancel", 'c', 2}}, 3, 2},
    {{{"Yes", 'y', 6}, {"No", 'n', 7}}, 2, 0},
    {{{"Retry", 'r', 4}, {"Cancel", 'c', 2}}, 2, 2},
    {{{"Cancel", 'c', 2}, {"Try Again", 't', 10}, {"Continue", 'o', 11}}, 3, 2},
};
constexpr int32_t kButtonSetCount = sizeof kButtonSets / sizeof kButtonSets[0];

constexpr int kKeyEnter = 13;
constexpr int kKeyNewline = 10;
constexpr int kKeyEscape = 27;

// Shows the text under its title on the console and waits for a button: its key,
// Enter for the default button or Escape. Answers the button's number.
int32_t console_message_box(const char *text, const char *title, int32_t flags) {
  int32_t set_index = flags & 0xF;
  const box_buttons &set = kButtonSets[set_index < kButtonSetCount ? set_index : 0];
  int32_t default_index = (flags >> 8) & 0xF;
  const box_button &preset = set.buttons[default_index < set.count ? default_index : 0];
  if (*title) console_printf("%s\r\n", title);
  console_printf("%s\r\n", text);
  for (int32_t i = 0; i < set.count; i++)
    console_printf("%s[%c] %s", i ? "  " : "", set.buttons[i].key, set.buttons[i].label);
  console_printf(": ");
  int32_t chosen = 0;
  while (!chosen) {
    int key = console_read_key();
    if (key == 0 || key == 224) {
      console_read_key();  // the scan code of a function or arrow key
      continue;
    }
    if (key == kKeyEnter || key == kKeyNewline) chosen = preset.id;
    if (key == kKeyEscape) chosen = set.escape_id ? set.escape_id : preset.id;
    for (int32_t i = 0; i < set.count && !chosen; i++)
      if (downcase_char(static_cast<char>(key)) == set.buttons[i].key) chosen = set.buttons[i].id;
  }
  console_printf("\r\n");
  return chosen;
}

// ---------------------------------------------------------------- the beep

// A tone of the frequency for the duration; the call returns when it is over,
// also when no sound can be played.
void sound_tone(int32_t frequency, int32_t duration) {
  if (duration <= 0) return;
  constexpr uint32_t kRate = 44100;
  constexpr double kAmplitude = 8000.0;
  bool playing = false;
  if (frequency > 0) {
    // One second of whole periods, played over and over.
    std::vector<int16_t> samples(kRate);
    for (uint32_t i = 0; i < kRate; i++)
      samples[i] = static_cast<int16_t>(kAmplitude * sin(2.0 * M_PI * frequency * i / kRate));
    sound_pcm pcm{SOUND_S16_LE, 1, kRate, sizeof(int16_t)};
    playing = sound_play(&pcm, samples.data(), samples.size() * sizeof(int16_t), true);
  }
  clock_sleep_ms(static_cast<uint32_t>(duration));
  if (playing) sound_stop();
}

// ---------------------------------------------------------------- clipboard

typedef int (*clipboard_subcommand)(vexaInterp *interp, int32_t argc, char **argv);

// "gettext": the console screen's text, wrapped, becomes the result and goes on
// the clipboard (appended with "-append" as the third word).
int clipboard_get_screen_text(vexaInterp *interp, int32_t argc, char **argv) {
  char *text = console_read_text(1);
  if (!text) return answer(interp, "");
  vexaSetResult(interp, text, 0);
  int16_t append = argc > 2 && is(argv[2], "-append") ? 1 : 0;
  int16_t stored = clipboard_set_text(text, append);
  free(text);
  return stored ? VEXA_OK : VEXA_ERROR;
}

// Any other word is a text to put on the clipboard.
const vexaSubcommand<clipboard_subcommand> kClipboardSubcommands[] = {
    {"get", vexaClipboardGet, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"clear", vexaClipboardClear, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"isempty", vexaClipboardIsEmpty, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"printscreen", vexaClipboardPrintScreen, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"gettext", clipboard_get_screen_text, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

}  // namespace

// ---------------------------------------------------------------- doevents

// "doevents": ?count? ?-sleep?
static int vexaCommandDoEvents(vexaInterp *, int32_t argc, char **argv, void *) {
  int32_t count = argc > 1 ? not_negative(word_number(argv[1])) : 1;
  bool pause = false;
  for (int32_t i = 2; i < argc; i++)
    if (is(argv[i], "-sleep")) pause = true;
  for (int32_t i = 0; i < count; i++) {
    // The thread's messages include those of the plug-ins' windows.
    pump_messages();
    vexaPumpPluginMessages();
    if (pause) clock_sleep_ms(kPauseMs);
  }
  return VEXA_OK;
}

// ---------------------------------------------------------------- inputbox

// "inputbox": ?prompt? ?title? ?default? ?-password? ?-x n? ?-y n? ?-w n? ?-h n?
static int vexaCommandInputBox(vexaInterp *interp, int32_t argc, char **argv, void *) {
  const char *texts[3] = {"Enter input:", "Input", ""};  // prompt, title, default text
  int32_t filled = 0;
  int32_t x = -1, y = -1, width = -1, height = -1;
  int16_t password = 0;
  for (int32_t i = 1; i < argc; i++) {
    const char *word = argv[i];
    int32_t *place = is(word, "-x") ? &x : is(word, "-y") ? &y : is(word, "-w") ? &width : is(word, "-h") ? &height
                                                                                                        : nullptr;
    if (is(word, "-password")) {
      password = 1;
    } else if (place && i + 1 < argc) {
      *place = not_negative(word_number(argv[++i]));
    } else if (word[0] == '-') {
      return vexaReportErrorAt(interp, "%s: Unknown option '%s'", argv[0], word);
    } else if (filled < 3) {
      texts[filled++] = word;
    }
  }
  try {
    char *entered = input_box_dialog(console_window(), texts[0], texts[2], texts[1], x, y, width, height, -1, -1,
                                     password);
    vexaSetResult(interp, entered ? entered : "", 0);
    free(entered);
    return VEXA_OK;
  } catch (const std::exception &) {
    report_exception(argv[0], nullptr);
  } catch (const VexaFault &) {
    report_exception(argv[0], nullptr);
  }
  return VEXA_ERROR;
}

// ---------------------------------------------------------------- msgbox

// "msgbox": text ?title? ?flags?
static int vexaCommandMsgBox(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char title[kTitleLimit + 1] = "";
  if (argc > 2 && !is(argv[2], "-")) strcpy_n(title, argv[2], kTitleLimit);
  int32_t flags = argc > 3 ? word_number(argv[3]) : kDefaultBoxFlags;
  if (!argv[1][0]) return answer(interp, "0");
  char text[16];
  snprintf(text, sizeof text, "%i", static_cast<int>(console_message_box(argv[1], title, flags)));
  return answer(interp, text);
}

// ---------------------------------------------------------------- clipboard

int vexaClipboardGet(vexaInterp *interp, int32_t, char **) {
  char *text = clipboard_get_text();
  if (text) vexaSetResult(interp, text, 0);
  free(text);
  return VEXA_OK;
}

int vexaClipboardClear(vexaInterp *, int32_t, char **) {
  if (!clipboard_is_empty()) clipboard_clear();
  return VEXA_OK;
}

int vexaClipboardIsEmpty(vexaInterp *interp, int32_t, char **) { return answer_flag(interp, clipboard_is_empty()); }

int vexaClipboardPrintScreen(vexaInterp *, int32_t, char **) {
  press_print_screen();
  return VEXA_OK;
}

int vexaClipboardSet(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int16_t append = argc > 2 && is(argv[2], "-append") ? 1 : 0;
  int16_t stored = clipboard_set_text(argv[1], append);
  clock_sleep_ms(kPauseMs);
  return answer_flag(interp, stored != 0);
}

// "clipboard": get | clear | isempty | printscreen | gettext ?word? ?-append? |
// word text ?-append?
static int vexaCommandClipboard(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  auto run = [=](const vexaSubcommand<clipboard_subcommand> &row) { return row.handler(interp, argc - 1, argv + 1); };
  return vexaDispatchSubcommand(kClipboardSubcommands, argv[1], argc, run,
                                [=](vexaSubcommandLookup) { return vexaClipboardSet(interp, argc - 1, argv + 1); });
}

// ---------------------------------------------------------------- sounds

// "play_wav": file ?-loop? ?-var name?
static int vexaCommandPlayWav(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int16_t loop = 0;
  const char *variable = nullptr;
  for (int32_t i = 1; i < argc; i++) {
    if (is(argv[i], "-loop")) loop = 1;
    if (is(argv[i], "-var") && i + 1 < argc) variable = argv[i + 1];
  }
  if (!variable) return answer_flag(interp, play_wav(argv[1], loop, 1) != 0);
  vexaVar *var = vexaGetVar(interp, variable, -1);
  if (!var || var->type != VAR_AUTO) return vexaReportErrorAt(interp, "%s: Invalid variable '%s'", argv[0], variable);
  unsigned char *image = nullptr;
  size_t size = var->val && *var->val ? DecodeString64(var->val, &image) : 0;
  if (size == 0) {
    free(image);
    return vexaReportErrorAt(interp, "%s: Invalid variable contents '%s'", argv[0], variable);
  }
  // The sound service keeps its own copy, so the image can go at once.
  int16_t started = play_wav(reinterpret_cast<const char *>(image), loop, 0, size);
  free(image);
  return answer_flag(interp, started != 0);
}

// "stop_wav"
static int vexaCommandStopWav(vexaInterp *interp, int32_t, char **, void *) {
  stop_wav();
  return answer(interp, "1");
}

// "beep": ?frequency? ?duration?
static int vexaCommandBeep(vexaInterp *interp, int32_t argc, char **argv, void *) {
  int32_t frequency = argc > 1 && !is(argv[1], "-") ? not_negative(word_number(argv[1])) : kDefaultBeepHz;
  int32_t duration = argc > 2 && !is(argv[2], "-") ? not_negative(word_number(argv[2])) : kDefaultBeepMs;
  sound_tone(frequency, duration);
  return answer(interp, "");
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"beep", vexaCommandBeep},
    {"clipboard", vexaCommandClipboard},
    {"doevents", vexaCommandDoEvents},
    {"inputbox", vexaCommandInputBox},
    {"msgbox", vexaCommandMsgBox},
    {"play_wav", vexaCommandPlayWav},
    {"stop_wav", vexaCommandStopWav},
};

}  // namespace

const vexaBuiltinTable vexaDialogAndSoundCommands = vexaTableOf(builtins);

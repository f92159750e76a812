// System services: version and identity answers against the system's own, error
// texts, process memory, the WAV reader against malformed headers, playback that
// never blocks or prints, and the clipboard and message pump with and without a
// display (a private Xvfb started by the test).
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "incw/clipboard.h"
#include "incw/identity.h"
#include "incw/sound.h"
#include "incw/system_services.h"
#include "platform/console.h"
#include "platform/host_windows.h"
#include "platform/sound.h"

// After the test framework: Xlib's macros (None, Bool, Status) would clash with it.
#include <X11/Xlib.h>

namespace {

// Copies a text into a std::string and frees the original, so a comparison also releases what the
// call returned. A null pointer becomes "<null>", which lets a missing text be compared like the
// others; free accepts null.
std::string take(char* text) {
  std::string copy = text ? text : "<null>";
  free(text);
  return copy;
}

// ---- Version ----

TEST(SystemVersion, ComesFromUnameAndNamesTheSystemTruthfully) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  int major = 0, minor = 0, build = 0;
  // sscanf stops at the first part that does not match, so the zeros set above stand in for parts
  // the release lacks: "6.1-rc2" gives 6, 1 and 0.
  sscanf(names.release, "%d.%d.%d", &major, &minor, &build);
  os_version_info info;
  ASSERT_TRUE(rtl_version_info(&info));
  EXPECT_EQ(info.major, major);
  EXPECT_EQ(info.minor, minor);
  EXPECT_EQ(info.build, build);
  EXPECT_EQ(os_major_version(), major);
  EXPECT_EQ(os_minor_version(), minor);
  EXPECT_EQ(os_build_number(), build);
  EXPECT_EQ(std::string(os_version_text()), std::to_string(major) + "." + std::to_string(minor));
  EXPECT_EQ(take(os_version_bstr()), os_version_text());
  EXPECT_EQ(os_service_pack(), nullptr);
  // A parsed release number is not negative, so -1 shows up in the checks below if the probe
  // leaves an output unset.
  int32_t pmajor = -1, pminor = -1, pbuild = -1;
  EXPECT_TRUE(os_version_probe(&pmajor, &pminor, &pbuild));
  EXPECT_EQ(pmajor, major);
  EXPECT_EQ(pminor, minor);
  EXPECT_EQ(pbuild, build);
  // The system's own name and release, never a Windows release name.
  std::string name = os_version_name();
  EXPECT_EQ(name, std::string(names.sysname) + " " + names.release);
  for (const char* windows : {"Server", "Vista", "XP", "Windows"}) EXPECT_EQ(name.find(windows), std::string::npos);
  EXPECT_EQ(is_wow64(), 0);
}

// ---- Error texts ----

TEST(ErrorText, TheSystemsTextForACode) {
  EXPECT_EQ(take(last_error_text(2)), "No such file or directory");
  EXPECT_EQ(take(last_error_text(13)), "Permission denied");
  // Code 0 reads errno, so it is assigned right before the call with nothing in between that could
  // change it.
  errno = ENOENT;
  EXPECT_EQ(take(last_error_text(0)), "No such file or directory");  // 0: the last error
  EXPECT_EQ(last_error_text(99999), nullptr);                        // no text for it
  EXPECT_EQ(take(last_error_text(12003)), "Internet extended error");
  set_last_error_code(EACCES);
  EXPECT_EQ(last_error_code(), EACCES);
}

// The last argument picks the route: 0 puts one line into the terminal capture, 1 writes two lines
// to stderr, the system's text first and then the caller's prefix with the code.
TEST(ErrorText, ReportPrintsCodeAndTextOnTheConsole) {
  term_reset_for_tests();
  std::string captured;
  term_capture_begin(&captured);
  errno = ENOENT;
  report_last_error("opening", 0);
  term_capture_end();
  EXPECT_EQ(captured, "GetLastError(2) [No such file or directory]\n");
  testing::internal::CaptureStderr();
  // Assigned after CaptureStderr, whose own file work could change errno.
  errno = EACCES;
  report_last_error("opening", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Permission denied\nopening: (GetLastError: 13)\n");
}

// ---- Stubs ----

TEST(Stubs, PrintScreenAndNetworkQueriesRefuse) {
  EXPECT_EQ(press_print_screen(), 0);
  network_params params{};
  // Heap copies rather than literals, since free_network_params takes these pointers over below
  // and resets them to null.
  params.host_name = strdup("host");
  params.dns_text = strdup("dns");
  params.routing_enabled = 1;
  EXPECT_EQ(get_network_params(&params), 2);
  EXPECT_STREQ(params.host_name, "host");  // untouched
  free_network_params(&params);
  EXPECT_EQ(params.host_name, nullptr);
  EXPECT_EQ(params.dns_text, nullptr);
  EXPECT_EQ(params.routing_enabled, 0);
  adapter_info adapter{};
  adapter.gateway = strdup("10.0.0.1");
  adapter.secondary_wins = strdup("x");
  adapter.lease_expires = 5;
  EXPECT_EQ(get_adapter_info(&adapter, 0, 0), 2);
  free_adapter_info(&adapter);
  EXPECT_EQ(adapter.gateway, nullptr);
  EXPECT_EQ(adapter.secondary_wins, nullptr);
  EXPECT_EQ(adapter.lease_expires, 0);
  free_network_params(nullptr);
  free_adapter_info(nullptr);
  EXPECT_EQ(adapter_count(), 0);
}

// ---- Process memory ----

int64_t status_kb(const char* field) {
  // Finds the line that starts with field and converts what follows it. stoll skips the blanks and
  // stops before the unit: "VmRSS:    5120 kB" gives 5120. Without such a line the answer is -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(strlen(field)));
  return -1;
}

TEST(ProcessMemory, ReadsTheProcessFiguresFromProc) {
  int64_t bytes = get_process_memory(static_cast<int32_t>(getpid()));
  int64_t rss_kb = status_kb("VmRSS:");
  ASSERT_GT(bytes, 0);
  EXPECT_EQ(bytes % 1024, 0);
  // The two figures are read at different moments, so they may drift apart by a fifth plus 2 MiB.
  // With 10240 kB resident the allowed gap is 2048 + 2048 = 4096 kB.
  EXPECT_NEAR(static_cast<double>(bytes / 1024), static_cast<double>(rss_kb), rss_kb * 0.2 + 2048);
  // Id 0 is answered with a figure that fits this process, whereas get_process_memory(0) gives -3
  // in the next test.
  int64_t private_kb = get_private_working_set_kb(0);
  EXPECT_GT(private_kb, 0);
  EXPECT_LE(private_kb, rss_kb + 2048);
  EXPECT_EQ(get_private_working_set_kb(static_cast<int32_t>(getpid())) > 0, true);
}

// The two queries fail differently, one with -3 and the other with 0. INT32_MAX is above the
// highest process id Linux hands out, so no process can have it.
TEST(ProcessMemory, AProcessThatCannotBeReadGivesTheFailureValues) {
  EXPECT_EQ(get_process_memory(0), -3);
  EXPECT_EQ(get_process_memory(INT32_MAX), -3);
  EXPECT_EQ(get_process_memory(-5), -3);
  EXPECT_EQ(get_private_working_set_kb(INT32_MAX), 0);
}

// ---- Identity ----

TEST(Identity, AnswersMatchTheProcessesAccount) {
  passwd* entry = getpwuid(geteuid());
  // A name of 25 or more characters is expected to come back as null, like an account without an
  // entry; 24 characters is the longest name returned.
  std::string expected = entry && strlen(entry->pw_name) < 25 ? entry->pw_name : "<null>";
  EXPECT_EQ(take(user_name_bstr()), expected);
  EXPECT_EQ(is_elevated(), geteuid() == 0 ? -1 : 0);
  if (geteuid() == 0) {
    EXPECT_EQ(is_admin(), -1);
  }
  if (entry) {
    // The user id ends the text: id 1000 gives "S-1-22-1-1000", and root gives "S-1-22-1-0".
    EXPECT_EQ(take(account_sid_text(entry->pw_name)), "S-1-22-1-" + std::to_string(geteuid()));
  }
  EXPECT_EQ(take(account_sid_text("root")), "S-1-22-1-0");
  EXPECT_EQ(account_sid_text("no-such-account-here"), nullptr);
  EXPECT_EQ(account_sid_text(""), nullptr);
  EXPECT_EQ(account_sid_text(nullptr), nullptr);
}

// One call of elevate_arguments and its outcome. When built is false the test stops after checking
// the null vector, so expected plays no part.
struct ElevateCase {
  std::vector<const char*> args;  // args[0] is the command word
  bool built;
  std::vector<std::string> expected;  // after "pkexec" and the program
};

class ElevateArguments : public testing::TestWithParam<ElevateCase> {};

TEST_P(ElevateArguments, PassesEachNonEmptyArgumentAsItsOwnWord) {
  const ElevateCase& c = GetParam();
  const char** vector = nullptr;
  int32_t count = 0;
  bool built = elevate_arguments("/opt/prog", static_cast<int32_t>(c.args.size()), c.args.data(), &vector, &count);
  ASSERT_EQ(built, c.built);
  if (!built) {
    EXPECT_EQ(vector, nullptr);
    return;
  }
  // The count includes "pkexec" and the program: {"elevate", "a", "", "b"} keeps two words, so
  // count is 4 and the words sit at indices 2 and 3.
  ASSERT_EQ(count, static_cast<int32_t>(c.expected.size()) + 2);
  EXPECT_STREQ(vector[0], "pkexec");
  EXPECT_STREQ(vector[1], "/opt/prog");
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(vector[i + 2], c.expected[i]);
  // The closing null is not part of count, but an exec call needs it to find the end.
  EXPECT_EQ(vector[count], nullptr);
  free(vector);
}

// Defined ahead of the cases because they hold its c_str() pointer: objects in one file are
// initialised in order, and the string must exist by then and outlive the tests.
const std::string kLongArgument(1500, 'x');

// The command word is dropped, null and empty arguments are skipped, and quotes or blanks do not
// split a word. No arguments at all still builds a vector. One word of 1500 characters passes
// while two are refused, so the limit applies to the words together.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ElevateArguments,
    testing::Values(ElevateCase{{"elevate", "a", "", "b"}, true, {"a", "b"}},
                    ElevateCase{{"elevate", "x\" -injected \"y", "c d"}, true, {"x\" -injected \"y", "c d"}},
                    ElevateCase{{"elevate", nullptr, "z"}, true, {"z"}}, ElevateCase{{"elevate"}, true, {}},
                    ElevateCase{{}, true, {}},
                    // Too long for the parameter limit: refused rather than cut.
                    ElevateCase{{"elevate", kLongArgument.c_str(), kLongArgument.c_str()}, false, {}},
                    ElevateCase{{"elevate", kLongArgument.c_str()}, true, {kLongArgument}}));

TEST(Identity, ElevateSelfAnswersAtOnceWhenAlreadyElevated) {
  if (geteuid() != 0) GTEST_SKIP() << "not running as root";
  const char* args[] = {"elevate", "a"};
  EXPECT_EQ(elevate_self(0, 2, args), 1);
}

// ---- The WAV reader ----

void put16(std::string& s, uint16_t v) {
  // Low byte first, as WAV files are little-endian, whatever the host's own order: 8000 (0x1F40)
  // is appended as 40 1F.
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v & 0xFFFF));
  put16(s, static_cast<uint16_t>(v >> 16));
}

// Builds a 24-byte format chunk, 8 bytes of header and 16 of body. An align of 0 is replaced by
// channels * bits / 8, so 24-bit stereo gets 6. Cases where that would give 0, such as 4-bit mono,
// or that need a wrong frame size pass their own.
std::string fmt_chunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align = 0) {
  if (align == 0) align = static_cast<uint16_t>(channels * bits / 8);
  std::string s = "fmt ";
  put32(s, 16);
  put16(s, tag);
  put16(s, channels);
  put32(s, rate);
  put32(s, rate * align);
  put16(s, align);
  put16(s, bits);
  return s;
}

// The claimed size is kept apart from the body so that a case can state a false length. No pad
// byte is added after an odd body; the case that needs one appends it itself.
std::string chunk(const char* id, const std::string& body, uint32_t claimed) {
  std::string s = id;
  put32(s, claimed);
  return s + body;
}
std::string chunk(const char* id, const std::string& body) {
  return chunk(id, body, static_cast<uint32_t>(body.size()));
}

std::string riff(const std::string& chunks) {
  std::string s = "RIFF";
  // The RIFF size leaves out the tag and the size field. For good_wav the chunks take 24 + 208 =
  // 232 bytes, so it says 236 while the image has 244.
  put32(s, static_cast<uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

// A sawtooth of 16-bit samples that climbs by 800 and restarts after 40, so its peak of 39 * 800 =
// 31200 stays within the signed range. Each frame is two bytes: tone(100) is 200 bytes.
std::string tone(size_t frames) {
  std::string samples;
  for (size_t i = 0; i < frames; ++i) put16(samples, static_cast<uint16_t>((i % 40) * 800));
  return samples;
}

std::string good_wav(size_t frames = 100) { return riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", tone(frames))); }

// The body adds up to the stated 40 bytes: 16 common ones, 2 for the extension size and 22 of
// extension, of which the sub-format takes 16.
std::string extensible_float() {
  std::string s = "fmt ";
  put32(s, 40);
  put16(s, 0xFFFE);
  put16(s, 2);
  put32(s, 44100);
  put32(s, 44100 * 8);
  put16(s, 8);
  put16(s, 32);
  put16(s, 22);  // extension size
  put16(s, 32);  // valid bits
  put32(s, 3);   // channel mask
  put16(s, 3);   // sub-format: IEEE float
  // Filler for the rest of the sub-format. The case expects WAV_OK, so the reader must accept the
  // format by its first two bytes.
  s += std::string(14, '\x01');
  return s;
}

struct WavCase {
  const char* what;
  std::string image;
  wav_status status;
  size_t data_size;
};

class WavReader : public testing::TestWithParam<WavCase> {};

TEST_P(WavReader, ChecksEveryLengthAgainstTheImage) {
  const WavCase& c = GetParam();
  wav_info info;
  EXPECT_EQ(wav_parse(reinterpret_cast<const unsigned char*>(c.image.data()), c.image.size(), &info), c.status)
      << c.what;
  if (c.status == WAV_OK) {
    EXPECT_EQ(info.data_size, c.data_size) << c.what;
    EXPECT_LE(info.data_offset + info.data_size, c.image.size()) << c.what;
  }
}

// Data is cut to what the image holds and then to whole frames: 11 bytes of 16-bit stereo become
// 8, and 3 bytes are less than one frame, hence WAV_NO_DATA. An overlong chunk is an error before
// the samples but is ignored once format and data are both found. An odd chunk is followed by a
// pad byte, and the data chunk may come before the format.
INSTANTIATE_TEST_SUITE_P(
    Headers, WavReader,
    testing::Values(
        WavCase{"plain 16-bit mono", good_wav(), WAV_OK, 200},
        WavCase{"empty", "", WAV_TRUNCATED, 0}, WavCase{"eleven bytes", good_wav().substr(0, 11), WAV_TRUNCATED, 0},
        WavCase{"not riff", "RIFX" + good_wav().substr(4), WAV_NOT_RIFF, 0},
        WavCase{"not wave", good_wav().replace(8, 4, "AVI "), WAV_NOT_WAVE, 0},
        WavCase{"header only", riff(""), WAV_NO_FORMAT, 0},
        WavCase{"no data", riff(fmt_chunk(1, 1, 8000, 16)), WAV_NO_DATA, 0},
        WavCase{"no format", riff(chunk("data", tone(10))), WAV_NO_FORMAT, 0},
        WavCase{"format cut short", riff(fmt_chunk(1, 1, 8000, 16).substr(0, 20)), WAV_BAD_CHUNK, 0},
        WavCase{"format claims 4 GiB", riff(chunk("fmt ", fmt_chunk(1, 1, 8000, 16).substr(8), 0xFFFFFFF0u)),
                WAV_BAD_CHUNK, 0},
        WavCase{"format too small", riff(chunk("fmt ", std::string(12, '\0')) + chunk("data", tone(4))),
                WAV_BAD_FORMAT, 0},
        WavCase{"unknown chunk too long",
                riff(fmt_chunk(1, 1, 8000, 16) + chunk("LIST", "abcd", 0x7FFFFFFFu) + chunk("data", tone(4))),
                WAV_BAD_CHUNK, 0},
        WavCase{"junk after the samples",
                riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", tone(4)) + chunk("id3 ", "x", 0x7FFFFFFFu)), WAV_OK,
                8},
        WavCase{"data claims 4 GiB: cut to the image",
                riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", tone(50), 0xFFFFFFFFu)), WAV_OK, 100},
        WavCase{"data cut mid-frame", riff(fmt_chunk(1, 2, 8000, 16) + chunk("data", tone(5) + "x")), WAV_OK, 8},
        WavCase{"less than one frame", riff(fmt_chunk(1, 2, 8000, 16) + chunk("data", "abc")), WAV_NO_DATA, 0},
        WavCase{"empty data", riff(fmt_chunk(1, 1, 8000, 16) + chunk("data", "")), WAV_NO_DATA, 0},
        WavCase{"odd chunk padded", riff(fmt_chunk(1, 1, 8000, 8) + chunk("LIST", "abc") + std::string(1, '\0') + chunk("data", "xyz")),
                WAV_OK, 3},
        WavCase{"data before format", riff(chunk("data", tone(3)) + fmt_chunk(1, 1, 8000, 16)), WAV_OK, 6},
        WavCase{"24-bit stereo", riff(fmt_chunk(1, 2, 48000, 24) + chunk("data", std::string(60, '\0'))), WAV_OK, 60},
        WavCase{"extensible float", riff(extensible_float() + chunk("data", std::string(64, '\0'))), WAV_OK, 64},
        WavCase{"adpcm", riff(fmt_chunk(2, 1, 8000, 4, 256) + chunk("data", tone(10))), WAV_UNSUPPORTED, 0},
        WavCase{"12-bit pcm", riff(fmt_chunk(1, 1, 8000, 12, 2) + chunk("data", tone(10))), WAV_UNSUPPORTED, 0},
        WavCase{"zero channels", riff(fmt_chunk(1, 0, 8000, 16, 2) + chunk("data", tone(10))), WAV_BAD_FORMAT, 0},
        WavCase{"zero rate", riff(fmt_chunk(1, 1, 0, 16) + chunk("data", tone(10))), WAV_BAD_FORMAT, 0},
        WavCase{"frame size lies", riff(fmt_chunk(1, 2, 8000, 16, 1) + chunk("data", tone(10))), WAV_BAD_FORMAT,
                0}));

TEST(WavReaderSafety, EveryPrefixAndRandomCorruptionStaysInBounds) {
  // Under AddressSanitizer any read past the image fails this test.
  std::string wav = riff(fmt_chunk(1, 2, 22050, 16) + chunk("LIST", "info") + chunk("data", tone(64)));
  // The upper bound is included, so both the empty image and the complete one are parsed.
  for (size_t n = 0; n <= wav.size(); ++n) {
    // A copy of exactly n bytes ends where the prefix ends. Parsing the full string with a smaller
    // length would hide a read past n, since valid memory follows.
    std::vector<unsigned char> prefix(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(n));
    wav_info info;
    wav_status status = wav_parse(prefix.data(), prefix.size(), &info);
    if (status == WAV_OK) {
      EXPECT_LE(info.data_offset + info.data_size, n);
    }
  }
  // A fixed seed gives the same corruptions on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<unsigned char> bytes(wav.begin(), wav.end());
    for (int flips = 0; flips < 4; ++flips) bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
    wav_info info;
    if (wav_parse(bytes.data(), bytes.size(), &info) == WAV_OK) {
      EXPECT_LE(info.data_offset + info.data_size, bytes.size());
      // Accepted data is a whole number of frames. The division also relies on block_align being
      // non-zero whenever the answer is WAV_OK.
      EXPECT_EQ(info.data_size % info.block_align, 0u);
    }
  }
}

// ---- Playback ----

TEST(PlayWav, RefusalsAnswerFalse) {
  EXPECT_EQ(play_wav("", 0, 1), 0);
  EXPECT_EQ(play_wav(nullptr, 0, 1), 0);
  EXPECT_EQ(play_wav("/no/such/file.wav", 0, 1), 0);
  std::string wav = good_wav();
  // The third argument tells a file name (1) from an image in memory (0); a bare image pointer
  // carries no length, so without the size it is refused.
  EXPECT_EQ(play_wav(wav.data(), 0, 0), 0);  // an image whose size is not given
  // Thirty bytes end inside the format chunk, after 10 of its 16 body bytes.
  std::string broken = wav.substr(0, 30);
  EXPECT_EQ(play_wav(broken.data(), 0, 0, broken.size()), 0);
  stop_wav();
  EXPECT_FALSE(sound_playing());
}

TEST(PlayWav, ReturnsAtOnceAndPrintsNothingWhetherOrNotADeviceExists) {
  // At 8000 frames a second this lasts far longer than the 1.5 seconds allowed below, so a call
  // that waited for the sound to end would fail.
  std::string wav = good_wav(8000 * 3);  // three seconds
  char path[] = "/tmp/vexa_wav_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
  close(fd);
  std::string backslashed = path;
  backslashed[4] = '\\';  // "/tmp\vexa_wav_..." names the same file
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  int16_t from_file = play_wav(backslashed.c_str(), 1, 1);
  // Made while the first sound may still be playing, so a new sound must cope with a running one.
  int16_t from_image = play_wav(wav.data(), 0, 0, wav.size());
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Stopped before the captures are read, so output from ending the playback counts too, and
  // before the file is removed.
  stop_wav();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  unlink(path);
  EXPECT_TRUE(from_file == 0 || from_file == -1);
  EXPECT_EQ(from_file, from_image);  // the same sound plays from both, or neither can
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  EXPECT_FALSE(sound_playing());
}

// ---- Clipboard without a display: private to the process ----

class SavedDisplay {
 public:
  // Copies the value, because a later setenv may invalidate the pointer getenv gave. had_ keeps an
  // unset DISPLAY apart from an empty one, which is restored as empty.
  SavedDisplay() {
    const char* value = getenv("DISPLAY");
    had_ = value != nullptr;
    if (had_) saved_ = value;
  }
  ~SavedDisplay() {
    if (had_) setenv("DISPLAY", saved_.c_str(), 1);
    else unsetenv("DISPLAY");
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// The clipboard rules, run against whichever clipboard is in force.
void check_clipboard_rules() {
  // A failing ASSERT leaves this helper but not the test that called it. The first call replaces
  // the contents, so whatever was on the clipboard before does not matter.
  ASSERT_EQ(clipboard_set_text("A", 0), -1);
  EXPECT_EQ(clipboard_is_empty(), 0);
  EXPECT_EQ(take(clipboard_get_text()), "A");
  // The flag 1 appends to the current text and 0 replaces it; -1 reports success and 0 a refusal.
  EXPECT_EQ(clipboard_set_text("B", 1), -1);
  EXPECT_EQ(take(clipboard_get_text()), "AB");
  EXPECT_EQ(clipboard_set_text("", 1), 0);  // an empty text changes nothing
  // A null text with the replacing flag does not empty the clipboard either: "AB" is still there.
  // Emptying it takes clipboard_clear.
  EXPECT_EQ(clipboard_set_text(nullptr, 0), 0);
  EXPECT_EQ(take(clipboard_get_text()), "AB");
  EXPECT_EQ(clipboard_set_text("C", 0), -1);
  EXPECT_EQ(take(clipboard_get_text()), "C");
  EXPECT_EQ(clipboard_clear(), -1);
  EXPECT_EQ(clipboard_is_empty(), -1);
  EXPECT_EQ(clipboard_get_text(), nullptr);
  EXPECT_EQ(clipboard_set_text("only", 1), -1);  // appending to an empty clipboard
  EXPECT_EQ(take(clipboard_get_text()), "only");
  EXPECT_EQ(clipboard_clear(), -1);
}

TEST(PrivateClipboard, FollowsTheClipboardRules) {
  SavedDisplay saved;
  unsetenv("DISPLAY");
  check_clipboard_rules();
}

TEST(MessagePump, DoesNothingWhenTheHostHasNoWindows) {
  SavedDisplay saved;
  unsetenv("DISPLAY");
  // Drops a connection an earlier test may have left open; host_display could otherwise still
  // answer with it although DISPLAY is now unset.
  host_display_close();
  pump_messages();
  EXPECT_EQ(host_display(), nullptr);
  EXPECT_EQ(host_pump_events(), 0);
}

// ---- With a virtual display ----

// Starts a private Xvfb once for the suite; its tests skip when Xvfb is missing.
class VirtualDisplay : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // If fork fails, server_ is -1 and the parent's path runs: with no writer left, read meets the
    // end of the pipe, number stays empty and the tests skip.
    server_ = fork();
    if (server_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test, however it ends
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      close(fds[0]);
      std::string fd_text = std::to_string(fds[1]);
      // With -displayfd the server picks a free display number and writes it to this descriptor
      // once it is ready, so reading the number also waits for the start.
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "320x240x24", "-dpi", "96", "-noreset",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
      // _exit avoids running the test program's exit handlers and flushing its copied buffers in
      // the child. The pipe then closes, and the parent sees no number.
      _exit(127);
    }
    // The parent must close its write end before reading; otherwise a child that dies early would
    // leave read waiting forever.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      stop_server();
      return;
    }
    // Must be built before DISPLAY changes so that it holds the old value. It lives on the heap
    // because it has to last until TearDownTestSuite.
    saved_ = new SavedDisplay();
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  static void TearDownTestSuite() {
    // The connection is closed while the server still runs, because Xlib by default ends the
    // process when it loses its server. DISPLAY is restored last, by the delete.
    host_display_close();
    stop_server();
    delete saved_;
    saved_ = nullptr;
  }

  static void stop_server() {
    // Also keeps kill away from 0 and -1, which would signal a whole group of processes instead of
    // one.
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = 0;
  }

  void SetUp() override {
    if (server_ <= 0) GTEST_SKIP() << "Xvfb is not installed";
  }

  static pid_t server_;
  static SavedDisplay* saved_;
};

pid_t VirtualDisplay::server_ = 0;
SavedDisplay* VirtualDisplay::saved_ = nullptr;

TEST_F(VirtualDisplay, ClipboardFollowsTheRulesOnTheXSelection) {
  check_clipboard_rules();
  // The text lives on the display, not in this process: another client sees it.
  ASSERT_EQ(clipboard_set_text("shared", 0), -1);
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  // None would mean that nobody owns the selection. Asking over a second connection shows that the
  // owner is known to the server and not just to this process.
  EXPECT_NE(XGetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False)), static_cast<Window>(None));
  XCloseDisplay(other);
  EXPECT_EQ(take(clipboard_get_text()), "shared");
  clipboard_clear();
}

TEST_F(VirtualDisplay, ClipboardCarriesLargeTextsInPieces) {
  // One MiB is more than the roughly 256 KiB a core X request can hold.
  std::string big(1 << 20, 'a');
  // Every 97th byte becomes one of twenty letters, 'b' to 'u', so a lost, repeated or swapped
  // piece changes the text. Byte 97, for instance, becomes 's'.
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('b' + i % 20);
  ASSERT_EQ(clipboard_set_text(big.c_str(), 0), -1);
  std::string got = take(clipboard_get_text());
  // Compared with == inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
  // text.
  EXPECT_TRUE(got == big) << "got " << got.size() << " bytes";
  ASSERT_EQ(clipboard_set_text("!", 1), -1);
  got = take(clipboard_get_text());
  EXPECT_TRUE(got == big + "!") << "got " << got.size() << " bytes";
  clipboard_clear();
}

struct PumpLog {
  std::vector<host_message_kind> kinds;
  bool quit_on_first = false;
};

// Gets the PumpLog registered with the window as context, so the log must outlive the
// registration. Posting the quit from here means it arrives while the pump is dispatching.
void record_message(void* context, const host_message* message) {
  auto* log = static_cast<PumpLog*>(context);
  log->kinds.push_back(message->kind);
  if (log->quit_on_first) host_post_quit();
}

TEST_F(VirtualDisplay, MessagePumpDispatchesTheHostsWindowEvents) {
  Display* display = host_display();
  ASSERT_NE(display, nullptr);
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 40, 0, 0, 0);
  // Shares the connection but is never registered with host_window_add, so its expose events reach
  // the queue without a handler and must not appear in the log.
  Window stranger = XCreateSimpleWindow(display, DefaultRootWindow(display), 60, 0, 50, 40, 0, 0, 0);
  // Selected before mapping, since the server does not send events that were not yet asked for and
  // the first expose would be lost.
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XSelectInput(display, stranger, ExposureMask);
  PumpLog log;
  ASSERT_TRUE(host_window_add(window, record_message, &log));
  XMapWindow(display, window);
  XMapWindow(display, stranger);
  // Waits until the server has handled the requests, so the events they cause are queued before
  // the pump looks.
  XSync(display, False);
  pump_messages();
  EXPECT_NE(std::find(log.kinds.begin(), log.kinds.end(), HOST_MSG_PAINT), log.kinds.end());
  size_t seen = log.kinds.size();

  // A quit posted by a window stops the pump and stays posted.
  log.quit_on_first = true;
  // A width and height of 0 reach to the window's edges, and True asks for an expose event. Two
  // calls therefore queue two paint messages.
  XClearArea(display, window, 0, 0, 0, 0, True);
  XClearArea(display, window, 0, 0, 0, 0, True);
  XSync(display, False);
  pump_messages();
  // The first paint posts the quit, so the second stays queued. The next pump dispatches nothing
  // while the quit stands, and after host_clear_quit the waiting paint brings the count to seen +
  // 2.
  EXPECT_EQ(log.kinds.size(), seen + 1);
  EXPECT_TRUE(host_quit_posted());
  pump_messages();
  EXPECT_EQ(log.kinds.size(), seen + 1);
  host_clear_quit();
  log.quit_on_first = false;
  pump_messages();
  EXPECT_EQ(log.kinds.size(), seen + 2);

  // Unregistered before it is destroyed, so the destroy event cannot reach a log that is about to
  // go out of scope.
  host_window_remove(window);
  XDestroyWindow(display, window);
  XDestroyWindow(display, stranger);
  XSync(display, False);
  host_display_close();
}

}  // namespace

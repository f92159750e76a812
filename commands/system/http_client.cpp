// http: builds one GET or HEAD request, sends it over TCP and collects the raw
// response (status line, headers and body as text), following Content-Length
// and chunked transfer. urlencode and urldecode apply the URL form coding.
#include "commands/system/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/base64.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "incw/size_limit.h"
#include "incw/string_search.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/sockets.h"

namespace {

// Turns a URL and its options into request text, sends it over a TCP connection and gathers the
// reply in one string until the announced length, the last chunk, the end of the connection or the
// deadline stops it. The receiving loop looks at the header once, in the first block, and from
// then on either copies the blocks or passes them through a chunk reader that keeps its place
// between them. A reply marked broken is discarded whole by the command. The two URL coding
// functions stand apart and return malloc'd text that the caller frees.
constexpr size_t kHostMax = 256;
constexpr size_t kReceiveMax = 32767;  // a received block always fits the buffer with its terminator
constexpr int32_t kDefaultTimeout = 30;

// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int32_t read_int32(const char *text) {
  int64_t value = read_int64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The pointers refer to the words in argv and are not copied, so they last only as long as the
// command call.
struct HttpOptions {
  bool complain = true;
  bool head = false;
  bool http10 = false;
  int32_t timeout = kDefaultTimeout;
  const char *user = nullptr;
  const char *password = nullptr;
  const char *variable = nullptr;
  const char *port_word = nullptr;
};

HttpOptions scan_options(int32_t argc, char **argv) {
  HttpOptions o;
  for (int32_t k = 2; k < argc; ++k) {
    const char *word = argv[k];
    // An option that takes a value is ignored when it is the last word, which keeps argv[k + 1] in
    // range.
    bool more = k + 1 < argc;
    if (strcmp(word, "-nocomplain") == 0) {
      o.complain = false;
    } else if (strcmp(word, "-head") == 0) {
      o.head = true;
    } else if (strcmp(word, "-1") == 0) {
      o.http10 = true;
    } else if (more && strcmp(word, "-t") == 0) {
      o.timeout = read_int32(argv[k + 1]);
      if (o.timeout < 0) o.timeout = 0;
    } else if (more && strcmp(word, "-u") == 0) {
      o.user = argv[k + 1];
    } else if (more && strcmp(word, "-p") == 0) {
      o.password = argv[k + 1];
    }
  }
  // The port and the variable are found by position. A "-" in the port's place keeps the port from
  // the URL and still lets a variable follow, as in "http url - reply".
  if (argc > 2 && strcmp(argv[2], "-") != 0 && read_int32(argv[2]) > 0) o.port_word = argv[2];
  if (argc > 3 && argv[3][0] != '-') o.variable = argv[3];
  return o;
}

// The text goes out as it stands; host and port are used only for connecting, although the host
// also appears in the Host line.
struct Request {
  std::string text;
  std::string host;
  std::string port = "80";
};

// Builds the request from the URL (scheme already checked).
Request build_request(const char *rest, const HttpOptions &o) {
  Request r;
  r.text = o.head ? "HEAD " : "GET ";
  const char *colon = strchr(rest, ':');
  const char *slash = strchr(rest, '/');
  // The host ends at the colon if there is one, else at the slash, else at the end of the text:
  // "example.com:8080/a" gives the host "example.com", the port 8080 and the path "/a". Longer
  // hosts are cut at kHostMax.
  size_t host_length = colon ? static_cast<size_t>(colon - rest) : slash ? static_cast<size_t>(slash - rest) : strlen(rest);
  r.host.assign(rest, host_length < kHostMax ? host_length : kHostMax);
  // Without a slash the root is requested, since a request line needs a path.
  std::string path = slash ? slash : "/";
  while (!path.empty() && (path.back() == '\r' || path.back() == '\n')) path.pop_back();
  // A line break inside the path would end the request line early and let the
  // rest pass as headers of its own: it travels percent-coded instead.
  for (char c : path) {
    if (c == '\r')
      r.text += "%0D";
    else if (c == '\n')
      r.text += "%0A";
    else
      r.text += c;
  }
  if (o.http10) {
    // The 1.0 form is the request line and the closing empty line alone, so a user and password
    // are sent only with the 1.1 form.
    r.text += " HTTP/1.0\r\n\r\n";
  } else {
    r.text += " HTTP/1.1\r\nHost: " + r.host + "\r\n";
    r.text += "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) Gecko/20090605 SeaMonkey/2.0.12\r\n";
    if (o.user) {
      // Basic authentication joins user and password with a colon before the base64 step. Without
      // a password no colon is added.
      std::string credentials = o.user;
      if (o.password) credentials += std::string(":") + o.password;
      char *encoded = nullptr;
      EncodeString64(reinterpret_cast<const unsigned char *>(credentials.data()), &encoded, credentials.size(), 0, 0);
      if (encoded && *encoded) r.text += std::string("Authorization: Basic ") + encoded + "\r\n";
      free_and_null(&encoded);
    }
    // The empty line ends the header; without it a server would go on waiting for more header
    // lines.
    r.text += "\r\n";
  }
  if (colon) {
    int32_t port = read_int32(colon + 1);
    if (port > 0) r.port = std::to_string(port);
  }
  // Comes last so that a port given as a word wins over the one in the URL.
  if (o.port_word) r.port = o.port_word;
  return r;
}

// Reads a chunked body as it arrives, whatever the blocks it comes in: each
// chunk's size line (hexadecimal, with extensions after ";"), its data and the
// CR LF after it; a chunk of size 0 is the last.
struct ChunkReader {
  // The reader goes from SIZE to DATA to DATA_END and back to SIZE for each chunk; a size of 0
  // leads to DONE, which it does not leave.
  enum Part { SIZE, DATA, DATA_END, DONE } part = SIZE;
  std::string size_line;
  // The bytes of the current chunk still to come, which lets its data be spread over several
  // blocks.
  int64_t remaining = 0;
};

// Limits the size line, extensions included, so that a reply without a line feed cannot make it
// grow without end.
constexpr size_t kChunkLineMax = 42;

// The size of a chunk-size line; false for a line that is no size, or a size of
// more than eight significant digits or past the block limit.
bool chunk_size(const std::string &line, int64_t *size) {
  // Leading zeros do not count towards the eight digits: "000000001f" is 31. They do move k, so
  // "0" counts as a number while an empty line is refused below.
  size_t k = 0;
  while (k < line.size() && line[k] == '0') ++k;
  int64_t value = 0;
  int digits = 0;
  for (; k < line.size() && hex_digit_value(static_cast<unsigned char>(line[k])) >= 0; ++k) {
    // Eight hexadecimal digits reach at most 4294967295, so value cannot overflow its 64 bits.
    if (++digits > 8) return false;
    value = value * 16 + hex_digit_value(static_cast<unsigned char>(line[k]));
  }
  // The number must be followed by the end of the line, a semicolon or a blank: "1a;x=1" gives 26,
  // while "1ag" is refused.
  if (k == 0 || (k < line.size() && line[k] != ';' && line[k] != ' ' && line[k] != '\t')) return false;
  *size = value;
  return vexaBlockFits(value);
}

// Appends the data of the chunks in bytes to the response; false for a reply
// that breaks the chunk framing.
bool read_chunks(ChunkReader *reader, std::string *response, const char *bytes, size_t length) {
  // For "3\r\nabc\r\n0\r\n" the size line gives 3, "abc" is appended, the line end leads back to
  // SIZE, and the 0 sets DONE. Only chunk data reaches the response. As all state is in the
  // reader, a block may end at any of these bytes.
  size_t k = 0;
  while (k < length && reader->part != ChunkReader::DONE) {
    switch (reader->part) {
      case ChunkReader::SIZE: {
        char c = bytes[k++];
        // The carriage return is dropped and the line feed completes the line, so the two may
        // arrive in different blocks.
        if (c == '\r') break;
        if (c != '\n') {
          if (reader->size_line.size() >= kChunkLineMax) return false;
          reader->size_line += c;
          break;
        }
        if (!chunk_size(reader->size_line, &reader->remaining)) return false;
        reader->size_line.clear();
        reader->part = reader->remaining == 0 ? ChunkReader::DONE : ChunkReader::DATA;
        break;
      }
      case ChunkReader::DATA: {
        // Takes whatever is smaller, the rest of the block or the rest of the chunk, and so never
        // runs into the next size line.
        size_t take = std::min(length - k, static_cast<size_t>(reader->remaining));
        response->append(bytes + k, take);
        k += take;
        reader->remaining -= static_cast<int64_t>(take);
        if (reader->remaining == 0) reader->part = ChunkReader::DATA_END;
        break;
      }
      case ChunkReader::DATA_END: {
        char c = bytes[k++];
        if (c == '\n') reader->part = ChunkReader::SIZE;
        else if (c != '\r') return false;
        break;
      }
      case ChunkReader::DONE:
        break;
    }
  }
  return true;
}

// stripos counts positions from 1 and gives 0 for no match, hence the test against 0.
bool contains_nocase(const std::string &text, const char *what) { return stripos(text.c_str(), what) > 0; }

// The number after "Content-Length:" in the header (the character after the
// colon is passed over, as the reader expects a blank there); -1 when the
// header has none, -2 for a length no reply could have.
int64_t content_length_of(const std::string &header) {
  int32_t at = stripos(header.c_str(), "Content-Length:");
  if (at <= 0) return -1;
  // The position counts from 1, so one is taken off before stepping over the 15 characters of the
  // name.
  const char *number = header.c_str() + at - 1 + strlen("Content-Length:");
  // The test keeps the step from passing the terminator when the header ends right after the
  // colon.
  if (*number) ++number;
  size_t digits = 0;
  while (number[digits] >= '0' && number[digits] <= '9') ++digits;
  // Any number of 18 digits fits in 64 bits; longer ones are refused before they are converted.
  if (digits > 18) return -2;
  int64_t length = read_int64(number);
  if (length < 0) return 0;
  return vexaBlockFits(length) ? length : -2;
}

}  // namespace

vexaHttpReply vexaHttpReceiveResponse(int fd, bool http10, bool head, int32_t timeout_seconds) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole reply, not each block, so a server that sends a few bytes at a
  // time cannot stretch the wait. A timeout of 0 still allows one second.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds > 0 ? timeout_seconds : 1);
  vexaHttpReply reply;
  std::string &response = reply.text;
  std::string buffer(kReceiveMax + 1, '\0');
  char *block = buffer.data();
  bool first = true, chunked = false;
  ChunkReader chunks;
  int64_t content_length = 0;
  size_t header_length = 0;
  for (;;) {
    // Checked before waiting, because a server may keep the connection open after the reply. With
    // a 100-byte header and a length of 20, reading stops once the response holds 120 bytes.
    if (content_length > 0 && static_cast<int64_t>(response.size() - header_length) >= content_length) break;
    if (chunked && chunks.part == ChunkReader::DONE) break;
    int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Once the deadline has passed, left is negative; it is raised to 0 so that the wait gets no
    // negative time.
    net_wait_status waited = net_wait_data(fd, static_cast<int32_t>(std::max<int64_t>(0, left)));
    if (waited == NET_TIMED_OUT) {
      reply.broken = true;
      break;
    }
    if (waited != NET_DATA) {
      // Closed before the announced length came: the reply was cut short.
      if (!head && content_length > 0) reply.broken = true;
      break;
    }
    long got = net_receive(fd, block, kReceiveMax);
    if (got <= 0) break;
    size_t length = static_cast<size_t>(got);
    // The buffer has one byte beyond kReceiveMax, so this stays inside it. The strstr below needs
    // the terminator.
    block[length] = 0;
    // The reply is handed on as C text, where a zero byte would cut it short unnoticed, so it
    // counts as broken. The size test stops a reply that would outgrow the block limit.
    if (memchr(block, 0, length) || !vexaBlockFits(static_cast<int64_t>(response.size() + length))) {
      reply.broken = true;
      break;
    }
    // A 1.0 reply is taken as it comes until the connection ends. For 1.1, blocks after the first
    // go to the chunk reader or straight to the response.
    if (http10 || !first) {
      if (chunked)
        reply.broken = !read_chunks(&chunks, &response, block, length);
      else
        response.append(block, length);
      if (reply.broken) break;
      continue;
    }
    first = false;
    const char *end = strstr(block, "\r\n\r\n");
    if (!end) {
      response.append(block, length);
      continue;
    }
    // Includes the empty line, so the response size minus this is the number of body bytes.
    header_length = static_cast<size_t>(end - block) + 4;
    // A copy that ends with the header keeps the searches below from matching words in the body.
    std::string header(block, header_length);
    if (contains_nocase(header, "Transfer-Encoding: chunked")) {
      chunked = true;
      response += header;
      // The header is appended unchanged, but the rest of this block may already hold chunks and
      // must go through the reader.
      if (!read_chunks(&chunks, &response, block + header_length, length - header_length)) {
        reply.broken = true;
        break;
      }
    } else {
      response.append(block, length);
    }
    content_length = content_length_of(header);
    if (content_length == -2) {
      reply.broken = true;
      break;
    }
    // An announced length of 0 means there is no body to wait for.
    if (content_length == 0) break;
    // No length given: 0 switches off the length test at the top of the loop, leaving the last
    // chunk or the end of the connection to stop it.
    if (content_length < 0) content_length = 0;
  }
  return reply;
}

// http url ?port? ?variable? ?-nocomplain? ?-head? ?-1? ?-t seconds? ?-u user? ?-p password?
static int vexaCommandHttp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  HttpOptions o = scan_options(argc, argv);
  const char *word = argv[0];
  const char *url = argv[1];
  // The scheme is optional; a URL without one goes on unchanged.
  if (str_nicmp(url, "http://", 7) == 0) {
    url += 7;
  } else if (str_nicmp(url, "https://", 8) == 0 || str_nicmp(url, "ftp://", 6) == 0) {
    // With -nocomplain the message is dropped but the status is still an error, here and in the
    // failures below.
    if (o.complain)
      vexaReportErrorAt(interp, "%s: %s is not supported", word, url[0] == 'h' || url[0] == 'H' ? "https" : "ftp");
    return VEXA_ERROR;
  }
  Request request = build_request(url, o);
  int fd = -1;
  int32_t detail = 0;
  switch (net_connect(request.host.c_str(), request.port.c_str(), o.timeout, &fd, &detail)) {
    case NET_CONNECTED:
      break;
    case NET_RESOLVE_FAILED:
      if (o.complain) vexaReportErrorAt(interp, "http: Connect failed with socket error %d", detail);
      return VEXA_ERROR;
    case NET_SOCKET_FAILED:
      if (o.complain) vexaReportErrorAt(interp, "%s: Socket failed with error %ld", word, static_cast<long>(detail));
      return VEXA_ERROR;
    case NET_NONBLOCK_FAILED:
      return VEXA_ERROR;
    case NET_NO_CONNECTION:
      if (o.complain) vexaReportErrorAt(interp, "%s: Unable to connect to server '%s'", word, request.host.c_str());
      return VEXA_ERROR;
  }
  int32_t send_error = net_send_all(fd, request.text.data(), request.text.size());
  if (send_error != 0) {
    // From here on the socket is open, so each way out has to close it.
    net_close(fd);
    if (o.complain) vexaReportErrorAt(interp, "%s: Send failed. error %d", word, send_error);
    return VEXA_ERROR;
  }
  vexaHttpReply reply = vexaHttpReceiveResponse(fd, o.http10, o.head, o.timeout);
  net_close(fd);
  const std::string &response = reply.text;
  // A partial text is not passed on: the script gets either the complete reply or an error.
  if (response.empty() || reply.broken) {
    if (o.complain) vexaReportErrorAt(interp, "%s: Unknown %s", word, "Error");
    return VEXA_ERROR;
  }
  if (o.variable) {
    int status = set_var(interp, o.variable, response.c_str(), nullptr);
    // With a variable named, the reply goes there and the result is left empty; the status is that
    // of the assignment.
    vexaSetResult(interp, "", 0);
    return status;
  }
  vexaSetResult(interp, response.c_str(), 0);
  return VEXA_OK;
}

char *url_encode(const char *text) {
  if (!text) return nullptr;
  // In the worst case each byte becomes three characters, a percent sign and two digits.
  char *out = static_cast<char *>(malloc(strlen(text) * 3 + 1));
  if (!out) return nullptr;
  char *w = out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    unsigned char c = *p;
    // A plus sign is not in this list and gets percent-coded, since a bare "+" stands for a blank:
    // "a b&c" becomes "a+b%26c".
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("$-_.!*'(),", c);
    if (plain) {
      *w++ = static_cast<char>(c);
    } else if (c == ' ') {
      *w++ = '+';
    } else {
      const char *pair = byte_to_hex_pair(c);
      *w++ = '%';
      *w++ = pair[0];
      *w++ = pair[1];
    }
  }
  *w = 0;
  return out;
}

char *url_decode(const char *text) {
  if (!text) return nullptr;
  size_t length = strlen(text);
  // Decoding never lengthens the text, so the input length plus a terminator is enough.
  char *out = static_cast<char *>(malloc(length + 1));
  if (!out) return nullptr;
  char *w = out;
  for (size_t k = 0; k < length; ++k) {
    char c = text[k];
    if (c == '+') {
      *w++ = ' ';
    } else if (c == '%' && k + 2 < length) {
      int32_t high = hex_digit_value(static_cast<unsigned char>(text[k + 1]));
      int32_t low = hex_digit_value(static_cast<unsigned char>(text[k + 2]));
      // "%41" gives 4 * 16 + 1 = 65, the letter A. If the first digit is not hexadecimal the value
      // is 0, which ends the text below; if only the second is not, the first digit alone is the
      // value.
      int32_t value = high < 0 ? 0 : low < 0 ? high : high * 16 + low;
      k += 2;
      if (value == 0) break;  // a zero byte ends the text
      *w++ = static_cast<char>(value);
    } else {
      *w++ = c;
    }
  }
  *w = 0;
  return out;
}

static int vexaCommandUrlEncode(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  char *coded = url_encode(argv[1]);
  // A null from a failed allocation becomes an empty result, still with status VEXA_OK.
  vexaSetResult(interp, coded ? coded : "", 0);
  free_and_null(&coded);
  return VEXA_OK;
}

static int vexaCommandUrlDecode(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  char *coded = url_decode(argv[1]);
  vexaSetResult(interp, coded ? coded : "", 0);
  free_and_null(&coded);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"http", vexaCommandHttp},
    {"urldecode", vexaCommandUrlDecode},
    {"urlencode", vexaCommandUrlEncode},
};

}  // namespace

const vexaBuiltinTable vexaHttpCommands = vexaTableOf(builtins);

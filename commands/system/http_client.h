// The HTTP client command http (one GET or HEAD request, answering the raw
// response) and the URL form coders behind urlencode and urldecode.
#pragma once

#include <cstdint>
#include <string>

struct vexaInterp;
struct vexaBuiltinTable;

// One reply as it is read.
struct vexaHttpReply {
  std::string text;
  bool broken = false;  // cut short, malformed, too large or too slow
};

// Reads the response from a connected socket until the content length is
// complete, the last chunk arrives or the server closes the connection, all
// within the time-out. A reply that breaks its own framing, holds a zero byte (it
// could not be answered as text), outgrows the block limit or is not complete in
// time is broken.
vexaHttpReply vexaHttpReceiveResponse(int fd, bool http10, bool head, int32_t timeout_seconds);

// Letters, digits and "$-_.!*'()," stay, a blank becomes "+", every other byte
// "%XX" (upper case). A new dynamic string; null for a null text.
char *url_encode(const char *text);
// "+" becomes a blank and "%XX" its byte (a zero byte ends the text); a "%" among
// the last two characters stays. A new dynamic string; null for a null text.
char *url_decode(const char *text);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaHttpCommands;

// UTF-8 text to the encodings text drawing takes, into two shared buffers of
// 65,536 bytes. Main thread only (the buffers are shared); a result is valid
// until the next call of the same function. convertTextForThread is the one
// for any thread.
#pragma once

// The text in the encoding (KTextCodec's numbering: 0 8-bit, 1 UTF-8, 2 to 4
// 16-bit forms, 5 32-bit). UTF-8 returns the text itself; null gives null. A
// text too long for the buffer is cut after the last whole code point.
const char* convertText(const char* text, int encoding);
// The first count code points (none when count <= 0) converted the same way;
// UTF-8 with count 1,000,000 returns the text itself.
const char* convertTextPrefix(const char* text, int count, int encoding);
// convertText into a buffer of the calling thread (65,536 bytes, allocated
// on the thread's first use), for callers that run on any thread; valid until
// that thread's next call.
const char* convertTextForThread(const char* text, int encoding);

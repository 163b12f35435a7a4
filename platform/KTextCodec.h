// KTextCodec: one code point at a time between UTF-8 and the text encodings
// the engine draws with. Pure code, no state: any thread.
#pragma once

#include <cstdint>

class KTextCodec {
public:
    enum Encoding {
        kAnsi = 0,      // 8-bit; code points above 255 become '?'
        kUtf8 = 1,
        kUtf16 = 2,     // 16-bit, machine order
        kUtf16LE = 3,
        kUtf16BE = 4,
        kUtf32 = 5,     // 32-bit, machine order
    };

    // Reads one code point from NUL-terminated UTF-8 text; returns the bytes
    // used (0 at the NUL). A malformed sequence reads as U+FFFD and uses one
    // byte, so decoding always advances and never reads past the NUL.
    static int decodeUtf8(const char* text, uint32_t* codePoint);
    // Writes one code point in the encoding; returns the bytes written, or 0
    // when it does not fit in room (nothing is written then).
    static int encode(uint32_t codePoint, int encoding, char* out, int room);
    // Bytes of one code unit (the size of the terminating NUL).
    static int unitSize(int encoding);
    // Code points of NUL-terminated UTF-8 text (null: 0).
    static int countCharacters(const char* text);
};

// UTF-8 decoding and the encoders of KTextCodec.

#include "KTextCodec.h"

#include <cstring>

namespace {

// Converts text one code point at a time, with U+FFFD standing in for whatever cannot be a code
// point. Callers loop on the decoder, adding its result to their pointer until it returns 0 at the
// NUL, and may pass each value to the encoder with the room left. Neither direction keeps state
// between calls.
constexpr uint32_t kReplacement = 0xFFFD;

void put16(char* out, uint16_t unit, int encoding)
{
    if (encoding == KTextCodec::kUtf16) {
        std::memcpy(out, &unit, 2);
        return;
    }
    // Writing byte by byte fixes the order whatever the machine: 0x20AC becomes 20 AC in
    // big-endian and AC 20 in little-endian.
    const bool big = encoding == KTextCodec::kUtf16BE;
    out[big ? 0 : 1] = static_cast<char>(unit >> 8);
    out[big ? 1 : 0] = static_cast<char>(unit & 0xFF);
}

}  // namespace

int KTextCodec::decodeUtf8(const char* text, uint32_t* codePoint)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char c = p[0];
    if (c == 0) {
        *codePoint = 0;
        return 0;
    }
    if (c < 0x80) {
        *codePoint = c;
        return 1;
    }
    int length;
    uint32_t cp;
    uint32_t minimum;
    if ((c & 0xE0) == 0xC0) {
        length = 2, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        // The minimum is the smallest value that needs this length. E2 82 AC starts as 2, becomes
        // 0x82 and ends as 0x20AC, above 0x800.
        length = 3, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, cp = c & 0x07, minimum = 0x10000;
    } else {
        *codePoint = kReplacement;
        return 1;
    }
    for (int i = 1; i < length; i++) {
        // A NUL here fails the test, so the scan stops at the end of the text.
        if ((p[i] & 0xC0) != 0x80) {
            *codePoint = kReplacement;
            // Using one byte lets the next call try the byte after it: E2 82 41 reads as two
            // replacements and then "A".
            return 1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms (C0 80 would decode to 0), values past the Unicode range and
    // surrogate halves.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *codePoint = kReplacement;
        return 1;
    }
    *codePoint = cp;
    return length;
}

int KTextCodec::encode(uint32_t cp, int encoding, char* out, int room)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    switch (encoding) {
    case kAnsi:
        if (room < 1)
            return 0;
        out[0] = static_cast<char>(cp <= 0xFF ? cp : '?');
        return 1;
    case kUtf8: {
        const int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (room < n)
            return 0;
        if (n == 1) {
            out[0] = static_cast<char>(cp);
            return 1;
        }
        static const unsigned char lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
        // Filled from the back, six bits at a time, so what remains of cp fits beside the lead
        // byte's marker bits.
        for (int i = n - 1; i > 0; i--) {
            out[i] = static_cast<char>(0x80 | (cp & 0x3F));
            cp >>= 6;
        }
        out[0] = static_cast<char>(lead[n] | cp);
        return n;
    }
    case kUtf16:
    case kUtf16LE:
    case kUtf16BE:
        if (cp < 0x10000) {
            if (room < 2)
                return 0;
            put16(out, static_cast<uint16_t>(cp), encoding);
            return 2;
        }
        // Both halves of a pair or nothing.
        if (room < 4)
            return 0;
        // The 20 bits left are split in two: 0x1F600 becomes 0xF600, giving D83D and DE00.
        cp -= 0x10000;
        put16(out, static_cast<uint16_t>(0xD800 | (cp >> 10)), encoding);
        put16(out + 2, static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)), encoding);
        return 4;
    case kUtf32:
        if (room < 4)
            return 0;
        std::memcpy(out, &cp, 4);
        return 4;
    default:
        // An unknown encoding gives the same 0 as a lack of room.
        return 0;
    }
}

int KTextCodec::unitSize(int encoding)
{
    switch (encoding) {
    case kUtf16:
    case kUtf16LE:
    case kUtf16BE:
        return 2;
    case kUtf32:
        return 4;
    default:
        return 1;
    }
}

int KTextCodec::countCharacters(const char* text)
{
    if (!text)
        return 0;
    int count = 0;
    uint32_t cp;
    // Each byte of a malformed sequence that decodes to a replacement counts as one character.
    for (const char* p = text; int n = decodeUtf8(p, &cp); p += n)
        count++;
    return count;
}

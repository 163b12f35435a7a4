// The number readers (well-formed and malformed text), rounding, the particle
// notations and the text conversions.

#include "NTextConvert.h"
#include "NTextParse.h"
#include "NTokenReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The unchecked digit loop the readers keep for well-formed text: the same
// single-precision steps, so the results must be identical to the bit.
float referenceFloat(const char* p)
{
    bool negative = *p == '-';
    if (negative)
        p++;
    float value = 0;
    // Stops at the terminator, a space or a control character, and takes anything else for a
    // digit, so it suits well-formed text alone.
    while (*p > 32 && *p != '.')
        value = value * 10.0f + static_cast<float>(*p++ - '0');
    if (*p == '.') {
        p++;
        float divisor = 1;
        while (*p > 32) {
            // Each digit is divided and added on its own, 0.25 as 2/10 + 5/100. Collecting the
            // digits first and dividing once would round differently in the last bits.
            divisor *= 10.0f;
            value += static_cast<float>(*p++ - '0') / divisor;
        }
    }
    // Negating at the end turns "-0.0" into a negative zero, which the comparison by bytes tells
    // from a positive one.
    return negative ? -value : value;
}

}  // namespace

TEST(TextNumbers, ParseIntTable)
{
    // Reading stops at the first character that does not fit: "12ab" gives 12 and "1e3" gives 1. A
    // leading space or a second sign gives 0, and values outside the range of int stop at its
    // ends.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"7", 7}, {"-7", -7}, {"+7", 7}, {"0012", 12}, {"", 0}, {"-", 0},
        {"1.0", 1}, {"1.5", 1}, {"12ab", 12}, {"abc", 0}, {" 5", 0}, {"5 6", 5}, {"1e3", 1}, {"--3", 0},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX}, {"-2147483649", INT_MIN}, {"99999999999999999999", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseInt(c.text), c.value) << c.text;
    EXPECT_EQ(parseInt(nullptr), 0);
}

TEST(TextNumbers, ParseFloatTable)
{
    // There are no exponents, so "1e3" is 1, and a second point ends the number, so "1.2.3" is
    // 1.2. Digits may be absent on either side of the point.
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"1.5", 1.5f}, {"-0.25", -0.25f}, {"3.", 3.0f}, {".5", 0.5f}, {"+2.5", 2.5f}, {"", 0.0f},
        {"1e3", 1.0f}, {"12ab", 12.0f}, {"1.2.3", 1.2f}, {"abc", 0.0f}, {" 4", 0.0f}, {"7;", 7.0f}, {"-x", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(parseFloat(c.text), c.value) << c.text;
    EXPECT_EQ(parseFloat(nullptr), 0.0f);
}

TEST(TextNumbers, WellFormedNumbersReadExactlyAsTheDigitLoop)
{
    // "16777217" is 2^24 + 1, which a float cannot hold: the loop reaches 16777210 exactly, adds 7
    // and rounds to 16777216.
    const char* const texts[] = {"0", "1", "0.1", "0.3", "2.675", "-17.125", "123456.789", "0.000001",
                                 "3.14159265358979", "16777217", "-0.0", "99.99", "1.", "-5"};
    for (const char* t : texts) {
        const float got = parseFloat(t);
        const float want = referenceFloat(t);
        // Compares bytes because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(float)), 0) << t << ": " << got << " vs " << want;
    }
}

TEST(TextNumbers, RoundToIntTable)
{
    // Halves go away from zero, 2.5 to 3 and -2.5 to -3. Values too large for an int stop at its
    // ends, and NaN gives 0.
    struct Case {
        float x;
        int value;
    } cases[] = {
        {-2.5f, -3}, {2.5f, 3}, {1.5f, 2}, {-1.5f, -2}, {0.4f, 0}, {-0.4f, 0}, {0.0f, 0},
        {2.49f, 2}, {-2.51f, -3}, {1e10f, INT_MAX}, {-1e10f, INT_MIN}, {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToInt(c.x), c.value) << c.x;
}

TEST(TextNumbers, ParticleRangeTable)
{
    // The first two results come from before the colon, the last two from after it. A lone number
    // fills both places of its pair, and a missing second half repeats the first: "5 10 : 7" gives
    // 5, 10, 7, 7. A third number in a half is ignored, and scale multiplies each result.
    struct Case {
        const char* text;
        float scale;
        float out[4];
    } cases[] = {
        {"5", 1, {5, 5, 5, 5}},
        {"5 10", 1, {5, 10, 5, 10}},
        {"5 10 7", 1, {5, 10, 5, 10}},
        {"5 : 7", 1, {5, 5, 7, 7}},
        {"5 10 : 7 8", 1, {5, 10, 7, 8}},
        {"5 10 : 7", 1, {5, 10, 7, 7}},
        {"5 :", 1, {5, 5, 5, 5}},
        {"5 10 :", 1, {5, 10, 5, 10}},
        {"1 : 3", 2, {2, 2, 6, 6}},
        {"", 1, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        NTokenReader r;
        r.setSource(c.text);
        // The row with empty text expects these -1 values to be there afterwards.
        float out[4] = {-1, -1, -1, -1};
        readParticleRange(r, c.scale, out);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.text << " [" << i << "]";
    }
}

TEST(TextNumbers, ParticleColourTable)
{
    // Colour values are divided by 255, so 51 becomes 0.2, and a single number fills both results.
    struct Case {
        const char* text;
        float out[2];
    } cases[] = {{"255 0", {1, 0}}, {"51", {0.2f, 0.2f}}, {"", {-1, -1}}};
    for (const Case& c : cases) {
        NTokenReader r;
        r.setSource(c.text);
        float out[2] = {-1, -1};
        readParticleColour(r, out);
        EXPECT_FLOAT_EQ(out[0], c.out[0]) << c.text;
        EXPECT_FLOAT_EQ(out[1], c.out[1]) << c.text;
    }
}

TEST(TextConvert, EncodingsTable)
{
    // Encoding 0 gives one byte per character and "?" for what does not fit; a cut-off sequence
    // gives one "?" per byte. Encodings 3 and 4 give 16-bit units, low byte first and high byte
    // first, and 5 gives 32-bit units. U+1F600 becomes the pair D83D DE00, stored as 3d d8 00 de
    // in encoding 3.
    struct Case {
        const char* text;
        int encoding;
        std::string bytes;  // without the terminator
    } cases[] = {
        {"A\xc3\xa9", 0, "A\xe9"},
        {"\xe2\x82\xac", 0, "?"},
        {"\xff", 0, "?"},
        {"a\xe2\x82\xac", 3, std::string("a\0\xac\x20", 4)},
        {"a\xe2\x82\xac", 4, std::string("\0a\x20\xac", 4)},
        {"\xf0\x9f\x98\x80", 3, std::string("\x3d\xd8\x00\xde", 4)},
        {"\xe2\x82", 0, "??"},
        {"a\xe2\x82\xac", 5, std::string("a\0\0\0\xac\x20\0\0", 8)},
    };
    for (const Case& c : cases) {
        const char* out = convertText(c.text, c.encoding);
        ASSERT_NE(out, nullptr);
        // The length is given because wide text has zero bytes inside it.
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes) << c.text << " enc " << c.encoding;
        // Bytes per unit, which is also the length of the terminator: a wide text needs 2 or 4
        // zero bytes at its end.
        const int unit = c.encoding >= 2 && c.encoding <= 4 ? 2 : c.encoding == 5 ? 4 : 1;
        for (int i = 0; i < unit; i++)
            EXPECT_EQ(out[c.bytes.size() + static_cast<size_t>(i)], 0);
    }
    const char* text = "same";
    // Compares addresses: encoding 1 hands back the caller's own pointer, not a copy.
    EXPECT_EQ(convertText(text, 1), text);
    EXPECT_EQ(convertText(nullptr, 0), nullptr);
}

TEST(TextConvert, LongTextsAreCutAtAWholeCodePoint)
{
    // 4-byte code points into 16-bit units: pairs must never be split.
    std::string emoji;
    // 20000 pairs of 16-bit units would need 80000 bytes, more than the 65536 allowed below.
    for (int i = 0; i < 20000; i++)
        emoji += "\xf0\x9f\x98\x80";
    // Unsigned, because a signed char holding 0xDE would be negative and fail the comparison
    // below.
    const unsigned char* out = reinterpret_cast<const unsigned char*>(convertText(emoji.c_str(), 3));
    size_t units = 0;
    // Both bytes must be zero to end the text; the low surrogate DE00 has one zero byte of its
    // own.
    while (out[units * 2] || out[units * 2 + 1])
        units++;
    EXPECT_LE(units * 2 + 2, 65536u);
    EXPECT_EQ(units % 2, 0u);
    EXPECT_EQ(out[units * 2 - 1], 0xDE);  // the last unit is a low surrogate

    const std::string plain(70000, 'a');
    const char* wide = convertText(plain.c_str(), 5);
    size_t n = 0;
    while (std::memcmp(wide + n * 4, "\0\0\0\0", 4) != 0)
        n++;
    // 16383 units of 4 bytes and a 4-byte terminator make exactly 65536.
    EXPECT_EQ(n, 16383u);

    const char* narrow = convertText(plain.c_str(), 0);
    // The same limit with one-byte units: 65535 characters and the terminator.
    EXPECT_EQ(std::strlen(narrow), 65535u);
}

TEST(TextConvert, PrefixTable)
{
    // The count is in code points, so 1 keeps all three bytes of the euro sign. A negative count
    // acts as 0, and one past the end gives the whole text.
    struct Case {
        const char* text;
        int count;
        int encoding;
        std::string bytes;
    } cases[] = {
        {"abc", 2, 0, "ab"},
        {"abc", 0, 0, ""},
        {"abc", -1, 0, ""},
        {"abc", 10, 0, "abc"},
        {"\xe2\x82\xacx", 1, 1, "\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        const char* out = convertTextPrefix(c.text, c.count, c.encoding);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), c.bytes) << c.text << " " << c.count;
    }
    const char* text = "whole";
    // A count that covers the whole text in encoding 1 gives back the same pointer.
    EXPECT_EQ(convertTextPrefix(text, 1000000, 1), text);
    EXPECT_EQ(convertTextPrefix(nullptr, 1, 0), nullptr);
}

// Number readers and the particle notations. The loops stop at the first
// character that is not part of a number, so stray text never becomes digits.

#include "NTextParse.h"

#include "KRandomSource.h"
#include "NTokenReader.h"

#include <climits>
#include <cstdint>
#include <cstring>

float randomFloat()
{
    return static_cast<float>(KRandomSource::next32()) * 2.3283064365386963e-10f;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// At most one sign is taken, so "--5" leaves p on the second "-" and parseInt gives 0.
const char* readSign(const char* p, bool* negative)
{
    *negative = *p == '-';
    return (*p == '-' || *p == '+') ? p + 1 : p;
}

}  // namespace

int parseInt(const char* text)
{
    if (!text)
        return 0;
    bool negative;
    const char* p = readSign(text, &negative);
    // The negative side reaches one further, since INT_MIN has no positive counterpart in an int.
    const uint32_t limit = negative ? 2147483648u : 2147483647u;
    uint32_t value = 0;
    for (; isDigit(*p); p++) {
        const uint32_t d = static_cast<uint32_t>(*p - '0');
        // Tested before multiplying, so value never passes limit or wraps. With limit 2147483647
        // and value 214748364, a digit 7 still fits, while 8 gives 2147483639 / 10 = 214748363 and
        // saturates.
        if (value > (limit - d) / 10) {
            value = limit;  // out of range: the nearest int, not a wrapped one
            break;
        }
        value = value * 10 + d;
    }
    if (!negative)
        return static_cast<int>(value);
    // A magnitude of 2147483648 does not fit an int, so it cannot be cast and then negated.
    return value == 2147483648u ? INT_MIN : -static_cast<int>(value);
}

float parseFloat(const char* text)
{
    if (!text)
        return 0.0f;
    bool negative;
    const char* p = readSign(text, &negative);
    float value = 0.0f;
    for (; isDigit(*p); p++)
        value = value * 10.0f + static_cast<float>(*p - '0');
    if (*p == '.') {
        p++;
        float divisor = 1.0f;
        for (; isDigit(*p); p++) {
            divisor *= 10.0f;
            value += static_cast<float>(*p - '0') / divisor;
        }
    }
    return negative ? -value : value;
}

int roundToInt(float x)
{
    if (x != x)
        return 0;
    // The cast below drops the fraction, so 2.5 becomes 3.0 and gives 3, and -2.5 becomes -3.0 and
    // gives -3.
    const float r = x > 0.0f ? x + 0.5f : x - 0.5f;
    if (r >= 2147483648.0f)
        return INT_MAX;
    if (r < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(r);
}

namespace {

bool isColon(const NTokenReader& r)
{
    return std::strcmp(r.token, ":") == 0;
}

// Needs out[0] and out[1] set already, since a colon with nothing after it repeats the start
// range.
void readEndRange(NTokenReader& reader, float scale, float* out)
{
    if (!reader.next()) {
        out[2] = out[0];
        out[3] = out[1];
        return;
    }
    out[2] = parseFloat(reader.token) * scale;
    out[3] = reader.next() ? parseFloat(reader.token) * scale : out[2];
}

}  // namespace

// With scale 1, "2 : 5 6" gives 2, 2, 5, 6 and "2 4" gives 2, 4, 2, 4. The colon must be a token
// of its own.
void readParticleRange(NTokenReader& reader, float scale, float* out)
{
    if (!reader.next())
        return;
    const float a = parseFloat(reader.token) * scale;
    out[0] = a;
    if (!reader.next()) {
        out[1] = out[2] = out[3] = a;
        return;
    }
    if (isColon(reader)) {
        out[1] = a;
        readEndRange(reader, scale, out);
        return;
    }
    out[1] = parseFloat(reader.token) * scale;
    if (reader.next() && isColon(reader)) {
        readEndRange(reader, scale, out);
        return;
    }
    out[2] = out[0];
    out[3] = out[1];
}

void readParticleColour(NTokenReader& reader, float* out)
{
    if (!reader.next())
        return;
    out[0] = parseFloat(reader.token) / 255.0f;
    out[1] = reader.next() ? parseFloat(reader.token) / 255.0f : out[0];
}

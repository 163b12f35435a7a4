// Text conversion through the platform text codec, bounded by the buffers.

#include "NTextConvert.h"

#include "KTextCodec.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kBufferSize = 65536;
constexpr int kAllCodePoints = 1000000;

char convertBuffer[kBufferSize];
char prefixBuffer[kBufferSize];

// Converts up to count code points into buffer, leaving room for the
// terminator, and stops at the last code point that fits whole.
const char* convertInto(char* buffer, const char* text, int count, int encoding)
{
    const int unit = KTextCodec::unitSize(encoding);
    const int limit = kBufferSize - unit;
    int used = 0;
    const char* p = text;
    for (int i = 0; i < count; i++) {
        uint32_t cp;
        const int n = KTextCodec::decodeUtf8(p, &cp);
        if (n == 0)
            break;
        const int written = KTextCodec::encode(cp, encoding, buffer + used, limit - used);
        if (written == 0)
            break;
        used += written;
        p += n;
    }
    std::memset(buffer + used, 0, static_cast<size_t>(unit));
    return buffer;
}

}  // namespace

const char* convertText(const char* text, int encoding)
{
    if (!text)
        return nullptr;
    if (encoding == KTextCodec::kUtf8)
        return text;
    return convertInto(convertBuffer, text, kAllCodePoints, encoding);
}

const char* convertTextPrefix(const char* text, int count, int encoding)
{
    if (!text)
        return nullptr;
    if (encoding == KTextCodec::kUtf8 && count == kAllCodePoints)
        return text;
    return convertInto(prefixBuffer, text, count > 0 ? count : 0, encoding);
}

const char* convertTextForThread(const char* text, int encoding)
{
    if (!text)
        return nullptr;
    if (encoding == KTextCodec::kUtf8)
        return text;
    static thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer.reset(new char[kBufferSize]);
    return convertInto(buffer.get(), text, kAllCodePoints, encoding);
}

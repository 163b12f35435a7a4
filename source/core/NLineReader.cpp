// The line reader.

#include "NLineReader.h"

#include <cstdlib>
#include <cstring>

// Reading walks a private copy character by character, and the last one seen is kept between
// calls, so a CR LF pair that straddles two calls still ends one line.
void NLineReader::setText(const char* source)
{
    release();
    if (source) {
        const size_t n = std::strlen(source);
        text = static_cast<char*>(std::malloc(n + 1));
        if (text)
            std::memcpy(text, source, n + 1);
    }
    position = 0;
    previous = 0;
    lineCount = 0;
    line[0] = 0;
}

bool NLineReader::readLine()
{
    if (!text)
        return false;
    line[0] = 0;
    if (text[position] == 0)
        return false;
    int length = 0;
    while (text[position] != 0) {
        const char c = text[position++];
        if (c == '\r' || c == '\n') {
            line[length] = 0;
            const bool completesCrLf = c == '\n' && previous == '\r';
            previous = c;
            if (completesCrLf)
                continue;
            lineCount++;
            return true;
        }
        previous = c;
        // Characters beyond the limit are consumed but dropped, which leaves room for the NUL.
        if (length < kLineSize - 1)
            line[length++] = c;
    }
    // Only the LF of a closing CR LF was left: "a\r\n" gives one line, not two.
    if (length == 0)
        return false;
    line[length] = 0;
    lineCount++;
    return true;
}

void NLineReader::release()
{
    std::free(text);
    text = nullptr;
}

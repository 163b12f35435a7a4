// The brace tokenizer.

#include "NBraceTokenizer.h"

#include <cstring>

// Tokens are cut in place in the reader's buffer: a NUL ends the piece returned now, and the next
// call puts the overwritten character back and goes on from there.
bool NBraceTokenizer::next()
{
    char* candidate;
    if (split) {
        *split = saved;
        candidate = split;
        split = nullptr;
    } else {
        if (needsLine) {
            if (!lines.readLine())
                return false;
            tokens.setSource(lines.line);
            needsLine = false;
        }
        if (!tokens.next()) {
            needsLine = true;
            current = nullptr;
            return true;
        }
        candidate = tokens.token;
    }
    current = candidate;
    if (*candidate == 0)
        return true;
    char* brace = std::strpbrk(candidate, "{}");
    if (!brace)
        return true;
    // A leading brace is a token alone; otherwise the text before it is.
    char* at = brace == candidate ? brace + 1 : brace;
    // The token a{b} comes out as a, {, b and }; nothing follows the last brace, so no split stays
    // pending.
    if (*at != 0) {
        saved = *at;
        *at = 0;
        split = at;
    }
    return true;
}

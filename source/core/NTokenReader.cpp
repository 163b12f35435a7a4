// The token reader.

#include "NTokenReader.h"

bool NTokenReader::next()
{
    token[0] = 0;
    if (!source || source[position] == 0)
        return false;
    int length = 0;
    bool begun = false;
    while (source[position] != 0) {
        const signed char c = static_cast<signed char>(source[position++]);
        // Bytes 0x80 to 0xFF are negative as signed char, so c < 32 catches them too.
        if (c < 32 || c == static_cast<signed char>(separator)) {
            if (begun) {
                token[length] = 0;
                return true;
            }
            continue;
        }
        begun = true;
        // Characters past the limit are still consumed, so the rest of an overlong token does not
        // come back as another token.
        if (length < kTokenSize - 1)
            token[length++] = static_cast<char>(c);
    }
    token[length] = 0;
    return begun;
}

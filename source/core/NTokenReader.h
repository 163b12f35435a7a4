// NTokenReader: splits a text (not owned) into tokens of at most 1,023
// characters. The separator, every control character and every byte 0x80 to
// 0xFF end a token. No allocation; any thread (one reader per thread).
#pragma once

class NTokenReader {
public:
    static constexpr int kTokenSize = 1024;

    NTokenReader() { token[0] = 0; }

    void setSource(const char* text)
    {
        source = text;
        position = 0;
        token[0] = 0;
    }
    // The next token into token; false at the end of the source.
    bool next();

    char separator = ' ';
    const char* source = nullptr;
    int position = 0;
    char token[kTokenSize];
};

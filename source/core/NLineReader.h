// NLineReader: splits a private copy of a text into lines. CR, LF and CR LF
// each end one line; lines keep at most 8,191 characters. No allocation per
// line; any thread (one reader per thread).
#pragma once

class NLineReader {
public:
    static constexpr int kLineSize = 8192;

    NLineReader() { line[0] = 0; }
    ~NLineReader() { release(); }
    NLineReader(const NLineReader&) = delete;
    NLineReader& operator=(const NLineReader&) = delete;

    // Copies the text (null gives no text) and starts over.
    void setText(const char* source);
    // The next line into line; false at the end.
    bool readLine();
    void release();

    char* text = nullptr;
    int position = 0;
    char previous = 0;
    char line[kLineSize];
    int lineCount = 0;
};

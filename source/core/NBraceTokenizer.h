// NBraceTokenizer: the tokens of the block languages, line by line, with
// "{" and "}" split off the words they touch. Users set the text through
// lines.setText first. Any thread (one tokenizer per thread).
#pragma once

#include "NLineReader.h"
#include "NTokenReader.h"

class NBraceTokenizer {
public:
    NBraceTokenizer() { tokens.separator = ' '; }

    // True with a token in current, true with current null at the end of each
    // line, false at the end of the text.
    bool next();

    NLineReader lines;
    NTokenReader tokens;
    char* current = nullptr;
    char* split = nullptr;   // where the pending rest of the token starts
    char saved = 0;          // the character the split overwrote
    bool needsLine = true;
};

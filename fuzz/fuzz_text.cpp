// libFuzzer target: the line and token readers, the brace tokenizer, the
// number and particle readers, the text conversion and the configuration
// parser over arbitrary bytes, with the readers' limits checked as it goes.

#include "NBraceTokenizer.h"
#include "NLineReader.h"
#include "NTextConvert.h"
#include "NTextParse.h"
#include "NTokenReader.h"
#include "VoConfiguration.h"
#include "VoEngine.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void fuzzReaders(const char* text, char separator)
{
    NLineReader lines;
    lines.setText(text);
    NTokenReader tokens;
    tokens.separator = separator;
    while (lines.readLine()) {
        check(std::strlen(lines.line) < NLineReader::kLineSize);
        check(!std::strpbrk(lines.line, "\r\n"));
        tokens.setSource(lines.line);
        while (tokens.next()) {
            const size_t n = std::strlen(tokens.token);
            check(n > 0 && n < NTokenReader::kTokenSize);
            for (size_t i = 0; i < n; i++)
                check(static_cast<signed char>(tokens.token[i]) >= 32 && tokens.token[i] != separator);
            parseInt(tokens.token);
            const float f = parseFloat(tokens.token);
            roundToInt(f);
        }
    }
}

void fuzzBraces(const char* text)
{
    NBraceTokenizer braces;
    braces.lines.setText(text);
    while (braces.next()) {
        if (!braces.current)
            continue;
        // A brace is a token on its own; words never hold one.
        const size_t n = std::strlen(braces.current);
        if (n > 1)
            check(!std::strpbrk(braces.current, "{}"));
    }
}

void fuzzParticles(const char* text)
{
    NTokenReader r;
    r.setSource(text);
    float range[4] = {0, 0, 0, 0};
    float colour[2] = {0, 0};
    readParticleRange(r, 2.0f, range);
    readParticleColour(r, colour);
}

void fuzzConfiguration(const char* text)
{
    static VoEngine* engine = new VoEngine();
    static VoConfiguration* config = new VoConfiguration();
    (void)engine;
    config->loadFromText(text);
    const VoConfiguration::ValueList& values = config->values();
    for (int i = 0; i < values.count; i++) {
        const VoConfigurationValue* v = values[i];
        check(v->key != nullptr);
        check(std::strlen(v->text) < static_cast<size_t>(VoConfigurationValue::kInlineSize));
        // The first value of a key is what a lookup finds.
        const VoConfigurationValue* first = config->findInterned(v->key);
        check(first != nullptr);
    }
    config->unload(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    const char separator = size ? static_cast<char>(data[0]) : ' ';
    fuzzReaders(t, separator);
    fuzzReaders(t, ' ');
    fuzzBraces(t);
    fuzzParticles(t);
    fuzzConfiguration(t);
    convertText(t, size ? data[size - 1] % 6 : 0);
    convertTextPrefix(t, size ? data[0] : 0, size > 1 ? data[1] % 6 : 0);
    return 0;
}

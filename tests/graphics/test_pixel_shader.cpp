// KPixelShader's translation of old-GLSL sources to 330 core, as a table of
// source fragments and what the translated text must and must not hold.

#include "KPixelShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The exact text the translation puts before a source. It is compared character for character, so
// the order of the declarations and the line ends count, and its length is also where the checked
// body begins.
const char* const kHead = "#version 330 core\nin vec2 vTexCoord;\nin vec4 vColour;\nout vec4 vo_fragColour;\n";

TEST(PixelShaderTranslation, OldNamesBecomeTheirCoreForms)
{
    // Each holds entry must occur in the translated body and each lacks entry must not. For the
    // whole-word case, lacks names what plain substring replacement would leave: mytexture2D would
    // turn into "mytexture," and gl_Colors into "vColours".
    const struct {
        const char* source;
        std::vector<const char*> holds;
        std::vector<const char*> lacks;
        const char* what;
    } cases[] = {
        {"uniform sampler2D texture;\nvoid main() { gl_FragColor = texture2D(texture, gl_TexCoord[0].xy); }",
         {"uniform sampler2D vo_texture;", "vo_fragColour = texture(vo_texture, vec4(vTexCoord, 0.0, 1.0).xy);"},
         {"gl_FragColor", "texture2D", "gl_TexCoord"},
         "the sampler renamed, then texture2D to texture"},
        {"void main() { gl_FragData [ 0 ] = gl_Color * texture2DProj(s, p); }",
         {"vo_fragColour = vColour * textureProj(s, p);"},
         {"gl_FragData", "gl_Color"},
         "gl_FragData[0] with blanks, textureProj"},
        {"void main() { gl_FragData[1] = vec4(1.0); }", {"gl_FragData[1]"}, {}, "other indices stay (and fail)"},
        {"varying vec4 v;\nvoid main() { vo_fragColour = v; }", {"in vec4 v;"}, {"varying"}, "varying to in"},
        {"// texture2D gl_FragColor in a comment\n/* varying texture */\nvoid main() {}",
         {"// texture2D gl_FragColor in a comment\n/* varying texture */"},
         {},
         "comments stay as written"},
        {"uniform float mytexture2D, texture2Dx, gl_Colors;\nvoid main() { float f = 1.0e2; }",
         {"mytexture2D, texture2Dx, gl_Colors;", "1.0e2"},
         {"mytexture,", "vColours"},
         "only whole words"},
        {"#version 120\nvoid main() { gl_FragColor = vec4(1.0); }", {"\nvoid main() { vo_fragColour"}, {"#version 120"},
         "an old version line gives way"},
        {"  #  version 110\nvoid main() {}", {}, {"version 110"}, "the directive with blanks"},
    };
    for (const auto& c : cases) {
        // Starts at the opposite of the expected value, so the check passes only if
        // translateSource writes the flag.
        bool translated = false;
        const std::string out = KPixelShader::translateSource(c.source, &translated);
        EXPECT_TRUE(translated) << c.what;
        // With position 0, rfind can match only at the very start, so this demands that the text
        // begins with the head.
        EXPECT_EQ(out.rfind(kHead, 0), 0u) << c.what << "\n" << out;
        // The head is cut off so that a match has to come from the translated source and not from
        // the declarations in front of it.
        const std::string body = out.substr(std::string(kHead).size());
        for (const char* h : c.holds)
            EXPECT_NE(body.find(h), std::string::npos) << c.what << ": " << h << "\n" << out;
        for (const char* l : c.lacks)
            EXPECT_EQ(body.find(l), std::string::npos) << c.what << ": " << l << "\n" << out;
    }
}

// Versions 330 and 400 count as core, even when a comment stands before the directive, while 120
// and 110 in the test above are replaced. The result must equal the source exactly, with no head
// added.
TEST(PixelShaderTranslation, CoreSourcesStayAsWritten)
{
    const char* const cases[] = {
        "#version 330 core\nin vec2 vTexCoord;\nout vec4 c;\nvoid main() { c = vec4(vTexCoord, 0.0, 1.0); }\n",
        "// a note\n#version 400\nvoid main() {}\n",
    };
    for (const char* source : cases) {
        bool translated = true;
        EXPECT_EQ(KPixelShader::translateSource(source, &translated), source);
        EXPECT_FALSE(translated);
    }
    // A null source gives an empty string, and the flag argument may be left out.
    EXPECT_EQ(KPixelShader::translateSource(nullptr), "");
}

}  // namespace

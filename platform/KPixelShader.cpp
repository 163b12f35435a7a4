// KPixelShader over OpenGL 3.3 core: the source read through the file layer,
// the old-GLSL translation, compile and link against the renderer's vertex
// stage, and the uniform slots found once at load.

#include "KPixelShader.h"

#include "KGLContext.h"
#include "KRenderer.h"
#include "KResourceStore.h"
#include "KSystem.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Loads a fragment shader, from a game file or from text, into a GL program and keeps its uniform
// values. Sources older than GLSL 3.30 are first rewritten word by word; the result is compiled
// and linked with the renderer's vertex stage. After that uniformSlot hands out slots, setUniform
// stores values in them, and sendUniforms passes the stored values to GL. A successful recompile
// clears the slots, so callers must ask for them again.
constexpr const char* kOutput = "vo_fragColour";

// Whole-word replacements of the old built-in names. gl_FragData and
// gl_TexCoord are replaced only when "[0]" follows them.
struct Rename {
    const char* word;
    const char* replacement;
    bool indexZero;
};
// Words are matched in the old source and replacements are not scanned again, so texture2D
// becoming texture is not then renamed as a sampler. A variable called texture must go because it
// would clash with the built-in function of that name.
const Rename kRenames[] = {
    {"texture", KPixelShader::kTranslatedSampler, false},
    {"texture2D", "texture", false},
    {"texture2DProj", "textureProj", false},
    {"gl_FragColor", kOutput, false},
    {"gl_FragData", kOutput, true},
    {"gl_TexCoord", "vec4(vTexCoord, 0.0, 1.0)", true},
    {"gl_Color", "vColour", false},
    {"varying", "in", false},
};

bool identStart(char c)
{
    // The cast matters: isalpha is undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// After "[" blanks "0" blanks "]" at p: the position past "]", else 0.
size_t indexZeroEnd(const char* s, size_t p)
{
    auto blanks = [&](size_t q) {
        while (s[q] == ' ' || s[q] == '\t')
            q++;
        return q;
    };
    // A NUL matches none of the tests, so the walk cannot pass the end of the string.
    p = blanks(p);
    if (s[p] != '[')
        return 0;
    p = blanks(p + 1);
    if (s[p] != '0')
        return 0;
    p = blanks(p + 1);
    return s[p] == ']' ? p + 1 : 0;
}

// The version of the first "#version" directive, or 0 when there is none.
// A directive stands at the start of a line, after blanks.
int sourceVersion(const char* s, size_t* lineStart, size_t* lineEnd)
{
    // Stays true over leading blanks and turns false at the first other character of a line.
    bool lineBegins = true;
    for (size_t i = 0; s[i]; i++) {
        const char c = s[i];
        if (c == '\n') {
            lineBegins = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        if (lineBegins && c == '#') {
            size_t p = i + 1;
            while (s[p] == ' ' || s[p] == '\t')
                p++;
            if (std::strncmp(s + p, "version", 7) == 0) {
                size_t end = p + 7;
                while (s[end] && s[end] != '\n')
                    end++;
                *lineStart = i;
                *lineEnd = end;
                // atoi stops after the digits: "330 core" gives 330.
                return std::atoi(s + p + 7);
            }
        }
        lineBegins = false;
    }
    return 0;
}

// Returns 0 on failure, with the log written and the shader object already deleted.
GLuint compileStage(GLenum kind, const char* source, const char* label)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    KSystem::log("System: pixel shader '%s' does not compile: %s", label, log);
    glDeleteShader(shader);
    return 0;
}

// Zero marks a type sendUniforms has no case for; uniformSlot refuses those.
int valueCount(GLenum type)
{
    switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_SAMPLER_2D: return 1;
    default: return 0;
    }
}

}  // namespace

std::string KPixelShader::translateSource(const char* source, bool* wasTranslated)
{
    if (wasTranslated)
        *wasTranslated = false;
    if (!source)
        return std::string();
    size_t versionStart = 0, versionEnd = 0;
    const int version = sourceVersion(source, &versionStart, &versionEnd);
    if (version >= 330)
        return source;
    if (wasTranslated)
        *wasTranslated = true;

    // GLSL wants #version before other code, so ours leads; the declarations supply the names that
    // the renames use.
    std::string out = "#version 330 core\nin vec2 vTexCoord;\nin vec4 vColour;\nout vec4 ";
    out += kOutput;
    out += ";\n";
    const size_t n = std::strlen(source);
    size_t i = 0;
    while (i < n) {
        const char c = source[i];
        // Without a directive versionStart and versionEnd are both 0, and this branch would repeat
        // at i = 0 forever; hence the version test.
        if (version > 0 && i == versionStart) {
            i = versionEnd;  // the old directive gives way to ours; its line end stays
            continue;
        }
        // Comments are copied whole so that no word in them is renamed.
        if (c == '/' && source[i + 1] == '/') {
            const char* end = std::strchr(source + i, '\n');
            const size_t stop = end ? static_cast<size_t>(end - source) : n;
            out.append(source + i, stop - i);
            i = stop;
            continue;
        }
        if (c == '/' && source[i + 1] == '*') {
            const char* end = std::strstr(source + i + 2, "*/");
            const size_t stop = end ? static_cast<size_t>(end - source) + 2 : n;
            out.append(source + i, stop - i);
            i = stop;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number with its suffix is no word ("1.0f" holds no "f").
            const size_t start = i;
            while (i < n && (identChar(source[i]) || source[i] == '.'))
                i++;
            out.append(source + start, i - start);
            continue;
        }
        if (!identStart(c)) {
            out += c;
            i++;
            continue;
        }
        const size_t start = i;
        while (i < n && identChar(source[i]))
            i++;
        const size_t length = i - start;
        const Rename* rename = nullptr;
        // Length and text must both agree, so texture does not match the start of texture2D.
        for (const Rename& r : kRenames)
            if (std::strlen(r.word) == length && std::strncmp(r.word, source + start, length) == 0)
                rename = &r;
        if (!rename) {
            out.append(source + start, length);
            continue;
        }
        if (rename->indexZero) {
            // gl_TexCoord[0].xy becomes vec4(vTexCoord, 0.0, 1.0).xy, while gl_FragData[1] is left
            // as it stands.
            const size_t past = indexZeroEnd(source, i);
            if (!past) {
                out.append(source + start, length);
                continue;
            }
            i = past;
        }
        out += rename->replacement;
    }
    return out;
}

KPixelShader::~KPixelShader()
{
    // Unbound before the program goes, or the renderer would keep a pointer to a destroyed shader.
    // The null test covers a renderer that is not there.
    if (KRenderer* r = KRenderer::get())
        if (r->boundPixelShader() == this)
            r->bindPixelShader(nullptr);
    KRenderer::releaseProgram(programId);
}

bool KPixelShader::compileFile(const char* gamePath)
{
    if (!gamePath || !*gamePath) {
        KSystem::log("System: pixel shader without a source file");
        return false;
    }
    const std::string path = KSystem::resolveDataPath(gamePath);
    KResourceFile file;
    if (file.open(path.c_str()) != K_RES_OK) {
        KSystem::log("System: cannot open pixel shader '%s'", gamePath);
        return false;
    }
    const int64_t size = file.size();
    if (size < 0 || size >= INT_MAX) {
        KSystem::log("System: cannot size pixel shader '%s'", gamePath);
        return false;
    }
    std::string text(static_cast<size_t>(size), '\0');
    size_t got = 0;
    if (file.read(text.data(), text.size(), &got) != K_RES_OK || got != text.size()) {
        KSystem::log("System: short read of pixel shader '%s'", gamePath);
        return false;
    }
    // A NUL inside the file ends the source, as it would for the driver.
    return compileSource(text.c_str(), gamePath);
}

bool KPixelShader::compileSource(const char* source, const char* label)
{
    if (!label)
        label = "";
    if (!SDL_GL_GetCurrentContext()) {
        KSystem::log("System: pixel shader '%s' needs a GL context", label);
        return false;
    }
    const std::string text = translateSource(source, &translated);
    GLuint vs = compileStage(GL_VERTEX_SHADER, KRenderer::vertexStageSource(), "vertex stage");
    GLuint fs = vs ? compileStage(GL_FRAGMENT_SHADER, text.c_str(), label) : 0;
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting attached shaders only marks them; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        KSystem::log("System: pixel shader '%s' does not link: %s", label, log);
        glDeleteProgram(program);
        return false;
    }
    // Reached only after a good link, so a failed attempt leaves the earlier program and its
    // uniform list in place.
    KRenderer::releaseProgram(programId);
    programId = program;
    uniforms.clear();
    transform = glGetUniformLocation(program, "uTransform");
    // The main context draws with it at once: the loading thread's work
    // must be complete before it is handed over.
    if (KGLContext::onWorkerThread())
        glFinish();
    return true;
}

int KPixelShader::uniformSlot(const char* name)
{
    if (!programId || !name || !*name)
        return -1;
    // Callers keep using the source's own name; the translation renamed that sampler.
    if (translated && std::strcmp(name, "texture") == 0)
        name = kTranslatedSampler;
    // Negative when the name is unknown or the compiler dropped the uniform as unused.
    const GLint location = glGetUniformLocation(programId, name);
    if (location < 0)
        return -1;
    GLint active = 0;
    glGetProgramiv(programId, GL_ACTIVE_UNIFORMS, &active);
    GLenum type = 0;
    // GL gives a type only by active index, which is not the location, so the list is searched for
    // the entry with the same location. Comparing locations also finds arrays, listed as name[0].
    for (GLint i = 0; i < active; i++) {
        char found[256] = {};
        GLint size = 0;
        GLenum t = 0;
        glGetActiveUniform(programId, static_cast<GLuint>(i), sizeof found, nullptr, &size, &t, found);
        if (glGetUniformLocation(programId, found) == location) {
            type = t;
            break;
        }
    }
    if (valueCount(type) == 0)
        return -1;
    // Values start at zero and are sent even if never set. Asking twice for a name makes two
    // slots, and the later one is sent last.
    uniforms.push_back(Uniform{location, type, {0, 0, 0, 0}});
    return static_cast<int>(uniforms.size()) - 1;
}

// Only stores the values; GL sees them at the next sendUniforms. Four floats are read whatever the
// type, so a float uniform also needs an array of four.
void KPixelShader::setUniform(int slot, const float values[4])
{
    // A slot of -1 from uniformSlot ends here without effect.
    if (slot < 0 || slot >= static_cast<int>(uniforms.size()) || !values)
        return;
    std::memcpy(uniforms[static_cast<size_t>(slot)].values, values, sizeof(float) * 4);
}

// glUniform calls act on the program in use, so this shader's program must be bound first.
void KPixelShader::sendUniforms() const
{
    for (const Uniform& u : uniforms) {
        const float* v = u.values;
        switch (u.type) {
        case GL_FLOAT: glUniform1f(u.location, v[0]); break;
        case GL_FLOAT_VEC2: glUniform2f(u.location, v[0], v[1]); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, v[0], v[1], v[2]); break;
        case GL_FLOAT_VEC4: glUniform4f(u.location, v[0], v[1], v[2], v[3]); break;
        // The value is a texture unit number, kept as a float.
        case GL_SAMPLER_2D: glUniform1i(u.location, static_cast<GLint>(v[0])); break;
        default: break;
        }
    }
}

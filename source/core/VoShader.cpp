// The ".shader" reader (key lines split at "=", parameters by a type table),
// the load that compiles the OpenGL pixel shader and finds each parameter's
// uniform once, and the parameters' updates and applies.

#include "VoShader.h"

#include "KPixelShader.h"
#include "KRandomSource.h"
#include "KSystem.h"
#include "KWindow.h"
#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NTextParse.h"
#include "NTokenReader.h"
#include "VoEngine.h"
#include "VoSceneServices.h"

#include <cstring>

namespace {

// The values after "=", split at commas; missing ones keep the kind's default.
struct Values {
    float v[4];
    int count = 0;
};

template <typename T>
VoShaderParam* make(VoShader* s, int index, const char* name, const Values&)
{
    return new T(s, index, name);
}

VoShaderParam* makeFloat(VoShader* s, int index, const char* name, const Values& in)
{
    auto* p = new VoShaderParamFloat(s, index, name);
    if (in.count > 0)
        p->v = in.v[0];
    return p;
}

VoShaderParam* makeFloat2(VoShader* s, int index, const char* name, const Values& in)
{
    auto* p = new VoShaderParamFloat2(s, index, name);
    float* slots[2] = {&p->x, &p->y};
    // A single value sets x and leaves y at its default; values past the second are dropped.
    for (int i = 0; i < in.count && i < 2; i++)
        *slots[i] = in.v[i];
    return p;
}

VoShaderParam* makeFloat4(VoShader* s, int index, const char* name, const Values& in)
{
    auto* p = new VoShaderParamFloat4(s, index, name);
    float* slots[4] = {&p->a, &p->b, &p->c, &p->d};
    for (int i = 0; i < in.count && i < 4; i++)
        *slots[i] = in.v[i];
    return p;
}

VoShaderParam* makeTime(VoShader* s, int index, const char* name, const Values& in)
{
    auto* p = new VoShaderParamTime(s, index, name);
    if (in.count > 0)
        p->speed = in.v[0];
    return p;
}

VoShaderParam* makeRandom(VoShader* s, int index, const char* name, const Values& in)
{
    auto* p = new VoShaderParamRandom(s, index, name);
    if (in.count > 0)
        p->first = in.v[0];
    if (in.count > 1)
        p->second = in.v[1];
    return p;
}

// Declared types; a type not listed adds nothing and takes no index.
struct ParamType {
    const char* type;
    VoShaderParam* (*make)(VoShader*, int, const char*, const Values&);
};
const ParamType kParamTypes[] = {
    {"float", makeFloat},
    {"float2", makeFloat2},
    {"float4", makeFloat4},
    {"pointer", make<VoShaderParamPointer>},
    {"random", makeRandom},
    {"time", makeTime},
};

// The source keys and the field of the record each sets.
struct SourceKey {
    const char* key;
    std::string VoShaderSources::*field;
};
// Keys are compared whole, so pshader never catches a pshader_gl line. Of the four fields, load()
// uses just pixelGL.
const SourceKey kSourceKeys[] = {
    {"pshader", &VoShaderSources::pixelD3D},
    {"pshader_gl", &VoShaderSources::pixelGL},
    {"vshader", &VoShaderSources::vertexD3D},
    {"vshader_gl", &VoShaderSources::vertexGL},
};

}  // namespace

// The name is copied, because parseLine passes a pointer into a reader's buffer that is gone when
// it returns.
VoShaderParam::VoShaderParam(VoShader* owner, int index, const char* paramName)
    : registerIndex(index), name(paramName ? paramName : ""), shader(owner)
{
}

void VoShaderParam::send(float a, float b, float c, float d)
{
    // The Direct3D branch would write register constants; OpenGL takes the
    // uniform of the name (its slot found at load).
    KPixelShader* ps = shader ? shader->pixelShader : nullptr;
    if (!ps)
        return;
    const float values[4] = {a, b, c, d};
    ps->setUniform(uniform, values);
}

void VoShaderParamPointer::update(float)
{
    // With no current content or no pointer hook, x and y keep their last values.
    VoContent* c = theEngine ? theEngine->current : nullptr;
    if (c && VoSceneServices::pointer)
        VoSceneServices::pointer(c, &x, &y);
}

void VoShaderParamRandom::apply()
{
    // In [0, 1): in double the largest draw stays below 1.
    const double u = static_cast<double>(KRandomSource::next32()) * (1.0 / 4294967296.0);
    // Each apply draws afresh, so an enabled begin() sends a new value. With first 2 and second 6,
    // a draw of 0.5 sends 4.
    send(static_cast<float>(first + u * (static_cast<double>(second) - first)), 0, 0, 0);
}

VoShader::VoShader()
{
    sources = new VoShaderSources();
    sources->shader = this;
}

VoShader::~VoShader()
{
    params.destroyAll();
    delete sources;
    delete pixelShader;
}

// Splits at the equals sign first, then the part before it into words: param float2 offset=0.5,1
// gives type float2, name offset and values 0.5 and 1.
void VoShader::parseLine(const char* line)
{
    NTokenReader fields;
    fields.separator = '=';
    fields.setSource(line);
    if (!fields.next())
        return;
    char key[NTokenReader::kTokenSize];
    // The next fields.next() overwrites the token, so the key is saved first.
    std::memcpy(key, fields.token, sizeof key);
    const bool hasValue = fields.next();

    for (const SourceKey& k : kSourceKeys) {
        if (std::strcmp(key, k.key) == 0) {
            sources->*k.field = hasValue ? fields.token : "";
            return;
        }
    }
    if (std::strncmp(key, "param ", 6) != 0)
        return;

    NTokenReader words;
    words.setSource(key + 6);
    // Zeroed, so that a param line with no type matches no row and adds nothing.
    char type[NTokenReader::kTokenSize] = {};
    if (words.next())
        std::memcpy(type, words.token, sizeof type);
    const char* name = words.next() ? words.token : "";

    Values values{};
    if (hasValue) {
        NTokenReader list;
        list.separator = ',';
        list.setSource(fields.token);
        // The count is tested first, so a fifth value is neither read nor written past the array.
        while (values.count < 4 && list.next())
            values.v[values.count++] = parseFloat(list.token);
    }
    for (const ParamType& t : kParamTypes) {
        if (std::strcmp(type, t.type) == 0) {
            // The index is the count before the append, so the first parameter takes 0.
            params.append(t.make(this, params.count, name, values));
            return;
        }
    }
}

bool VoShader::parse(const char* text)
{
    params.destroyAll();
    *sources = VoShaderSources{};
    // The fresh record assigned above does not point to this shader, so the link is set again.
    sources->shader = this;
    NLineReader lines;
    lines.setText(text);
    while (lines.readLine())
        parseLine(lines.line);
    return !sources->pixelGL.empty();
}

bool VoShader::load(const char* path, NSceneElement* shaderOwner)
{
    owner = shaderOwner;
    // The renderer here is OpenGL: its pixel shader is the one compiled.
    delete pixelShader;
    pixelShader = new KPixelShader();
    NFileBuffer file;
    const bool read = path && file.read(path);
    // The text is parsed only when the read succeeded. A text without a pshader_gl value counts as
    // a failure too.
    if (!read || !parse(file.data)) {
        KSystem::log("Cannot parse shader");
        KSystem::log("%s", KSystem::resolveDataPath(path ? path : "").c_str());
        return false;
    }
    // Added after the file's parameters, so their indexes start at 0, and before the lookup below,
    // so it gets its slot too.
    params.append(new VoShaderParamGLTexture(this, params.count, "texture"));
    if (!pixelShader->compileFile(sources->pixelGL.c_str()))
        return false;
    // Slots come from the compiled shader, so this must follow compileFile; send() then uses the
    // stored slot without a lookup by name.
    for (VoShaderParam* p : params)
        p->uniform = pixelShader->uniformSlot(p->name.c_str());
    return true;
}

void VoShader::begin()
{
    if (!enabled)
        return;
    if (KWindow* w = KWindow::current())
        w->bindPixelShader(pixelShader);
    // Values are sent after the bind, since OpenGL's plain uniform calls write to the program in
    // use.
    for (VoShaderParam* p : params)
        p->apply();
}

void VoShader::end()
{
    // The enabled flag must hold the same value in begin() and end(); switched off between them,
    // the shader would stay bound.
    if (!enabled)
        return;
    if (KWindow* w = KWindow::current())
        w->bindPixelShader(nullptr);
}

void VoShader::update(float dt)
{
    // Runs whether or not the shader is enabled, so parameters keep being updated while it is
    // switched off.
    for (VoShaderParam* p : params)
        p->update(dt);
}

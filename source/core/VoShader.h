// VoShader: the pixel shader an element draws through, read from a ".shader"
// file (source paths and parameters), compiled by the platform and bound
// around the owner's drawing, with its parameters (constants, a clock, the
// pointer, random numbers, the sampler) sent at every begin. Not a resource:
// the scene reader makes one per element that asks. Loaded on the thread
// that reads the scene; begin, end and update on the main thread.
#pragma once

#include "NArray.h"

#include <cstdint>
#include <string>

class KPixelShader;
class NSceneElement;
class VoShader;

// The source files a ".shader" file names: for the Direct3D renderer and for
// OpenGL, a pixel and a vertex stage each (empty until set).
struct VoShaderSources {
    VoShader* shader = nullptr;
    std::string pixelD3D;
    std::string vertexD3D;
    std::string pixelGL;
    std::string vertexGL;
};

// One declared parameter. Its register index is its position in the
// shader's list; on OpenGL its value goes to the uniform of its name, whose
// slot is found once when the shader loads.
class VoShaderParam {
public:
    VoShaderParam(VoShader* owner, int index, const char* paramName);
    virtual ~VoShaderParam() = default;
    virtual void update(float dt) {}
    virtual void apply() {}

    int registerIndex = 0;
    std::string name;
    VoShader* shader = nullptr;
    int uniform = -1;  // the platform shader's slot for name, -1 when absent

protected:
    // Sends four values to the uniform (as many as its type holds).
    void send(float a, float b, float c, float d);
};

class VoShaderParamFloat : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void apply() override { send(v, 0, 0, 0); }
    float v = -1;
};

class VoShaderParamFloat2 : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void apply() override { send(x, y, 0, 0); }
    float x = -1, y = -1;
};

class VoShaderParamFloat4 : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void apply() override { send(a, b, c, d); }
    float a = -1, b = -1, c = -1, d = -1;
};

// A clock: grows by speed x dt at every update.
class VoShaderParamTime : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void update(float dt) override { value += speed * dt; }
    void apply() override { send(value, 0, 0, 0); }
    float value = 0;
    float speed = 1.0f;
};

// The current content's pointer position in game units.
class VoShaderParamPointer : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void update(float dt) override;
    void apply() override { send(x, y, 0, 0); }
    float x = 0, y = 0;
};

// A new uniform draw between first and second at every apply.
class VoShaderParamRandom : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void apply() override;
    float first = -1, second = -1;
};

// The sampler "texture" on texture unit 0 (OpenGL only; added by the loader).
class VoShaderParamGLTexture : public VoShaderParam {
public:
    using VoShaderParam::VoShaderParam;
    void apply() override { send(0, 0, 0, 0); }
};

class VoShader {
public:
    VoShader();
    // Deletes the platform shader, the sources record and every parameter.
    virtual ~VoShader();
    VoShader(const VoShader&) = delete;
    VoShader& operator=(const VoShader&) = delete;

    // Reads the ".shader" file of a game path for owner and compiles its
    // OpenGL pixel shader. A file that cannot be read or names none logs
    // "Cannot parse shader" and the resolved path; a source that does not
    // compile is logged by the platform. False in both cases.
    virtual bool load(const char* path, NSceneElement* shaderOwner);
    // When enabled: binds the shader and applies every parameter in order.
    virtual void begin();
    // When enabled: binds no shader.
    virtual void end();
    // Every parameter's update, in order.
    virtual void update(float dt);
    virtual KPixelShader* getPixelShader() { return pixelShader; }
    virtual VoShaderSources* getSources() { return sources; }

    // The reader alone: the sources and declared parameters of a file's
    // text (NUL-terminated); true when it names an OpenGL pixel shader.
    bool parse(const char* text);

    KPixelShader* pixelShader = nullptr;
    VoShaderSources* sources = nullptr;
    NSceneElement* owner = nullptr;
    NArray<VoShaderParam*> params;
    uint8_t enabled = 1;

private:
    void parseLine(const char* line);
};

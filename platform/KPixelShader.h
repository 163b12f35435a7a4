// KPixelShader: one pixel (fragment) stage compiled from a game file and
// linked with the renderer's own vertex stage, with the uniforms the engine
// sends it. Sources in the old GLSL form (no #version, or one below 330) are
// translated to 330 core first. Compiled on any thread with a GL context (the
// loading thread's shares programs with the window's); bound and drawn by the
// main thread only (KWindow::bindPixelShader).
#pragma once

#include <string>
#include <vector>

class KPixelShader {
public:
    KPixelShader() = default;
    ~KPixelShader();
    KPixelShader(const KPixelShader&) = delete;
    KPixelShader& operator=(const KPixelShader&) = delete;

    // Reads the source of a game path through the file layer (archives
    // first), compiles and links it. False, with the driver's message in the
    // platform log, when it cannot be read, compiled or linked.
    bool compileFile(const char* gamePath);
    // The same from text (label names it in the log).
    bool compileSource(const char* source, const char* label);
    bool compiled() const { return programId != 0; }
    unsigned program() const { return programId; }

    // The slot of a uniform of this name for setUniform, found once at load;
    // -1 when the program has no such uniform of a type the engine can send
    // (float, vec2, vec3, vec4 or a sampler, which takes the texture unit).
    // "texture" also finds the sampler of a translated source.
    int uniformSlot(const char* name);
    // Keeps up to four values for a slot (as many as its type holds); sent
    // with every draw while bound. A slot below 0 is ignored. No allocation.
    void setUniform(int slot, const float values[4]);
    // The renderer, with this program in use: sends every kept value and
    // the view transform location.
    void sendUniforms() const;
    int transformLocation() const { return transform; }

    // The source as the 330 core context compiles it: unchanged when it asks
    // for version 330 or later; otherwise with "#version 330 core", the
    // declarations of the renderer's inputs (vTexCoord, vColour) and of one
    // output, and the old built-in names replaced as whole words outside
    // comments. Pure; any thread.
    static std::string translateSource(const char* source, bool* translated = nullptr);
    // The name a translated source's sampler "texture" is renamed to.
    static constexpr const char* kTranslatedSampler = "vo_texture";

private:
    struct Uniform {
        int location;
        unsigned type;
        float values[4];
    };
    std::vector<Uniform> uniforms;
    unsigned programId = 0;
    int transform = -1;
    bool translated = false;
};

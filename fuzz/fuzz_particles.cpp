// libFuzzer target: arbitrary bytes as a ".particles" file, read through the
// file layer into a definition, then an emitter on it: 200 emitting updates,
// a pre-emit and a draw (no GL context and no batch, so the drawing computes
// every quad and hands none on). The live list must stay consistent.

#include "KGraphic.h"
#include "KSystem.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoTexture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

class Picture : public VoRenderable {
public:
    VoTexture* texture = nullptr;
    VoTexture* getTexture() override { return texture; }
    KGraphic* getGraphic() override { return nullptr; }
    void getSourceRect(int32_t, float rect[4], bool) override
    {
        rect[0] = rect[1] = 0;
        rect[2] = rect[3] = 8;
    }
    bool getCycleTime(int32_t, int32_t*) override { return false; }
    void lock() override {}
    void unlock() override {}
    void draw(NSceneElement*, float, const float*, const float*) override {}
    void collectResourceNames(NArray<const char*>&) override {}
};

struct World {
    std::filesystem::path dir;
    VoEngine* engine = nullptr;
    VoContent* content = nullptr;
    VoScene* scene = nullptr;
    NSceneElement* element = nullptr;
    KGraphic graphic;
    VoTexture texture;
    Picture picture;

    World()
    {
        dir = std::filesystem::temp_directory_path() / ("vo_fuzz_particles_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "data/particles");
        KSystem::setDataFolder(dir.string());
        buildSinCosTables();
        engine = new VoEngine();
        theEngine = engine;
        content = new VoContent(engine, "main", "main");
        content->prefillParticles();
        scene = new VoScene(content);
        scene->setName("fuzz");
        content->addScene(scene);
        element = scene->addElement("fx");
        element->updateWorldTransform();
        // A picture that is never uploaded: the drawing reaches the batch,
        // which is absent, so nothing is drawn.
        texture.picture = &graphic;
        picture.texture = &texture;
        element->content = &picture;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    {
        std::ofstream out(world.dir / "data/particles/f.particles", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    VoParticleSystem definition;
    definition.path = "data/particles/f.particles";
    definition.load(nullptr);
    world.element->particleSystem = &definition;
    VoParticleSystemInstance* in = world.content->newParticleInstance();
    in->start(world.element, true, world.scene, world.element, 0, 0);
    for (int i = 0; i < 200 && in->running; i++) {
        in->update(2);
        check(in->particles.count >= 0);
        for (int k = 0; k < in->particles.count; k++)
            check(in->particles[k]->age < in->particles[k]->lifetime);
    }
    if (definition.lifetimeMax <= 2000)
        in->preEmit();
    in->draw(1.0f);
    world.content->particles.giveBack(in);
    world.element->particleSystem = nullptr;
    return 0;
}

// The scene factory: the template table first, then the name rules in order
// (the first that matches decides).

#include "VoSceneFactory.h"

#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneBubbleShooter.h"
#include "VoSceneHo.h"
#include "VoSceneIho.h"
#include "VoSceneStrategyGuide.h"
#include "VoSceneUntangle.h"
#include "VoSceneZuma.h"
#include "VoScenesMatch3.h"

#include <cstring>

namespace {
VoConfiguration* loadedTemplates = nullptr;
uint32_t templatesEngine = 0;  // the serial of the engine the table belongs to

template <typename T>
VoScene* make(VoContent* content)
{
    return new T(content);
}


struct NameRule {
    const char* whole;   // the whole name, or null
    const char* prefix;  // a prefix, or null
    VoScene* (*create)(VoContent*);
};

const NameRule kRules[] = {
    {"alt_ho_match3", "match3_", &make<VoScenesMatch3>},
    {"zuma", nullptr, &make<VoSceneZuma>},
    {"bubbleshooter", nullptr, &make<VoSceneBubbleShooter>},
    {"mg_untangle", nullptr, &make<VoSceneUntangle>},
    {"zz_untangle", nullptr, &make<VoSceneUntangle>},
    {"mho", "mho_", &make<VoSceneHo>},
    {"ho", "ho_", &make<VoSceneHo>},
    {"iho", "iho_", &make<VoSceneIho>},
};

struct ClassRow {
    const char* className;
    VoScene* (*create)(VoContent*);
};

const ClassRow kTemplateClasses[] = {
    {"VoSceneStrategyGuide", &make<VoSceneStrategyGuide>},
};
}  // namespace

void VoSceneFactory::reset()
{
    loadedTemplates = nullptr;
    templatesEngine = 0;
}

VoConfiguration* VoSceneFactory::templates()
{
    // One table per engine: a restart builds a new engine and resources.
    if (!theEngine || templatesEngine != theEngine->serial) {
        loadedTemplates = nullptr;
        templatesEngine = theEngine ? theEngine->serial : 0;
        if (theEngine && theEngine->resources)
            loadedTemplates = theEngine->resources->getConfiguration("data/templates.cfg", true);
    }
    return loadedTemplates;
}

VoScene* VoSceneFactory::createScene(const char* name, VoContent* content)
{
    if (!name)
        return nullptr;
    if (VoConfiguration* t = templates()) {
        // Keys are exact and case-sensitive; the lookup is by the interned key.
        if (const VoConfigurationValue* v = t->find(name)) {
            for (const ClassRow& row : kTemplateClasses)
                if (std::strcmp(v->getText(), row.className) == 0)
                    return row.create(content);
            return nullptr;
        }
    }
    for (const NameRule& r : kRules) {
        if (r.whole && std::strcmp(name, r.whole) == 0)
            return r.create(content);
        if (r.prefix && std::strncmp(name, r.prefix, std::strlen(r.prefix)) == 0)
            return r.create(content);
    }
    return new VoScene(content);
}

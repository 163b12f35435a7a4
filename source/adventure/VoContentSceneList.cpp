// The content's scene list: the root scene "game", then every scene that
// "data/<folder>/scenes.cfg" names, each attached to its parent and given
// its kind from its folder and its name.

#include "VoContent.h"

#include "NValue.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneFactory.h"

#include <cstdio>
#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The name alone, or the name followed by "_" and anything.
bool isPrefixName(const char* name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return std::strncmp(name, prefix, n) == 0 && (name[n] == 0 || name[n] == '_');
}

// Drops everything up to and including the second "/" when there are at
// least two ("data/main/data/scenes/x" -> "data/scenes/x").
const char* reducedFolder(const char* folder)
{
    const char* first = std::strchr(folder, '/');
    const char* second = first ? std::strchr(first + 1, '/') : nullptr;
    return second ? second + 1 : folder;
}

void setFlagProperty(VoScene* scene, const char* name, bool on)
{
    NNamedValue* p = scene->properties.find(theEngine->intern(name), true);
    p->value.setNumber(on ? 1.0f : 0.0f);
}

}  // namespace

VoScene* VoContent::createScene(const char* folderPath, VoScene* parentScene, const char* sceneName, int systemFlag)
{
    VoScene* scene = VoSceneFactory::createScene(sceneName, this);
    if (!scene)
        return nullptr;

    // Names: a child's full name is its parent's full name, "_", its own.
    const char* local = engine->intern(sceneName);
    scene->fileName = local;
    scene->localNameValue.setString(local);
    scene->parent = parentScene;
    if (parentScene)
        scene->parentValue.setPointer(NVALUE_SCENE, parentScene);
    char full[256];
    if (parentScene && parentScene->name)
        std::snprintf(full, sizeof full, "%s_%s", parentScene->name, sceneName);
    else
        std::snprintf(full, sizeof full, "%s", sceneName);
    scene->setName(full);
    scene->folder = engine->intern(folderPath);

    const char* reduced = reducedFolder(folderPath);
    VoConfiguration* game = engine->gameConfig;
    auto path = [game](const char* key, const char* fallback) {
        return game ? game->getText(key, fallback) : fallback;
    };
    const bool custom = game && game->getInt("scenes.custom_system_scenes", 0) == 1;
    if (startsWith(reduced, path("scenes.paths.common", "common/"))) {
        if (!custom) {
            scene->system = 1;
        } else {
            bool listed = false;
            if (engine->systemScenesConfig)
                for (const VoConfigurationValue* v : engine->systemScenesConfig->values())
                    if (v->key && std::strcmp(v->key, folderPath) == 0)
                        listed = true;
            if (listed)
                scene->system = 1;
            else
                scene->customSystem = 1;
        }
    }
    if (systemFlag)
        scene->system = 1;
    if (custom && !scene->system)
        scene->customSystem = 1;

    if (startsWith(reduced, path("scenes.paths.gameplay", "data/scenes/")))
        scene->gameplay = 1;
    if (startsWith(reduced, path("scenes.paths.cutscenes", "data/cutscenes/"))) {
        scene->cutscene = 1;
        scene->gameplay = 1;
    }
    if (startsWith(reduced, path("scenes.paths.inventory", "data/inventory/"))) {
        scene->zoomZone = 1;
        scene->inventory = 1;
    }

    if (scene->gameplay) {
        if (parentScene) {
            bool kind = true;
            if (std::strncmp(sceneName, "zz_", 3) == 0) {
                scene->zoomZone = 1;
            } else if (std::strncmp(sceneName, "mg_", 3) == 0) {
                scene->miniGame = 1;
            } else if (isPrefixName(sceneName, "ho")) {
                scene->hiddenObject = 1;
            } else if (isPrefixName(sceneName, "iho")) {
                // The interactive hidden-object class marks itself.
            } else if (isPrefixName(sceneName, "mho")) {
                scene->zoomZone = 1;
                scene->hiddenObject = 1;
            } else if (isPrefixName(sceneName, "kho")) {
                scene->kho = 1;
            } else {
                kind = false;
            }
            if (kind) {
                NNamedValue* p = parentScene->properties.find(local, true);
                p->value.setPointer(NVALUE_SCENE, scene);
            }
        } else {
            scene->location = 1;
        }
    }

    // A hidden-object class made from a top-level name keeps the class's own
    // flag, which the factory has set.
    setFlagProperty(scene, "is_system", scene->system);
    setFlagProperty(scene, "is_gameplay", scene->gameplay);
    setFlagProperty(scene, "is_zoom_zone", scene->zoomZone);
    setFlagProperty(scene, "is_mini_game", scene->miniGame);
    setFlagProperty(scene, "is_ho", scene->hiddenObject);
    setFlagProperty(scene, "is_iho", scene->interactiveHo);
    setFlagProperty(scene, "is_kho", scene->kho);
    setFlagProperty(scene, "is_plus", scene->inventory);
    setFlagProperty(scene, "is_cutscene", scene->cutscene);
    addScene(scene);
    return scene;
}

void VoContent::loadSceneList()
{
    rootScene = createScene("data", nullptr, "game", 1);

    char listPath[300];
    std::snprintf(listPath, sizeof listPath, "data/%s/scenes.cfg", folder ? folder : "");
    sceneList = engine->resources->getConfiguration(listPath, true);

    // Parents come before their children; the walk for a parent starts from
    // the scene made last and climbs its parent chain. The root (folder
    // "data") is never a listed scene's parent: every key lies under "data/".
    NGeneratedContentInfo* generated = engine->findGeneratedContent(name);
    if (generated) {
        this->generated = true;
        loadGeneratedSceneList(generated);
    } else {
        loadListedScenes();
    }
    if (scenes.count <= 1)
        engine->log("Scene list \"%s\" is missing or names no scene; the game has no scene to start", listPath);
    engine->resources->release(sceneList);
    sceneList = nullptr;
}

namespace {

// The folder and scene name of a scene-list key; false for a key without
// a folder or one too long.
bool splitKey(const char* key, char (&folderPath)[256], const char** sceneName)
{
    const char* slash = key ? std::strrchr(key, '/') : nullptr;
    if (!slash || slash == key || !slash[1])
        return false;
    const size_t n = static_cast<size_t>(slash - key);
    if (n >= sizeof folderPath)
        return false;
    std::memcpy(folderPath, key, n);
    folderPath[n] = 0;
    *sceneName = slash + 1;
    return true;
}

// True when folder lies inside parentFolder.
bool folderInside(const char* folder, const char* parentFolder)
{
    const size_t len = parentFolder ? std::strlen(parentFolder) : 0;
    return len && std::strncmp(folder, parentFolder, len) == 0 && folder[len] == '/';
}

}  // namespace

void VoContent::loadListedScenes()
{
    VoScene* last = nullptr;
    for (const VoConfigurationValue* v : sceneList->values()) {
        char folderPath[256];
        const char* sceneName = nullptr;
        if (!splitKey(v->key, folderPath, &sceneName))
            continue;
        VoScene* parentScene = last;
        while (parentScene && !folderInside(folderPath, parentScene->folder))
            parentScene = parentScene->parent;
        last = createScene(folderPath, parentScene, sceneName, 0);
    }
}

// One node of a generated content's scene tree.
struct SceneFound {
    const char* name = nullptr;    // interned
    const char* folder = nullptr;  // interned
    SceneFound* parent = nullptr;
    bool created = false;
    NNamedArray<SceneFound*> children;
};

namespace {

// Creates the node's scene under its parent's, then its children; a node
// the factory refuses takes its subtree with it.
void createTree(VoContent* content, SceneFound* node, VoScene* parentScene)
{
    node->created = true;
    VoScene* scene = content->createScene(node->folder, parentScene, node->name, 0);
    if (!scene)
        return;
    for (SceneFound* child : node->children)
        if (child && !child->created)
            createTree(content, child, scene);
}

void createTreeOf(VoContent* content, SceneFound* node)
{
    while (node->parent)
        node = node->parent;
    if (!node->created)
        createTree(content, node, nullptr);
}

}  // namespace

void VoContent::loadGeneratedSceneList(NGeneratedContentInfo* generated)
{
    // The whole list as a tree first, so that only the kept scenes' trees
    // (and the common ones) are made.
    NArray<SceneFound*> nodes;
    SceneFound* last = nullptr;
    for (const VoConfigurationValue* v : sceneList->values()) {
        char folderPath[256];
        const char* sceneName = nullptr;
        if (!splitKey(v->key, folderPath, &sceneName))
            continue;
        SceneFound* parentNode = last;
        while (parentNode && !folderInside(folderPath, parentNode->folder))
            parentNode = parentNode->parent;
        SceneFound* node = new SceneFound;
        node->name = engine->intern(sceneName);
        node->folder = engine->intern(folderPath);
        node->parent = parentNode;
        if (parentNode)
            parentNode->children.append(node);
        nodes.append(node);
        last = node;
    }
    VoContentInfo* common = engine->contents.find(engine->intern("common"));
    char commonPrefix[300];
    std::snprintf(commonPrefix, sizeof commonPrefix, "data/%s", common && common->folder ? common->folder : "");
    const size_t prefixLength = std::strlen(commonPrefix);
    if (common)
        for (SceneFound* node : nodes)
            if (std::strncmp(node->folder, commonPrefix, prefixLength) == 0)
                createTreeOf(this, node);
    for (const char* kept : generated->scenes)
        for (SceneFound* node : nodes)
            if (node->name == kept)
                createTreeOf(this, node);
    nodes.deleteAll();
}

// VoSceneFactory: makes every scene of a content, choosing the scene class
// from a "data/templates.cfg" entry for the scene's name, else from the
// name's own form (mini-games, hidden-object scenes, plain scenes).
#pragma once

class VoConfiguration;
class VoContent;
class VoScene;

class VoSceneFactory {
public:
    // The scene for a listed name (before any parent prefix), constructed
    // with the content, not loaded; null when a template names a class that
    // does not exist.
    static VoScene* createScene(const char* name, VoContent* content);
    // The templates are read once per engine; tests start over with this.
    static void reset();

private:
    static VoConfiguration* templates();
};

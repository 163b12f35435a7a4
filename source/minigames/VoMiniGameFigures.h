// VoMiniGameFigures: what the shooter mini-games share about their figures
// and bullet places: a place element shown with a template's picture (one
// lock per place while pictures load at run time) and a list of figures
// deleted at once. Main thread only.
#pragma once

#include "NArray.h"

class NSceneElement;
class VoRenderable;

class VoMiniGameFigures {
public:
    VoMiniGameFigures() = default;
    // Gives up every lock still held for a place.
    ~VoMiniGameFigures() { releaseAll(); }
    VoMiniGameFigures(const VoMiniGameFigures&) = delete;
    VoMiniGameFigures& operator=(const VoMiniGameFigures&) = delete;

    // The element shows the template's content; its own content is set
    // aside the first time. While the scene's "#runtime_loading" is 1 the
    // template's content is locked, one lock per element: the lock taken
    // for the picture it showed before is released.
    void setElementImageFrom(NSceneElement* element, NSceneElement* templ);
    void releaseAll();

    // Deletes every figure of the list and empties it.
    template <class T, int G>
    static void deleteFigures(NArray<T*, G>& list)
    {
        list.deleteAll();
    }

private:
    struct Lock {
        NSceneElement* place;
        VoRenderable* content;
    };
    NArray<Lock> locks;
};

// VoSceneServices: what scenes and elements ask of the script runtime and
// of the content (closures, generated scripts, busy counts, the pointer and
// the content's input slots). Each hook may stay unset; an unset hook means
// "nothing happens" or "none", so scenes work on their own in tools and tests.
#pragma once

class KGraphic;
class NSceneElement;
class VoContent;
class VoParticlePools;
class VoScene;
class VoScript;
struct NValue;
class VoScriptClosure;
class VoScriptFunction;

struct VoSceneServices {
    // The content's per-tick input slots that drawing and hover read.
    enum ContentElement { kHovered = 0, kClicked = 1, kDragged = 2, kPressed = 3, kTaken = 4 };
    // What a hidden-object pick-up tells the content (takenElementEvent).
    enum TakenEvent {
        kTake = 0,            // element goes onto the pointer; its picture is locked
        kUnlockTaken = 1,     // the taken element's picture is released
        kForgetTaken = 2,     // nothing is on the pointer any more
        kResetOverclick = 3,  // a hit: the over-click count starts again
        kUseHandled = 4,      // this tick's click was handled (a placement)
        kUntakeFallback = 5,  // the root's "on_untake_element" runs
    };

    // ---- closures (script runtime) ----
    // Deletes a closure without running it.
    static void (*deleteClosure)(VoScriptClosure* closure);
    // Runs a closure at once; the caller deletes it afterwards.
    static void (*runClosure)(VoScriptClosure* closure);
    // True for the "_fx" forms, which never count as busy.
    static bool (*closureNonBlocking)(const VoScriptClosure* closure);
    // Ticks left before a queued after-closure runs.
    static int (*closureRemaining)(const VoScriptClosure* closure);
    // Runs the script's queued after-closures now (a scene being left).
    static void (*runAfterClosures)(VoScript* script);

    // ---- scripts ----
    // Binds an element's generated scripts (portals, zoom zones, items).
    static void (*bindElementScripts)(NSceneElement* element);
    // Loads and releases the sounds the script's blocks name.
    static void (*preloadSounds)(VoScript* script);
    static void (*releaseSounds)(VoScript* script);
    // Calls a function of the script with one argument, when it is defined.
    static void (*callFunction)(VoScript* script, const char* name, NValue* argument);
    // Calls a bound function with one argument (skeleton loops and events).
    static void (*callScriptFunction)(VoScriptFunction* function, const NValue* argument);

    // ---- content ----
    // Adds one to the content's busy count for this tick.
    static void (*addBusy)(VoContent* content);
    // The content's busy flag of this tick (hover highlights stand still).
    static bool (*isBusy)(VoContent* content);
    // One of the content's input slots, or null.
    static NSceneElement* (*contentElement)(VoContent* content, int which);
    // The pointer position in game units; false when the content has none.
    static bool (*pointer)(VoContent* content, float* x, float* y);
    // One step of a hidden-object pick-up on the content (TakenEvent).
    static void (*takenElementEvent)(VoContent* content, int event, NSceneElement* element);
    // Clears the content's held inventory item (a scene being left).
    static void (*clearHeldItem)(VoContent* content);
    // Forgets the content's cached render-target scene (a scene closed).
    static void (*forgetRenderTargetScene)(VoContent* content);
    // The scene the content's transition is heading to, or null.
    static VoScene* (*transitionTarget)(VoContent* content);
    // Draws the HUD's inventory counters and item list for a scene.
    static void (*drawInventoryCounters)(VoScene* scene);
    // The localised text of a key in the fonts' encoding; unset, the key
    // itself is shown.
    static const char* (*localise)(const char* key);
    // The content's dimming picture (fills and the text box's caret).
    static KGraphic* (*dimmingPicture)(VoContent* content);
    // The content's free lists of particle instances and particles.
    static VoParticlePools* (*particlePools)(VoContent* content);

    // Convenience wrappers: each does nothing (or answers none) while its
    // hook is unset.
    static void destroy(VoScriptClosure*& closure);
    static bool nonBlocking(const VoScriptClosure* closure);
    static void busy(VoContent* content);
    static NSceneElement* slot(VoContent* content, int which);
    static void taken(VoContent* content, int event, NSceneElement* element);
};

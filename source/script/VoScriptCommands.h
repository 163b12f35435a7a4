// Handlers of the script commands, one function per command, declared here
// so that the command table can name them. Each reads and writes its
// parameter slots through VoScript::resolve.
#pragma once

#include "VoScriptCommandTable.h"

struct NValue;
class NSceneElement;
struct VoScriptBlock;
class VoSound;

// Control flow and arithmetic.
void commandIf(VoScript* script, VoScriptCommand* statement);
void commandIf2(VoScript* script, VoScriptCommand* statement);
void commandIf3(VoScript* script, VoScriptCommand* statement);
void commandIf4(VoScript* script, VoScriptCommand* statement);
void commandSet(VoScript* script, VoScriptCommand* statement);
void commandAdd(VoScript* script, VoScriptCommand* statement);
void commandCall(VoScript* script, VoScriptCommand* statement);
void commandPrint(VoScript* script, VoScriptCommand* statement);

// Sounds and music.
void commandSound(VoScript* script, VoScriptCommand* statement);
void commandHoverSound(VoScript* script, VoScriptCommand* statement);
void commandMusic(VoScript* script, VoScriptCommand* statement);
void commandPauseAllVoice(VoScript* script, VoScriptCommand* statement);
void commandPauseSounds(VoScript* script, VoScriptCommand* statement);
void commandAmbientalSounds(VoScript* script, VoScriptCommand* statement);
// The sound a value holds, or null for any other value.
VoSound* asSound(const NValue* v);
// A random index below count from the script random source; with two or
// more it is never last. -1 for no variants.
int pickVariantIndex(int count, int last);

// Blocks and loops; each loop stops after a fixed number of rounds of one
// run with a report, and the loops around it with it.
void commandDo(VoScript* script, VoScriptCommand* statement);
void commandWhile(VoScript* script, VoScriptCommand* statement);
void commandFor(VoScript* script, VoScriptCommand* statement);
void commandForEach(VoScript* script, VoScriptCommand* statement);

// Value arithmetic.
void commandSub(VoScript* script, VoScriptCommand* statement);
void commandMul(VoScript* script, VoScriptCommand* statement);
void commandDiv(VoScript* script, VoScriptCommand* statement);
void commandAbs(VoScript* script, VoScriptCommand* statement);
void commandSqrt(VoScript* script, VoScriptCommand* statement);
void commandSin(VoScript* script, VoScriptCommand* statement);
void commandCos(VoScript* script, VoScriptCommand* statement);
void commandAtan(VoScript* script, VoScriptCommand* statement);
void commandFloor(VoScript* script, VoScriptCommand* statement);
void commandSetInt(VoScript* script, VoScriptCommand* statement);
void commandSetRandom(VoScript* script, VoScriptCommand* statement);
void commandMath(VoScript* script, VoScriptCommand* statement);

// Element groups.
void commandGroupAdd(VoScript* script, VoScriptCommand* statement);
void commandGroupRemove(VoScript* script, VoScriptCommand* statement);

// Event handlers.
void commandOn(VoScript* script, VoScriptCommand* statement);
void commandOnHint(VoScript* script, VoScriptCommand* statement);
void commandOnLook(VoScript* script, VoScriptCommand* statement);
void commandOnPick(VoScript* script, VoScriptCommand* statement);
void commandOnUse(VoScript* script, VoScriptCommand* statement);
void commandOnDummyUse(VoScript* script, VoScriptCommand* statement);
void commandOnGoto(VoScript* script, VoScriptCommand* statement);
void commandOnStartMove(VoScript* script, VoScriptCommand* statement);
void commandOnMove(VoScript* script, VoScriptCommand* statement);
void commandOnEndMove(VoScript* script, VoScriptCommand* statement);
void commandOnRotate(VoScript* script, VoScriptCommand* statement);
void commandOnClick(VoScript* script, VoScriptCommand* statement);
void commandOnPressed(VoScript* script, VoScriptCommand* statement);
void commandOnReleased(VoScript* script, VoScriptCommand* statement);
void commandOnHover(VoScript* script, VoScriptCommand* statement);
void commandOnHovering(VoScript* script, VoScriptCommand* statement);
void commandOnMouseOut(VoScript* script, VoScriptCommand* statement);
// True when the block holds no "sound" statement, nested blocks included
// (false for no block); the answer is kept with the block.
bool blockHasNoSoundCommand(VoScript* script, VoScriptBlock* block);


// Skeletons an element shows ("sp_" commands) and "plq_rate".
void commandSpAnimate(VoScript* script, VoScriptCommand* statement);
void commandSpSetMix(VoScript* script, VoScriptCommand* statement);
void commandSpSetSkin(VoScript* script, VoScriptCommand* statement);
void commandSpShowSlot(VoScript* script, VoScriptCommand* statement);
void commandSpShowParentSlot(VoScript* script, VoScriptCommand* statement);
void commandSpRotateSlot(VoScript* script, VoScriptCommand* statement);
void commandSpAfterAnimate(VoScript* script, VoScriptCommand* statement);
void commandSpAfterLoop(VoScript* script, VoScriptCommand* statement);
void commandSpAfterEvent(VoScript* script, VoScriptCommand* statement);
void commandSpSeek(VoScript* script, VoScriptCommand* statement);
void commandSpCopyAnimation(VoScript* script, VoScriptCommand* statement);
void commandSpAttachElement(VoScript* script, VoScriptCommand* statement);
void commandSpDetachElement(VoScript* script, VoScriptCommand* statement);
void commandPlqRate(VoScript* script, VoScriptCommand* statement);

// Timed effects: the set-up every effect command shares (the finish slot
// decides the callbacks; -1 binds none), the runner of a callback record,
// and finishing or removing an effect by id in the active scene.
class VoEffect;
struct VoEffectCallback;
void bindEffectCommand(VoEffect* effect, int finishSlot, VoScript* script, VoScriptCommand* statement);
void runEffectCallback(VoEffectCallback* record, VoEffect* effect);
void commandEffectFinish(VoScript* script, VoScriptCommand* statement);
void commandEffectRemove(VoScript* script, VoScriptCommand* statement);
// The value effects (move, turns, orbit, variable tween, wobble).
void commandEffectMove(VoScript* script, VoScriptCommand* statement);
void commandEffectRotate(VoScript* script, VoScriptCommand* statement);
void commandEffectRotateTo(VoScript* script, VoScriptCommand* statement);
void commandEffectRotateAround(VoScript* script, VoScriptCommand* statement);
void commandEffectTick(VoScript* script, VoScriptCommand* statement);
void commandEffectWobble(VoScript* script, VoScriptCommand* statement);
// The drawing effects (gradient, stretch, sand, black hole, brush, page
// turn, rope).
void commandEffectGradient(VoScript* script, VoScriptCommand* statement);
void commandEffectStretch(VoScript* script, VoScriptCommand* statement);
void commandEffectSand(VoScript* script, VoScriptCommand* statement);
void commandEffectBlackHole(VoScript* script, VoScriptCommand* statement);
void commandEffectBrush(VoScript* script, VoScriptCommand* statement);
void commandEffectChangePage(VoScript* script, VoScriptCommand* statement);
void commandEffectRope(VoScript* script, VoScriptCommand* statement);

// Contents: hand the request to the engine's loader.
void commandChangeContent(VoScript* script, VoScriptCommand* statement);
// Program commands and the player's exports (VoScriptCommandsProgram.cpp).
void commandQuit(VoScript* script, VoScriptCommand* statement);
void commandRestart(VoScript* script, VoScriptCommand* statement);
void commandSurvey(VoScript* script, VoScriptCommand* statement);
void commandOpenLink(VoScript* script, VoScriptCommand* statement);
void commandGenerateContent(VoScript* script, VoScriptCommand* statement);
void commandScreenshoot(VoScript* script, VoScriptCommand* statement);
void commandSaveWallpapers(VoScript* script, VoScriptCommand* statement);
void commandSaveSoundtrack(VoScript* script, VoScriptCommand* statement);
void commandPushContent(VoScript* script, VoScriptCommand* statement);
void commandPopContent(VoScript* script, VoScriptCommand* statement);

// Scenes, zoom zones, inventory, signals, element events and tasks.
void commandEvent(VoScript* script, VoScriptCommand* statement);
void commandSignal(VoScript* script, VoScriptCommand* statement);
void commandWait(VoScript* script, VoScriptCommand* statement);
void commandAbort(VoScript* script, VoScriptCommand* statement);
void commandPick(VoScript* script, VoScriptCommand* statement);
void commandUse(VoScript* script, VoScriptCommand* statement);
void commandUntake(VoScript* script, VoScriptCommand* statement);
void commandInventoryState(VoScript* script, VoScriptCommand* statement);
void commandGoto(VoScript* script, VoScriptCommand* statement);
void commandGotoClean(VoScript* script, VoScriptCommand* statement);
void commandOpen(VoScript* script, VoScriptCommand* statement);
void commandClose(VoScript* script, VoScriptCommand* statement);
void commandDisable(VoScript* script, VoScriptCommand* statement);
void commandEnable(VoScript* script, VoScriptCommand* statement);
void commandComplete(VoScript* script, VoScriptCommand* statement);
void commandTmpDisableAllTasks(VoScript* script, VoScriptCommand* statement);
void commandEnableTmpDisabledTasks(VoScript* script, VoScriptCommand* statement);
void commandTmpDisableAllActions(VoScript* script, VoScriptCommand* statement);
void commandEnableTmpDisabledActions(VoScript* script, VoScriptCommand* statement);
void commandTaskAdd(VoScript* script, VoScriptCommand* statement);


// Videos of elements.
void commandVideo(VoScript* script, VoScriptCommand* statement);
void commandVideoSeek(VoScript* script, VoScriptCommand* statement);
void commandVideoPlay(VoScript* script, VoScriptCommand* statement);
void commandVideoPause(VoScript* script, VoScriptCommand* statement);
// Texts: the localised text of a key.
void commandGetLocalText(VoScript* script, VoScriptCommand* statement);
// A text box's text, with the focus.
void commandSetInputText(VoScript* script, VoScriptCommand* statement);

// Elements: placement, colour, parenting, images and clones.
void commandShow(VoScript* script, VoScriptCommand* statement);
void commandHide(VoScript* script, VoScriptCommand* statement);
void commandMove(VoScript* script, VoScriptCommand* statement);
void commandSetZ(VoScript* script, VoScriptCommand* statement);
void commandRotate(VoScript* script, VoScriptCommand* statement);
void commandRgba(VoScript* script, VoScriptCommand* statement);
void commandBlend(VoScript* script, VoScriptCommand* statement);
void commandForceInheritZ(VoScript* script, VoScriptCommand* statement);
void commandSetParent(VoScript* script, VoScriptCommand* statement);
void commandLinkElement(VoScript* script, VoScriptCommand* statement);
void commandUnlinkElement(VoScript* script, VoScriptCommand* statement);
void commandSetImage(VoScript* script, VoScriptCommand* statement);
void commandSetSpriteAnimation(VoScript* script, VoScriptCommand* statement);
void commandCloneElement(VoScript* script, VoScriptCommand* statement);
// Paintable and render-target images (VoScriptCommandsDraw.cpp).
void commandDrawInit(VoScript* script, VoScriptCommand* statement);
void commandDrawEraser(VoScript* script, VoScriptCommand* statement);
void commandDrawTotalAlpha(VoScript* script, VoScriptCommand* statement);
void commandDrawRestore(VoScript* script, VoScriptCommand* statement);
void commandRender(VoScript* script, VoScriptCommand* statement);
// Particle effects (VoScriptCommandsParticles.cpp).
void commandParticles(VoScript* script, VoScriptCommand* statement);
void commandEmit(VoScript* script, VoScriptCommand* statement);
void commandPreEmit(VoScript* script, VoScriptCommand* statement);

// Element queries, joined texts, dictionaries and time stamps.
void commandSetText(VoScript* script, VoScriptCommand* statement);
void commandSetTooltip(VoScript* script, VoScriptCommand* statement);
void commandElementsByName(VoScript* script, VoScriptCommand* statement);
void commandInElement(VoScript* script, VoScriptCommand* statement);
void commandIsCollided(VoScript* script, VoScriptCommand* statement);
void commandHash(VoScript* script, VoScriptCommand* statement);
void commandGetTimestamp(VoScript* script, VoScriptCommand* statement);
void commandGetTimeSec(VoScript* script, VoScriptCommand* statement);
void commandNewUntangleString(VoScript* script, VoScriptCommand* statement);
void commandClearUntangleStrings(VoScript* script, VoScriptCommand* statement);
// Do the rotated world rectangles of two elements overlap (either order
// gives the same answer).
bool rectanglesCollide(const NSceneElement* first, const NSceneElement* second);
// A "hash" dictionary value: the scene save leaves its variable out.
bool isHashDictionary(const NValue* value);

// Script objects and their XML stores.
void commandDump(VoScript* script, VoScriptCommand* statement);
void commandObjToStore(VoScript* script, VoScriptCommand* statement);
void commandStoreToObj(VoScript* script, VoScriptCommand* statement);
void commandResetObj(VoScript* script, VoScriptCommand* statement);

// Shared by the conditions: compares two values by an operator text.
bool compareValues(const NValue* left, const NValue* right, const char* op);
// compareValues of p0 and p2 by the text of p1 (false when p1 is no text).
bool evaluateComparison(VoScript* script, VoScriptCommand* statement);
// The parameters first..last in script syntax into the shared 4,096-byte
// buffer; valid until its next use (main thread).
const char* joinParamValues(VoScript* script, VoScriptCommand* statement, int first, int last, bool withBlanks);

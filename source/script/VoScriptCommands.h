// Handlers of the script commands, one function per command, declared here
// so that the command table can name them. Each reads and writes its
// parameter slots through VoScript::resolve.
#pragma once

#include "VoScriptCommandTable.h"

struct NValue;
struct VoScriptBlock;

// Control flow and arithmetic.
void commandIf(VoScript* script, VoScriptCommand* statement);
void commandSet(VoScript* script, VoScriptCommand* statement);
void commandAdd(VoScript* script, VoScriptCommand* statement);
void commandCall(VoScript* script, VoScriptCommand* statement);
void commandPrint(VoScript* script, VoScriptCommand* statement);

// Event handlers.
void commandOn(VoScript* script, VoScriptCommand* statement);

// Contents: hand the request to the engine's loader.
void commandChangeContent(VoScript* script, VoScriptCommand* statement);
void commandPushContent(VoScript* script, VoScriptCommand* statement);
void commandPopContent(VoScript* script, VoScriptCommand* statement);

// Videos of elements.
void commandVideo(VoScript* script, VoScriptCommand* statement);
void commandVideoSeek(VoScript* script, VoScriptCommand* statement);
void commandVideoPlay(VoScript* script, VoScriptCommand* statement);
void commandVideoPause(VoScript* script, VoScriptCommand* statement);

// Shared by the conditions: compares two values by an operator text.
bool compareValues(const NValue* left, const NValue* right, const char* op);
// compareValues of p0 and p2 by the text of p1 (false when p1 is no text).
bool evaluateComparison(VoScript* script, VoScriptCommand* statement);
// The parameters first..last in script syntax into the shared 4,096-byte
// buffer; valid until its next use (main thread).
const char* joinParamValues(VoScript* script, VoScriptCommand* statement, int first, int last, bool withBlanks);

// The command table: one static row per script command (kind, name,
// signature letters, handler, parameter count), found by interned name
// through a pointer hash. Names are interned and counts set at engine start.
#pragma once

#include <cstdint>

class VoEngine;
class VoScript;
struct VoScriptCommand;

// Where a statement may stand and how the tick treats it.
enum VoScriptCommandKind : int32_t {
    COMMAND_ORDINARY = 0,  // runs in blocks that run
    COMMAND_INCLUDE = 1,   // parse time only
    COMMAND_INIT = 2,      // its block runs once in the init pass
    COMMAND_FUN = 3,       // declares a function
    COMMAND_TASK = 4,      // declares a task or action and its body
    COMMAND_ON = 5,        // signal handler
    COMMAND_EVENT = 6,     // task event handler ("on_click" ...)
};

using VoScriptCommandHandler = void (*)(VoScript* script, VoScriptCommand* statement);

struct VoScriptCommandInfo {
    int32_t kind;
    const char* name;       // the interned pointer once the engine started
    const char* signature;  // one letter per parameter slot
    VoScriptCommandHandler handler;  // null for include, init, fun, task, action
    int32_t parameterCount;          // the signature's length, set at start
    const char* word;                // the constant text of the name
};

namespace VoScriptCommandTable {
// Adds every command name to the engine's string table as a constant (no
// copy), unless the text is there already.
void internNames(VoEngine* engine);
// Engine start: every row's count becomes its signature's length, its name
// the interned pointer of theEngine (interning it when missing), and the
// lookup hash is rebuilt. Also installs the command-name check of the link
// pass. Main thread, before any script is parsed.
void setParameterCounts();
// The rows, the terminating empty row excluded.
int rowCount();
VoScriptCommandInfo* rows();
// A row by its text (tests and tools; not for hot paths).
VoScriptCommandInfo* findByText(const char* text);
}  // namespace VoScriptCommandTable

// The row whose name is that interned pointer; null for any other pointer
// (a text never interned cannot be a command).
const VoScriptCommandInfo* findCommandDef(const char* internedName);

// The shared handler of rows whose commands do nothing yet.
void commandNoEffect(VoScript* script, VoScriptCommand* statement);

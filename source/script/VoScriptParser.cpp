// Script files and the parser: which files a scene loads, text into blocks
// of statements ("include" spliced in place), and the load-time passes that
// run once per scene script: link (words become values), declaration
// (functions and tasks) and init (the "init" blocks).

#include "VoScript.h"

#include "NBraceTokenizer.h"
#include "NFileBuffer.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"
#include "VoScriptIncludeCache.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// How a statement loop or a parameter run ended.
enum ParseEnd {
    PARSE_END_OF_TEXT,  // the text ran out
    PARSE_CLOSED,       // a "}" closed the block
    PARSE_STOPPED,      // a stray "}" at the top level: the text is abandoned
    PARSE_END_OF_LINE,  // (parameters only) the statement's line ended
};

// Without a content there is no include cache; nested includes are then
// bounded here so that a file including itself cannot exhaust the stack.
constexpr int kIncludeDepthMax = 32;
// Blocks nest by recursion here and in every pass that walks them (link,
// declaration, runs, clones); deeper blocks are skipped so that bad data
// cannot exhaust the stack.
constexpr int kBlockDepthMax = 64;

// True for a token that is exactly one character long, so "{" matches but "{x" does not. An empty
// token fails on the first test and token[1] is not read.
bool isToken(const char* token, char c)
{
    return token[0] == c && token[1] == 0;
}

// Both letters accept a block. "B" differs in that the block gets its own table of locals, see
// parseParameters.
bool isBlockLetter(char c)
{
    return c == 'b' || c == 'B';
}

// Command words that vanish without a report, whatever follows them.
bool isSilentWord(const char* word)
{
    return (word[0] == '?' && word[1] == 0) || std::strcmp(word, "on_completed") == 0;
}

// Goes through the engine's string table first and hands findCommandDef the string stored there,
// not the tokenizer's. A word absent from the table is no command, and without an engine no word
// is one.
const VoScriptCommandInfo* lookupCommand(const char* word)
{
    if (!theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(word);
    return entry ? findCommandDef(entry->string) : nullptr;
}

// A successful next() with a null current marks the end of a line, so this stops there or when the
// text runs out.
void skipLine(NBraceTokenizer& tokens)
{
    while (tokens.next() && tokens.current) {
    }
}

// Reads past a block whose "{" was just read, nested blocks too, without
// recursing; false when the text ends first.
bool skipBlock(NBraceTokenizer& tokens)
{
    // Starts at 1 for the brace already read. For "a { b } c }" it goes 1, 2, 1, 0 and returns
    // true at the last brace.
    int open = 1;
    while (tokens.next()) {
        const char* token = tokens.current;
        if (!token || !token[0])
            continue;
        // The rest of a line after ";" is dropped first, so that braces written there do not upset
        // the count.
        if (token[0] == ';')
            skipLine(tokens);
        else if (isToken(token, '{'))
            open++;
        else if (isToken(token, '}') && --open == 0)
            return true;
    }
    return false;
}

// One row per conditional common file. More than one row can apply to a scene: with both
// hiddenObject and zoomZone set, common_zz and common_mho load, while common_ho is ruled out by
// its own test.
struct SceneScriptFile {
    const char* path;
    const char* name;
    bool (*applies)(const VoScene& scene);
};

// The common scripts of the scene kinds, in load order.
const SceneScriptFile kKindFiles[] = {
    {"data/scripts/common_zz.script", "common_zz", [](const VoScene& s) { return s.zoomZone != 0; }},
    {"data/scripts/common_mg.script", "common_mg", [](const VoScene& s) { return s.miniGame != 0; }},
    {"data/scripts/common_mho.script", "common_mho", [](const VoScene& s) { return s.hiddenObject && s.zoomZone; }},
    {"data/scripts/common_ho.script", "common_ho", [](const VoScene& s) { return s.hiddenObject && !s.zoomZone; }},
    {"data/scripts/common_iho.script", "common_iho", [](const VoScene& s) { return s.interactiveHo != 0; }},
    {"data/scripts/common_kho.script", "common_kho", [](const VoScene& s) { return s.kho != 0; }},
};
}  // namespace

// ---- records the parser makes ----

VoScriptCommand* VoScript::newStatement(const VoScriptCommandInfo* row)
{
    // A null row gives a statement without parameters. Otherwise the parameter count follows the
    // row, and the values are cleared so that slots the script leaves out read as empty in the
    // later passes.
    VoScriptCommand* statement = statementPool.produce();
    statement->row = row;
    statement->line = 0;
    const int n = row ? row->parameterCount : 0;
    statement->parameters = n > 0 ? parameterPool.produce(n) : nullptr;
    for (int i = 0; i < n; i++)
        statement->parameters[i].value.clear();
    return statement;
}

VoScriptBlock* VoScript::newBlock(bool withLocals)
{
    // Locals are made just for blocks that act as a frame; elsewhere the pointer stays null, and
    // users such as linkFormalParameter have to test it.
    VoScriptBlock* block = blockPool.produce();
    block->statements.count = 0;
    block->noSoundCommand = -1;
    block->locals = withLocals ? localTablePool.produce() : nullptr;
    return block;
}

// With front set, statements placed one after another end up in reverse: A, B, C put before X give
// C, B, A, X.
void VoScript::placeStatement(VoScriptBlock* block, VoScriptCommand* statement, bool front)
{
    if (front) {
        block->statements.insertAt(0);
        block->statements[0] = statement;
    } else {
        block->statements.append(statement);
    }
}

// A deep copy, with a fresh, separate table of locals where the source has one. Nested statements
// keep their order, since front is not passed down.
VoScriptBlock* VoScript::cloneBlock(const VoScriptBlock* source)
{
    VoScriptBlock* block = newBlock(source->locals != nullptr);
    cloneStatements(source, block, false);
    return block;
}

// Copies into a block that may already hold statements. Copies are needed because the link pass
// overwrites parameter values in place: two scenes sharing one parsed include would otherwise see
// each other's linked values.
void VoScript::cloneStatements(const VoScriptBlock* source, VoScriptBlock* block, bool front)
{
    block->noSoundCommand = -1;
    for (VoScriptCommand* original : source->statements) {
        if (!original)
            continue;
        VoScriptCommand* copy = newStatement(original->row);
        copy->line = original->line;
        for (int i = 0; i < copy->parameterCount(); i++) {
            // Nested blocks are cloned recursively, because they hold statements that get linked
            // too. Other values are simply assigned.
            const NValue& v = original->parameters[i].value;
            if (v.kind == NVALUE_BLOCK && v.pointer)
                copy->parameters[i].value.setPointer(NVALUE_BLOCK, cloneBlock(v.as<VoScriptBlock>()));
            else
                copy->parameters[i].value = v;
        }
        placeStatement(block, copy, front);
    }
}

// Silent while droppedDepth is above zero, so an unknown command with a block gives one report and
// not another for each problem inside that block.
void VoScript::parseError(const char* message, const char* name, int line)
{
    if (droppedDepth == 0)
        reportError(message, name, line);
}

// ---- files ----

void VoScript::loadSceneScripts()
{
    // All files go into the same topBlock, one after another. Their order here is therefore the
    // order in which the link, declaration and init passes meet the statements: common_pre, the
    // kind files, the scene's own script, common_post.
    if (!scene)
        return;
    loadSharedFile("data/scripts/common_pre.script", "common_pre");
    for (const SceneScriptFile& file : kKindFiles)
        if (file.applies(*scene))
            loadSharedFile(file.path, file.name);
    // A folder "data/scenes/attic" with the name "attic" gives "data/scenes/attic/attic.script".
    // Null parts become empty text, and snprintf cuts a longer path to fit the buffer.
    char path[1100];
    std::snprintf(path, sizeof(path), "%s/%s.script", scene->folder ? scene->folder : "", scene->name ? scene->name : "");
    // Must not go through loadSharedFile: that list keeps the path pointer itself, and this path
    // lives in a local buffer.
    loadFile(path, &topBlock, scene->name);
    loadSharedFile("data/scripts/common_post.script", "common_post");
}

// Missing files are recognised by the address of constantPath, not by its text. Callers must pass
// a string that outlives the content, such as the literals used here.
void VoScript::loadSharedFile(const char* constantPath, const char* name)
{
    // Every scene of a content asks for the same few common files; one that
    // is missing is looked for once per content, not once per scene.
    if (content)
        for (const char* missing : content->missingSharedScripts)
            if (missing == constantPath)
                return;
    // Without a content there is nowhere to remember the failure, and the file is tried again on
    // the next call.
    if (!loadFile(constantPath, &topBlock, name) && content)
        content->missingSharedScripts.append(constantPath);
}

bool VoScript::loadFile(const char* path, VoScriptBlock* block, const char* name)
{
    return loadFileInto(path, block, name, false);
}

// False means that no file was read. A file with script errors still returns true, and the
// statements parsed from it stay in the block.
bool VoScript::loadFileInto(const char* path, VoScriptBlock* block, const char* name, bool front)
{
    NFileBuffer file;
    if (!path || !file.read(path))
        return false;  // a missing file is no script error
    // The text lives no longer than this local buffer. Parameters outlast it because
    // parseParameters interns their words before storing them.
    parseText(file.data, block, name, front);
    return true;
}

void VoScript::parseText(const char* text, VoScriptBlock* block, const char* name, bool front)
{
    if (!text || !block)
        return;
    // A tokenizer holds a line and a token buffer (9 KB): kept off the stack,
    // which nested includes would otherwise stack up.
    std::unique_ptr<NBraceTokenizer> tokens(new NBraceTokenizer());
    tokens->lines.setText(text);
    // The second message appears just when the tokenizer still has something to return after the
    // stray "}", that is, when text is really being given up.
    if (parseBlock(*tokens, block, name, false, front) == PARSE_STOPPED && tokens->next())
        reportError("Parsing stopped!", name, tokens->lines.lineCount);
}

// Reads statements until the text ends or a "}" closes the block. parseParameters calls back into
// it for each nested block. With nested set it returns PARSE_CLOSED or PARSE_END_OF_TEXT, but not
// PARSE_STOPPED.
int VoScript::parseBlock(NBraceTokenizer& tokens, VoScriptBlock* block, const char* name, bool nested, bool front)
{
    for (;;) {
        if (!tokens.next()) {
            // Running out of text is the normal end of a file, but inside a block it means that
            // the closing brace is missing.
            if (nested)
                parseError("Expected }", name, tokens.lines.lineCount);
            return PARSE_END_OF_TEXT;
        }
        const char* word = tokens.current;
        if (!word || !word[0])
            continue;  // end of a line, or an empty line
        if (word[0] == ';') {
            skipLine(tokens);
            continue;
        }
        if (isToken(word, '}')) {
            if (nested)
                return PARSE_CLOSED;
            parseError("Found } without matching {", name, tokens.lines.lineCount);
            return PARSE_STOPPED;
        }

        // The statement goes into the block before its parameters are read; they are filled in
        // through the same pointer afterwards. An include is not placed at all: its record merely
        // carries the file word to includeFile.
        const VoScriptCommandInfo* row = lookupCommand(word);
        VoScriptCommand* statement = nullptr;
        if (row) {
            statement = newStatement(row);
            statement->line = tokens.lines.lineCount;
            if (row->kind != COMMAND_INCLUDE)
                placeStatement(block, statement, front && !nested);
        } else if (!isSilentWord(word)) {
            // The report does not end the statement. parseParameters still runs with a null
            // statement, so the rest of the line and any blocks after it are consumed and not
            // mistaken for commands.
            parseError("Unknown command", name, tokens.lines.lineCount);
        }

        // The include has to wait for this call, which reads the file word. It is spliced before
        // the end code is examined, so "{ include doors }" puts the contents in the block before
        // that block closes.
        const int end = parseParameters(tokens, statement, name);
        if (statement && row->kind == COMMAND_INCLUDE)
            includeFile(statement, block, name, front && !nested, tokens.lines.lineCount);
        // In "{ show a }" the brace follows a parameter on the same line, so parseParameters
        // consumes it on behalf of the enclosing block. It has to be passed on here or that block
        // would stay open.
        if (end == PARSE_CLOSED) {
            if (nested)
                return PARSE_CLOSED;
            parseError("Found } without matching {", name, tokens.lines.lineCount);
            return PARSE_STOPPED;
        }
    }
}

// The words and blocks after a command word, up to the end of its line (or a
// "}"); without a statement they are read and dropped.
int VoScript::parseParameters(NBraceTokenizer& tokens, VoScriptCommand* statement, const char* name)
{
    // The signature has one letter per parameter, and "at" is the next slot to fill. A dropped
    // statement has a count of 0, so nothing below indexes the signature or the parameters for it.
    const int count = statement ? statement->parameterCount() : 0;
    const char* signature = statement ? statement->row->signature : "";
    int at = 0;
    for (;;) {
        if (!tokens.next())
            return PARSE_END_OF_TEXT;
        const char* token = tokens.current;
        // Lines inside a nested block are consumed by parseBlock, so a statement continues after
        // its "}" on that same line and ends with the line where its last block closes.
        if (!token)
            return PARSE_END_OF_LINE;
        if (!token[0])
            continue;
        if (isToken(token, '}'))
            return PARSE_CLOSED;
        if (token[0] == ';') {
            skipLine(tokens);
            return PARSE_END_OF_LINE;
        }
        if (isToken(token, '{')) {
            // With 64 blocks open the next one is read past and takes no slot. Parsing then goes
            // on with the rest of the statement, so the outer braces still match up.
            if (blockDepth >= kBlockDepthMax) {
                parseError("Blocks nested too deeply", name, tokens.lines.lineCount);
                if (!skipBlock(tokens))
                    return PARSE_END_OF_TEXT;
                continue;
            }
            // A block goes to the first block letter at or after "at", and letters passed over
            // stay empty. With the signature "XXb" and "cmd a { }", "at" is 1, the block lands in
            // slot 2, slot 1 stays cleared and "at" becomes 3.
            int slot = -1;
            for (int k = at; k < count && slot < 0; k++)
                if (isBlockLetter(signature[k]))
                    slot = k;
            // A block is made and parsed even if no slot takes it, because its text must be read
            // up to the matching brace.
            VoScriptBlock* nestedBlock = newBlock(slot >= 0 && signature[slot] == 'B');
            // Silences parseError for everything inside the block of a dropped statement. It is a
            // counter because such blocks can nest.
            if (!statement)
                droppedDepth++;
            blockDepth++;
            const int end = parseBlock(tokens, nestedBlock, name, true, false);
            blockDepth--;
            if (!statement)
                droppedDepth--;
            if (slot >= 0) {
                // The block is attached even when the text ended inside it, so the statements read
                // so far are kept.
                statement->parameters[slot].value.setPointer(NVALUE_BLOCK, nestedBlock);
                at = slot + 1;
            } else if (statement) {
                parseError("Block is not expected here", name, tokens.lines.lineCount);
            }
            // PARSE_CLOSED is used up here: that brace belonged to the nested block, and this
            // statement may have more parameters.
            if (end == PARSE_END_OF_TEXT)
                return PARSE_END_OF_TEXT;
            continue;
        }
        if (!statement)
            continue;
        if (at >= count) {
            parseError("Too many parameters", name, tokens.lines.lineCount);
            continue;
        }
        // The token sits in the tokenizer's own buffer, so it is interned before being kept.
        // theEngine cannot be null here: a statement exists only if lookupCommand found its row,
        // which takes an engine.
        NValue& slot = statement->parameters[at].value;
        slot.setString(theEngine->intern(token));
        // An "X" parameter stays a literal string. Other words are marked NVALUE_WORD, which is
        // what the link pass looks for when it resolves references.
        if (signature[at] != 'X')
            slot.kind = NVALUE_WORD;
        at++;
    }
}

// Splices the named file into the block at the current place. A missing or unusable file word ends
// it without a report.
void VoScript::includeFile(VoScriptCommand* statement, VoScriptBlock* block, const char* name, bool front, int line)
{
    const NValue* word = statement->param(0);
    if (!word || (word->kind != NVALUE_WORD && word->kind != NVALUE_STRING) || !word->string)
        return;
    char path[1100];
    // A word with a slash is a path below data and must carry its own extension: "doors" gives
    // "data/scripts/doors.script", "scripts/lib/doors.script" gives
    // "data/scripts/lib/doors.script".
    if (std::strchr(word->string, '/'))
        std::snprintf(path, sizeof(path), "data/%s", word->string);
    else
        std::snprintf(path, sizeof(path), "data/scripts/%s.script", word->string);

    char message[1200];
    if (content && theEngine) {
        bool cycle = false;
        // The cache compares paths by pointer, so the local buffer must be interned first;
        // otherwise equal paths would not match and includes of a file within itself would go
        // unnoticed.
        VoScriptBlock* parsed = content->includeCache.find(content, theEngine->intern(path), word->string, &cycle);
        if (cycle) {
            std::snprintf(message, sizeof(message), "Include of %s within itself", word->string);
            parseError(message, name, line);
        }
        // A null result without a cycle is a file that could not be read, and it is passed over
        // silently. A parsed block stays in the cache untouched, and the including block receives
        // clones.
        if (parsed)
            cloneStatements(parsed, block, front);
        return;
    }
    if (includeDepth >= kIncludeDepthMax) {
        std::snprintf(message, sizeof(message), "Include of %s within itself", word->string);
        parseError(message, name, line);
        return;
    }
    // Counts the files open inside each other on this path. Here the text is parsed straight into
    // the target block, with no clone in between.
    includeDepth++;
    loadFileInto(path, block, word->string, front);
    includeDepth--;
}

// ---- link pass ----

void VoScriptBlock::link(VoScript* script)
{
    for (int i = 0; i < statements.count; i++) {
        VoScriptCommand* statement = statements[i];
        if (!statement)
            continue;
        script->currentStatement = statement;
        statement->link(script);
    }
    script->currentStatement = nullptr;
}

// Rewrites the parameters in place. Words become what parseReference finds for their signature
// letter, and nested blocks are linked recursively. Literal strings stay as they are, except for
// the formal parameters of a "fun".
void VoScriptCommand::link(VoScript* script)
{
    VoContent* content = script->content;
    const int count = parameterCount();
    const char* signature = row->signature;
    for (int i = 0; i < count; i++) {
        NValue& v = parameters[i].value;
        const char letter = signature[i];
        if (v.kind == NVALUE_BLOCK && v.pointer) {
            // A "b" block leaves currentFrame alone, so "%" names in it belong to the nearest
            // enclosing "B" block. The saved frame is put back afterwards for the parameters and
            // statements that follow.
            VoScriptBlock* block = v.as<VoScriptBlock>();
            // A "B" block is the local frame of every "%" name inside it.
            VoScriptBlock* saved = content ? content->currentFrame : nullptr;
            if (content && letter == 'B')
                content->currentFrame = block;
            block->link(script);
            // Linking the nested block left currentStatement null, so it is set again for the
            // remaining parameters of this statement.
            script->currentStatement = this;
            if (content)
                content->currentFrame = saved;
            continue;
        }
        if (row->kind == COMMAND_FUN && letter == 'X' && v.kind == NVALUE_STRING && v.string) {
            linkFormalParameter(script, i);
            continue;
        }
        if (v.kind == NVALUE_WORD)
            script->parseReference(letter, v.string, &v);
    }
}

// A "fun" formal parameter becomes a reference to the local of that name in
// the function's body.
void VoScriptCommand::linkFormalParameter(VoScript* script, int slot)
{
    NValue& v = parameters[slot].value;
    const char* word = v.string;
    if (word[0] != '%') {
        VoScript::reportTo(script->content, "Formal function parameters must start with %% - %s", word);
        return;
    }
    VoContent* content = script->content;
    VoScriptBlock* body = nullptr;
    // Looks from the last parameter backwards for the "B" block that serves as the body.
    for (int k = parameterCount() - 1; k >= 0 && !body; k--)
        if (row->signature[k] == 'B' && parameters[k].value.kind == NVALUE_BLOCK)
            body = parameters[k].value.as<VoScriptBlock>();
    if (!content || !body || !body->locals) {
        // With no body there is no local to refer to, and the value is emptied so that the bare
        // word does not remain as a parameter.
        v.clear();
        return;
    }
    // findVariable works with the current frame, so the body is made current for this one lookup
    // and the old frame is restored at once.
    VoScriptBlock* saved = content->currentFrame;
    content->currentFrame = body;
    VoScriptVariable* local = script->findVariable(word);
    content->currentFrame = saved;
    v.setPointer(NVALUE_VARIABLE, local);
}

// ---- declaration pass ----

void VoScriptBlock::declare(VoScript* script, VoScriptTask* task)
{
    script->setCurrentTask(task);
    for (int i = 0; i < statements.count; i++) {
        VoScriptCommand* statement = statements[i];
        if (!statement)
            continue;
        script->currentStatement = statement;
        switch (statement->row->kind) {
        case COMMAND_FUN:
            script->declareFunction(statement, task);
            break;
        case COMMAND_TASK:
            // A task statement inside another task's body is passed over without a report.
            if (!task)
                script->declareTask(statement);
            break;
        case COMMAND_EVENT:
            if (!task)
                VoScript::reportTo(script->content, "%s outside of task/action block", statement->row->word);
            break;
        case COMMAND_ORDINARY:
            VoScript::reportTo(script->content, "%s cannot be used as root command", statement->row->word);
            break;
        default:
            break;
        }
        // The body just declared changed the current task.
        script->setCurrentTask(task);
    }
    script->currentStatement = nullptr;
    script->setCurrentTask(nullptr);
}

// A later declaration of the same function replaces the earlier statement and owner.
void VoScript::defineFunction(VoScriptFunction* function, VoScriptCommand* statement, VoScriptTask* task)
{
    if (!function)
        return;
    function->definingStatement = statement;
    function->owningTask = task;
    function->definedValue.setNumber(1);
}

// Handles the forms the name can have after linking: a plain function, ".name" inside a task, and
// "object.name" at the top level where the object is an inventory item or a task.
void VoScript::declareFunction(VoScriptCommand* statement, VoScriptTask* task)
{
    NValue* first = statement->param(0);
    if (first && first->kind == NVALUE_FUNCTION && first->pointer) {
        defineFunction(first->as<VoScriptFunction>(), statement, task);
        return;
    }
    if (!first || first->kind != NVALUE_PROPERTY || !first->pointer) {
        reportTo(content, "Invalid function declaration");
        return;
    }
    NValueProperty* property = first->as<NValueProperty>();
    if (!property->name) {
        reportTo(content, "Invalid property of task-function");
        return;
    }
    char functionName[1100];
    if (task) {
        // ".name" inside a task body: a function of that task.
        if (!property->object.isNone()) {
            reportTo(content, "Task-function inside task should be named .function-name");
            return;
        }
        // Function "open" in task "door" is registered as "@door.open". It is also stored as the
        // task's property "open", so it can be reached by either route.
        std::snprintf(functionName, sizeof(functionName), "@%s.%s", task->name ? task->name : "", property->name);
        VoScriptFunction* function = findFunction(functionName);
        defineFunction(function, statement, task);
        task->properties.find(property->name, true)->value.setPointer(NVALUE_FUNCTION, function);
        return;
    }
    NValue* object = resolve(&property->object, false);
    if (object && object->kind == NVALUE_ITEM && object->pointer) {
        VoInventoryItem* item = object->as<VoInventoryItem>();
        NValue* slot = item->getProperty(property->name);
        // An item that gives no slot for this property is left as it is, and the function is not
        // declared.
        if (!slot)
            return;
        // Item functions use "^" where task functions use "@", so an item and a task of the same
        // name do not clash. They have no owning task.
        std::snprintf(functionName, sizeof(functionName), "^%s.%s", item->name ? item->name : "", property->name);
        VoScriptFunction* function = findFunction(functionName);
        defineFunction(function, statement, nullptr);
        slot->setPointer(NVALUE_FUNCTION, function);
        return;
    }
    if (object && object->kind == NVALUE_TASK && object->pointer) {
        VoScriptTask* owner = object->as<VoScriptTask>();
        std::snprintf(functionName, sizeof(functionName), "@%s.%s", owner->name ? owner->name : "", property->name);
        // The owner may belong to another script. The function is then looked up there, so that it
        // sits with the task and not with the declaring script.
        VoScriptFunction* function = owner->script ? owner->script->findFunction(functionName) : findFunction(functionName);
        defineFunction(function, statement, owner);
        owner->properties.find(property->name, true)->value.setPointer(NVALUE_FUNCTION, function);
        return;
    }
    reportTo(content, "Invalid task of task-function");
}

void VoScript::declareTask(VoScriptCommand* statement)
{
    NValue* first = statement->param(0);
    if (!first)
        return;
    VoScriptTask* task = nullptr;
    if (first->kind == NVALUE_TASK)
        task = first->as<VoScriptTask>();
    else if (first->kind == NVALUE_STRING && first->string)
        task = findTask(first->string);
    if (!task)
        return;
    // Stores the task in the statement itself. runInit depends on this: it skips task statements
    // whose first parameter is not of kind NVALUE_TASK.
    first->setPointer(NVALUE_TASK, task);
    // Has to be settled before any addSubTask call, which copies the flag.
    if (std::strcmp(statement->row->word, "task") == 0)
        task->isTask = 1;

    VoScriptCommand* defining = statement;
    // A second declaration is reported and does not replace the first: binding and body below are
    // taken from the statement that defined the task.
    if (task->definingStatement && task->definingStatement != statement) {
        reportTo(content, "Duplicate task declaration: %s:%s", scene && scene->name ? scene->name : "",
                 task->name ? task->name : "");
        defining = task->definingStatement;
    } else {
        task->definingStatement = statement;
    }
    task->state = 1;

    // Parameter 1 is the variable the task is bound to and parameter 2 its body; either may be
    // absent. The variable is resolved here, so the task is bound to the value it has at
    // declaration.
    NValue* binding = defining->param(1);
    NValue* bodyValue = defining->param(2);
    VoScriptBlock* body = bodyValue && bodyValue->kind == NVALUE_BLOCK ? bodyValue->as<VoScriptBlock>() : nullptr;
    NValue* bound = binding && binding->kind == NVALUE_VARIABLE ? resolve(binding, false) : nullptr;
    if (bound && bound->kind == NVALUE_ELEMENT && bound->pointer) {
        task->element = bound->as<NSceneElement>();
        task->elementValue.setPointer(NVALUE_ELEMENT, task->element);
        if (body)
            body->declare(this, task);
        return;
    }
    // An array gives one sub-task per element, and the body is declared for those instead of for
    // the task. Arrays are opened one level deep: [a, [b, c], [[d]]] makes sub-tasks for a, b and
    // c, while d is skipped. An empty array makes none, and the body is not declared.
    if (bound && bound->kind == NVALUE_ARRAY && bound->pointer) {
        NValueArray* array = bound->as<NValueArray>();
        for (int i = 0; i < array->count; i++) {
            NValue* entry = (*array)[i];
            if (!entry || !entry->pointer)
                continue;
            if (entry->kind == NVALUE_ELEMENT) {
                addSubTask(task, entry->as<NSceneElement>(), body);
            } else if (entry->kind == NVALUE_ARRAY) {
                NValueArray* inner = entry->as<NValueArray>();
                for (int k = 0; k < inner->count; k++) {
                    NValue* e = (*inner)[k];
                    if (e && e->kind == NVALUE_ELEMENT && e->pointer)
                        addSubTask(task, e->as<NSceneElement>(), body);
                }
            }
        }
        return;
    }
    if (body)
        body->declare(this, task);
}

// The sub-tasks share one body block and one defining statement; what differs is the element. The
// body is declared again for each of them, with that sub-task as the current one.
void VoScript::addSubTask(VoScriptTask* task, NSceneElement* element, VoScriptBlock* body)
{
    VoScriptTask* sub = taskPool.produce();
    sub->init(this, nullptr);
    sub->isTask = task->isTask;
    sub->element = element;
    sub->elementValue.setPointer(NVALUE_ELEMENT, element);
    sub->state = 1;
    sub->definingStatement = task->definingStatement;
    task->subTasks.append(sub);
    if (body)
        body->declare(this, sub);
}

// ---- init pass ----

void VoScriptBlock::runInit(VoScript* script)
{
    VoContent* content = script->content;
    for (int i = 0; i < statements.count; i++) {
        VoScriptCommand* statement = statements[i];
        if (!statement)
            continue;
        script->currentStatement = statement;
        if (statement->row->kind == COMMAND_INIT) {
            NValue* p = statement->param(0);
            if (!p || p->kind != NVALUE_BLOCK || !p->pointer)
                continue;
            // The init block is its own local frame while it runs, and its locals are cleared
            // first so that it starts without old values.
            VoScriptBlock* block = p->as<VoScriptBlock>();
            VoScriptBlock* saved = content ? content->currentFrame : nullptr;
            if (content)
                content->currentFrame = block;
            block->clearLocals();
            block->run(script);
            if (content)
                content->currentFrame = saved;
            continue;
        }
        if (statement->row->kind != COMMAND_TASK)
            continue;
        NValue* taskValue = statement->param(0);
        NValue* bodyValue = statement->param(2);
        if (!taskValue || taskValue->kind != NVALUE_TASK || !taskValue->pointer || !bodyValue ||
            bodyValue->kind != NVALUE_BLOCK || !bodyValue->pointer)
            continue;
        VoScriptTask* task = taskValue->as<VoScriptTask>();
        VoScriptBlock* body = bodyValue->as<VoScriptBlock>();
        // A task with sub-tasks does not run the inits for itself. They run once per sub-task,
        // with that one current, so a task bound to three elements runs its init blocks three
        // times.
        if (task->subTasks.count == 0) {
            script->setCurrentTask(task);
            body->runInit(script);
        } else {
            for (int k = 0; k < task->subTasks.count; k++) {
                script->setCurrentTask(task->subTasks[k]);
                body->runInit(script);
            }
        }
        script->setCurrentTask(nullptr);
    }
    script->currentStatement = nullptr;
}

// ---- the passes over one scene's script ----

void VoScript::setLoadScene(VoScene* loading)
{
    if (content)
        content->currentScene = loading;
    // Climbs at most two parents. A scene without a parent fills all three names itself. With
    // parent P and grandparent G, the loading scene is active, P is main and G is root; if P has
    // no parent, P is both main and root.
    VoScene* main = loading && loading->parent ? loading->parent : loading;
    VoScene* top = main && main->parent ? main->parent : main;
    // The variables are looked up in the root script, not in this one.
    VoScript* root = rootScript();
    const struct {
        const char* name;
        VoScene* value;
    } rows[] = {{"##active_scene", loading}, {"##main_scene", main}, {"##root_scene", top}};
    for (const auto& r : rows)
        if (VoScriptVariable* v = root->findVariable(r.name))
            v->value->setPointer(NVALUE_SCENE, r.value);
}

// The whole top block is linked before anything is declared, because the declaration pass tests
// for the functions, properties, tasks and variables that linking puts in place of words.
void VoScript::linkAndDeclare()
{
    setLoadScene(scene);
    topBlock.link(this);
    setLoadScene(nullptr);
    setLoadScene(scene);
    topBlock.declare(this, nullptr);
    setLoadScene(nullptr);
}

// To be called after linkAndDeclare, since runInit skips task statements that still hold a plain
// name.
void VoScript::runInitBlocks()
{
    setLoadScene(scene);
    topBlock.runInit(this);
    setLoadScene(nullptr);
}

// ---- the include cache ----

VoScriptIncludeCache::~VoScriptIncludeCache()
{
    // The cached blocks were made by this parser, so pointers returned by find must not be used
    // after this point. The clones made from them come from the including script's own pools.
    delete parser;
}

// Parses a file on its first request and returns the same block afterwards. The path must be
// interned, as it is compared by address. Null means either a cycle, with the flag set, or a file
// that could not be read; the latter is remembered too, so the file is not tried again.
VoScriptBlock* VoScriptIncludeCache::find(VoContent* content, const char* path, const char* name, bool* cycle)
{
    *cycle = false;
    for (const Entry& e : entries) {
        if (e.path != path)
            continue;
        *cycle = e.parsing;
        return e.parsing ? nullptr : e.block;
    }
    if (!parser)
        parser = new VoScript(content, nullptr);
    // The entry must exist before parsing starts. If a includes b and b includes a, the inner
    // request finds a still marked as parsing and reports a cycle, where it would otherwise
    // recurse without end.
    entries.append(Entry{path, nullptr, true});
    const int index = entries.count - 1;
    VoScriptBlock* block = parser->newBlock(false);
    // Problems in the text are reported during this one parse, under the name used by the first
    // include, and not again for later ones.
    const bool read = parser->loadFile(path, block, name);
    // Entries may have grown while nested includes were parsed.
    entries[index].block = read ? block : nullptr;
    entries[index].parsing = false;
    return entries[index].block;
}

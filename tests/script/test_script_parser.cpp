// The command table and the parser: rows and counts, the exact parse and
// declaration messages (each a script text and the messages it gives), the
// statement shape ("if" slots, "} else {", early blocks), "include", the
// scene's file order and the init pass over tasks.

#include "ScriptRunFixture.h"

#include <cstring>
#include <set>

// Each test feeds script text to the parser and checks what comes out: the statement tree, the
// variables left behind by the init blocks, or the ordered list of reported errors. Tests that go
// through load read variables straight after it, so load has to parse, link and run the init
// blocks before it returns. The others call parseText, or loadSceneScripts, linkAndDeclare and
// runInitBlocks in that order, to look at the state between the steps. Tests that run several
// texts in a loop make a new scene for each, so nothing declared by one text reaches the next.
TEST_F(ScriptRunFixture, CommandTableRows)
{
    // The structural words (include, init, fun, task, action) have no handler, while the event
    // words and ordinary commands do. "action" shares its kind with "task", so only the word tells
    // them apart. Spellings such as "screenshoot" and "beizer_animate" are exact lookup keys:
    // respelling a row makes its lookup here return null.
    const struct {
        const char* name;
        int kind;
        int count;
        bool handler;
    } cases[] = {
        {"include", COMMAND_INCLUDE, 1, false}, {"init", COMMAND_INIT, 1, false},
        {"fun", COMMAND_FUN, 10, false},        {"task", COMMAND_TASK, 3, false},
        {"action", COMMAND_TASK, 3, false},     {"on", COMMAND_ON, 2, true},
        {"on_click", COMMAND_EVENT, 2, true},   {"on_mouse_out", COMMAND_EVENT, 1, true},
        {"if", COMMAND_ORDINARY, 6, true},      {"if4", COMMAND_ORDINARY, 18, true},
        {"math", COMMAND_ORDINARY, 20, true},   {"quit", COMMAND_ORDINARY, 0, true},
        {"call", COMMAND_ORDINARY, 9, true},    {"print", COMMAND_ORDINARY, 8, true},
        {"screenshoot", COMMAND_ORDINARY, 1, true}, {"beizer_animate", COMMAND_ORDINARY, 4, true},
        {"sp_dettach_element", COMMAND_ORDINARY, 2, true}, {"reset_obj", COMMAND_ORDINARY, 1, true},
    };
    for (const auto& c : cases) {
        const VoScriptCommandInfo* row = findCommandDef(engine.intern(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->kind, c.kind) << c.name;
        EXPECT_EQ(row->parameterCount, c.count) << c.name;
        EXPECT_EQ(row->handler != nullptr, c.handler) << c.name;
    }
    // Every row is found under its own name, and names are unique.
    std::set<std::string> names;
    for (int i = 0; i < VoScriptCommandTable::rowCount(); i++) {
        const VoScriptCommandInfo& row = VoScriptCommandTable::rows()[i];
        // insert(...).second is false when the word is already in the set, so this catches a
        // second row with the same word.
        EXPECT_TRUE(names.insert(row.word).second) << row.word;
        // Compares addresses: the lookup must return this very row, not a copy or another row with
        // equal contents.
        EXPECT_EQ(findCommandDef(row.name), &row) << row.word;
    }
    // The exact count makes adding or removing a row a deliberate change, which has to be made
    // here too.
    EXPECT_EQ(VoScriptCommandTable::rowCount(), 185);
    // Reads the entry just past the counted rows, so the table must keep one terminating row that
    // rowCount() leaves out.
    EXPECT_STREQ(VoScriptCommandTable::rows()[VoScriptCommandTable::rowCount()].word, "");
    EXPECT_EQ(findCommandDef(nullptr), nullptr);
    // Lookup is case sensitive, and a word that is interned but names no command (the next check)
    // also gives null.
    EXPECT_EQ(findCommandDef(engine.intern("Show")), nullptr);
    EXPECT_EQ(findCommandDef(engine.intern("office")), nullptr);
}

TEST_F(ScriptRunFixture, VocabularyInternsCommandNamesAsConstants)
{
    VoEngine other;
    VoScriptCommandTable::internNames(&other);
    const VoScriptCommandInfo* row = VoScriptCommandTable::findByText("change_content");
    // EXPECT_EQ on C strings compares pointers, so this holds only if the engine hands out the
    // table's own characters as the interned string. Equal text in a separate copy would fail.
    EXPECT_EQ(other.intern("change_content"), row->word);
    // Points the global back at the fixture's engine before `other` is destroyed at the end of
    // this body; left alone, later code could reach a dead engine.
    theEngine = &engine;
}

namespace {
struct MessageCase {
    // A script text and the full list of errors it must give, in order. An empty list means the
    // text must be accepted without any report.
    const char* text;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(ScriptRunFixture, ParseAndDeclarationMessages)
{
    const MessageCase cases[] = {
        {"show door", {"Error: show cannot be used as root command"}},
        {"frobnicate 1 2\ninit {\n}", {"Error in script office, line 1: Unknown command"}},
        {"Show door", {"Error in script office, line 1: Unknown command"}},
        {"init {\n set #a 1 2 3\n}",
         {"Error in script office, line 2: Too many parameters", "Error in script office, line 2: Too many parameters"}},
        {"init {\n set #a 1 { set #b 2 }\n}", {"Error in script office, line 2: Block is not expected here"}},
        {"init {\n quit {\n }\n}", {"Error in script office, line 3: Block is not expected here"}},
        {"}\ninit {\n}", {"Error in script office, line 1: Found } without matching {", "Error in script office, line 1: Parsing stopped!"}},
        {"init {\n set #a 1", {"Error in script office, line 2: Expected }"}},
        {"fun &f %a b {\n}", {"Error: Formal function parameters must start with % - b"}},
        {"task t1 $door {\n}\ntask t1 $door {\n}", {"Error: Duplicate task declaration: office:t1"}},
        {"on_click {\n}", {"Error: on_click outside of task/action block"}},
        {"task t1 $door {\n on_click {\n }\n show door\n}", {"Error: show cannot be used as root command"}},
        {"fun show {\n}", {"Error: Command name used as name of function - office:show"}},
        {"task t1 $door {\n fun &f.x {\n }\n}", {"Error: Task-function inside task should be named .function-name"}},
        {"fun .x {\n}", {"Error: Invalid task of task-function"}},
        {"fun @t1. {\n}", {"Error: Invalid property of task-function"}},
        {"fun 5 {\n}", {"Error: Invalid function declaration"}},
        {"? anything { at all }\non_completed x y z\n; a comment { with braces\ninit { ; trailing\n}", {}},
        {"init {\n set %x 1\n}\nset %y 1", {"Error: Local variable outside special block - %y", "Error: set cannot be used as root command"}},
    };
    for (const MessageCase& c : cases) {
        messages.clear();
        // Reset by hand, because line-by-line results are compared per case below and a flag left
        // over from an earlier failing text would spoil the cases that expect none.
        content->errorFlag = false;
        // Several texts declare a task t1. In a shared script the second of them would add a
        // duplicate declaration error to its list.
        VoScene* s = addScene("office");  // a fresh script each case; same name in messages
        s->addElement("door");
        // Binds $door to the element's own value before loading, since the tasks in these texts
        // name $door as their element.
        s->script->findVariable("$door", &s->findElement("door")->selfValue);
        load(c.text, s->script);
        EXPECT_EQ(errors(), c.messages) << c.text;
        EXPECT_EQ(content->errorFlag, !c.messages.empty()) << c.text;
    }
}

TEST_F(ScriptRunFixture, OffendingItemsAreDroppedAndTheStatementKept)
{
    // The surplus 2 and the unexpected block are thrown away, but both set statements still run.
    // Were the block run as well, #b would end as 4 instead of 3.
    load("init {\n set #a 1 2\n set #b 3 { add #b 1 }\n}");
    EXPECT_EQ(num("#a"), 1);
    EXPECT_EQ(num("#b"), 3);
}

TEST_F(ScriptRunFixture, IfFillsItsSixSlots)
{
    // Only parsed, not linked or run, so the slots can be inspected as the parser left them. The
    // first statement fills all six in order: %a, =, 1, block, else, block.
    script->parseText("if %a = 1 { set %b 2 } else { set %b 3 }\nif %a { set %c 1 }", &script->topBlock, "office", false);
    ASSERT_EQ(script->topBlock.statements.count, 2);
    VoScriptCommand* st = script->topBlock.statements[0];
    const int32_t kinds[] = {NVALUE_WORD, NVALUE_WORD, NVALUE_WORD, NVALUE_BLOCK, NVALUE_WORD, NVALUE_BLOCK};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(st->param(i)->kind, kinds[i]) << i;
    EXPECT_STREQ(st->param(4)->string, "else");
    EXPECT_EQ(st->param(3)->as<VoScriptBlock>()->statements.count, 1);
    // A block given early lands in the first block slot; the skipped stay none.
    VoScriptCommand* early = script->topBlock.statements[1];
    // "if %a { ... }" has one word before its block: the word takes slot 0, the block jumps to
    // slot 3, and slots 1 and 2 stay empty.
    EXPECT_EQ(early->param(0)->kind, NVALUE_WORD);
    EXPECT_TRUE(early->param(1)->isNone());
    EXPECT_TRUE(early->param(2)->isNone());
    EXPECT_EQ(early->param(3)->kind, NVALUE_BLOCK);
    // Without an else part the second block slot is empty too, so code that runs an "if" must test
    // it before use.
    EXPECT_TRUE(early->param(5)->isNone());
}

TEST_F(ScriptRunFixture, IfElseRunsTheChosenBlock)
{
    const struct {
        const char* text;
        // The value #b must hold once the init block has run. The 1.00005 cases show that
        // comparison has a tolerance: 1 < 1.00005 is false, so #b keeps its 7. Two variables that
        // were never set compare as equal, which gives 11.
        float b;
    } cases[] = {
        {"init {\n set %a 1\n if %a = 1 { set #b 2 } else { set #b 3 }\n}", 2},
        {"init {\n set %a 2\n if %a = 1 { set #b 2 } else { set #b 3 }\n}", 3},
        {"init {\n set %a 2\n if %a > 1 {\n  set #b 4\n } else {\n  set #b 5\n }\n}", 4},
        {"init {\n set %a 0\n if %a > 1 {\n  set #b 4\n } else {\n  set #b 5\n }\n}", 5},
        {"init {\n if 1 <= 1.00005 { set #b 6 }\n}", 6},
        {"init {\n set #b 7\n if 1 < 1.00005 { set #b 8 }\n}", 7},
        {"init {\n if door = door { set #b 9 } else { set #b 10 }\n}", 9},
        {"init {\n if #none = #none2 { set #b 11 } else { set #b 12 }\n}", 11},
    };
    for (const auto& c : cases) {
        // A new scene gives an empty variable table, so #b left by the previous case cannot make
        // this one pass.
        VoScene* s = addScene("office");
        load(c.text, s->script);
        EXPECT_EQ(num("#b", s->script), c.b) << c.text;
    }
}

TEST_F(ScriptRunFixture, IncludeSplicesFilesInPlace)
{
    // A bare name such as extras is looked up in data/scripts with .script added, while
    // sounds/extra.script is taken relative to data.
    writeFile("data/scripts/extras.script", "set #x 1\nadd #n 1\n");
    writeFile("data/sounds/extra.script", "set #y 2\n");
    writeFile("data/scripts/broken.script", "bogus\n");
    // The file includes itself on its first line; the statement after it shows whether the
    // remainder of the file survives when the cycle is cut.
    writeFile("data/scripts/loop.script", "include loop\nadd #loops 1\n");
    // #n goes 0, 1, 2 through the two includes of extras. The missing file adds nothing and, as
    // the error list below shows, reports nothing.
    load("init {\n set #n 0\n include extras\n include sounds/extra.script\n include extras\n include missing\n include broken\n include broken\n}\n"
         "init {\n include loop\n}");
    EXPECT_EQ(num("#x"), 1);
    EXPECT_EQ(num("#y"), 2);
    EXPECT_EQ(num("#n"), 2);      // included twice, run twice
    EXPECT_EQ(num("#loops"), 1);  // the cycle is cut, the rest kept
    // A file's errors are reported once, under the include word.
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error in script broken, line 1: Unknown command",
                                                  "Error in script loop, line 1: Include of loop within itself"}));
}

TEST_F(ScriptRunFixture, SceneFilesLoadInOrderAndAStrayBraceStopsOneFile)
{
    office->folder = engine.intern("data/rooms");
    // With both this flag and hiddenObject set, common_zz and common_mho are loaded and common_ho
    // is not.
    office->zoomZone = 1;
    office->hiddenObject = 1;
    writeFile("data/scripts/common_pre.script", "init {\n set #order 1\n}\n}\ninit {\n set #lost 1\n}\n");
    // An unknown command costs only its own statement, so the set on the next line still runs.
    writeFile("data/scripts/common_zz.script", "init {\n mul_never_run\n set #order 2\n}\n");
    writeFile("data/scripts/common_mho.script", "init {\n set #mho 1\n}\n");
    writeFile("data/scripts/common_ho.script", "init {\n set #ho 1\n}\n");
    writeFile("data/rooms/office.script", "init {\n add #order 10\n}\n");
    writeFile("data/scripts/common_post.script", "init {\n add #order 100\n}\n");
    script->loadSceneScripts();
    // The files are all parsed before anything is linked, and linked before any init block runs.
    script->linkAndDeclare();
    script->runInitBlocks();
    // Follows the file order: common_pre sets 1, common_zz sets 2, office.script adds 10 and
    // common_post adds 100, giving 112. Had common_zz run last, its set would have wiped the sums
    // and left 2.
    EXPECT_EQ(num("#order"), 112);
    EXPECT_EQ(num("#mho"), 1);
    EXPECT_TRUE(var("#ho")->isNone());
    EXPECT_TRUE(var("#lost")->isNone());
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error in script common_pre, line 4: Found } without matching {",
                                                  "Error in script common_pre, line 4: Parsing stopped!",
                                                  "Error in script common_zz, line 2: Unknown command"}));
}

TEST_F(ScriptRunFixture, MissingSceneScriptIsNoError)
{
    // No office.script is written. Loading has to go on to the files after it, which #post proves.
    writeFile("data/scripts/common_post.script", "init {\n set #post 1\n}\n");
    script->loadSceneScripts();
    script->linkAndDeclare();
    script->runInitBlocks();
    EXPECT_EQ(num("#post"), 1);
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(content->errorFlag);
}

TEST_F(ScriptRunFixture, FrontTextsGoFirstInReverse)
{
    load("init {\n set #a 1\n}");
    // The last argument puts each parsed statement at the head of the block. The init with 2 goes
    // in front, then the init with 3 goes in front of that, which reverses them.
    script->parseText("init {\n set #first 2\n}\ninit {\n set #first 3\n}", &script->topBlock, "inline task_ho", true);
    ASSERT_EQ(script->topBlock.statements.count, 3);
    // The statements were added after load had linked the block, so they need linking before they
    // can run.
    script->topBlock.link(script);
    script->runInitBlocks();
    // The init written first runs later and wins. In written order the result would be 3.
    EXPECT_EQ(num("#first"), 2);  // order: the 3, the 2, then the file's init
    script->parseText("bogus", &script->topBlock, "inline task_ho", true);
    EXPECT_EQ(errors().back(), "Error in script inline task_ho, line 1: Unknown command");
}

TEST_F(ScriptRunFixture, TasksBoundToElementArraysGetSubTasks)
{
    for (const char* name : {"d_01", "d_02", "d_03"}) {
        NSceneElement* e = office->addElement(name);
        // The "_01" to "_03" endings gather the three elements into the array $d. This must come
        // before load, because the task looks at $d when it is declared.
        script->findVariable((std::string("$") + name).c_str(), &e->selfValue);
    }
    // "#$" stands for the element of the task being run, so #last and #bound record which element
    // each init ran for.
    load("task t_d $d {\n init {\n  add #count 1\n  set #last #$\n }\n fun .go {\n }\n}\naction a_door $door {\n init {\n  set #bound #$\n }\n}\ntask t_free {\n}");
    VoScriptTask* t = script->findTask("t_d");
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(t->isTask, 1);
    ASSERT_EQ(t->subTasks.count, 3);
    // Sub-tasks are packed: cell 0 of $d is empty and gets none, so the element in cell 3 belongs
    // to sub-task 2.
    EXPECT_EQ(t->subTasks[2]->element, office->findElement("d_03"));
    EXPECT_EQ(t->subTasks[0]->state, 1);
    // The init runs once for each sub-task and not once more for t_d itself, which would make 4.
    EXPECT_EQ(num("#count"), 3);
    EXPECT_EQ(var("#last")->pointer, office->findElement("d_03"));
    VoScriptTask* a = script->findTask("a_door");
    EXPECT_EQ(a->isTask, 0);
    EXPECT_EQ(a->element, door);
    EXPECT_EQ(var("#bound")->pointer, door);
    EXPECT_EQ(script->findTask("t_free")->state, 1);
    // findTask gives a record even for a name nobody declared. Test its state, not the pointer, to
    // learn whether the task exists.
    EXPECT_EQ(script->findTask("never")->state, 0);
    // The current task and its root variables are cleared after the passes.
    EXPECT_EQ(content->currentTask, nullptr);
    EXPECT_TRUE(var("#@", root->script)->isNone());
    EXPECT_TRUE(errors().empty());
}

TEST_F(ScriptRunFixture, FunctionDeclarations)
{
    // Four ways to declare: a free function, .go and &inner inside a task, and @t1.later outside
    // the task but attached to it by name.
    load("fun &f %a {\n}\ntask t1 $door {\n fun .go {\n }\n fun &inner {\n }\n}\nfun @t1.later {\n}");
    VoScriptFunction* f = script->findFunction("f");
    EXPECT_EQ(f->definedValue.number, 1);
    EXPECT_EQ(f->owningTask, nullptr);
    VoScriptTask* t = script->findTask("t1");
    VoScriptFunction* go = script->findFunction("@t1.go");
    EXPECT_EQ(go->owningTask, t);
    // A task function is also stored as a property of its task, under the name without the dot,
    // and must point to the same record that findFunction returns.
    EXPECT_EQ(t->properties.find(engine.intern("go"), false)->value.pointer, go);
    // A "&" function declared inside a task is found by its plain name, yet still belongs to that
    // task.
    EXPECT_EQ(script->findFunction("inner")->owningTask, t);
    EXPECT_EQ(script->findFunction("@t1.later")->owningTask, t);
    // As with tasks, an undeclared name gives a record; only the empty definedValue tells that it
    // has no body.
    EXPECT_TRUE(script->findFunction("undeclared")->definedValue.isNone());
}

TEST_F(ScriptRunFixture, RunawayBlockNestingIsCutNotFollowed)
{
    // Far deeper than any script nests: parsing (and every pass after it)
    // would recurse once per level.
    const int levels = 100000;
    std::string text = "init {\n set #n 0\n";
    for (int i = 0; i < levels; i++)
        text += "if 1 = 1 {\nadd #n 1\n";
    // The closing braces of the dropped levels must still be paired off. If they were not, they
    // would close the init block early and the set of #after would land at the root.
    for (int i = 0; i < levels; i++)
        text += "}\n";
    text += "set #after 1\n}\n";
    load(text.c_str());
    // The outer levels are kept and run, the statement after them too.
    EXPECT_GT(num("#n"), 10);
    // Each level that is kept adds 1, so #n is the depth that ran. The bounds leave the exact
    // limit free to change.
    EXPECT_LT(num("#n"), levels);
    EXPECT_EQ(num("#after"), 1);
    // The cut is reported once, not once for each level that was dropped.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Blocks nested too deeply"), std::string::npos);
}

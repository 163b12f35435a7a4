// The line reader, the token reader and the brace tokenizer on raw bytes.

#include "NBraceTokenizer.h"
#include "NLineReader.h"
#include "NTokenReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the line reader, the token reader and the brace tokenizer over small texts and compares all
// that they deliver. allLines, allTokens and braceTokens each drive one reader until it reports
// the end and copy each result into a vector, so a table row needs just a text and the expected
// list. Separate tests cover the length limits and the state a line reader carries from one text
// to the next.
std::vector<std::string> allLines(const char* text)
{
    NLineReader r;
    r.setText(text);
    std::vector<std::string> out;
    while (r.readLine())
        out.push_back(r.line);
    return out;
}

std::vector<std::string> allTokens(const std::string& text, char separator)
{
    NTokenReader r;
    // Set before the first token is read, since it decides where tokens end.
    r.separator = separator;
    r.setSource(text.c_str());
    std::vector<std::string> out;
    while (r.next())
        out.push_back(r.token);
    return out;
}

// "|" stands for the end of a line.
std::vector<std::string> braceTokens(const char* text)
{
    NBraceTokenizer t;
    // The tokenizer takes its text through the line reader it holds.
    t.lines.setText(text);
    std::vector<std::string> out;
    // A null current marks the end of a line, while false from next marks the end of the text.
    while (t.next())
        out.push_back(t.current ? t.current : "|");
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TextLineReader, LineEndsTable)
{
    // "\r\n" is one line end but "\n\r" is two, so "a\n\rb" has an empty line in the middle. An
    // end at the very end of the text starts no further line.
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"x\r\n\ny", {"x", "", "y"}},
        {"tab\there ; not special", {"tab\there ; not special"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allLines(c.text), c.lines) << "text: " << testing::PrintToString(std::string(c.text));
}

TEST(TextLineReader, LongLinesKeepTheirFirst8191Characters)
{
    // What is over the limit is dropped, not delivered as another line: 8192 characters give 8191,
    // and the next line read is "next".
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{8190, 8190}, {8191, 8191}, {8192, 8191}, {10000, 8191}};
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        // Marks the front, to show that the start of the line is kept and not its end.
        text[0] = 'S';
        text += "\r\nnext\n";
        const Lines lines = allLines(text.c_str());
        ASSERT_EQ(lines.size(), 2u) << c.length;
        EXPECT_EQ(lines[0].size(), c.kept);
        EXPECT_EQ(lines[0][0], 'S');
        EXPECT_EQ(lines[1], "next");
    }
}

TEST(TextLineReader, StateAcrossTexts)
{
    NLineReader r;
    EXPECT_FALSE(r.readLine());
    r.setText("one\ntwo");
    ASSERT_TRUE(r.readLine());
    EXPECT_EQ(r.lineCount, 1);
    ASSERT_TRUE(r.readLine());
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_FALSE(r.readLine());
    // A failed read empties line; it does not leave "two" there.
    EXPECT_STREQ(r.line, "");
    // The copy is private: the caller's text may go away.
    std::string source = "\nthree";
    r.setText(source.c_str());
    // Overwrites the characters in place, so a reader that had kept the pointer would return "#"
    // signs.
    source.assign(source.size(), '#');
    // A new text starts the count again, before any line is read.
    EXPECT_EQ(r.lineCount, 0);
    ASSERT_TRUE(r.readLine());
    EXPECT_STREQ(r.line, "");
    ASSERT_TRUE(r.readLine());
    EXPECT_STREQ(r.line, "three");
    r.setText(nullptr);
    EXPECT_FALSE(r.readLine());
}

TEST(TextTokenReader, SeparatorsTable)
{
    // With a space as separator, control characters and bytes from 0x80 up separate too. With
    // another separator spaces stay in the token, so " 1, 2 ,3" keeps " 2 ". Repeated separators
    // give no empty tokens. Literals such as "\x01" "d " are split because the hex escape would
    // otherwise take in the d.
    struct Case {
        char separator;
        std::string text;
        Lines tokens;
    } cases[] = {
        {' ', "", {}},
        {' ', "   ", {}},
        {' ', "  a  b\tc\x01" "d ", {"a", "b", "c", "d"}},
        {' ', "ab\xc3\xa9" "cd", {"ab", "cd"}},
        {' ', "caf\xc3\xa9", {"caf"}},
        {':', "a b:c::d", {"a b", "c", "d"}},
        {',', " 1, 2 ,3", {" 1", " 2 ", "3"}},
        {'=', "key=value=more", {"key", "value", "more"}},
        {' ', "{ a }", {"{", "a", "}"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allTokens(c.text, c.separator), c.tokens) << testing::PrintToString(c.text);
}

TEST(TextTokenReader, EveryHighByteSeparates)
{
    for (int b = 0x80; b <= 0xFF; b++) {
        const std::string text = std::string("x") + static_cast<char>(b) + "y";
        EXPECT_EQ(allTokens(text, ' '), (Lines{"x", "y"})) << b;
    }
    // Starts at 1 because a zero byte would end the text, and stops before 32 because a space is
    // part of the token when the separator is a colon.
    for (int b = 1; b < 32; b++) {
        const std::string text = std::string("x") + static_cast<char>(b) + "y";
        EXPECT_EQ(allTokens(text, ':'), (Lines{"x", "y"})) << b;
    }
}

TEST(TextTokenReader, LongTokensKeepTheirFirst1023Characters)
{
    // The other 977 characters are skipped, so the second token is "after" and not the rest of the
    // first.
    const std::string text = std::string(2000, 'k') + " after";
    const Lines tokens = allTokens(text, ' ');
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(1023, 'k'));
    EXPECT_EQ(tokens[1], "after");
}

TEST(TextBraceTokenizer, BracesAgainstWordsTable)
{
    // Braces are tokens even with no space around them. Each line gives an end mark, also an empty
    // line and a last line without a line break, but an empty text gives nothing.
    struct Case {
        const char* text;
        Lines tokens;
    } cases[] = {
        {"abc{def}", {"abc", "{", "def", "}", "|"}},
        {"}{", {"}", "{", "|"}},
        {"{}", {"{", "}", "|"}},
        {"x{", {"x", "{", "|"}},
        {"{x", {"{", "x", "|"}},
        {"a {\n  b c\n}", {"a", "{", "|", "b", "c", "|", "}", "|"}},
        {"\n", {"|"}},
        {"if{a}else{b}", {"if", "{", "a", "}", "else", "{", "b", "}", "|"}},
        {"one\r\n\r\ntwo", {"one", "|", "|", "two", "|"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(braceTokens(c.text), c.tokens) << testing::PrintToString(std::string(c.text));
}

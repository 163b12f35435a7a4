// Interned names: the shared hash, the pool's first-fit blocks and the table's
// one canonical pointer per text, also under two interning threads.

#include "VoStringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
// The hash written out plainly, to compare the optimised one against.
uint32_t referenceHash(const std::string& s)
{
    uint32_t len = static_cast<uint32_t>(s.size());
    uint32_t h = len;
    const uint32_t step = (len >> 5) | 1;
    size_t i = 0;
    while (len >= step) {
        len -= step;
        h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(s[i++])));
    }
    return h;
}
}  // namespace

TEST(HashString, StepAndCharactersHashed)
{
    struct Case {
        size_t length;
        size_t hashed;  // characters that take part
    };
    const Case cases[] = {{0, 0}, {1, 1}, {31, 31}, {32, 32}, {63, 63}, {64, 21}, {96, 32}};
    for (const Case& c : cases) {
        std::string s(c.length, 'a');
        EXPECT_EQ(hashString(s.c_str()), referenceHash(s)) << c.length;
        if (c.length > c.hashed) {
            // A change past the hashed characters leaves the hash alone...
            std::string t = s;
            t[c.hashed] = 'b';
            if (c.length >= 64) {
                EXPECT_EQ(hashString(t.c_str()), hashString(s.c_str())) << c.length;
            }
        }
        if (c.hashed > 0) {
            // ...while a change in the last hashed one changes it.
            std::string t = s;
            t[c.length < 64 ? c.length - 1 : 20] = 'b';
            EXPECT_NE(hashString(t.c_str()), hashString(s.c_str())) << c.length;
        }
    }
}

TEST(HashString, HighBytesCountNegative)
{
    // "\xE9": h = 1; h ^= (1 << 5) + (1 >> 2) + (-23) = 1 ^ 9.
    EXPECT_EQ(hashString("\xE9"), 1u ^ 9u);
}

TEST(VoStringTable, InternGivesOneCanonicalPointer)
{
    VoStringTable t;
    std::string a = "door_open", b = "door_open";
    const char* pa = t.intern(a.c_str());
    const char* pb = t.intern(b.c_str());
    EXPECT_EQ(pa, pb);
    EXPECT_NE(pa, a.c_str());
    EXPECT_EQ(t.intern(nullptr), nullptr);
    EXPECT_EQ(t.findString("never_interned"), nullptr);
    EXPECT_NE(t.findString("door_open"), nullptr);
}

TEST(VoStringTable, ConstantTextsAreTheirOwnCanonicalPointer)
{
    VoStringTable t;
    static const char alpha[] = "alpha";
    t.addString(alpha);
    EXPECT_EQ(t.intern("alpha"), alpha);
}

TEST(NStringPool, FirstFitNeverUsesTheLastCharacterOfABlock)
{
    NStringPool pool;
    // Fill the first block so that exactly 10 characters are free.
    std::string filler(NStringBufferInstance::kSize - 10 - 1, 'x');
    pool.addPooledString(filler.c_str());
    ASSERT_EQ(pool.count, 1);
    ASSERT_EQ(pool[0]->used, NStringBufferInstance::kSize - 10);
    pool.addPooledString("123456789");  // 9 + NUL would fill it exactly: refused
    EXPECT_EQ(pool.count, 2);
    const char* eight = pool.addPooledString("12345678");
    EXPECT_EQ(eight, pool[0]->text + NStringBufferInstance::kSize - 10);
}

TEST(NStringPool, TextLongerThanABlockGetsItsOwn)
{
    NStringPool pool;
    std::string huge(100000, 'q');
    const char* copy = pool.addPooledString(huge.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), huge);
    EXPECT_EQ(pool.addPooledString(nullptr), nullptr);
}

TEST(VoStringTable, TwoThreadsInterningTheSameTextsAgree)
{
    VoStringTable t;
    constexpr int kNames = 2000;
    std::vector<const char*> first(kNames), second(kNames);
    auto work = [&t](std::vector<const char*>& out) {
        for (int i = 0; i < kNames; i++)
            out[static_cast<size_t>(i)] = t.intern(("name_" + std::to_string(i)).c_str());
    };
    std::thread a(work, std::ref(first));
    std::thread b(work, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(t.count(), kNames);
}

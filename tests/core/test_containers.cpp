// Containers and pools: growth by whole steps, zero fill, removal, pools of
// 100-item buffers with their own block for larger runs, named lookup.

#include "NArray.h"
#include "NProducer.h"
#include "NPropertiesArray.h"
#include "VoStringTable.h"

#include <gtest/gtest.h>

#include <string>

TEST(NArray, InsertAtGrowsByWholeStepsAndZeroFills)
{
    struct Case {
        int growBy;
        int index;
        int capacity;
        int count;
    };
    const Case cases[] = {
        {10, 5, 10, 6},
        {10, 0, 10, 1},
        {10, 10, 20, 11},
        {10, 25, 30, 26},
        {3, 7, 9, 8},
    };
    for (const Case& c : cases) {
        NArray<int*> a;
        a.setGrowBy(c.growBy);
        a.insertAt(c.index);
        EXPECT_EQ(a.capacity, c.capacity) << "index " << c.index;
        EXPECT_EQ(a.count, c.count) << "index " << c.index;
        for (int i = 0; i < a.count; i++)
            EXPECT_EQ(a[i], nullptr);
    }
}

TEST(NArray, InsertAtZeroOfFullArrayMovesEveryElementUp)
{
    NArray<long> a;
    for (long i = 1; i <= 10; i++)
        a.append(i);
    ASSERT_EQ(a.capacity, 10);
    a.insertAt(0);
    a[0] = 99;
    ASSERT_EQ(a.count, 11);
    EXPECT_EQ(a.capacity, 20);
    EXPECT_EQ(a[0], 99);
    for (long i = 1; i <= 10; i++)
        EXPECT_EQ(a[static_cast<int>(i)], i);
}

TEST(NArray, RemovalOutOfRangeChangesNothing)
{
    NArray<int*> a;
    int x = 1, y = 2;
    a.append(&x);
    a.append(&y);
    EXPECT_EQ(a.removeAt(2), nullptr);
    EXPECT_EQ(a.swapRemove(2), nullptr);
    EXPECT_EQ(a.removeAt(-1), nullptr);
    EXPECT_EQ(a.count, 2);
}

TEST(NArray, RemoveAndSwapRemoveKeepOrderRules)
{
    NArray<long> a;
    for (long i = 0; i < 5; i++)
        a.append(i);
    EXPECT_EQ(a.removeAt(1), 1);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a.swapRemove(0), 0);
    EXPECT_EQ(a[0], 4);  // the last element moved into the hole
    EXPECT_EQ(a.count, 3);
}

// A vacated slot and the slots opened by setAt past the end are zero, so a
// later deleteAll over a regrown count never frees one element twice.
TEST(NArray, VacatedAndSkippedSlotsAreZeroed)
{
    NArray<int*> a;
    a.append(new int(1));
    a.append(new int(2));
    delete a.removeAt(1);
    a.setAt(4, new int(5));
    EXPECT_EQ(a.count, 5);
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(a[i], nullptr) << i;
    a.deleteAll();  // ASan catches a double free here
    EXPECT_EQ(a.count, 0);
}

TEST(NArray, AddUniqueAppendsOnlyAbsent)
{
    NArray<long> a;
    a.addUnique(3);
    a.addUnique(4);
    a.addUnique(3);
    EXPECT_EQ(a.count, 2);
}

TEST(NProducer, BuffersOfHundredAndOwnBlockForLargerRuns)
{
    NProducer<long> pool;
    long* first = pool.produce(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.bufferCount(), 1);
    // 100 more do not fit the buffer that handed out one: a new buffer.
    long* run = pool.produce(100);
    EXPECT_EQ(pool.bufferCount(), 2);
    for (int i = 0; i < 100; i++)
        run[i] = i;  // the whole run is usable (ASan checks the bounds)
    // More than 100 get a block of their own.
    long* big = pool.produce(101);
    EXPECT_EQ(pool.largeBlockCount(), 1);
    EXPECT_EQ(pool.bufferCount(), 2);
    big[100] = 1;
    // The older buffer still has room for 99: served there, not a new buffer.
    long* small = pool.produce(99);
    EXPECT_EQ(pool.bufferCount(), 2);
    EXPECT_EQ(small, first + 1);
}

TEST(NProducer, ItemsStartEmpty)
{
    NProducer<NNamedValue> pool;
    NNamedValue* v = pool.produce(3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v[i].value.kind, NVALUE_NONE);
        EXPECT_EQ(v[i].name, nullptr);
    }
}

TEST(NPropertiesArray, FindCreatesOnlyWhenAsked)
{
    VoStringTable names;
    const char* alpha = names.intern("alpha");
    NPropertiesArray props;
    EXPECT_EQ(props.find(alpha, false), nullptr);
    EXPECT_EQ(props.list.count, 0);
    NNamedValue* p = props.find(alpha, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value.kind, NVALUE_NONE);
    EXPECT_EQ(props.find(alpha, true), p);
    EXPECT_EQ(props.list.count, 1);
    // The same text held elsewhere is a different name to a pointer lookup.
    std::string copy = "alpha";
    EXPECT_EQ(props.find(copy.c_str(), false), nullptr);
}

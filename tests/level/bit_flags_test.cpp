#include "level/bit_flags.h"

#include <gtest/gtest.h>

#include "core/log.h"

TEST(BitFlagMgr, SizesFromFlagCount) {
    struct Case {
        int32_t n;
        int32_t bytes;
    } cases[] = {{0, 1}, {8, 1}, {9, 2}, {130, 17}};
    for (const Case& c : cases) {
        BitFlagMgr set;
        ASSERT_TRUE(set.Create(c.n));
        EXPECT_EQ(set.Size(), c.bytes) << c.n;
    }
}

TEST(BitFlagMgr, PositionsAndErrors) {
    BitFlagMgr set;
    ASSERT_TRUE(set.Create(130));
    set.Zero();
    EXPECT_TRUE(set.Insert(135));
    EXPECT_FALSE(set.Insert(135));
    EXPECT_TRUE(set.IsSet(135));
    EXPECT_FALSE(set.IsSet(134));
    LogCapture log;
    EXPECT_FALSE(set.IsSet(136));
    EXPECT_FALSE(set.Insert(-1));
    EXPECT_EQ(log.Text(), "\n[BitFlagMgr::IsSet] invalid iPos\n[BitFlagMgr::Insert] invalid iPos");
    log.Clear();
    EXPECT_FALSE(set.Create(-3));
    EXPECT_EQ(log.Text(), "\n[BitFlagMgr::Create] invalid number of flags");
    EXPECT_EQ(set.Size(), 17);  // unchanged
    BitFlagMgr empty;
    EXPECT_FALSE(empty.IsSet(0));
}

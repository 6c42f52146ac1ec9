// The effects lump's names as the World's load logs them.
#include <gtest/gtest.h>

#include <string>

#include "small_map.h"
#include "world/world.h"

namespace {

using maptest::MapTest;

using TreeTest = MapTest;

TEST_F(TreeTest, EffectNamesAreListedInLumpOrder) {
    mapc::BspFile f = maptest::SmallMap();
    f.AddEffect("fx/fog", 1, 2);
    f.AddEffect("fx/water", 0, 0);
    // The name's 64 characters leave no room for a closing zero, so the load has to end it itself:
    // the expected log below shows 63 of them.
    f.AddEffect(std::string(64, 'n'), 0, 0);  // a name without its terminator
    std::string log;
    ASSERT_TRUE(Load(f, &log));
    EXPECT_EQ(log,
              "\nOBSELETE : This file contains shaders, here the list : "
              "\n - fx/fog\n - fx/water\n - " +
                  std::string(63, 'n') + "\n[World::Load] map \"m.bsp\" successfully loaded");
    EXPECT_EQ(Count(world.level().hshaders), 3);
    // A map without effects logs no list heading at all; the exact match would also catch names
    // left over from the first load.
    std::string quiet;
    ASSERT_TRUE(Load(maptest::SmallMap(), &quiet));
    EXPECT_EQ(quiet, "\n[World::Load] map \"m.bsp\" successfully loaded");
}

}  // namespace

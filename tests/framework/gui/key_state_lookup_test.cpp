#include <gtest/gtest.h>

#include "framework/gui/key_state_lookup.h"

// A test's query answers in place of the desktop's key state until it is taken away.
TEST(KeyStateLookup, QueryAnswersInsteadOfTheDesktop) {
    EXPECT_EQ(IsKeyDown(0x11), 0);
    SetKeyStateQuery([](int32_t vk) { return vk == 0x11; });
    EXPECT_EQ(IsKeyDown(0x11), 1);
    EXPECT_EQ(IsKeyDown(0x10), 0);
    SetKeyStateQuery(nullptr);
    EXPECT_EQ(IsKeyDown(0x11), 0);
}

// IsKeyDown reads the desktop's key state that the application start installs.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "framework/gui/key_state_lookup.h"
#include "framework/gui/keys.h"
#include "support/wait_until.h"

TEST(KeyState, IsKeyDownFollowsTheKeyboard) {
    SetKeyStateQuery(nullptr); // no test answer: the desktop's own state
    QWidget window;
    window.show();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window.windowHandle() != nullptr; }));
    QWindow* handle = window.windowHandle();
    EXPECT_EQ(IsKeyDown(vk::Control), 0);

    QTest::keyPress(handle, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(IsKeyDown(vk::Control), 1);
    EXPECT_EQ(IsKeyDown(vk::LControl), 1); // the left Ctrl reads the same
    EXPECT_EQ(IsKeyDown(vk::Shift), 0);
    QTest::keyPress(handle, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(IsKeyDown(vk::F5), 1); // held with Ctrl
    QTest::keyRelease(handle, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(IsKeyDown(vk::F5), 0);
    QTest::keyRelease(handle, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(IsKeyDown(vk::Control), 0);

    // A test's own answer still goes first, and giving it up gives the desktop back.
    SetKeyStateQuery([](int32_t key) { return key == vk::Control; });
    EXPECT_EQ(IsKeyDown(vk::Control), 1);
    SetKeyStateQuery(nullptr);
    EXPECT_EQ(IsKeyDown(vk::Control), 0);
}

/*
 * Tests rg_class_DongTaiDiaoYongDLL, which loads a shared library by name, looks up a symbol and
 * calls it with integer arguments, using libc as the real library. The calls run in the order
 * Load, GetProc, CallProc, Free. A failed step leaves ModuleHandle or ProcAddress at zero, and
 * CallProc then returns 0 without calling anything. The copy, comparison and stream members are
 * checked on plain field values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/dll_call.h"

namespace {
const QString kLibc = QStringLiteral("libc.so.6");
}

TEST(DllCall, FreshObjectCallsNothing) {
    rg_class_DongTaiDiaoYongDLL call;
    call.ArgCount = 2;
    // With nothing loaded, CallProc returns 0 whatever ArgCount says.
    EXPECT_EQ(call.CallProc(1, 2, 3, 4, 5), 0);
}

TEST(DllCall, MissingLibraryAndMissingSymbolLeaveZero) {
    rg_class_DongTaiDiaoYongDLL call;
    // A library that cannot be loaded leaves the handle at 0 but still records the name it was
    // asked for.
    call.Load("libdoes-not-exist-tarnwick.so");
    EXPECT_EQ(call.ModuleHandle, 0);
    EXPECT_EQ(call.DllName, "libdoes-not-exist-tarnwick.so");
    // No module: the lookup must not fall back to the process's global symbols.
    call.GetProc("strlen", 1);
    EXPECT_EQ(call.ProcAddress, 0);
    EXPECT_EQ(call.CallProc(1), 0);

    rg_class_DongTaiDiaoYongDLL libc;
    libc.Load(kLibc);
    ASSERT_NE(libc.ModuleHandle, 0);
    // A real library without the symbol still leaves ProcAddress at 0.
    libc.GetProc("no_such_function_tarnwick", 1);
    EXPECT_EQ(libc.ProcAddress, 0);
    EXPECT_EQ(libc.CallProc(1), 0);
    libc.Free();
}

TEST(DllCall, PassesTheFirstArgCountArguments) {
    const char* text = "abcdef";
    rg_class_DongTaiDiaoYongDLL call;
    call.Load(kLibc);
    call.GetProc("strnlen", 2);
    ASSERT_NE(call.ProcAddress, 0);
    // strnlen was looked up with two arguments, so only text and 3 reach it and the extra 99s are
    // dropped. "abcdef" capped at 3 gives 3, and a cap of 100 gives the full length 6.
    EXPECT_EQ(call.CallProc(reinterpret_cast<intptr_t>(text), 3, 99, 99, 99), 3);
    EXPECT_EQ(call.CallProc(reinterpret_cast<intptr_t>(text), 100), 6);
    for (int bad : {6, -1}) {
        // A count of 6 or -1 is refused, so CallProc returns 0 instead of calling strnlen.
        call.ArgCount = bad;
        EXPECT_EQ(call.CallProc(reinterpret_cast<intptr_t>(text), 3), 0) << bad;
    }
    call.Free();
    EXPECT_EQ(call.ProcAddress, 0); // a freed module is never called into
    EXPECT_EQ(call.CallProc(reinterpret_cast<intptr_t>(text), 3), 0);
}

TEST(DllCall, LoadKeepsAModuleAlreadyHeld) {
    rg_class_DongTaiDiaoYongDLL call;
    call.Load(kLibc);
    const intptr_t handle = call.ModuleHandle;
    ASSERT_NE(handle, 0);
    // A second Load while a module is held is ignored: the handle and DllName stay those of libc.
    call.Load("libm.so.6");
    EXPECT_EQ(call.ModuleHandle, handle);
    EXPECT_EQ(call.DllName, kLibc);
    call.Free();
}

TEST(DllCall, CopyEqualityAndStream) {
    rg_class_DongTaiDiaoYongDLL a;
    a.ModuleHandle = 0x1234;
    a.ProcAddress = 0x5678;
    a.DllName = "x.so";
    a.ArgCount = 3;
    rg_class_DongTaiDiaoYongDLL b;
    b.CopyFrom(a);
    EXPECT_TRUE(a.IsEqual(b));
    // SecondName takes part in IsEqual, even though CopyFrom had made the two objects equal.
    b.SecondName = "y";
    EXPECT_FALSE(a.IsEqual(b));
    CObjectStream s;
    b.SaveToStream(s);
    rg_class_DongTaiDiaoYongDLL c;
    c.LoadFromStream(s);
    EXPECT_EQ(s.Status(), 0);
    EXPECT_TRUE(c.IsEqual(b));
    // Only the first six bytes of the saved stream are kept, so loading runs out of data and sets
    // status -3.
    CObjectStream shortIn(s.Bytes().left(6));
    c.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);
}

#include <gtest/gtest.h>

#include "core/range_sort.h"

TEST(RangeSort, ShellSortParallelCases) {
    struct Case {
        QList<int> s, l, k;
        int32_t touch, mode;
        QList<int> es, el, ek;
    };
    const Case cases[] = {
        {{5, 1, 1}, {2, 3, 4}, {0, 1, 2}, 1, 3, {1, 5}, {4, 2}, {2, 0}},
        {{0, 3}, {3, 2}, {0, 1}, 0, 0, {0}, {5}, {0}},          // touching ranges merge
        {{0, 3}, {3, 2}, {0, 1}, 1, 0, {0, 3}, {3, 2}, {0, 1}}, // ... or stay apart
        {{0, 1}, {3, 4}, {0, 1}, 1, 3, {1}, {4}, {1}},          // a longer overlap replaces
        {{0, 1}, {2, 2}, {0, 1}, 1, 3, {0}, {2}, {0}},          // equal: mode 3 keeps the first
        {{0, 1}, {2, 2}, {0, 1}, 1, 2, {1}, {2}, {1}},          // mode 2 the later
        {{0, 1}, {2, 2}, {0, 1}, 1, 1, {0, 1}, {2, 2}, {0, 1}}, // mode 1 both
        {{0, 1, 2}, {2, 2, 2}, {7, 8, 9}, 1, 3, {0, 2}, {2, 2}, {7, 9}},
        {{4, 0, 2}, {1, 9, 1}, {0, 1, 2}, 1, -1, {0, 2, 4}, {9, 1, 1}, {1, 2, 0}}, // sort only
        {{0, 2}, {10, 3}, {0, 1}, 1, 0, {0}, {10}, {0}}, // contained ranges go
        {{}, {}, {}, 1, 3, {}, {}, {}},
    };
    for (const Case& c : cases) {
        QList<int> s = c.s, l = c.l, k = c.k;
        ShellSortParallel(s, l, c.touch, c.mode, &k);
        EXPECT_EQ(s, c.es);
        EXPECT_EQ(l, c.el);
        EXPECT_EQ(k, c.ek);
    }
}

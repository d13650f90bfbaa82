#pragma once
// Sorting ranges of a text by their start.
#include <QList>
#include <cstdint>

// Sorts ranges (starts, lengths, and values that travel with them) by start and resolves
// overlaps. touch 1: ranges that only touch stay apart. mode -1: no overlap resolution;
// 0: merge; 1, 2, 3: keep the longer range (equal lengths: 1 both, 2 the later, 3 the
// earlier).
void ShellSortParallel(QList<int>& starts, QList<int>& lengths, int32_t touch, int32_t mode,
                       QList<int>* travelling = nullptr);

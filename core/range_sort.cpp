/*
 * Sorts parallel lists of range starts and lengths, and optionally a third list of values, by
 * start using a gapped insertion sort. It then drops ranges that share a start and resolves
 * overlaps in place. Removals are only flagged during a scan and squeezed out by compact
 * afterwards, so indices stay stable while scanning. At the end the lists are cut down to the
 * surviving count.
 */
#include "core/range_sort.h"

#include <QVarLengthArray>
#include <algorithm>

void ShellSortParallel(QList<int>& starts, QList<int>& lengths, int32_t touch, int32_t mode,
                       QList<int>* travelling) {
    // Only the common prefix is processed; the longer list loses its tail at the final resize.
    const qsizetype n = qMin(starts.size(), lengths.size());
    int* S = starts.data();
    int* L = lengths.data();
    // A travelling list shorter than the others is ignored and left untouched.
    int* K = travelling && travelling->size() >= n ? travelling->data() : nullptr;
    if (n >= 2) {
        // The gaps halve down to 1, so the result is sorted, but the order among equal starts is
        // not preserved.
        for (qsizetype g = n / 2; g >= 1; g /= 2)
            for (qsizetype i = g; i < n; ++i)
                for (qsizetype j = i; j >= g && S[j] < S[j - g]; j -= g) {
                    std::swap(S[j], S[j - g]);
                    std::swap(L[j], L[j - g]);
                    if (K) std::swap(K[j], K[j - g]);
                }
    }
    QVarLengthArray<bool, 256> removed(n, false);
    qsizetype count = n;
    bool anyRemoved = false;
    auto compact = [&]() {
        if (!anyRemoved) return;
        qsizetype w = 0;
        for (qsizetype r = 0; r < count; ++r) {
            if (removed[r]) continue;
            S[w] = S[r];
            L[w] = L[r];
            if (K) K[w] = K[r];
            ++w;
        }
        count = w;
        std::fill(removed.begin(), removed.begin() + w, false);
        anyRemoved = false;
    };
    auto remove = [&](qsizetype i) {
        removed[i] = true;
        anyRemoved = true;
    };
    // Equal starts: the longer range stays; of equal ones the later.
    qsizetype c = 0;
    // c marks the survivor among equal starts: with starts 5,5 and lengths 3,7 the first entry is
    // removed.
    for (qsizetype i = 1; i < count; ++i) {
        if (S[i] != S[c]) {
            c = i;
        } else if (L[i] < L[c]) {
            remove(i);
        } else {
            remove(c);
            c = i;
        }
    }
    compact();
    if (mode != -1) {
        c = -1;
        qint64 e = -1;
        for (qsizetype i = 0; i < count; ++i) {
            // e is the exclusive end. With touch set, [0,3) and [3,5) stay apart; without it they
            // overlap.
            const bool overlaps = c >= 0 && (touch ? S[i] < e : S[i] <= e);
            // Computed in 64 bits so that start plus length cannot overflow.
            const qint64 end = qint64(S[i]) + L[i];
            if (!overlaps) {
                c = i;
                e = end;
            } else if (end <= e) {
                remove(i);
            } else if (mode == 0) {
                // Merge: [0,5) followed by [3,9) leaves a length of 9 at c.
                L[c] = int(end - S[c]);
                e = end;
                remove(i);
            } else if (L[i] > L[c] || (L[i] == L[c] && mode != 3)) {
                // With equal lengths, mode 1 keeps both and later ranges compare only with i,
                // while mode 2 drops c. Mode 3 falls through and drops i.
                if (!(L[i] == L[c] && mode == 1)) remove(c);
                c = i;
                e = end;
            } else {
                remove(i);
            }
        }
        compact();
    }
    if (count != starts.size()) starts.resize(count);
    if (count != lengths.size()) lengths.resize(count);
    if (travelling && K && count != travelling->size()) travelling->resize(count);
}

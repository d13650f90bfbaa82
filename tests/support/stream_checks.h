#pragma once
// Shared checks of the copy-and-stream protocol: what an object streams, and that a stream
// cut anywhere short leaves status -3 and takes nothing.
#include <gtest/gtest.h>

#include <QByteArray>
#include <type_traits>

#include "framework/base/stream.h"

namespace testsupport {

template <class T> QByteArray StreamedBytes(const T& object) {
    CObjectStream s;
    object.SaveToStream(s);
    return s.Bytes();
}

// Loads every cut of `bytes` shorter than the whole into `target`: each must be refused with
// status -3 (and false, where the load answers) and leave `target` streaming what it
// streamed before. `target` should hold values other than those of `bytes`, so that a part
// taken shows.
template <class T> void ExpectEveryCutTakesNothing(T& target, const QByteArray& bytes) {
    const QByteArray kept = StreamedBytes(target);
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        CObjectStream cut(bytes.left(n));
        if constexpr (std::is_same_v<decltype(target.LoadFromStream(cut)), bool>)
            EXPECT_FALSE(target.LoadFromStream(cut)) << n;
        else
            target.LoadFromStream(cut);
        EXPECT_EQ(cut.Status(), -3) << n;
        EXPECT_TRUE(StreamedBytes(target) == kept) << "a cut at " << n << " took a part";
    }
}

} // namespace testsupport

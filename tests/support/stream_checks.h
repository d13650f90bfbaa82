#pragma once
// Shared checks of the copy-and-stream protocol: what an object streams, and that a stream
// cut anywhere short leaves status -3 and takes nothing.
#include <gtest/gtest.h>

#include <QByteArray>

#include "framework/base/stream.h"

namespace testsupport {

template <class T> QByteArray StreamedBytes(const T& object) {
    CObjectStream s;
    object.SaveToStream(s);
    return s.Bytes();
}

// Loads every cut of `bytes` shorter than the whole into `target`: each must be refused with
// status -3 and leave `target` streaming what it streamed before.
template <class T> void ExpectEveryCutTakesNothing(T& target, const QByteArray& bytes) {
    const QByteArray kept = StreamedBytes(target);
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        CObjectStream cut(bytes.left(n));
        EXPECT_FALSE(target.LoadFromStream(cut)) << n;
        EXPECT_EQ(cut.Status(), -3) << n;
    }
    EXPECT_EQ(StreamedBytes(target), kept);
}

} // namespace testsupport

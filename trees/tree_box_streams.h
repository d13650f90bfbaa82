#pragma once
// Walkers that write or read a list of members in order, so one function can name the
// members of a class once for both streams. Lists are written as an int32 count and
// their elements; objects go through their own stream operations.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <type_traits>

#include "framework/base/stream.h"
#include "trees/dir_services.h"
#include "trees/tree_model.h"

struct StreamWriter {
    CObjectStream& s;

    template <class... T> void operator()(const T&... v) { (Put(v), ...); }

    template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Put(const T& v) { s.Write(v); }
    void Put(const QString& v) { s.Write(v); }
    void Put(const QByteArray& v) { s.Write(v); }
    void Put(const QStringList& v) { s.Write(v); }
    void Put(const QList<int>& v) { s.Write(v); }
    template <class T> void Put(const QList<T>& v) {
        s.Write(int32_t(v.size()));
        for (const T& item : v)
            Put(item);
    }
    void Put(const QImage& v); // as PNG bytes (empty for a null image)
    void Put(const DirMount& v);
    void Put(const QHash<int, QString>& v); // by ascending key
    void Put(const NodeLocator& v);         // its values as an int list
    template <class T>
    requires requires(const T& o, CObjectStream& st) { o.SaveToStream(st); }
    void Put(const T& v) { v.SaveToStream(s); }
};

// A short read leaves the stream's status at -3; what follows reads as empty.
struct StreamReader {
    CObjectStream& s;

    template <class... T> void operator()(T&... v) { (Get(v), ...); }

    template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Get(T& v) { s.Read(v); }
    void Get(QString& v) { s.Read(v); }
    void Get(QByteArray& v) { s.Read(v); }
    void Get(QStringList& v) { s.Read(v); }
    void Get(QList<int>& v) { s.Read(v); }
    // The count comes from outside: element by element, and the first short read ends the
    // list, so a damaged count never allocates more than the stream holds.
    template <class T> void Get(QList<T>& v) {
        v.clear();
        int32_t n = 0;
        s.Read(n);
        for (int32_t i = 0; i < n && s.Status() == 0; ++i) {
            T item{};
            Get(item);
            if (s.Status() == 0) v.append(item);
        }
    }
    void Get(QImage& v);
    void Get(DirMount& v);
    void Get(QHash<int, QString>& v);
    void Get(NodeLocator& v);
    template <class T>
    requires requires(T& o, CObjectStream& st) { o.LoadFromStream(st); }
    void Get(T& v) { v.LoadFromStream(s); }
};

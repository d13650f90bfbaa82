#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The object protocol's binary stream: fields are written in declaration order; a read
// past the end sets Status() to -3 and yields zero values from then on.
class CObjectStream {
public:
    CObjectStream() = default;
    explicit CObjectStream(QByteArray bytes) : data_(std::move(bytes)) {}

    int Status() const { return status_; }
    const QByteArray& Bytes() const { return data_; }
    qsizetype Position() const { return pos_; }

    template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Write(T value) { data_.append(reinterpret_cast<const char*>(&value), sizeof(T)); }
    void Write(const QString& text) {
        Write<int32_t>(int32_t(text.size()));
        data_.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    void Write(const QByteArray& bytes) {
        Write<int32_t>(int32_t(bytes.size()));
        data_.append(bytes);
    }

    template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Read(T& value) {
        value = T{};
        if (!Take(&value, sizeof(T))) value = T{};
    }
    void Read(QString& text) {
        int32_t n = 0;
        Read(n);
        text.clear();
        if (status_ != 0 || n < 0 || qsizetype(n) * 2 > data_.size() - pos_) return Fail();
        text = QString(reinterpret_cast<const QChar*>(data_.constData() + pos_), n);
        pos_ += qsizetype(n) * 2;
    }
    void Read(QByteArray& bytes) {
        int32_t n = 0;
        Read(n);
        bytes.clear();
        if (status_ != 0 || n < 0 || qsizetype(n) > data_.size() - pos_) return Fail();
        bytes = data_.mid(pos_, n);
        pos_ += n;
    }

    // A list: its count, then each item. The count comes from outside when read: items are
    // read one by one and the first short read ends the list, so a damaged count never
    // allocates more than the stream holds.
    template <class T> void Write(const QList<T>& items) {
        Write<int32_t>(int32_t(items.size()));
        for (const T& item : items)
            Write(item);
    }
    template <class T> void Read(QList<T>& items) {
        items.clear();
        int32_t n = 0;
        Read(n);
        for (int32_t i = 0; i < n && status_ == 0; ++i) {
            T item{};
            Read(item);
            if (status_ == 0) items.append(item);
        }
    }

    template <class... T> void WriteAll(const T&... fields) { (Write(fields), ...); }
    template <class... T> void ReadAll(T&... fields) { (Read(fields), ...); }

private:
    bool Take(void* out, qsizetype n) {
        if (status_ != 0 || data_.size() - pos_ < n) {
            Fail();
            return false;
        }
        std::memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return true;
    }
    void Fail() { status_ = -3; }

    QByteArray data_;
    qsizetype pos_ = 0;
    int status_ = 0;
};

#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "framework/base/stream.h"

namespace rg_Velmar_MingLingJi {

// line reader: hands out a text one line at a time
class rg_VelmarDouRuYiHangLei {
public:
    static constexpr const char* ClassName = "rg_Velmar_MingLingJi::rg_VelmarDouRuYiHangLei";

    // Object header, then the fields in declaration order.
    uint32_t Flags = 0;
    int32_t Tag = 0;
    int32_t Position = 0;
    QString Text;
    QString Separator;
    int32_t LastIndex = 0;
    int32_t SeparatorLength = 0;
    QStringList SeparatorList;
    int32_t ListMode = 0;
    int32_t LineEnd = 0;
    int32_t FoundAt = 0;
    QString ExtraText;

    // Stores the text and prepares reading. An empty separator or CR LF lets the text
    // choose: CR LF when it holds one, else CR when it holds one, else LF.
    void SetText(const QString& text, const QString& separator = QString());
    // List mode: each line ends at the nearest separator of the list; on equal positions
    // the earlier one of the list wins. Empty separators in the list are ignored.
    void SetTextWithSeparators(const QString& text, const QStringList& separators);
    // The next line; separatorOut (when given) receives the separator that ended it, empty
    // when the line ran to the end of the text. Returns the new position.
    int32_t ReadLine(QString& line, QString* separatorOut = nullptr);
    bool HasMore() const { return LastIndex >= Position; }

    // Object protocol.
    void CopyFrom(const rg_VelmarDouRuYiHangLei& other) { *this = other; }
    void Reset() { *this = rg_VelmarDouRuYiHangLei(); }
    // The embedded list compares by identity: only an object compared with itself is equal.
    bool IsEqual(const rg_VelmarDouRuYiHangLei& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

} // namespace rg_Velmar_MingLingJi

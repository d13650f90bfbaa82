#pragma once
// STAND-IN for the alternative matcher of the template-fill helpers, to be replaced when
// that lands on main. Kept in its own namespace so the real function can arrive without
// a clash; switch the using-declarations in the .cpp files over.
#include <QList>
#include <QString>
#include <QStringList>

#include "framework/base/text.h"

namespace html_standin {

using namespace Qt::StringLiterals;

// Containment (mode 0) of any alternative, ignoring ASCII case.
inline bool MatchAnyAlternative(const QString& text, const QString& alternatives, int, int mode,
                                const QString& suffixes, const QString& separators, int = 0,
                                int = 0) {
    Q_UNUSED(suffixes);
    QStringList parts{alternatives};
    for (QChar sep : separators) {
        QStringList next;
        for (const QString& p : parts)
            next << p.split(sep);
        parts = next;
    }
    const QString hay = AsciiLower(text);
    for (const QString& raw : parts) {
        const QString alt = AsciiLower(FrameworkTrim(raw));
        if (alt.isEmpty()) continue;
        if (mode == 2 ? hay == alt : hay.contains(alt)) return true;
    }
    return false;
}

} // namespace html_standin

#pragma once
// Regular-expression object: set a pattern once, replace every match many times.
// Matching is always case-insensitive, multi-line and global. The engine is PCRE2
// (16-bit code units, JIT when available, bounded match effort); the replacement text
// understands $1-$99, $&, $`, $' and $$.
#include <QString>
#include <cstdint>
#include <memory>

#include "framework/base/mutex.h"
#include "framework/base/stream.h"

namespace regex_detail {
class Engine;
}

// regular-expression object
class rg_VelmarZhengZeBiaoDaShiLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarZhengZeBiaoDaShiLei";

    // Fields in declaration order. Copies share the engine (and so the pattern) and
    // the lock with their source.
    struct Fields {
        std::shared_ptr<regex_detail::Engine> RegexObject;
        std::shared_ptr<regex_detail::Engine> SecondObject; // never filled or read
        rg_HuChiSuoLei Lock;
        int32_t Created = 0;
    };

    rg_VelmarZhengZeBiaoDaShiLei() = default;
    rg_VelmarZhengZeBiaoDaShiLei(const rg_VelmarZhengZeBiaoDaShiLei&) = default;
    rg_VelmarZhengZeBiaoDaShiLei& operator=(const rg_VelmarZhengZeBiaoDaShiLei&) = default;

    // Makes sure the engine exists and sets the pattern. Returns Created. An invalid
    // pattern is accepted here; Replace then leaves its input unchanged.
    int32_t SetPattern(const QString& pattern);

    // Every match of the current pattern replaced. Before any pattern was set: the
    // empty text. On a bad pattern or an exhausted match limit: the text unchanged.
    QString Replace(const QString& text, const QString& replacement) const;

    // Whether the current pattern compiled (false before any SetPattern).
    bool PatternValid() const;

    // Object protocol.
    rg_VelmarZhengZeBiaoDaShiLei Clone() const { return *this; }
    void CopyFrom(const rg_VelmarZhengZeBiaoDaShiLei& other) { *this = other; }
    void Reset() { f_ = Fields{}; }
    // Holds only for an object compared with itself (its engine reference and lock
    // are compared by identity).
    bool IsEqual(const rg_VelmarZhengZeBiaoDaShiLei& other) const { return this == &other; }
    void SaveToStream(CObjectStream& s) const { s.Write(f_.Created); }
    void LoadFromStream(CObjectStream& s) { s.Read(f_.Created); }

    int32_t Created() const { return f_.Created; }
    const Fields& GetFields() const { return f_; }

private:
    std::shared_ptr<regex_detail::Engine> EngineRef() const;
    Fields f_;
};

// Expands a replacement template for one match: $1-$99 (two digits when that group
// exists, else one), $& the match, $` the text before it, $' the text after it, $$ a
// dollar sign; anything else is literal. groups[i] = {start, end} in subject, -1 unset.
QString ExpandRegexReplacement(const QString& replacement, const QString& subject,
                               const qsizetype* groups, int groupCount);

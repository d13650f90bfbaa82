#include "core/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <mutex>
#include <vector>

namespace regex_detail {

namespace {

// Bounds on one match attempt, so a pathological pattern on a large page fails (and
// the caller keeps its text) instead of running for minutes.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 4 * 1024 * 1024;

// One JIT stack per thread: Replace runs unlocked and may run on several threads.
struct ThreadJitStack {
    pcre2_jit_stack* stack = nullptr;
    ~ThreadJitStack() {
        if (stack) pcre2_jit_stack_free(stack);
    }
};

pcre2_jit_stack* JitStackForThread(void*) {
    thread_local ThreadJitStack holder;
    if (!holder.stack) holder.stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    return holder.stack;
}

// A compiled pattern; immutable once built, shared by the Replace calls using it.
struct Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* match = nullptr;
    int groups = 0;
    ~Compiled() {
        if (match) pcre2_match_context_free(match);
        if (code) pcre2_code_free(code);
    }
};

std::shared_ptr<const Compiled> Compile(const QString& pattern) {
    auto out = std::make_shared<Compiled>();
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (!cc) return out;
    // "^", "$" and "." treat CR, LF and CR LF as line ends, like the script engines
    // whose pattern syntax callers write.
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    const uint32_t options = PCRE2_CASELESS | PCRE2_MULTILINE | PCRE2_UTF |
                             PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                             PCRE2_ALLOW_EMPTY_CLASS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    out->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()),
                              PCRE2_SIZE(pattern.size()), options, &error, &errorOffset, cc);
    pcre2_compile_context_free(cc);
    if (!out->code) return out;
    uint32_t captures = 0;
    pcre2_pattern_info(out->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    out->groups = int(captures);
    // Without JIT (unsupported CPU, no executable memory) the interpreter still works.
    const bool jit = pcre2_jit_compile(out->code, PCRE2_JIT_COMPLETE) == 0;
    out->match = pcre2_match_context_create(nullptr);
    if (out->match) {
        pcre2_set_match_limit(out->match, kMatchLimit);
        pcre2_set_depth_limit(out->match, kDepthLimit);
        if (jit) pcre2_jit_stack_assign(out->match, JitStackForThread, nullptr);
    }
    return out;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// The engine behind one regular-expression object and its copies.
class Engine {
public:
    void SetPattern(const QString& pattern) {
        auto compiled = Compile(pattern);
        std::lock_guard guard(m_);
        compiled_ = std::move(compiled);
    }

    std::shared_ptr<const Compiled> Current() const {
        std::lock_guard guard(m_);
        return compiled_;
    }

private:
    mutable std::mutex m_;
    std::shared_ptr<const Compiled> compiled_;
};

namespace {

// Global replace; false on any engine failure (invalid pattern, limit reached).
bool ReplaceAll(const Compiled& c, const QString& text, const QString& replacement, QString& out) {
    if (!c.code || !c.match) return false;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(c.code, nullptr);
    if (!md) return false;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    const int pairs = c.groups + 1;
    std::vector<qsizetype> groups(size_t(pairs) * 2);
    out.clear();
    out.reserve(text.size());
    PCRE2_SIZE start = 0, copied = 0;
    bool ok = true;
    while (start <= length) {
        const int rc = pcre2_match(c.code, subject, length, start, 0, md, c.match);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            ok = false;
            break;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        for (int i = 0; i < pairs; ++i) {
            const bool set = i < rc && ov[2 * i] != PCRE2_UNSET;
            groups[size_t(2 * i)] = set ? qsizetype(ov[2 * i]) : -1;
            groups[size_t(2 * i + 1)] = set ? qsizetype(ov[2 * i + 1]) : -1;
        }
        const PCRE2_SIZE ms = ov[0], me = ov[1];
        // \K in a lookahead can report a start past the end; treat it as a failure.
        if (ms > me || ms < copied) {
            ok = false;
            break;
        }
        out.append(QStringView(text).mid(qsizetype(copied), qsizetype(ms - copied)));
        out.append(ExpandRegexReplacement(replacement, text, groups.data(), pairs));
        copied = me;
        if (me == ms) {
            // An empty match: step over one character so the scan advances.
            if (ms >= length) break;
            start = me + 1;
            if (start < length && IsHighSurrogate(text[qsizetype(me)].unicode()) &&
                IsLowSurrogate(text[qsizetype(start)].unicode()))
                ++start;
        } else {
            start = me;
        }
    }
    pcre2_match_data_free(md);
    if (!ok) return false;
    if (copied < length) out.append(QStringView(text).mid(qsizetype(copied)));
    return true;
}

} // namespace

} // namespace regex_detail

QString ExpandRegexReplacement(const QString& replacement, const QString& subject,
                               const qsizetype* groups, int groupCount) {
    if (!replacement.contains(u'$')) return replacement;
    QString out;
    out.reserve(replacement.size());
    const qsizetype n = replacement.size();
    auto appendGroup = [&](int g) {
        const qsizetype s = groups[2 * g], e = groups[2 * g + 1];
        if (s >= 0 && e >= s) out.append(QStringView(subject).mid(s, e - s));
    };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c != u'$' || i + 1 >= n) {
            out.append(c);
            continue;
        }
        const QChar d = replacement[i + 1];
        if (d == u'$') {
            out.append(u'$');
            ++i;
        } else if (d == u'&') {
            appendGroup(0);
            ++i;
        } else if (d == u'`') {
            if (groups[0] > 0) out.append(QStringView(subject).left(groups[0]));
            ++i;
        } else if (d == u'\'') {
            const qsizetype e = groups[1];
            if (e >= 0 && e < subject.size()) out.append(QStringView(subject).mid(e));
            ++i;
        } else if (isDigit(d)) {
            const int one = d.unicode() - u'0';
            const bool hasTwo = i + 2 < n && isDigit(replacement[i + 2]);
            const int two = hasTwo ? one * 10 + (replacement[i + 2].unicode() - u'0') : -1;
            if (hasTwo && two >= 1 && two < groupCount) {
                appendGroup(two);
                i += 2;
            } else if (one >= 1 && one < groupCount) {
                appendGroup(one);
                i += 1;
            } else {
                out.append(c); // no such group: the text stays literal
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

int32_t rg_VelmarZhengZeBiaoDaShiLei::SetPattern(const QString& pattern) {
    std::shared_ptr<regex_detail::Engine> engine;
    int32_t created = 0;
    {
        std::lock_guard guard(f_.Lock);
        // Also create when a stream load left Created set without an engine.
        if (f_.Created == 0 || !f_.RegexObject) {
            f_.RegexObject = std::make_shared<regex_detail::Engine>();
            f_.Created = 1;
        }
        engine = f_.RegexObject;
        created = f_.Created;
    }
    engine->SetPattern(pattern);
    return created;
}

std::shared_ptr<regex_detail::Engine> rg_VelmarZhengZeBiaoDaShiLei::EngineRef() const {
    // Only the reference is taken under the lock; matching itself runs unlocked.
    std::lock_guard guard(f_.Lock);
    return f_.RegexObject;
}

QString rg_VelmarZhengZeBiaoDaShiLei::Replace(const QString& text,
                                              const QString& replacement) const {
    const auto engine = EngineRef();
    if (!engine) return QString();
    const auto compiled = engine->Current();
    if (!compiled) return QString();
    QString out;
    if (!regex_detail::ReplaceAll(*compiled, text, replacement, out)) return text;
    return out;
}

bool rg_VelmarZhengZeBiaoDaShiLei::PatternValid() const {
    const auto engine = EngineRef();
    if (!engine) return false;
    const auto compiled = engine->Current();
    return compiled && compiled->code;
}

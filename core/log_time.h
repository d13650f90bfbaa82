#pragma once
#include <QString>
#include <cstdint>

#include "framework/base/stream.h"

// Calendar parts of an OLE date (days since 1899-12-30) and their text form.
// The parts of a date, split to the second.
struct OleDateParts {
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
// Converts an OLE date to calendar parts, rounded to the nearest second (the time of a
// negative date counts forward from the start of its day, as OLE dates do). False for a
// value that is not a number or lies outside the years 100..9999.
bool OleDateToParts(double date, OleDateParts& parts);
// The OLE date of calendar parts; month and day are clamped into range first.
double PartsToOleDate(const OleDateParts& parts);
constexpr double kOleDateMin = -657434.0; // 0100-01-01
constexpr double kOleDateMax = 2958465.0; // 9999-12-31

// "x" for a negative value, the digits for a value above 9, else "0" and the digit.
QString TwoDigits(int32_t value);

// The only template the log-time class writes.
extern const QString LogTimeTemplate;

// log-time class: calendar parts of a date and their fixed text template
class rg_VelmarRiJiShiJianLei {
public:
    struct Fields {
        int32_t Year = -1, Month = -1, Day = -1, Hour = -1, Minute = -1, Second = -1;
        bool operator==(const Fields&) const = default;
    };

    static QString ClassName() {
        return QStringLiteral("rg_Velmar_MingLingJi::rg_VelmarRiJiShiJianLei");
    }

    // Fills the six parts from an OLE date (clamped into the valid range first); a
    // conversion that fails leaves every part unset (-1).
    void SetDate(double oleDate);
    // LogTimeTemplate with the six parts filled in.
    QString Format() const;

    bool IsEqual(const rg_VelmarRiJiShiJianLei& other) const {
        return (flags & 1) == (other.flags & 1) && tag == other.tag && f == other.f;
    }
    void CopyFrom(const rg_VelmarRiJiShiJianLei& other) { f = other.f; }
    rg_VelmarRiJiShiJianLei Clone() const { return *this; }
    void Reset() { *this = rg_VelmarRiJiShiJianLei(); }
    void SaveToStream(CObjectStream& s) const {
        s.WriteAll(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second);
    }
    void LoadFromStream(CObjectStream& s) {
        s.ReadAll(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second);
    }

    Fields f;
    uint32_t flags = 0; // bit 0: the empty-object mark
    intptr_t tag = 0;
};

// stopwatch: the tick count at its last start
class rg_VelmarShiJianCeLiangLei {
public:
    // Stands for the edit box member that no operation uses; it has no state to copy or
    // stream.
    struct EditBoxPlaceholder {};

    static QString ClassName() {
        return QStringLiteral("rg_Velmar_MingLingJi::rg_VelmarShiJianCeLiangLei");
    }

    rg_VelmarShiJianCeLiangLei();

    void Restart();

    // The embedded edit box compares by identity, so only an object equals itself.
    bool IsEqual(const rg_VelmarShiJianCeLiangLei& other) const { return this == &other; }
    void CopyFrom(const rg_VelmarShiJianCeLiangLei& other) { StartTick = other.StartTick; }
    rg_VelmarShiJianCeLiangLei Clone() const { return *this; }
    // Copies a fresh instance in, so the stopwatch restarts.
    void Reset() { *this = rg_VelmarShiJianCeLiangLei(); }
    void SaveToStream(CObjectStream& s) const { s.Write(StartTick); }
    void LoadFromStream(CObjectStream& s) { s.Read(StartTick); }

    EditBoxPlaceholder EditBox;
    uint64_t StartTick = 0;
    uint32_t flags = 0;
    intptr_t tag = 0;
};

#pragma once
// The login window's own values in declaration order: what its copies, resets and streams
// carry. The child controls and locks belong to the window. The harvested cookie text is
// left out on purpose: a copy or a stream must never carry the login in the clear.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/log_time.h"
#include "framework/base/stream.h"

struct LoginWindowFields {
    int32_t ClearCookiesOnNavigate = 0;
    QList<intptr_t> FrameList;
    QString CaptionPrefix;
    QString RequestedUrl;
    QString BaseCaption;
    QString RequestedUserAgent;
    QStringList ProxyParts;
    QString RequestedProxy;
    int32_t DelayInterval1 = 0;
    int32_t DelayInterval2 = 0;
    QString HarvestedHtml;
    int32_t OpenState = 0;
    int32_t FrontPending = 0;
    rg_VelmarShiJianCeLiangLei CreateStopwatch;
    int32_t UseCount = 0;
    QString BrowserDefaultAgent;
    QString AppliedProxy;

    bool operator==(const LoginWindowFields& o) const;
    LoginWindowFields Clone() const { return *this; }
    void CopyFrom(const LoginWindowFields& o) { *this = o; }
    void Reset() { *this = LoginWindowFields(); }
    void SaveToStream(CObjectStream& s) const;
    // A short read leaves the stream's status at -3.
    void LoadFromStream(CObjectStream& s);
};

/*
 * Builds the service origin from TARNWICK_SERVICE_ORIGIN or a default, with trailing slashes
 * chopped, and builds the login page from it.
 */
#include "app/service_origin.h"

#include <QByteArray>

QString ServiceOrigin() {
    QString origin = qEnvironmentVariable("TARNWICK_SERVICE_ORIGIN").trimmed();
    if (origin.isEmpty()) origin = QStringLiteral("https://weibo.com");
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString ServiceLoginPage() {
    return ServiceOrigin() + QStringLiteral("/login.php");
}

#pragma once
#include <QString>

// The microblog service's web origin (scheme and host, no trailing "/"):
// "https://weibo.com", or TARNWICK_SERVICE_ORIGIN when that is set (tests point it at a
// fake service on loopback).
QString ServiceOrigin();
// The service's login page: the origin followed by "/login.php".
QString ServiceLoginPage();

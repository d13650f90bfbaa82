// ---------------------------------------------------------------------------------------
// STAND-IN for the collection run, which is written in parallel on another branch and
// replaces this file: the start button does nothing yet.
#include "app/main_window.h"

void rg_ZhuChuangKouLei::RunCollection() {}

QString rg_ZhuChuangKouLei::BuildAreaUrl(int area, int page, const QString& postId,
                                         const QString& uid, const QString& maxId) {
    return QString();
}
// ---------------------------------------------------------------------------------------

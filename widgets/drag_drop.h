#pragma once
// Files dropped from the desktop onto registered widgets: each drop raises FileDropped
// once per file, in the order the drag source lists them.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "framework/base/event.h"

class QMimeData;

class rg_VelmarWenJianTuoFangLei;

// rg_VelmarWenJianTuoFangLeiShuJu: the record of one registered widget.
struct rg_VelmarWenJianTuoFangLeiShuJu {
    QPointer<QWidget> Window;
    bool PreviousAcceptDrops = false;
    rg_VelmarWenJianTuoFangLei* Owner = nullptr;
};

// rg_VelmarWenJianTuoFangLei: file drag-drop.
class rg_VelmarWenJianTuoFangLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarWenJianTuoFangLei";

    QPointer<QWidget> WindowHandle; // the widget registered last by this object
    // (this object, file count, file index from 0, full path, extension)
    EventBinding<rg_VelmarWenJianTuoFangLei*, int, int, QString, QString> FileDropped;

    rg_VelmarWenJianTuoFangLei() = default;
    // Its widgets stop accepting drops for it.
    ~rg_VelmarWenJianTuoFangLei();
    rg_VelmarWenJianTuoFangLei(const rg_VelmarWenJianTuoFangLei&) = delete;
    rg_VelmarWenJianTuoFangLei& operator=(const rg_VelmarWenJianTuoFangLei&) = delete;

    // Accepts file drops on the widget; a widget already registered (by any object) is
    // left as it is.
    void RegisterWindow(QWidget* window);
    // Raises FileDropped for each local file of a drop on a registered widget; returns the
    // number of files, 0 when the widget is not registered or nothing is a local file.
    static int DeliverDrop(QWidget* window, const QMimeData* data);
    // Whether any local file is offered (drag enter and move are accepted then).
    static bool OffersFiles(const QMimeData* data);
    // The local files a drag offers, in its order. Each path is spelt from the bytes of its
    // address, as listed names are (DecodeFileName): a name that is not UTF-8 keeps its
    // bytes, so the path names that entry and not a look-alike. Every drop target takes its
    // paths from here.
    static QStringList LocalPaths(const QMimeData* data);
    // The text from the path's last "." to its end; empty without a ".".
    static QString ExtensionOf(const QString& path);
    // Number of registered widgets still alive (tests).
    static int RegisteredCount();
};

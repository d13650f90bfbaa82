#include "widgets/drag_drop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "core/file_names.h"

namespace {

// Process-wide list of registered widgets; UI thread only. Records of destroyed widgets
// are dropped, so a new widget at a recycled address is not taken for a registered one.
std::vector<rg_VelmarWenJianTuoFangLeiShuJu>& DropWindowRegistry() {
    static std::vector<rg_VelmarWenJianTuoFangLeiShuJu> registry;
    return registry;
}

void Prune() {
    auto& r = DropWindowRegistry();
    r.erase(std::remove_if(r.begin(), r.end(), [](const auto& rec) { return !rec.Window; }),
            r.end());
}

rg_VelmarWenJianTuoFangLeiShuJu* Find(const QObject* window) {
    Prune();
    for (auto& rec : DropWindowRegistry())
        if (rec.Window == window) return &rec;
    return nullptr;
}

// The local path of a file address, from the bytes of its percent-encoded path (Qt's own
// reading turns bytes that are not UTF-8 into U+FFFD); empty for any other address.
QString LocalPathOf(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = DecodeFileName(bytes);
    // A host names a share, as Qt's own reading gives it.
    const QString host = url.host();
    if (host.isEmpty()) return path;
    return QStringLiteral("//") + host +
           (path.isEmpty() || path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           path;
}

// Takes the drag and drop events of registered widgets.
class DropFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!Find(watched) || !rg_VelmarWenJianTuoFangLei::OffersFiles(drag->mimeData()))
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || !Find(widget)) return false;
            drop->acceptProposedAction();
            rg_VelmarWenJianTuoFangLei::DeliverDrop(widget, drop->mimeData());
            return true;
        }
        default:
            return false;
        }
    }
};

DropFilter* Filter() {
    static DropFilter* filter = new DropFilter;
    return filter;
}

} // namespace

rg_VelmarWenJianTuoFangLei::~rg_VelmarWenJianTuoFangLei() {
    FileDropped.Unbind();
    auto& r = DropWindowRegistry();
    for (auto& rec : r) {
        if (rec.Owner != this) continue;
        if (rec.Window) {
            rec.Window->removeEventFilter(Filter());
            rec.Window->setAcceptDrops(rec.PreviousAcceptDrops);
        }
        rec.Window = nullptr;
    }
    Prune();
}

void rg_VelmarWenJianTuoFangLei::RegisterWindow(QWidget* window) {
    if (!window || Find(window)) return;
    WindowHandle = window;
    rg_VelmarWenJianTuoFangLeiShuJu rec;
    rec.Window = window;
    rec.PreviousAcceptDrops = window->acceptDrops();
    rec.Owner = this;
    window->setAcceptDrops(true);
    window->installEventFilter(Filter());
    DropWindowRegistry().push_back(rec);
}

int rg_VelmarWenJianTuoFangLei::DeliverDrop(QWidget* window, const QMimeData* data) {
    const rg_VelmarWenJianTuoFangLeiShuJu* rec = Find(window);
    if (!rec || !rec->Owner) return 0;
    rg_VelmarWenJianTuoFangLei* owner = rec->Owner;
    const QStringList files = LocalPaths(data);
    const int count = int(files.size());
    // Paths are passed whole, whatever their length.
    for (int i = 0; i < count; ++i) {
        owner->FileDropped.Raise(owner, count, i, files[i], ExtensionOf(files[i]));
        // A handler may have destroyed the widget or its drop object meanwhile.
        const rg_VelmarWenJianTuoFangLeiShuJu* still = Find(window);
        if (!still || still->Owner != owner) break;
    }
    return count;
}

bool rg_VelmarWenJianTuoFangLei::OffersFiles(const QMimeData* data) {
    return !LocalPaths(data).isEmpty();
}

QStringList rg_VelmarWenJianTuoFangLei::LocalPaths(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        const QString path = LocalPathOf(url);
        if (!path.isEmpty()) files.append(path);
    }
    return files;
}

QString rg_VelmarWenJianTuoFangLei::ExtensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot);
}

int rg_VelmarWenJianTuoFangLei::RegisteredCount() {
    Prune();
    return int(DropWindowRegistry().size());
}

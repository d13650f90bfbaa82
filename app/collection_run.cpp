#include "app/collection_run.h"

#include <QSet>
#include <QStringList>
#include <cmath>
#include <set>

#include "app/area_requests.h"
#include "app/entry_processing.h"
#include "app/output_writer.h"
#include "core/json.h"
#include "core/text_values.h"
#include "core/wait_pumping.h"
#include "framework/base/paths.h"
#include "framework/base/program_folder.h"
#include "framework/base/text.h"
#include "net/web_access.h"

namespace {

const QString kStartCaption = QStringLiteral("开始采集");
const QString kStopCaption = QStringLiteral("停止采集");
const QString kLimitNote =
    QStringLiteral("，无法采集更多页，提前跳出本条微博的采集【这是新浪限制】");

// The state of one run; nothing of it outlives the run.
class Run {
public:
    Run(CollectionView& view, const QString& origin) : view_(view), origin_(origin) {
        // A stop request or a close ends the transfer in progress at once.
        web_.StopRequested = [this] { return view_.StopFlag(); };
    }
    void Execute();

private:
    enum class PostEnd { Next, StopRun };
    PostEnd Post(int i, int n, QString address);
    // The reply, or the empty text; a failed transfer is named in the log first. After a
    // stop request during the fetch the caller drops what came back.
    QString Fetch(const QString& url, const QString& referer) {
        QString reply = FetchServiceReply(web_, url, view_.CookieText(), referer);
        if (!web_.LastFailure.isEmpty() && !view_.StopFlag())
            Log(QStringLiteral("网络请求失败：") + web_.LastFailure);
        return reply;
    }
    void ProcessEntry(int j);
    // The post's output file as the controls name it now; defaultFolder tells whether the
    // save directory was empty.
    QString OutputPath(const QString& userId, const QString& postCode, bool merge,
                       bool* defaultFolder = nullptr);
    void WritePage(const QString& userId, const QString& postCode);
    // The output text starts over: its lines that no write put on the disk go with it.
    void DropUnsavedLines();
    void Log(const QString& line) { view_.AppendLogLine(line); }

    CollectionView& view_;
    const QString origin_;
    int area_ = kCommentArea;
    rg_VelmarWangYeFangWenLei web_;
    rg_VelmarJSONLei json_;
    // The lines on the disk: a line counts as collected once a write has put it in its file.
    CollectedLineSet lines_;
    // The lines of the output text that no write has put on the disk yet (the page whose save
    // failed, and those after it): they join the line set with the write that saves them, and
    // a post whose text starts over before that collects them again when they come again.
    QSet<QString> unsaved_;
    OutputText output_;
    OutputFileWriter writer_;
    std::set<QString> namedFiles_; // files already named in the log (empty save directory)
    int collected_ = 0;
    QString maxId_;
};

QStringList SplitAddressList(const QString& text) {
    // The edit hands over CR LF; a lone LF or CR still separates lines.
    return SplitTextAtAnyChar(text, QStringLiteral("\r\n"), true, true);
}

void Run::Execute() {
    // The whole run; a press during a run only asks it to stop, which RunCollection does.
    view_.SetStartCaption(kStopCaption);
    view_.SetStopFlag(false);
    if (view_.LoginWindowVisible()) view_.HarvestLoginCookies();
    view_.SaveSettings();
    view_.Pump();
    area_ = view_.CommentAreaSelected()  ? kCommentArea
            : view_.RepostAreaSelected() ? kRepostArea
                                         : kLikeArea;
    const QString login = view_.LoginCaption();
    if (view_.CookieText().isEmpty() &&
        (login == QStringLiteral("登录微博") || login == QStringLiteral("已登录微博")))
        view_.RunLogin();
    view_.ClearLog();

    const QStringList addresses = SplitAddressList(view_.AddressListText());
    const int n = int(addresses.size());
    for (int i = 1; i <= n && !view_.StopFlag(); ++i)
        if (Post(i, n, addresses[i - 1]) == PostEnd::StopRun) break;
    view_.SetStartCaption(kStartCaption);
}

Run::PostEnd Run::Post(int i, int n, QString address) {
    const bool ownFile = !view_.MergeChecked();
    if (ownFile) {
        DropUnsavedLines();
        output_.Clear();
    }
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    if (query >= 0) address.truncate(query);
    const QString caption = QStringLiteral(" (") + QString::number(i) + QLatin1Char('/') +
                            QString::number(n) + QLatin1Char(')') + address;
    view_.SetStartCaption(caption);
    Log(caption);

    const QStringList pieces = SplitTextAtAnyChar(address, QStringLiteral("/"), true, true);
    if (pieces.size() < 4) {
        Log(QStringLiteral("微博地址错误：") + address +
            QStringLiteral("     请给出类似这种具体某条微博地址：") + ExamplePostAddress(origin_));
        return PostEnd::Next;
    }
    const QString userId = pieces[2];
    const QString postCode = pieces[3];
    // A post that comes again in this run (listed twice, or once with a query) continues
    // the file the run wrote for it: the lines in it are in the run's line set and would
    // not be written again.
    if (ownFile) writer_.Continue(OutputPath(userId, postCode, false), output_);
    Log(QStringLiteral("获取采集ID中,") + userId + QLatin1Char(',') + postCode);

    json_.ParseText(Fetch(BuildShowUrl(origin_, postCode), address));
    if (view_.StopFlag()) return PostEnd::StopRun;
    const QString postId = json_.GetTextByPath(QStringLiteral("id"));
    if (postId.isEmpty()) {
        Log(QStringLiteral("获取采集ID失败"));
        return PostEnd::Next;
    }
    Log(QStringLiteral("采集ID：") + postId);

    json_.ParseText(Fetch(BuildAreaPageUrl(origin_, area_, 1, postId, userId, maxId_), address));
    if (view_.StopFlag()) return PostEnd::StopRun;
    const QString total = json_.GetTextByPath(QStringLiteral("total_number"));
    const int pages = PageCountFromTotal(ReadLeadingNumber(total));
    Log(total + QStringLiteral(" 条 ") + QString::number(pages) + QStringLiteral(" 页"));

    int emptyPages = 0;
    // The cursors this post has asked with: a service that answers one again would have
    // the post fetched over and over to the end of "total_number".
    std::set<QString> cursorsAsked;
    for (int page = 1; page <= pages; ++page) {
        if (view_.StopFlag()) return PostEnd::StopRun;
        view_.Pump();
        const QString pageCaption = QStringLiteral(" 微博(") + QString::number(i) +
                                    QLatin1Char('/') + QString::number(n) +
                                    QStringLiteral(") 页号(") + QString::number(page) +
                                    QLatin1Char('/') + QString::number(pages) + QLatin1Char(')');
        view_.SetStartCaption(pageCaption);
        Log(pageCaption);
        if (page >= 2) {
            if (area_ == kCommentArea) cursorsAsked.insert(maxId_);
            json_.ParseText(
                Fetch(BuildAreaPageUrl(origin_, area_, page, postId, userId, maxId_), address));
            // Stopped while this page was being fetched: it is dropped.
            if (view_.StopFlag()) return PostEnd::StopRun;
        }
        if (view_.CommentAreaSelected()) {
            maxId_ = json_.GetTextByPath(QStringLiteral("max_id"));
            Log(QStringLiteral("max_id：") + maxId_);
        }

        const int entries = json_.GetNodeByPath(QStringLiteral("data")).ChildCount();
        if (entries == 0) {
            if (++emptyPages >= 5) {
                Log(address + QStringLiteral(" 总有 ") + QString::number(pages) +
                    QStringLiteral(" 页，但连续 5 页没有数据") + kLimitNote);
                return PostEnd::Next;
            }
        } else {
            emptyPages = 0;
            for (int j = 0; j < entries; ++j) {
                view_.Pump();
                ProcessEntry(j);
            }
        }
        WritePage(userId, postCode);

        if (view_.CommentAreaSelected() && page != pages &&
            (maxId_.isEmpty() || maxId_ == QStringLiteral("0"))) {
            Log(address + QStringLiteral(" 总有 ") + QString::number(pages) +
                QStringLiteral(" 页，但第 ") + QString::number(int64_t(page) + 1) +
                QStringLiteral(" 页 max_id 获取失败") + kLimitNote);
            return PostEnd::Next;
        }
        const int32_t limit = ReadLeadingInt(view_.PageLimitText());
        if (limit >= 1 && page >= limit) return PostEnd::Next;
        if (area_ == kCommentArea && page != pages && cursorsAsked.count(maxId_)) {
            Log(address + QStringLiteral(" 总有 ") + QString::number(pages) +
                QStringLiteral(" 页，但第 ") + QString::number(int64_t(page) + 1) +
                QStringLiteral(" 页 max_id 与之前的页重复") + kLimitNote);
            return PostEnd::Next;
        }
        if (page != pages) {
            const double ms = std::trunc(ReadLeadingNumber(view_.PageIntervalText()) * 1000);
            // Capped at about a year: no typed value can overflow the wait.
            const int64_t wait = ms > 0 ? int64_t(std::min(ms, 3.2e10)) : 0;
            WaitPumping([this] { return view_.StopFlag(); }, wait);
        }
    }
    return PostEnd::Next;
}

void Run::ProcessEntry(int j) {
    EntryValues values = ReadEntryValues(json_, j, origin_);
    if (!view_.LikeAreaSelected() &&
        !IsCommentLengthAllowed(values.comment.size(), ReadLeadingInt(view_.MinLengthText()),
                                ReadLeadingInt(view_.MaxLengthText())))
        return;
    const QString line = FillEntryLine(view_.LineTemplateText(), values);
    if (lines_.Contains(line) || unsaved_.contains(line)) return;
    unsaved_.insert(line);
    output_.AppendLine(line);
    Log(line);
    ++collected_;
    view_.SetCollectedCaption(QStringLiteral("采集日志：已采集 ") + QString::number(collected_) +
                              QStringLiteral(" 条"));
}

void Run::DropUnsavedLines() {
    // They leave the count as well: a line that comes again is counted once, not twice.
    collected_ -= int(unsaved_.size());
    unsaved_.clear();
}

QString Run::OutputPath(const QString& userId, const QString& postCode, bool merge,
                        bool* defaultFolder) {
    QString folder = view_.SaveDirectoryText();
    // An empty save directory means the program's folder: the file system's root is no
    // place a user can write to.
    const bool empty = FrameworkTrim(folder).isEmpty();
    if (empty) folder = ProgramFolder();
    if (defaultFolder) *defaultFolder = empty;
    folder = EnsureTrailingBackslash(folder);
    const QString area = CollectionAreaName(area_);
    return folder + (merge ? area + QStringLiteral("-合并保存.txt")
                           : area + QLatin1Char('-') + userId + QLatin1Char('-') + postCode +
                                 QStringLiteral(".txt"));
}

void Run::WritePage(const QString& userId, const QString& postCode) {
    bool defaultFolder = false;
    const QString path = OutputPath(userId, postCode, view_.MergeChecked(), &defaultFolder);
    if (!writer_.Write(path, output_)) {
        // The lines stay in the output text; the next page's write tries again.
        Log(QStringLiteral("保存文件失败：") + path);
        return;
    }
    for (const QString& line : std::as_const(unsaved_))
        lines_.Insert(line);
    unsaved_.clear();
    if (defaultFolder && namedFiles_.insert(path).second)
        Log(QStringLiteral("保存目录为空，已保存到：") + path);
}

} // namespace

QString ExamplePostAddress(const QString& origin) {
    return origin + QStringLiteral("/1644114654/OiZre8dir");
}

void RunCollection(CollectionView& view, const QString& origin) {
    if (view.StartCaption() != kStartCaption) {
        view.SetStartCaption(kStopCaption);
        view.SetStopFlag(true);
        return;
    }
    Run run(view, origin);
    run.Execute();
}

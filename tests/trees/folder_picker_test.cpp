// The folder picker shown modally on the offscreen platform: OK, Cancel, the close box,
// Escape, typed, pasted and dropped paths.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <map>

#include "framework/gui/gui_app.h"
#include "support/gui_xdotool.h"
#include "support/raw_names.h"
#include "support/wait_until.h"
#include "tests/trees/dir_tree_fixture.h"
#include "trees/folder_picker.h"

// Rectangles read as such in a failure.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace dirtest {
namespace {

using Picker = rg_VelmarLiuLanWenJianGaLei;

void Press(rg_VelmarAnNiu1& button) {
    QWidget* canvas = button.ViewCanvas.Widget();
    ASSERT_NE(canvas, nullptr);
    const QPoint centre = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre);
}

class FolderPickerTest : public DirTreeTest {
protected:
    void TearDown() override {
        Picker::SetShownHookForTesting(nullptr);
        DirTreeTest::TearDown();
    }
    // Runs BrowseForFolder over `owner` when given; act runs once the picker is up, from the
    // event loop. A failed step must not leave the test waiting: the picker is closed after
    // 20 s, by a timer that goes with this call.
    QString Browse(const QString& initial, std::function<void(Picker&)> act,
                   CFormWindow* owner = nullptr) {
        Picker* shown = nullptr;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&shown] {
            if (shown) shown->Close();
        });
        watchdog.start(20000);
        Picker::SetShownHookForTesting([act, &shown](Picker& p) {
            shown = &p;
            QTimer::singleShot(0, [&p, act] { act(p); });
        });
        return BrowseForFolder(QStringLiteral("选择保存到的目录："), initial, owner);
    }
};

TEST_F(FolderPickerTest, ShowsTheInitialFolderAndTheTitle) {
    Mkdir(QStringLiteral("Documents/out"));
    QString edit, prompt, title;
    const QString result = Browse(P(QStringLiteral("Documents/out")), [&](Picker& p) {
        edit = p.PathEdit.Text();
        prompt = p.PromptLabel.Text();
        title = p.Title();
        Press(p.CancelButton);
    });
    EXPECT_EQ(result, P(QStringLiteral("Documents/out")));
    EXPECT_EQ(edit, P(QStringLiteral("Documents/out/")));
    EXPECT_EQ(prompt, QStringLiteral("选择保存到的目录："));
    EXPECT_EQ(title, QStringLiteral("选择文件夹"));
}

TEST_F(FolderPickerTest, OkTakesOnlyAnExistingFolderNamedInFull) {
    Mkdir(QStringLiteral("Documents/typed"));
    Mkdir(QStringLiteral("Desktop/picked"));
    ASSERT_TRUE(dir.Write(QStringLiteral("Documents/a-file.txt"), "x"));
    const QString initial = P(QStringLiteral("missing-initial"));
    struct Case {
        QString typed, expected;
    } cases[] = {
        {P(QStringLiteral("Documents/typed")), P(QStringLiteral("Documents/typed"))}, // as typed
        {P(QStringLiteral("Documents/nope")), initial},
        {P(QStringLiteral("Documents/a-file.txt")), initial},
        {QStringLiteral("Documents/typed"), initial},
        {QStringLiteral("我的电脑"), initial},
        {QString(), initial},
    };
    for (const Case& c : cases) {
        const QString result = Browse(initial, [&](Picker& p) {
            p.PathEdit.SetText(c.typed);
            Press(p.OkButton);
        });
        EXPECT_EQ(result, c.expected) << c.typed.toStdString();
    }
    // A folder picked in the tree comes back in the tree's form, ending with "/".
    const QString picked = Browse(initial, [&](Picker& p) {
        p.FolderTree.SelectPath(P(QStringLiteral("Desktop/picked")));
        Press(p.OkButton);
    });
    EXPECT_EQ(picked, P(QStringLiteral("Desktop/picked/")));
    // "我的电脑" selected: its caption is no folder.
    const QString computer = Browse(initial, [&](Picker& p) {
        p.FolderTree.TreeBox.SelectNode(FindIn(p.FolderTree.TreeBox, QStringLiteral("我的电脑")));
        EXPECT_EQ(p.PathEdit.Text(), QStringLiteral("我的电脑"));
        Press(p.OkButton);
    });
    EXPECT_EQ(computer, initial);
}

// Two folders shown alike, one named in bytes that are not UTF-8: each is picked as
// itself, from the tree and as the initial folder.
TEST_F(FolderPickerTest, EachOfTwoLookAlikeFoldersIsPickedAsItself) {
    RawMkdir("Desktop/x\xFF");
    RawMkdir("Desktop/x\xEF\xBF\xBD");
    for (const QByteArray& name : {QByteArray("x\xFF"), QByteArray("x\xEF\xBF\xBD")}) {
        const QString folder = P(QStringLiteral("Desktop/")) + DecodeFileName(name);
        const QString picked = Browse(P(QStringLiteral("Documents/")), [&](Picker& p) {
            EXPECT_GE(p.FolderTree.SelectPath(folder), 0);
            Press(p.OkButton);
        });
        EXPECT_EQ(EncodeFileName(picked), Raw("Desktop/" + name + "/"))
            << name.toHex().toStdString();
        QString edit;
        const QString kept = Browse(folder, [&](Picker& p) {
            edit = p.PathEdit.Text();
            Press(p.OkButton);
        });
        EXPECT_EQ(EncodeFileName(edit), Raw("Desktop/" + name + "/"));
        EXPECT_EQ(EncodeFileName(kept), Raw("Desktop/" + name + "/"));
    }
}

// The save folder inside the program's folder under a hidden one: shown selected under the
// favourite "本软件所在目录" when the picker opens on it again.
TEST_F(FolderPickerTest, ASaveFolderInsideAHiddenFolderIsSelectedUnderItsFavourite) {
    Mkdir(QStringLiteral("root/.local/share/prog/out"));
    SetProgramFolderForTesting(P(QStringLiteral("root/.local/share/prog/")));
    QString edit, parent;
    const QString result = Browse(P(QStringLiteral("root/.local/share/prog/out")), [&](Picker& p) {
        edit = p.PathEdit.Text();
        TreeBoxModel& t = p.FolderTree.TreeBox;
        NodeLocator l;
        const int up = t.GetParentNode(t.SelectedNode, l, nullptr, 0, nullptr);
        l.Clear();
        parent = up >= 0 ? t.GetNodeText(up, l) : QString();
        Press(p.OkButton);
    });
    EXPECT_EQ(edit, P(QStringLiteral("root/.local/share/prog/out/")));
    EXPECT_EQ(parent, QStringLiteral("本软件所在目录"));
    EXPECT_EQ(result, P(QStringLiteral("root/.local/share/prog/out/")));
}

TEST_F(FolderPickerTest, CancelCloseBoxAndEscapeKeepTheInitialPath) {
    Mkdir(QStringLiteral("Desktop/elsewhere"));
    const QString initial = P(QStringLiteral("Documents/"));
    std::function<void(Picker&)> ways[] = {
        [](Picker& p) { Press(p.CancelButton); },
        [](Picker& p) { p.Widget()->close(); },
        [](Picker& p) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(p.Widget(), &escape);
        },
    };
    for (auto& way : ways) {
        const QString result = Browse(initial, [&](Picker& p) {
            p.FolderTree.SelectPath(P(QStringLiteral("Desktop/elsewhere")));
            way(p);
        });
        EXPECT_EQ(result, initial);
    }
}

TEST_F(FolderPickerTest, AnInitialFolderMadeSinceTheTreeWasBuiltIsFound) {
    Mkdir(QStringLiteral("Desktop/old"));
    Picker picker;
    QString edit;
    Picker::SetShownHookForTesting([&](Picker& p) {
        QTimer::singleShot(0, [&] {
            edit = p.PathEdit.Text();
            Press(p.OkButton);
        });
    });
    // First showing builds the tree and loads the desktop's children.
    picker.ShowAndGetPath(QStringLiteral("t"), P(QStringLiteral("Desktop/old")));
    Mkdir(QStringLiteral("Desktop/new"));
    const QString result =
        picker.ShowAndGetPath(QStringLiteral("t"), P(QStringLiteral("Desktop/new")));
    EXPECT_EQ(edit, P(QStringLiteral("Desktop/new/")));
    EXPECT_EQ(result, P(QStringLiteral("Desktop/new/")));
}

TEST_F(FolderPickerTest, PasteAndDropMoveTheTree) {
    Mkdir(QStringLiteral("Desktop/pasted"));
    Mkdir(QStringLiteral("Documents/holder/inner"));
    ASSERT_TRUE(dir.Write(QStringLiteral("Documents/holder/file.txt"), "x"));
    QStringList seen;
    int margin = -1, buttonWidth = -1;
    const QString result = Browse(QString(), [&](Picker& p) {
        if (auto* line = qobject_cast<QLineEdit*>(p.PathEdit.Widget()))
            margin = line->textMargins().right();
        buttonWidth = p.PastePathButton.ClientWidth();
        Platform().SetClipboardText(P(QStringLiteral("Desktop/pasted")));
        Press(p.PastePathButton);
        seen << p.PathEdit.Text() << p.FolderTree.SelectedPath();
        p.OnPathsDropped(&p.FolderTree, {P(QStringLiteral("Documents/holder/file.txt"))});
        seen << p.FolderTree.SelectedPath();
        p.FolderTree.SelectPath(P(QStringLiteral("Desktop/pasted")));
        p.OnPathsDropped(&p.FolderTree, {P(QStringLiteral("Documents/holder/inner"))});
        seen << p.FolderTree.SelectedPath();
        p.OnPathsDropped(nullptr, {P(QStringLiteral("Desktop/pasted/x"))}); // not from the tree
        seen << p.FolderTree.SelectedPath();
        Press(p.OkButton);
    });
    EXPECT_EQ(
        seen.join(QLatin1Char('|')).toStdString(),
        QStringList({P(QStringLiteral("Desktop/pasted/")), P(QStringLiteral("Desktop/pasted/")),
                     P(QStringLiteral("Documents/holder/")), P(QStringLiteral("Documents/holder/")),
                     P(QStringLiteral("Documents/holder/"))})
            .join(QLatin1Char('|'))
            .toStdString());
    EXPECT_EQ(result, P(QStringLiteral("Documents/holder/")));
    EXPECT_EQ(margin, buttonWidth + 6);
}

// A folder whose name is not UTF-8 dropped from a file manager moves the tree to the folder
// that holds it, and OK takes that folder, never the look-alike beside it.
TEST_F(FolderPickerTest, ADropKeepsTheBytesOfTheFolderNames) {
    for (const char* folder : {"Desktop/x\xFF", "Desktop/x\xFF/inner", "Desktop/x\xEF\xBF\xBD",
                               "Desktop/x\xEF\xBF\xBD/inner"})
        RawMkdir(folder);
    QString selected;
    const QString result = Browse(P(QStringLiteral("Documents")), [&](Picker& p) {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     testsupport::FileUriList({Raw("Desktop/x\xFF/inner")}));
        QWidget* canvas = p.FolderTree.TreeBox.ViewCanvas.Widget();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &drop);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return p.FolderTree.SelectedPath() != P(QStringLiteral("Documents/")); }));
        selected = p.FolderTree.SelectedPath();
        Press(p.OkButton);
    });
    EXPECT_EQ(testsupport::Spelt({EncodeFileName(selected)}),
              testsupport::Spelt({Raw("Desktop/x\xFF/")}));
    EXPECT_EQ(testsupport::Spelt({EncodeFileName(result)}),
              testsupport::Spelt({Raw("Desktop/x\xFF/")}));
}

TEST_F(FolderPickerTest, NewMakesAFolderThatTheUserNamesAndOkTakes) {
    Mkdir(QStringLiteral("Desktop/parent"));
    QStringList children;
    QString editorText;
    const QString result = Browse(P(QStringLiteral("Desktop/parent")), [&](Picker& p) {
        Press(p.NewFolderButton);
        children =
            QDir(P(QStringLiteral("Desktop/parent"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        auto* editor = qobject_cast<QLineEdit*>(p.FolderTree.TreeBox.RenameEdit.Widget());
        ASSERT_TRUE(editor && editor->isVisible());
        editorText = editor->text();
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("named"));
        QTest::keyClick(editor, Qt::Key_Return);
        Press(p.OkButton);
    });
    ASSERT_EQ(children.size(), 1);
    EXPECT_TRUE(children[0].startsWith(QStringLiteral("新文件夹")));
    EXPECT_EQ(editorText, children[0]);
    EXPECT_EQ(result, P(QStringLiteral("Desktop/parent/named/")));
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/parent/named"))));
}

// A name still in the editor when OK is pressed is the folder's name: OK hands back the
// folder under that name, never the generated one that the rename then moves away.
TEST_F(FolderPickerTest, OkWithTheNewFoldersNameStillInTheEditorTakesThatName) {
    Mkdir(QStringLiteral("Desktop/parent"));
    const QString result = Browse(P(QStringLiteral("Desktop/parent")), [&](Picker& p) {
        Press(p.NewFolderButton);
        auto* editor = qobject_cast<QLineEdit*>(p.FolderTree.TreeBox.RenameEdit.Widget());
        ASSERT_TRUE(editor && editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("named"));
        Press(p.OkButton);
    });
    EXPECT_EQ(result, P(QStringLiteral("Desktop/parent/named/")));
    EXPECT_TRUE(IsExistingFolder(P(QStringLiteral("Desktop/parent/named"))));
    EXPECT_EQ(
        QDir(P(QStringLiteral("Desktop/parent"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("named")});
}

// At its designed size the picker is laid out as designed; on a screen too small for it
// the tree gives up the room, so that the path edit and all four buttons show whole without
// scrolling, each as far from the bottom and right edges as designed.
TEST_F(FolderPickerTest, OnASmallScreenTheTreeGivesUpTheRoomAndTheButtonsStayInView) {
    struct Case {
        double factor;
        QRect area;
    } cases[] = {
        {1.0, QRect(0, 0, 1920, 1080)},
        {1.5, QRect(0, 0, 1280, 800)},    // 843 x 909 at 1.5x: too tall
        {1.5, QRect(0, 0, 1280, 600)},    // much too tall
        {2.0, QRect(100, 50, 1024, 768)}, // too wide and too tall, the area not at 0
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.factor) + " on " +
                                 std::to_string(c.area.width()) + "x" +
                                 std::to_string(c.area.height());
        SetDpiScale(c.factor);
        const QRect previous = SetWorkAreaForTesting(c.area);
        QRect frame, client;
        bool scrolls = true;
        std::map<int, QRect> at; // by id, in the window's client
        Browse(QString(), [&](Picker& p) {
            frame = p.Widget()->frameGeometry();
            client = p.Widget()->rect();
            scrolls = p.ContentScrollArea() != nullptr;
            for (CWinControl* control : std::initializer_list<CWinControl*>{
                     &p.FolderTree, &p.PromptLabel, &p.OkButton, &p.CancelButton,
                     &p.NewFolderButton, &p.PastePathButton, &p.PathEdit})
                at[control->Id()] = QRect(control->Widget()->mapTo(p.Widget(), QPoint(0, 0)),
                                          control->Widget()->size());
            Press(p.CancelButton);
        });
        SetWorkAreaForTesting(previous);

        EXPECT_TRUE(c.area.contains(frame)) << name;
        EXPECT_FALSE(scrolls) << name;
        const QSize designed(ScaleDesigner(562), ScaleDesigner(606));
        const int dw = client.width() - designed.width(), dh = client.height() - designed.height();
        const auto scaled = [](int x, int y, int w, int h) {
            return ScaleDesignerRect(x, y, w, h);
        };
        // The tree takes what the window lacks; the rest keep their sizes and their
        // distances from the nearest edges.
        EXPECT_EQ(at[101], scaled(7, 64, 544, 424).adjusted(0, 0, dw, dh)) << name;
        EXPECT_EQ(at[102], scaled(7, 6, 544, 58).adjusted(0, 0, dw, 0)) << name;
        EXPECT_EQ(at[103], scaled(263, 542, 136, 48).translated(dw, dh)) << name;
        EXPECT_EQ(at[104], scaled(415, 542, 136, 48).translated(dw, dh)) << name;
        EXPECT_EQ(at[105], scaled(7, 542, 136, 48).translated(0, dh)) << name;
        EXPECT_EQ(at[106], scaled(484, 500, 64, 26).translated(dw, dh)) << name;
        EXPECT_EQ(at[107], scaled(7, 497, 544, 32).adjusted(0, dh, dw, dh)) << name;
        for (const auto& [id, r] : at)
            EXPECT_TRUE(client.contains(r)) << name << " control " << id;
        // The buttons do not run into each other, and the tree keeps some rows.
        EXPECT_LT(at[105].right(), at[103].left()) << name;
        EXPECT_LT(at[103].right(), at[104].left()) << name;
        EXPECT_GE(at[101].height(), ScaleDesigner(120)) << name;
        if (c.factor == 1.0) {
            EXPECT_EQ(client.size(), designed) << name;
        }
        SetDpiScale(1.0);
    }
}

// On a real X display (skipped offscreen), as a user: the picker is modal over its owner,
// a right click on a folder pops the menu up at the pointer, "读入" from it fills the edit,
// and a click on "确定" hands the folder back.
TEST_F(FolderPickerTest, TheMenuAndButtonsAnswerThePointerOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    Mkdir(QStringLiteral("Desktop/alpha"));
    // Moves and clicks in one call, with no pumping in between.
    auto xdotool = [](const QPoint& at, int button) {
        return testsupport::Xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                     QString::number(at.y()), QStringLiteral("click"),
                                     QString::number(button)});
    };
    CFormWindow owner;
    ASSERT_TRUE(owner.Create());
    owner.ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.Widget()));

    QStringList edits;
    bool popupShown = false, ownerBlocked = false;
    // The menu runs its own loop inside the right click's handler: it is answered from a
    // timer, which that loop serves.
    QTimer menuAnswer;
    menuAnswer.setInterval(20);
    QAction* read = nullptr;
    QObject::connect(&menuAnswer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !read) return;
        menuAnswer.stop();
        popupShown = true;
        xdotool(menu->mapToGlobal(menu->actionGeometry(read).center()), 1);
    });
    const QString result = Browse(
        P(QStringLiteral("nowhere")),
        [&](Picker& p) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(p.Widget()));
            ownerBlocked = QApplication::activeModalWidget() == p.Widget();
            rg_VelmarShuXingKuang& t = p.FolderTree.TreeBox;
            // Open the desktop, then stand on it.
            ASSERT_GE(p.FolderTree.SelectPath(P(QStringLiteral("Desktop/alpha"))), 0);
            ASSERT_GE(p.FolderTree.SelectPath(P(QStringLiteral("Desktop"))), 0);
            edits << p.PathEdit.Text();
            const int alpha = FindIn(t, QStringLiteral("alpha"));
            const int row = int(t.PageRowNodes.indexOf(alpha));
            ASSERT_GE(row, 0);
            const QPoint caption((t.PageSpanLeft[row] + t.PageSpanRight[row]) / 2,
                                 t.Margin + row * (t.RowHeight + t.RowGap) + t.RowHeight / 2);
            read = p.FolderTree.ContextMenu.Item(rg_VelmarMuLuShuKuangCaiChanLei::kRead);
            menuAnswer.start();
            ASSERT_TRUE(xdotool(t.ViewCanvas.Widget()->mapToGlobal(caption), 3));
            ASSERT_TRUE(testsupport::WaitUntil(
                [&] { return p.PathEdit.Text() == P(QStringLiteral("Desktop/alpha/")); }));
            edits << p.PathEdit.Text();
            QWidget* ok = p.OkButton.ViewCanvas.Widget();
            ASSERT_TRUE(xdotool(ok->mapToGlobal(ok->rect().center()), 1));
        },
        &owner);
    EXPECT_TRUE(ownerBlocked);
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(
        edits.join(QLatin1Char('|')).toStdString(),
        (P(QStringLiteral("Desktop/")) + QLatin1Char('|') + P(QStringLiteral("Desktop/alpha/")))
            .toStdString());
    EXPECT_EQ(result, P(QStringLiteral("Desktop/alpha/")));
    owner.DestroyWindow();
}

// On a real X display (skipped offscreen), as a user: the picker opened on the program's
// folder under a hidden one shows it selected; "新建" there opens the editor on the new
// folder with the keyboard in it, the typed name goes to that folder, and "确定" takes it.
TEST_F(FolderPickerTest, NewInTheProgramsFolderUnderAHiddenOneIsNamedAndTakenOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    const QString program = P(QStringLiteral("root/.local/share/prog/"));
    Mkdir(QStringLiteral("root/.local/share/prog/ini"));
    SetProgramFolderForTesting(program);
    CFormWindow owner;
    ASSERT_TRUE(owner.Create());
    owner.ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.Widget()));

    QString atStart;
    bool editorFocused = false;
    const QString result = Browse(
        program,
        [&](Picker& p) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(p.Widget()));
            atStart = p.PathEdit.Text();
            QWidget* make = p.NewFolderButton.ViewCanvas.Widget();
            ASSERT_TRUE(testsupport::XdotoolClickAt(make->mapToGlobal(make->rect().center())));
            QWidget* editor = p.FolderTree.TreeBox.RenameEdit.Widget();
            editorFocused = testsupport::WaitUntil(
                [&] { return editor && editor->isVisible() && editor->hasFocus(); });
            ASSERT_TRUE(editorFocused);
            ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
            ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("type"), QStringLiteral("named")}));
            ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            ASSERT_TRUE(testsupport::WaitUntil(
                [&] { return IsExistingFolder(program + QStringLiteral("named")); }));
            QWidget* ok = p.OkButton.ViewCanvas.Widget();
            ASSERT_TRUE(testsupport::XdotoolClickAt(ok->mapToGlobal(ok->rect().center())));
        },
        &owner);
    EXPECT_EQ(atStart, program);
    EXPECT_TRUE(editorFocused);
    EXPECT_EQ(result, program + QStringLiteral("named/"));
    EXPECT_EQ(QDir(program).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("ini"), QStringLiteral("named")}));
    owner.DestroyWindow();
}

} // namespace
} // namespace dirtest

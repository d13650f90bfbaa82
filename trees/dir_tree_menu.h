#pragma once
#include <QString>
#include <memory>

#include "widgets/menu_definition.h"

// context menu of the directory tree box: read, open, rename, delete, new folder, copy
// name and path, jump to the clipboard's path, batch marking, reload, add favourite,
// rebuild. Copies share the built menu.
class rg_VelmarMuLuShuKuangCaiChanLei {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmarMuLuShuKuangCaiChanLei";
    enum Command {
        kTop = 60000,
        kRead = 60002,
        kOpen = 60003,
        kRename = 60005,
        kDelete = 60006,
        kCopyName = 60008,
        kCopyPath = 60009,
        kMarkChildren = 60011,
        kReloadChildren = 60012,
        kAddFavourite = 60013,
        kNewFolder = 60014,
        kRebuild = 60016,
        kJumpToClipboardPath = 60017
    };

    // Lines separated by LF: "1", then 11 lines per item: level, caption, name, id, an
    // empty text, shortcut key name, Ctrl, Shift, separator, check mark, greyed.
    QString GetMenuDefinition() const;
    // The menu built from the definition on first use; null when it cannot be built.
    QMenu* BuiltMenu();
    // The popup under the top item.
    QMenu* FirstSubMenu();
    QAction* Item(int id);
    // Enables or greys one item (nothing for an unknown id).
    void EnableItem(int id, bool enabled);
    bool IsItemEnabled(int id);

    void Reset() { holder_.reset(); }
    bool IsEqual(const rg_VelmarMuLuShuKuangCaiChanLei& o) const { return holder_ == o.holder_; }

private:
    std::shared_ptr<DefinedMenu> holder_;
};

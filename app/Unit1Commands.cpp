/*
 * Turns one static table of commands into the window's labels, menu items and enabled states.
 * BuildCommandLabels and BuildCommandItems walk it and store each new control through the row's
 * member pointer; a click on either goes through Perform to the row's handler, inside the error
 * guard. RuleHolds reads the list counts and the run state, and ApplyRule carries its answer to
 * the rows with that rule. Labels must be built before items, since building the items ends by
 * enabling or disabling both.
 */
#include "app/Unit1.h"

#include <QAction>
#include <QMenu>

#include "controls/Fonts.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"

// Every command of the main window, in menu order. The labels are created in this order too.
// A new command is one row here and its handler; nothing else wires it. The table lives in a
// member so that it may name the handlers, which are the window's own.
std::span<const TForm1::TCommand> TForm1::Commands() {
    // clang-format off
    static const TCommand kCommands[] = {
    {nullptr, nullptr, nullptr, 0, 0, 0, 0,
     &TForm1::Application1, nullptr, &TForm1::Options1, "Options1", "&Options",
     &TForm1::Options1Click, TEnableRule::Always},
    {nullptr, nullptr, nullptr, 0, 0, 0, 0,
     &TForm1::Application1, "N3", &TForm1::About1, "About1", "About",
     &TForm1::About1Click, TEnableRule::Always},
    {nullptr, nullptr, nullptr, 0, 0, 0, 0,
     &TForm1::Application1, "N2", &TForm1::Exit1, "Exit1", "E&xit",
     &TForm1::Exit1Click, TEnableRule::Always},
    {&TForm1::hbAddPackages, "hbAddPackages", "Add package(s)", 468, 44, 78, 14,
     &TForm1::Packages1, nullptr, &TForm1::AddPackages1, "AddPackages1", "Add",
     &TForm1::hbAddPackagesClick, TEnableRule::Always},
    {&TForm1::hbAddFolder, "hbAddFolder", "Add folder", 468, 68, 51, 14,
     &TForm1::Packages1, nullptr, &TForm1::AddFolder1, "AddFolder1", "Add Folder",
     &TForm1::hbAddFolderClick, TEnableRule::Always},
    {&TForm1::hbDeletePackages, "hbDeletePackages", "Delete package(s)", 468, 92, 88, 14,
     &TForm1::Packages1, nullptr, &TForm1::DeletePackages1, "DeletePackages1", "Delete",
     &TForm1::hbDeletePackagesClick, TEnableRule::QueuedAndIdle},
    {&TForm1::hbPublish, "hbPublish", "Publish ebooks", 468, 140, 72, 14,
     &TForm1::Packages1, "N1", &TForm1::Publish1, "Publish1", "Publish Ebooks",
     &TForm1::hbPublishClick, TEnableRule::QueuedAndIdle},
    {&TForm1::hbCancelPrintRun, "hbCancelPrintRun", "Cancel print run", 468, 164, 76, 14,
     &TForm1::Packages1, nullptr, &TForm1::CancelPrintRun1, "CancelPrintRun1", "Cancel Print Run",
     &TForm1::hbCancelPrintRunClick, TEnableRule::Running},
    {&TForm1::hbViewErrorLog, "hbViewErrorLog", "View error log", 468, 340, 70, 14,
     &TForm1::Logs1, nullptr, &TForm1::View1, "View1", "View",
     &TForm1::hbViewErrorLogClick, TEnableRule::LogsListed},
    {&TForm1::hbDeleteErrorLogs, "hbDeleteErrorLogs", "Delete error log(s)", 468, 368, 88, 14,
     &TForm1::Logs1, nullptr, &TForm1::Delete1, "Delete1", "Delete",
     &TForm1::hbDeleteErrorLogsClick, TEnableRule::LogsListed},
    };
    // clang-format on
    return kCommands;
}

void TForm1::BuildCommandLabels() {
    for (const TCommand& c : Commands()) {
        if (!c.label)
            continue;
        auto* label = new THotLabel(QString::fromLatin1(c.labelCaption), client_);
        label->setObjectName(QString::fromLatin1(c.labelName));
        this->*c.label = label;
        // Only records the unscaled rectangle; ApplyScale sets the real geometry, so the labels
        // must exist before the constructor calls it.
        Place(label, c.left, c.top, c.width, c.height, kPx8pt);
        // The lambda keeps a reference to the row, which stays valid because the table is a
        // function-local static.
        connect(label, &THotLabel::clicked, this, [this, &c] { Perform(c); });
    }
}

// Expects the three menus and both list boxes to exist: the items go into the menus, and the rules
// applied at the end count the lists.
void TForm1::BuildCommandItems() {
    for (const TCommand& c : Commands()) {
        QMenu* menu = this->*c.menu;
        // Added before the item so that it stands above it: N1 ends up between Delete and Publish
        // Ebooks.
        if (c.separatorBefore)
            menu->addSeparator()->setObjectName(QString::fromLatin1(c.separatorBefore));
        QAction* item = menu->addAction(QString::fromLatin1(c.itemCaption));
        item->setObjectName(QString::fromLatin1(c.itemName));
        this->*c.item = item;
        connect(item, &QAction::triggered, this, [this, &c] { Perform(c); });
    }
    // The design's initial states follow from the rules: nothing queued, no run, no logs
    // listed yet.
    for (const TEnableRule rule : {TEnableRule::Always, TEnableRule::QueuedAndIdle,
                                   TEnableRule::Running, TEnableRule::LogsListed})
        ApplyRule(rule);
}

void TForm1::Perform(const TCommand& command) {
    Guard([this, &command] { (this->*command.handler)(); });
}

void TForm1::PerformCommand(QAction* TForm1::*item) {
    // Rows are matched by member pointer, not by caption, as two items are both called Delete. An
    // item found in no row runs nothing.
    for (const TCommand& c : Commands())
        if (c.item == item)
            Perform(c);
}

void TForm1::PerformTimerTick() {
    Guard([this] { Timer1Timer(); });
}

bool TForm1::RuleHolds(TEnableRule rule) const {
    switch (rule) {
    case TEnableRule::Always:
        return true;
    case TEnableRule::QueuedAndIdle:
        // A run keeps Publish and Delete off until it ends, even when an Add at its pause
        // fills the queue.
        return lbPackages->Count() > 0 && !RunInProgress();
    case TEnableRule::Running:
        return RunInProgress();
    case TEnableRule::LogsListed:
        return lbLogs->Count() > 0;
    }
    return false;
}

void TForm1::ApplyRule(TEnableRule rule) {
    const bool on = RuleHolds(rule);
    // Label and menu item switch together. With two packages queued and no run, QueuedAndIdle
    // holds and turns on Delete and Publish in both places; during a run the same call turns them
    // off.
    for (const TCommand& c : Commands()) {
        if (c.rule != rule)
            continue;
        if (c.label)
            (this->*c.label)->setEnabled(on);
        (this->*c.item)->setEnabled(on);
    }
}

// Needed after the queue or the run state changes. The Running rule is not covered here; StartRun
// and EndRun apply it themselves.
void TForm1::UpdatePackageCommands() {
    ApplyRule(TEnableRule::QueuedAndIdle);
}

// Needed after rows enter or leave the failure list, as the enabled states do not follow its count
// by themselves.
void TForm1::UpdateLogCommands() {
    ApplyRule(TEnableRule::LogsListed);
}

#include "controls/DirTree.h"

#include <sstream>

#include <QFile>
#include <QKeyEvent>
#include <QStyle>

#include "core/platform.h"

namespace {
constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kReadRole = Qt::UserRole + 3;

constexpr const char* kTopText = "Drives";

QString ForDisplay(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string Bytes(const QTreeWidgetItem* node, int role) {
    return node->data(0, role).toByteArray().toStdString();
}

QTreeWidgetItem* MakeNode(TDirTree::NodeKind kind, const std::string& path, const std::string& name,
                          const QString& label, const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList{label});
    node->setIcon(0, icon);
    node->setData(0, kKindRole, static_cast<int>(kind));
    node->setData(0, kPathRole, QByteArray::fromStdString(path));
    node->setData(0, kNameRole, QByteArray::fromStdString(name));
    node->setData(0, kReadRole, false);
    // Reading a level costs a disk access, so every drive and folder offers the expander
    // until it is opened and found empty.
    if (kind != TDirTree::NodeKind::Top)
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}
} // namespace

TDirTree::TDirTree(QWidget* parent, const FolderReader* reader)
    : QTreeWidget(parent), reader_(reader ? *reader : systemReader_) {
    setObjectName(QStringLiteral("DirTree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);

    connect(this, &QTreeWidget::itemExpanded, this, &TDirTree::NodeExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TDirTree::NodeCollapsed);
    connect(this, &QTreeWidget::itemClicked, this, &TDirTree::NodeClicked);

    SetDrives(reader_.Drives());
}

void TDirTree::SetDrives(const std::vector<std::string>& mountPoints) {
    clear();
    auto* top = MakeNode(NodeKind::Top, kTopText, kTopText, QString::fromLatin1(kTopText),
                         style()->standardIcon(QStyle::SP_ComputerIcon));
    addTopLevelItem(top);
    const QIcon driveIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const std::string& mount : mountPoints) {
        top->addChild(MakeNode(NodeKind::Drive, IncludeTrailingSeparator(mount), mount,
                               ForDisplay(mount), driveIcon));
    }
    top->setData(0, kReadRole, true);
    top->setExpanded(true);
    setCurrentItem(top);
}

std::string TDirTree::PathOf(const QTreeWidgetItem* node) {
    return node ? Bytes(node, kPathRole) : std::string();
}

TDirTree::NodeKind TDirTree::KindOf(const QTreeWidgetItem* node) {
    return static_cast<NodeKind>(node->data(0, kKindRole).toInt());
}

void TDirTree::ReadChildren(QTreeWidgetItem* node) {
    if (node->data(0, kReadRole).toBool())
        return;
    node->setData(0, kReadRole, true);
    const std::string path = PathOf(node);
    // A drive's path already ends with the separator; a folder's does not.
    const std::string prefix = IncludeTrailingSeparator(path);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    QList<QTreeWidgetItem*> children;
    for (const std::string& name : reader_.Subfolders(path))
        children.append(
            MakeNode(NodeKind::Folder, prefix + name, name, ForDisplay(name), folderIcon));
    node->addChildren(children);
    if (children.isEmpty())
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TDirTree::ForgetChildren(QTreeWidgetItem* node) {
    if (KindOf(node) == NodeKind::Top)
        return;
    qDeleteAll(node->takeChildren());
    node->setData(0, kReadRole, false);
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TDirTree::NodeExpanded(QTreeWidgetItem* node) {
    ReadChildren(node);
}

void TDirTree::NodeCollapsed(QTreeWidgetItem* node) {
    // Collapsed levels are read again on the next expansion, so folders made or removed
    // meanwhile show up as they are now.
    ForgetChildren(node);
}

void TDirTree::NodeClicked(QTreeWidgetItem* node, int) {
    // The view reports left-button clicks on a node's row only; a click on the expander
    // opens or closes the level without choosing it.
    if (node)
        selectedPath_ = PathOf(node);
}

void TDirTree::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        selectedPath_ = PathOf(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QTreeWidgetItem* TDirTree::ChildNamed(QTreeWidgetItem* node, const std::string& name) {
    ReadChildren(node);
    QTreeWidgetItem* folded = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        const std::string childName = Bytes(child, kNameRole);
        if (childName == name)
            return child;
        if (!folded && SameTextAZ(childName, name))
            folded = child;
    }
    return folded;
}

QTreeWidgetItem* TDirTree::DriveFor(const std::string& path, size_t& consumed) const {
    QTreeWidgetItem* top = TopNode();
    QTreeWidgetItem* best = nullptr;
    bool bestExact = false;
    size_t bestLength = 0;
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem* drive = top->child(i);
        const std::string mount = Bytes(drive, kNameRole);
        if (mount.size() > path.size() ||
            (mount != "/" && path.size() > mount.size() && path[mount.size()] != '/'))
            continue;
        const std::string head = path.substr(0, mount.size());
        const bool exact = head == mount;
        if (!exact && !SameTextAZ(head, mount))
            continue;
        // The mount point spelled exactly wins over one that only matches in other case: on
        // a case-sensitive disk only the exact one is the path's real ancestor.
        if (!best || (exact && !bestExact) || (exact == bestExact && mount.size() > bestLength)) {
            best = drive;
            bestExact = exact;
            bestLength = mount.size();
        }
    }
    consumed = bestLength;
    return best;
}

void TDirTree::OpenAt(const std::string& path) {
    if (path.size() <= 1 || !reader_.IsFolder(path) || !TopNode())
        return;
    QTreeWidgetItem* top = TopNode();
    for (int i = 0; i < top->childCount(); ++i) {
        top->child(i)->setExpanded(false);
        ForgetChildren(top->child(i));
    }
    top->setExpanded(false);
    top->setExpanded(true);

    size_t consumed = 0;
    QTreeWidgetItem* node = DriveFor(path, consumed);
    if (!node)
        return;
    std::istringstream rest(path.substr(consumed));
    std::string name;
    while (std::getline(rest, name, '/')) {
        if (name.empty())
            continue;
        QTreeWidgetItem* child = ChildNamed(node, name);
        // A hidden folder or one reached through a link has no node; the tree then shows
        // the deepest folder it can, and the path is still taken as chosen.
        if (!child)
            break;
        node->setExpanded(true);
        node = child;
    }
    setCurrentItem(node);
    scrollToItem(node, QAbstractItemView::PositionAtCenter);
    selectedPath_ = IncludeTrailingSeparator(path);
}

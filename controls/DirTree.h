#pragma once

#include <string>
#include <vector>

#include <QTreeWidget>

#include "core/folder_reader.h"

// The directory tree of the folder picker. Its top node "Drives" holds one node per drive
// (mount point); every folder level is read from disk when its node is first expanded, and
// read again after it has been collapsed. The chosen path (SelectedPath) is separate from
// the highlight: it follows a left click on a node and Enter, never the arrow keys alone.
// Drives and folders come from a FolderReader: the machine's own unless one is given.
class TDirTree : public QTreeWidget {
    Q_OBJECT
public:
    // Which level a node is at.
    enum class NodeKind { Top, Drive, Folder };

    explicit TDirTree(QWidget* parent = nullptr, const FolderReader* reader = nullptr);

    // Lists `mountPoints` as the drives in place of the machine's (collapsing the tree).
    void SetDrives(const std::vector<std::string>& mountPoints);

    // The path chosen in the tree: "Drives" for the top node, the mount point with a
    // trailing separator for a drive, the full path without one for a folder. Bytes as on
    // disk.
    std::string SelectedPath() const { return selectedPath_; }
    void SetSelectedPath(const std::string& path) { selectedPath_ = path; }

    // Collapses the tree and opens it along `path` (an existing folder), from the deepest
    // drive that holds it, matching each name without regard to A-Z case; the folder's node
    // becomes the highlighted one and SelectedPath the path with a trailing separator. A path
    // that is empty, one character long or names no folder leaves the tree as it was.
    void OpenAt(const std::string& path);

    QTreeWidgetItem* TopNode() const { return topLevelItem(0); }
    // The SelectedPath a node stands for.
    static std::string PathOf(const QTreeWidgetItem* node);
    static NodeKind KindOf(const QTreeWidgetItem* node);
    // The child of `node` whose raw name is `name` (exact bytes first, then A-Z case
    // ignored), reading the folder level first if needed; nullptr when there is none.
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const std::string& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void NodeExpanded(QTreeWidgetItem* node);
    void NodeCollapsed(QTreeWidgetItem* node);
    void NodeClicked(QTreeWidgetItem* node, int column);
    void ReadChildren(QTreeWidgetItem* node);
    void ForgetChildren(QTreeWidgetItem* node);
    QTreeWidgetItem* DriveFor(const std::string& path, size_t& consumed) const;

    SystemFolderReader systemReader_;
    const FolderReader& reader_;
    std::string selectedPath_;
};

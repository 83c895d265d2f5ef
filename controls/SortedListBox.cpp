#include "controls/SortedListBox.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include "core/text_compare.h"

namespace {
// Beyond this many new rows at once, one reset is cheaper than row-by-row signals.
constexpr size_t kResetThreshold = 64;

int UpperBound(const TSortedTextList& list, const std::string& key) {
    int lo = 0, hi = list.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (key < list.At(mid).key)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
} // namespace

int TSortedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.Count();
}

QVariant TSortedListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= list_.Count())
        return {};
    return QString::fromLocal8Bit(list_[index.row()]);
}

int TSortedListModel::Add(const std::string& text, const std::string& data) {
    // The view must hear of the row before it exists, so find the place first.
    const int row = UpperBound(list_, CollationKey(text));
    beginInsertRows({}, row, row);
    const int placed = list_.Add(text, data);
    endInsertRows();
    return placed;
}

void TSortedListModel::AddUnique(const std::vector<std::string>& texts) {
    if (texts.size() <= kResetThreshold) {
        for (const auto& t : texts)
            if (list_.IndexOf(t) < 0)
                Add(t, {});
        return;
    }
    beginResetModel();
    list_.AddUnique(texts);
    endResetModel();
}

void TSortedListModel::DeleteRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    size_t ranges = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        ranges += (i == 0 || rows[i] != rows[i - 1] + 1) ? 1 : 0;
    if (ranges > kResetThreshold) {
        // A scattered selection over a long list: one pass and one reset instead of a
        // shift of the whole list per range.
        beginResetModel();
        list_.DeleteMany(std::move(rows));
        endResetModel();
        return;
    }
    // From the last to the first, one contiguous range at a time, so the view keeps the
    // selection and focus of the rows that stay.
    size_t end = rows.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin], last = rows[end - 1];
        beginRemoveRows({}, first, last);
        list_.DeleteRange(first, last - first + 1);
        endRemoveRows();
        end = begin;
    }
}

void TSortedListModel::Clear() {
    beginResetModel();
    list_.Clear();
    endResetModel();
}

TSortedListBox::TSortedListBox(QWidget* parent)
    : QListView(parent), model_(new TSortedListModel(this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLayoutMode(QListView::SinglePass);
}

namespace {
// Rows of a fixed height, as the list box was designed, whatever the style would choose.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    TFixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};
} // namespace

void TSortedListBox::SetItemHeight(int height) {
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(new TFixedRowDelegate(height, this));
    if (old && old->parent() == this)
        old->deleteLater();
}

std::vector<std::string> TSortedListBox::Texts() const {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        out.push_back(Item(i));
    return out;
}

int TSortedListBox::Add(const std::string& text, const std::string& data) {
    return model_->Add(text, data);
}

void TSortedListBox::AddUnique(const std::vector<std::string>& texts) {
    if (texts.size() <= kResetThreshold) {
        model_->AddUnique(texts);
        return;
    }
    // A reset forgets the selection and the focus; carry them over by text.
    std::vector<std::string> selected;
    for (int i : SelectedIndices())
        selected.push_back(Item(i));
    const int cur = CurrentIndex();
    const std::string current = cur >= 0 ? Item(cur) : std::string();
    model_->AddUnique(texts);
    if (cur >= 0)
        SetCurrentIndex(IndexOf(current));
    QItemSelection sel;
    for (const auto& t : selected) {
        const QModelIndex idx = model_->index(IndexOf(t));
        sel.select(idx, idx);
    }
    if (!sel.isEmpty())
        selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void TSortedListBox::Delete(int index) {
    model_->DeleteRows({index});
}

void TSortedListBox::DeleteRows(std::vector<int> rows) {
    // A reset forgets the focus; keep it on the same item when that item stays.
    const int cur = CurrentIndex();
    const bool curStays = cur >= 0 && std::find(rows.begin(), rows.end(), cur) == rows.end();
    const std::string current = curStays ? Item(cur) : std::string();
    model_->DeleteRows(std::move(rows));
    if (curStays && CurrentIndex() < 0)
        SetCurrentIndex(IndexOf(current));
}

void TSortedListBox::Clear() {
    model_->Clear();
}

bool TSortedListBox::IsSelected(int index) const {
    return selectionModel()->isSelected(model_->index(index));
}

void TSortedListBox::SetSelected(int index, bool selected) {
    selectionModel()->select(model_->index(index), selected ? QItemSelectionModel::Select
                                                            : QItemSelectionModel::Deselect);
}

int TSortedListBox::SelectedCount() const {
    return static_cast<int>(selectionModel()->selectedRows().size());
}

std::vector<int> TSortedListBox::SelectedIndices() const {
    std::vector<int> rows;
    for (const QModelIndex& idx : selectionModel()->selectedRows())
        rows.push_back(idx.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TSortedListBox::CurrentIndex() const {
    const QModelIndex idx = currentIndex();
    return idx.isValid() ? idx.row() : -1;
}

void TSortedListBox::SetCurrentIndex(int index) {
    selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::NoUpdate);
}

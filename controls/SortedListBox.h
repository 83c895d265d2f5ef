#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

#include "core/sorted_list.h"

// The items of a sorted list box, shown through Qt's model/view so that a queue of
// 100,000 paths scrolls and selects without a stall (uniform rows, no per-item widgets).
class TSortedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const TSortedTextList& Items() const { return list_; }
    int Add(const std::string& text, const std::string& data);
    void AddUnique(const std::vector<std::string>& texts);
    void DeleteRows(std::vector<int> rows);
    void Clear();

private:
    TSortedTextList list_;
};

// A multi-select list box (extended selection) that keeps its items sorted, letter case
// ignored. Items are bytes as stored on disk; they are shown in the local encoding.
class TSortedListBox : public QListView {
    Q_OBJECT
public:
    explicit TSortedListBox(QWidget* parent = nullptr);

    void SetItemHeight(int height);

    int Count() const { return model_->Items().Count(); }
    const std::string& Item(int index) const { return model_->Items()[index]; }
    const std::string& ItemData(int index) const { return model_->Items().At(index).data; }
    // Every item's text, in list order.
    std::vector<std::string> Texts() const;
    // Index of the item equal to `text` without regard to case, or -1.
    int IndexOf(const std::string& text) const { return model_->Items().IndexOf(text); }
    // Inserts at the sorted place; returns the index.
    int Add(const std::string& text, const std::string& data = {});
    // Adds every text that is not there yet, in one pass.
    void AddUnique(const std::vector<std::string>& texts);
    void Delete(int index);
    // Deletes the items at the given indices; the others keep their selection.
    void DeleteRows(std::vector<int> rows);
    void Clear();

    bool IsSelected(int index) const;
    void SetSelected(int index, bool selected);
    int SelectedCount() const;
    // Selected indices, ascending.
    std::vector<int> SelectedIndices() const;
    // The item that holds the focus within the list (not necessarily selected), or -1.
    int CurrentIndex() const;
    void SetCurrentIndex(int index);

private:
    TSortedListModel* model_;
};

/*
 * Checks a list that keeps texts, each with a payload, in case-insensitive order. Items go in one
 * at a time or in bulk, and lookups and deletions then work by position. The bulk operations are
 * held against simple expectations: AddUnique must end with the same list as a lookup followed by
 * an Add for each text, and DeleteMany must keep each payload beside its text. Positions shift
 * with each insertion or removal, so an index is valid only until the next change.
 */
#include "core/sorted_list.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "core/text_compare.h"

namespace {

std::vector<std::string> Texts(const TSortedTextList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

// Equal neighbours pass, since Add may store texts that differ only in case. Lists with fewer than
// two items pass without a comparison.
void ExpectSorted(const TSortedTextList& list) {
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(CompareTextNoCase(list[i - 1], list[i]), 0) << list[i - 1] << " / " << list[i];
}

TEST(SortedList, AddKeepsCaseInsensitiveOrder) {
    TSortedTextList list;
    for (const char* t : {"/b/Zeta.opf", "/b/alpha.opf", "/b/Beta.opf", "/a/z.opf", "/B/gamma.opf"})
        list.Add(t);
    ExpectSorted(list);
    EXPECT_EQ(list[0], "/a/z.opf");
    EXPECT_EQ(list[1], "/b/alpha.opf");
    EXPECT_EQ(list[list.Count() - 1], "/b/Zeta.opf");
}

// Add itself does not refuse duplicates. After b and a the list is a, b; B equals b and goes
// behind it, at index 2, with its own payload.
TEST(SortedList, AddGoesAfterEqualItemsAndReturnsItsPlace) {
    TSortedTextList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("B", "second"), 2);
    EXPECT_EQ(list.Add("c"), 3);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "B", "c"}));
    EXPECT_EQ(list.At(2).data, "second");
}

TEST(SortedList, IndexOfIgnoresCaseOnly) {
    TSortedTextList list;
    for (const char* t : {"/Books/Alice.opf", "/books/bob.opf", "/x/y.opf"})
        list.Add(t);
    // Only case is forgiven: a trailing blank, a shortened text, a longer text and the empty text
    // all give -1.
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"/Books/Alice.opf", 0},
        {"/BOOKS/ALICE.OPF", 0},
        {"/books/BOB.opf", 1},
        {"/x/y.opf", 2},
        {"/x/y.opf ", -1},
        {"/x/y", -1},
        {"", -1},
        {"/Books/Alice.opf/", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.IndexOf(c.text), c.index) << c.text;
    EXPECT_EQ(TSortedTextList().IndexOf("a"), -1);
}

TEST(SortedList, AddUniqueDropsPresentAndRepeatedTexts) {
    TSortedTextList list;
    list.Add("/b/Mid.opf", "keep");
    list.Add("/b/Zed.opf");
    // Of the three spellings of apple the first one given is kept. Texts already listed keep their
    // old spelling and payload, so Mid still holds keep.
    const std::vector<int> added =
        list.AddUnique({"/b/zed.OPF", "/b/apple.opf", "/b/Apple.opf", "/b/new.opf", "/b/APPLE.OPF",
                        "/b/mid.opf", "/c/last.opf"});
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"/b/apple.opf", "/b/Mid.opf", "/b/new.opf",
                                                     "/b/Zed.opf", "/c/last.opf"}));
    // The indices refer to the finished list, where apple, new and last stand at 0, 2 and 4, not
    // to the places at the moment of insertion.
    EXPECT_EQ(added, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.At(1).data, "keep");
    EXPECT_TRUE(list.AddUnique({"/B/MID.OPF"}).empty());
    EXPECT_TRUE(list.AddUnique({}).empty());
}

TEST(SortedList, AddUniqueAgreesWithOneAtATime) {
    // The fixed seed repeats the same random sequence in each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) {
        std::string t = "/lib/shelf" + std::to_string(rng() % 40) + "/Book" +
                        std::to_string(rng() % 500) + ".opf";
        // About a third of the texts are put in upper case, which yields duplicates that differ
        // only in case.
        if (rng() % 3 == 0)
            std::transform(t.begin(), t.end(), t.begin(), [](char c) {
                // The cast to unsigned char matters because toupper is undefined for negative
                // values other than EOF.
                return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            });
        texts.push_back(t);
    }
    TSortedTextList bulk, single;
    // The first 700 texts fill an empty list; the other 1300 must then merge into one that already
    // has items.
    const std::vector<std::string> firstHalf(texts.begin(), texts.begin() + 700);
    const std::vector<std::string> rest(texts.begin() + 700, texts.end());
    bulk.AddUnique(firstHalf);
    const int countBefore = bulk.Count();
    const std::vector<int> added = bulk.AddUnique(rest);
    for (const auto& t : texts)
        if (single.IndexOf(t) < 0)
            single.Add(t);
    // This comparison is case-sensitive, so both ways must also keep the same spelling, the first
    // one met.
    EXPECT_EQ(Texts(bulk), Texts(single));
    ExpectSorted(bulk);
    // The indices name exactly the items that were not there before.
    EXPECT_EQ(static_cast<int>(added.size()), bulk.Count() - countBefore);
    EXPECT_TRUE(std::is_sorted(added.begin(), added.end()));
    for (int i : added)
        for (const auto& t : firstHalf)
            ASSERT_NE(CompareTextNoCase(t, bulk[i]), 0) << bulk[i] << " was already listed";
}

TEST(SortedList, DeleteManyRemovesExactlyThoseIndices) {
    // Indices mean positions before the call: 1, 3 and 5 remove b, d and f, although deleting b
    // alone would already move the others. Indices outside the list, such as -1 and 99, are
    // skipped.
    const struct {
        std::vector<int> indices;
        std::vector<std::string> left;
    } cases[] = {
        {{1, 3, 5}, {"a", "c", "e", "g"}},
        {{5, 1, 3, 3, 1}, {"a", "c", "e", "g"}}, // any order, repeats ignored
        {{0, 6}, {"b", "c", "d", "e", "f"}},
        {{0, 1, 2, 3, 4, 5, 6}, {}},
        {{}, {"a", "b", "c", "d", "e", "f", "g"}},
        {{-1, 99, 2}, {"a", "b", "d", "e", "f", "g"}},
    };
    for (const auto& c : cases) {
        TSortedTextList list;
        for (const char* t : {"a", "b", "c", "d", "e", "f", "g"})
            list.Add(t, std::string("data-") + t);
        list.DeleteMany(c.indices);
        EXPECT_EQ(Texts(list), c.left);
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.At(i).data, "data-" + list[i]) << "payload must travel with its text";
            // Looking up each survivor shows that the remaining items still form a searchable
            // order.
            EXPECT_EQ(list.IndexOf(list[i]), i);
        }
    }
}

TEST(SortedList, DeleteAndClear) {
    TSortedTextList list;
    for (const char* t : {"a", "b", "c"})
        list.Add(t);
    list.Delete(1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list.IndexOf("c"), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace

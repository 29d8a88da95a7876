/*
 * Exercises CList and CStringList on ordering, cursor movement, searching and ownership, and
 * CString on null text, copying and comparison. The list tests follow one node by both pointer and
 * index, since edits in front of the current node must shift its number but not change the node.
 * Object lifetimes are checked by a counter that each Tracked instance raises and lowers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/classlib/list.h"
#include "ui/classlib/text_string.h"

namespace {

// Counts live instances, so that ownership shows.
struct Tracked : CObject {
  // The counter belongs to the test and must outlive each instance, because the destructor still
  // writes to it.
  explicit Tracked(int* alive) : alive(alive) { ++*alive; }
  ~Tracked() override { --*alive; }
  int* alive;
};

// Each item must be a CString, as the cast is unchecked. Comparing the number of nodes walked with
// count() catches a counter that has drifted from the links.
std::vector<std::string> texts(const CList& list) {
  std::vector<std::string> out;
  for (CObject* item : list) out.push_back(static_cast<CString*>(item)->str());
  EXPECT_EQ(static_cast<int>(out.size()), list.count());
  return out;
}

// The caller owns the returned list. Appending sets no current node, so a test has to position the
// list before it uses current().
CStringList* listOf(std::initializer_list<const char*> items) {
  auto* list = new CStringList(1);
  for (const char* item : items) list->append(item);
  return list;
}

TEST(CList, InsertSortedKeepsEqualItemsInInsertionOrder) {
  CStringList list(1);
  CString* firstB = new CString("B");
  CString* secondB = new CString("B");
  list.insertSorted(firstB);
  list.insertSorted(new CString("A"));
  list.insertSorted(secondB);
  list.insertSorted(new CString("C"));
  EXPECT_EQ(texts(list), (std::vector<std::string>{"A", "B", "B", "C"}));
  // The texts cannot tell the two "B" items apart, so their order is checked by address.
  EXPECT_EQ(list.at(1), firstB);
  EXPECT_EQ(list.at(2), secondB);
}

TEST(CList, InsertionAndRemovalKeepIndexOnTheCurrentNode) {
  std::unique_ptr<CStringList> list(listOf({"b", "d", "f"}));
  ASSERT_EQ(list->goTo(1), 1);  // "d"
  CObject* d = list->current();
  // The index starts at 1; "a" in front makes it 2 and "c" before "d" makes it 3.
  list->prepend(new CString("a"));
  list->insertSorted(new CString("c"));
  list->insertSorted(new CString("e"));  // after the current node: no change
  list->append(new CString("g"));
  EXPECT_EQ(list->current(), d);
  EXPECT_EQ(list->index(), 3);
  EXPECT_EQ(list->at(list->index()), d);
  list->remove(0);
  list->remove(4);  // "f", after the current node
  EXPECT_EQ(list->index(), 2);
  EXPECT_EQ(list->current(), d);
  EXPECT_EQ(texts(*list), (std::vector<std::string>{"b", "c", "d", "e", "g"}));
}

TEST(CList, RemovingTheCurrentNode) {
  std::unique_ptr<CStringList> list(listOf({"a", "b", "c"}));
  list->goTo(1);
  // Here -1 stands for the current node, whatever its index.
  list->remove(-1);  // the next node takes its place
  EXPECT_EQ(list->index(), 1);
  EXPECT_STREQ(list->currentString()->str(), "c");
  list->remove(-1);  // the last: the previous node becomes current
  EXPECT_EQ(list->index(), 0);
  EXPECT_STREQ(list->currentString()->str(), "a");
  list->remove(-1);  // the only node: no current node
  EXPECT_EQ(list->index(), -1);
  EXPECT_EQ(list->current(), nullptr);
  EXPECT_EQ(list->count(), 0);
  list->remove(-1);  // nothing to remove
  list->remove(3);
  EXPECT_EQ(list->count(), 0);
}

TEST(CList, AtPastTheEndLeavesThePosition) {
  std::unique_ptr<CStringList> list(listOf({"a", "b", "c"}));
  list->goTo(2);
  EXPECT_EQ(list->at(5), nullptr);
  EXPECT_EQ(list->at(-2), nullptr);
  EXPECT_STREQ(static_cast<CString*>(list->at(0))->str(), "a");  // behind the current node
  EXPECT_EQ(list->index(), 2);
  EXPECT_EQ(list->goTo(3), 0);
  EXPECT_EQ(list->index(), 2);
  CStringList empty;
  EXPECT_EQ(empty.at(0), nullptr);
  EXPECT_EQ(empty.first(), 0);
  EXPECT_EQ(empty.index(), -1);
}

TEST(CList, Moving) {
  std::unique_ptr<CStringList> list(listOf({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(list->next(), 0);  // no current node yet
  EXPECT_EQ(list->moveBy(-1), 0);
  // The result is the signed number of steps really taken. From index 2 of five items, moveBy(10)
  // can take only 2; from index 3, moveBy(-10) gives -3.
  EXPECT_EQ(list->moveBy(2), 2);  // starts at the head
  EXPECT_EQ(list->index(), 2);
  EXPECT_EQ(list->moveBy(10), 2);
  EXPECT_EQ(list->index(), 4);
  EXPECT_EQ(list->next(), 0);
  list->goTo(3);
  EXPECT_EQ(list->moveBy(-10), -3);
  EXPECT_EQ(list->index(), 0);
  EXPECT_EQ(list->prev(), 0);
  EXPECT_EQ(list->next(), 1);
  EXPECT_EQ(list->index(), 1);
}

TEST(CList, FindModes) {
  std::unique_ptr<CStringList> list(listOf({"b", "d", "f"}));
  CString key("d");
  // Mode 0 looks for an equal item, 1 for one ordered before the key and 2 for one ordered after
  // it. The result says whether one was found; the position is in index(), which a failed search
  // leaves alone.
  EXPECT_EQ(list->find(&key, 0), 1);
  EXPECT_EQ(list->index(), 1);
  EXPECT_EQ(list->find(&key, 1), 1);  // first item ordered before "d"
  EXPECT_EQ(list->index(), 0);
  EXPECT_EQ(list->find(&key, 2), 1);
  EXPECT_EQ(list->index(), 2);
  CString missing("c");
  EXPECT_EQ(list->find(&missing, 0), 0);
  EXPECT_EQ(list->find(&key, 3), 0);
  EXPECT_EQ(list->index(), 2);
}

TEST(CList, OwnerDeletesItsItemsOthersLeaveThemAlive) {
  int alive = 0;
  Tracked* kept[3];
  {
    // The argument 1 makes a list delete its items; 0 makes it only refer to them.
    CList owner(1);
    CList reference(0);
    for (Tracked*& t : kept) {
      t = new Tracked(&alive);
      reference.append(t);
    }
    owner.append(new Tracked(&alive));
    owner.append(new Tracked(&alive));
    owner.append(new Tracked(&alive));
    EXPECT_EQ(alive, 6);
    owner.remove(0);
    EXPECT_EQ(alive, 5);
    // replaceCurrent needs a current node, and appending has set none.
    owner.first();
    owner.replaceCurrent(new Tracked(&alive));
    EXPECT_EQ(alive, 5);
    owner.clear();
    EXPECT_EQ(alive, 3);
    reference.clear();
    EXPECT_EQ(alive, 3);
    // Both lists were emptied above, so they get an item again to show what their destructors do.
    owner.append(new Tracked(&alive));
    reference.append(kept[0]);
  }
  EXPECT_EQ(alive, 3);  // the owner's last item went with it; the referenced ones live
  for (Tracked* t : kept) delete t;
  EXPECT_EQ(alive, 0);
}

TEST(CList, WithoutCallbackItemsCompareByIdentity) {
  CList list(0);
  CString a("x"), b("x");
  list.insertSorted(&a);
  list.insertSorted(&b);
  EXPECT_EQ(list.at(0), &a);
  EXPECT_EQ(list.at(1), &b);
  // Both texts are "x", so a comparison by text would stop at index 0.
  EXPECT_EQ(list.find(&b, 0), 1);
  EXPECT_EQ(list.index(), 1);
}

TEST(CString, TextsAndComparison) {
  CString none;
  EXPECT_EQ(none.text(), nullptr);
  EXPECT_EQ(none.length(), 0u);
  CString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull.str(), "");
  EXPECT_TRUE(none.equals(fromNull));

  CString s("hello");
  CString copy(s);
  EXPECT_NE(copy.text(), s.text());
  EXPECT_TRUE(copy.equals(s));
  // The source lies inside the buffer being replaced, so it must be copied before that buffer is
  // released.
  copy.assign(copy.text() + 1);  // from its own text
  EXPECT_STREQ(copy.str(), "ello");
  EXPECT_EQ(copy.length(), 4u);
  EXPECT_TRUE(copy.notEquals(s));
  copy.assign(none);
  EXPECT_EQ(copy.text(), nullptr);

  // Unsigned bytes, terminator included: a prefix comes first, 0x80 after 'z'.
  EXPECT_LT(compareText(CString("ab"), CString("abc")), 0);
  EXPECT_GT(compareText(CString("\x80"), CString("z")), 0);
  EXPECT_EQ(compareText(CString("same"), CString("same")), 0);
  EXPECT_LT(compareText(CString(), CString("a")), 0);
  // The explicit length 3 keeps the NUL inside the text, and the comparison must go past it.
  EXPECT_FALSE(CString("a\0b", 3).equals(CString("a")));
}

}  // namespace

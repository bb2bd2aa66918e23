// Tree view items, named by small numbers.
//
// The number of an item is kept in its lParam, so that a handle found by the
// tree (selection, hit test, parent) turns back into a number at once. Freed
// numbers are handed out again, the lowest first.
//
// Each item keeps the text it was given: the control shows a text only up to
// its first NUL byte, so what it holds is for display, and treeText gives back
// the given bytes whole.
#include "toolkit/internal.h"

#include <set>

namespace tk {
namespace detail {

namespace {

struct Item {
    Id tree = 0;  // 0: the number is free
    HTREEITEM handle = nullptr;
    std::string text;
};

// The index into the table is the item's number, so slots never move. Adding or dropping slots can
// invalidate pointers and references into the table.
std::vector<Item>& items() {
    static std::vector<Item> table(1);  // number 0 means none
    return table;
}

std::set<int>& freeNumbers() {
    static std::set<int> numbers;
    return numbers;
}

// Null for 0, negative, out-of-range or freed numbers, which is how the public functions ignore
// stale ones. The pointer holds only until the table changes.
const Item* itemOf(int number) {
    auto& table = items();
    if (number <= 0 || std::size_t(number) >= table.size() || table[std::size_t(number)].tree == 0) return nullptr;
    return &table[std::size_t(number)];
}

// Marks the slot as used at once, before any handle exists; the caller must then either store a
// handle or give the number back with freeNumber.
int takeNumber(Id tree) {
    auto& table = items();
    auto& spare = freeNumbers();
    int number;
    if (spare.empty()) {
        number = int(table.size());
        table.push_back({});
    } else {
        number = *spare.begin();
        spare.erase(spare.begin());
    }
    table[std::size_t(number)].tree = tree;
    return number;
}

// Freeing a number twice does nothing. With numbers 1 to 5 in the table and 3 and 4 already free,
// freeing 5 drops all three slots and their entries in the free set, and the next new number is 3
// again.
void freeNumber(int number) {
    auto& table = items();
    if (number <= 0 || std::size_t(number) >= table.size() || table[std::size_t(number)].tree == 0) return;
    table[std::size_t(number)] = {};
    freeNumbers().insert(number);
    // Free numbers at the end of the table shrink it, so that a tree emptied
    // from its highest number down leaves no free list behind.
    while (table.size() > 1 && table.back().tree == 0) {
        freeNumbers().erase(int(table.size() - 1));
        table.pop_back();
    }
}

// The number of the item behind a handle, 0 for none or a foreign item.
int numberOf(HWND tree, HTREEITEM handle) {
    if (!handle) return 0;
    TVITEMA tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = handle;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return 0;
    // The lParam counts as a number only if the table has it in use, so an item whose number is
    // already freed reads as 0.
    return itemOf(int(tv.lParam)) ? int(tv.lParam) : 0;
}

void freeSubtree(HWND tree, HTREEITEM handle) {
    // Frees numbers only, children before their parent. The control must still hold the items,
    // since both the walk and numberOf ask it for them.
    for (HTREEITEM child = TreeView_GetChild(tree, handle); child; child = TreeView_GetNextSibling(tree, child))
        freeSubtree(tree, child);
    freeNumber(numberOf(tree, handle));
}

int insert(Id tree, const std::string& text, int parent, HTREEITEM after) {
    HWND window = getHandle(tree);
    if (!window || (parent != 0 && !itemOf(parent))) return 0;
    int number = takeNumber(tree);
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent ? items()[std::size_t(parent)].handle : TVI_ROOT;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<char*>(text.c_str());
    ins.item.lParam = number;
    auto handle = reinterpret_cast<HTREEITEM>(SendMessageA(window, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    if (!handle) {
        freeNumber(number);
        return 0;
    }
    Item& item = items()[std::size_t(number)];
    item.handle = handle;
    item.text = text;
    return number;
}

}  // namespace

void forgetTreeItems(Id tree) {
    auto& table = items();
    // Runs from the highest number down to 1. One freeNumber can drop several slots from the end,
    // so the index is checked against the current size before each access.
    for (std::size_t i = table.size(); i-- > 1;)
        if (i < table.size() && table[i].tree == tree) freeNumber(int(i));
}

}  // namespace detail

using namespace detail;

int treeAdd(Id tree, const std::string& text, int parent) { return insert(tree, text, parent, TVI_LAST); }

int treeAddFirst(Id tree, const std::string& text, int parent) { return insert(tree, text, parent, TVI_FIRST); }

void treeDelete(Id tree, int item) {
    const Item* it = itemOf(item);
    HWND window = getHandle(tree);
    if (!it || it->tree != tree || !window) return;
    // Copied out first: freeSubtree clears the slot that the pointer refers to, while the handle
    // is still needed for the deletion.
    HTREEITEM handle = it->handle;
    freeSubtree(window, handle);
    TreeView_DeleteItem(window, handle);
}

void treeDeleteAll(Id tree) {
    HWND window = getHandle(tree);
    if (!window) return;
    // Finds the numbers in the table by tree id, without walking the control's items.
    forgetTreeItems(tree);
    TreeView_DeleteAllItems(window);
}

int treeParent(int item) {
    const Item* it = itemOf(item);
    if (!it) return -1;
    HWND window = getHandle(it->tree);
    // A top-level item has a null parent handle, which numberOf turns into 0; -1 is left for
    // numbers not in use.
    return numberOf(window, TreeView_GetParent(window, it->handle));
}

std::string treeText(int item) {
    const Item* it = itemOf(item);
    return it ? it->text : std::string();
}

void treeSetText(int item, const std::string& text) {
    auto& table = items();
    if (!itemOf(item)) return;
    Item& it = table[std::size_t(item)];
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = it.handle;
    tv.pszText = const_cast<char*>(text.c_str());
    if (SendMessageA(getHandle(it.tree), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) it.text = text;
}

void treeExpand(int item) {
    if (const Item* it = itemOf(item)) TreeView_Expand(getHandle(it->tree), it->handle, TVE_EXPAND);
}

int treeSelected(Id tree) {
    HWND window = getHandle(tree);
    return window ? numberOf(window, TreeView_GetSelection(window)) : 0;
}

void treeSelect(int item) {
    if (const Item* it = itemOf(item)) TreeView_SelectItem(getHandle(it->tree), it->handle);
}

int treeItemUnderPointer(Id tree) {
    HWND window = getHandle(tree);
    if (!window) return 0;
    TVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(window, &hit.pt);
    HTREEITEM handle = TreeView_HitTest(window, &hit);
    // The hit test can also name an item when the pointer is beside its label, on the indent or
    // the button; the flags rule those out.
    return (hit.flags & TVHT_ONITEM) ? numberOf(window, handle) : 0;
}

Rect treeItemRect(int item) {
    const Item* it = itemOf(item);
    if (!it) return {};
    RECT r{};
    // TRUE asks for the label alone. The call fails for an item that is not visible, such as one
    // under a collapsed parent, and the result is then all zeros.
    if (!TreeView_GetItemRect(getHandle(it->tree), it->handle, &r, TRUE)) return {};
    return {int(r.left), int(r.top), int(r.right), int(r.bottom), int(r.right - r.left), int(r.bottom - r.top)};
}

HTREEITEM treeHandle(int item) {
    const Item* it = itemOf(item);
    return it ? it->handle : nullptr;
}

}  // namespace tk

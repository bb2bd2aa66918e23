// Tree items: numbering, reuse, structure, and the pointer over the real tree.
#include "support.h"

#include <gtest/gtest.h>

using support::Call;
using support::calls;
using tk::Class;
using tk::Event;

namespace {

class Tree : public support::WithWindow {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        tree = tk::create(Class::TREEVIEW, "", window, 0, 0, 300, 250, TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS);
    }

    // The texts of an item's children, in the tree's own order (0: the top level).
    std::vector<std::string> children(int item) {
        HWND t = tk::getHandle(tree);
        std::vector<std::string> texts;
        HTREEITEM h = item ? TreeView_GetChild(t, tk::treeHandle(item)) : TreeView_GetRoot(t);
        for (; h; h = TreeView_GetNextSibling(t, h)) {
            char text[1024] = {};
            TVITEMA tv{};
            tv.mask = TVIF_TEXT;
            tv.hItem = h;
            tv.pszText = text;
            tv.cchTextMax = sizeof text;
            TreeView_GetItem(t, &tv);
            texts.push_back(text);
        }
        return texts;
    }

    tk::Id tree = 0;
};

using Texts = std::vector<std::string>;

TEST_F(Tree, ItemsAreSmallNumbersReusedLowestFirst) {
    int alpha = tk::treeAdd(tree, "Alpha", 0);
    int beta = tk::treeAdd(tree, "beta", 0);
    int a1 = tk::treeAdd(tree, "a1", alpha);
    int a2 = tk::treeAdd(tree, "a2", alpha);
    int b1 = tk::treeAdd(tree, "b1", beta);
    EXPECT_EQ((std::vector<int>{alpha, beta, a1, a2, b1}), (std::vector<int>{1, 2, 3, 4, 5}));

    tk::treeDelete(tree, alpha);  // with a1 and a2
    EXPECT_EQ(children(0), Texts{"beta"});
    EXPECT_EQ(tk::treeParent(a1), -1);
    EXPECT_EQ(tk::treeText(alpha), "");
    EXPECT_EQ(tk::treeAdd(tree, "gamma", 0), 1);
    EXPECT_EQ(tk::treeAdd(tree, "b2", beta), 3);
    EXPECT_EQ(tk::treeAdd(tree, "b3", beta), 4);
    EXPECT_EQ(tk::treeAdd(tree, "b4", beta), 6);
    EXPECT_EQ(children(beta), (Texts{"b1", "b2", "b3", "b4"}));

    tk::treeDeleteAll(tree);
    EXPECT_TRUE(children(0).empty());
    EXPECT_EQ(tk::treeAdd(tree, "again", 0), 1);

    // The numbers of a destroyed tree are free again too.
    tk::Id other = tk::create(Class::TREEVIEW, "", window, 0, 0, 50, 50, 0);
    EXPECT_EQ(tk::treeAdd(other, "x", 0), 2);
    EXPECT_EQ(tk::treeAdd(other, "y", 0), 3);
    tk::treeDelete(tree, 2);  // not this tree's item: nothing happens
    EXPECT_EQ(tk::treeText(2), "x");
    tk::destroy(other);
    EXPECT_EQ(tk::treeParent(2), -1);
    EXPECT_EQ(tk::treeAdd(tree, "after", 0), 2);
}

TEST_F(Tree, ParentsTextsOrderAndSelection) {
    int topic = tk::treeAdd(tree, "Intro", 0);
    int first = tk::treeAdd(tree, "B", topic);
    int second = tk::treeAdd(tree, "a", topic);
    int front = tk::treeAddFirst(tree, "0", topic);
    EXPECT_EQ(children(topic), (Texts{"0", "B", "a"}));
    EXPECT_EQ(tk::treeParent(topic), 0);
    EXPECT_EQ(tk::treeParent(second), topic);
    EXPECT_EQ(tk::treeParent(0), -1);
    EXPECT_EQ(tk::treeAdd(tree, "orphan", 99), 0);  // no such parent

    const std::string texts[] = {"", "  blanks  ", "50% \"quoted\" & tabbed\t", "\xE9t\xE9", std::string(600, 'n')};
    for (const std::string& t : texts) {
        tk::treeSetText(first, t);
        EXPECT_EQ(tk::treeText(first), t);
    }
    EXPECT_EQ(children(topic)[1], texts[4]);  // renamed in its place

    // The control shows a text up to its first NUL; the item keeps every byte.
    const std::string with_nul("T\0x", 3);
    int added = tk::treeAdd(tree, with_nul, topic);
    tk::treeSetText(second, std::string("a\0b", 3));
    EXPECT_EQ(tk::treeText(added), with_nul);
    EXPECT_EQ(tk::treeText(second), std::string("a\0b", 3));
    EXPECT_EQ(children(topic), (Texts{"0", texts[4], "a", "T"}));
    tk::treeDelete(tree, added);

    EXPECT_EQ(tk::treeSelected(tree), 0);
    tk::treeExpand(topic);
    EXPECT_TRUE(TreeView_GetItemState(tk::getHandle(tree), tk::treeHandle(topic), TVIS_EXPANDED) & TVIS_EXPANDED);
    tk::treeSelect(second);
    EXPECT_EQ(tk::treeSelected(tree), second);
    tk::treeDelete(tree, front);
    EXPECT_EQ(children(topic).size(), 2u);
}

int underPointerAtPress = -1, selectedAtPress = -1;
void seeThePress(tk::Id tree, Event, const tk::Params& p) {
    support::record<1>(tree, Event::Mouse, {p[0]});
    if (p[0] == WM_LBUTTONDOWN || p[0] == WM_RBUTTONDOWN) {
        underPointerAtPress = tk::treeItemUnderPointer(tree);
        selectedAtPress = tk::treeSelected(tree);
    }
}

TEST_F(Tree, ThePointerOverItemsAndThePressBeforeTheTreeHandlesIt) {
    int topic = tk::treeAdd(tree, "Topic", 0);
    int subject = tk::treeAdd(tree, "Subject", topic);
    tk::treeExpand(topic);
    tk::treeSelect(topic);
    tk::Rect label = tk::treeItemRect(subject);
    ASSERT_GT(label.width, 0);
    ASSERT_GT(label.left, tk::treeItemRect(topic).left);  // indented under its topic

    struct Spot {
        const char* name;
        int x, y, item;
    };
    const int middle = label.top + label.height / 2;
    const Spot spots[] = {
        {"on the label", label.left + 2, middle, subject},
        {"right of the label", label.right + 30, middle, 0},
        {"in the indent", 2, middle, 0},
        {"below every item", label.left + 2, label.bottom + 40, 0},
    };
    for (const Spot& s : spots) {
        tk::Point p = tk::clientToScreen(tree, s.x, s.y);
        SetCursorPos(p.x, p.y);
        EXPECT_EQ(tk::treeItemUnderPointer(tree), s.item) << s.name;
    }

    // A press on the subject: the handler hears of it while the tree still
    // has its old selection; the tree's own handling then runs and its
    // NM_CLICK raises Click. That handling waits for the release in a loop of
    // its own and takes it from the queue, so no release reaches the handlers.
    tk::registerHandler(tree, Event::Mouse, seeThePress);
    tk::registerHandler(tree, Event::Click, support::record<2>);
    tk::Point p = tk::clientToScreen(tree, label.left + 2, middle);
    SetCursorPos(p.x, p.y);
    HWND t = tk::getHandle(tree);
    for (UINT message : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP})
        PostMessageA(t, message, 0, MAKELPARAM(label.left + 2, middle));
    support::pump();
    const std::vector<Call> expected = {
        {tree, Event::Mouse, {WM_RBUTTONDOWN}, 1},
        {tree, Event::Mouse, {WM_LBUTTONDOWN}, 1},
        {tree, Event::Click, {}, 2},
    };
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(tk::treeSelected(tree), subject);
    EXPECT_EQ(underPointerAtPress, subject);
    EXPECT_EQ(selectedAtPress, topic);
}

}  // namespace

// Modal dialogs, keys in an edit, message boxes and the file dialogs, each
// answered from inside its own loop.
#include "support.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <cstdio>
#include <fstream>

using support::Call;
using support::calls;
using support::key;
using support::soon;
using tk::Class;
using tk::Event;

namespace {

// A small prompt: an edit whose Enter presses OK and whose Escape presses
// Cancel, the way the program's own prompt is built.
struct Prompt {
    tk::Id window, edit, ok, cancel;
    std::string result;
};
// Handlers are plain functions without a context of their own, so they reach the controls and the
// result through this one object.
Prompt prompt;

// Enter and Escape do not close the window themselves: they invoke the Click handlers of OK and
// Cancel, so keys and buttons share one path. OK must copy the text before closing; Cancel leaves
// result as it was.
void promptHandler(tk::Id control, Event event, const tk::Params& params) {
    if (control == prompt.edit && event == Event::KeyPress) {
        if (params[0] == 13) tk::invokeHandlers(prompt.ok, Event::Click, {});
        if (params[0] == 27) tk::invokeHandlers(prompt.cancel, Event::Click, {});
    } else if (control == prompt.ok && event == Event::Click) {
        prompt.result = tk::getText(prompt.edit);
        tk::closeWindow(prompt.window);
    } else if (control == prompt.cancel && event == Event::Click) {
        tk::closeWindow(prompt.window);
    }
}

class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        // Hidden or not, the program's other windows are disabled while the
        // dialog is open.
        other = tk::create(Class::WINDOW, "Other", 0, 500, 500, 300, 200, 0);
        prompt.window = tk::create(Class::WINDOW, "Prompt", 0, 10, 10, 640, 160, WS_SYSMENU | WS_DLGFRAME | WS_BORDER);
        prompt.edit = tk::create(Class::EDITTEXT, "", prompt.window, 10, tk::from_far(-30), tk::to_far(-10), 20, 0);
        prompt.ok = tk::create(Class::DEFPUSHBUTTON, "&OK", prompt.window, tk::from_far(-100), 10, 90, 30, 0);
        prompt.cancel = tk::create(Class::PUSHBUTTON, "&Cancel", prompt.window, tk::from_far(-100), 40, 90, 30, 0);
        // Tells a cancelled prompt from one confirmed with an empty edit, which would give "".
        prompt.result = "(none)";
        tk::registerHandler(prompt.edit, Event::KeyPress, promptHandler);
        // The recorders' numbers, 1 for key presses and 2 for activation, come back as the last
        // field of the expected calls.
        tk::registerHandler(prompt.edit, Event::KeyPress, support::record<1>);
        tk::registerHandler({prompt.ok, prompt.cancel}, Event::Click, promptHandler);
        tk::registerHandler(prompt.window, Event::Activate, support::record<2>);
    }
    void TearDown() override {
        tk::destroy(prompt.window);
        tk::destroy(other);
    }
    tk::Id other = 0;
};

struct Answer {
    const char* name;
    // These are virtual key codes, while keyPresses holds the characters they produce: the H key
    // without Shift arrives as 'h'.
    std::vector<BYTE> keys;  // typed into the edit from inside the loop
    std::string result;
    std::vector<int> keyPresses;
};

TEST_F(Dialog, OpenDialogReturnsWhenTheWindowHasClosed) {
    const Answer answers[] = {
        {"Enter", {'H', 'I', VK_RETURN}, "hi", {'h', 'i', 13}},
        {"Escape", {'N', 'O', VK_ESCAPE}, "(none)", {'n', 'o', 27}},
        {"a blank kept", {VK_SPACE, 'A', VK_SPACE, VK_RETURN}, " a ", {' ', 'a', ' ', 13}},
    };
    for (const Answer& a : answers) {
        // The same window is opened for each answer, so the recorded calls, the text and the
        // result all start afresh.
        calls().clear();
        tk::setText(prompt.edit, "");
        prompt.result = "(none)";
        bool focusInEdit = false, otherDisabled = false;
        // Has to be scheduled before openDialog, which returns only once the dialog has closed.
        // The focus and the disabled window can be observed only while its loop is running. The
        // locals captured by reference are still alive then.
        soon([&] {
            focusInEdit = GetFocus() == tk::getHandle(prompt.edit);
            otherDisabled = !IsWindowEnabled(tk::getHandle(other));
            for (BYTE k : a.keys) key(k);
        });
        tk::openDialog(prompt.window, prompt.edit);
        EXPECT_EQ(prompt.result, a.result) << a.name;
        EXPECT_TRUE(focusInEdit) << a.name;
        EXPECT_TRUE(otherDisabled) << a.name;
        EXPECT_TRUE(IsWindowEnabled(tk::getHandle(other))) << a.name;
        // Closing hides the window but does not destroy it, which is what lets the next round open
        // it again.
        EXPECT_FALSE(IsWindowVisible(tk::getHandle(prompt.window))) << a.name;
        // One activation per opening, followed by each key. For "Enter" that is Activate, 'h',
        // 'i', 13: the key that ends the dialog is recorded too.
        std::vector<Call> expected = {{prompt.window, Event::Activate, {}, 2}};
        for (int c : a.keyPresses) expected.push_back({prompt.edit, Event::KeyPress, {c}, 1});
        EXPECT_EQ(calls(), expected) << a.name;
    }
}

// Whether the other window had its input back when the dialog began to hide:
// otherwise Windows would hand the activation to another program.
WNDPROC dialogProcedure = nullptr;
HWND otherWindow = nullptr;
// -1 means no hide was seen, 0 that the other window was still disabled at that moment, and 1 that
// it was enabled.
int enabledAtHide = -1;
// WM_SHOWWINDOW with a zero wParam announces that the window is about to be hidden. Every message
// then goes on to the replaced procedure, so the dialog behaves as usual.
LRESULT CALLBACK watchHide(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && !wParam) enabledAtHide = IsWindowEnabled(otherWindow) ? 1 : 0;
    return CallWindowProcA(dialogProcedure, hwnd, message, wParam, lParam);
}

TEST_F(Dialog, TheCloseBoxAndButtonsEndTheDialog) {
    struct Way {
        const char* name;
        std::function<void()> act;
        std::string result;
    };
    const Way ways[] = {
        {"close box", [] { PostMessageA(tk::getHandle(prompt.window), WM_SYSCOMMAND, SC_CLOSE, 0); }, "(none)"},
        {"OK clicked", [] { PostMessageA(tk::getHandle(prompt.ok), BM_CLICK, 0, 0); }, "typed"},
        {"Cancel clicked", [] { PostMessageA(tk::getHandle(prompt.cancel), BM_CLICK, 0, 0); }, "(none)"},
    };
    HWND dialog = tk::getHandle(prompt.window);
    otherWindow = tk::getHandle(other);
    // Puts watchHide in front of the window's procedure and keeps the old one, which watchHide
    // needs for passing messages on.
    dialogProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchHide)));
    for (const Way& w : ways) {
        tk::setText(prompt.edit, "typed");
        prompt.result = "(none)";
        // Reset for each way, so that a hide seen in the previous round cannot satisfy the check.
        enabledAtHide = -1;
        soon(w.act);
        tk::openDialog(prompt.window, prompt.edit);
        EXPECT_EQ(prompt.result, w.result) << w.name;
        EXPECT_EQ(enabledAtHide, 1) << w.name;
    }
    // Puts the window's own procedure back before TearDown destroys the window.
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProcedure));
}

TEST_F(Dialog, TabMovesTheFocusFromTheEditToTheButtons) {
    HWND focusAfterTab = nullptr;
    soon([&] {
        key(VK_TAB);
        // The focus is read in a second, later step, after the dialog's loop has had the chance to
        // handle Tab. The Cancel click then ends the dialog, without which openDialog would not
        // return.
        soon([&] {
            focusAfterTab = GetFocus();
            PostMessageA(tk::getHandle(prompt.cancel), BM_CLICK, 0, 0);
        });
    });
    tk::openDialog(prompt.window, prompt.edit);
    // OK was created right after the edit, which makes it the next stop for Tab.
    EXPECT_EQ(focusAfterTab, tk::getHandle(prompt.ok));
}

TEST_F(Dialog, AQuitInsideTheDialogEndsItAndReachesTheOuterLoop) {
    soon([] { PostQuitMessage(7); });
    tk::openDialog(prompt.window);
    MSG msg;
    // The dialog's loop takes the quit message to end itself, so it must be posted again for the
    // outer loop, exit code 7 included. Removing it here also keeps it from ending the loop of a
    // later test.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_TRUE(IsWindowEnabled(tk::getHandle(other)));
}

// A return value of 0 keeps the character from the edit; for other characters the value is left
// alone.
void swallowDigits(tk::Id, Event, const tk::Params& p) {
    if (p[0] >= '0' && p[0] <= '9') tk::setEventReturnValue(0);
}

TEST_F(Dialog, AKeyPressHandlerMayKeepTheCharacterFromTheEdit) {
    tk::registerHandler(prompt.edit, Event::KeyPress, swallowDigits);
    tk::setText(prompt.edit, "");
    soon([] {
        for (BYTE k : {BYTE('A'), BYTE('1'), BYTE('B'), BYTE('2'), BYTE(VK_RETURN)}) key(k);
    });
    tk::openDialog(prompt.window, prompt.edit);
    // Of A, 1, B, 2 the two digits are dropped. Enter is not a digit, so it still reaches the
    // prompt's handler and confirms.
    EXPECT_EQ(prompt.result, "ab");
}

TEST(MessageBoxes, OwnedByTheActiveWindowAndAnsweredFromInside) {
    tk::Id window = tk::create(Class::WINDOW, "Owner", 0, 100, 100, 300, 200, 0);
    tk::openWindow(window);
    // messageBox is given no owner, so the test makes this window the active one and later expects
    // it to own the box.
    SetActiveWindow(tk::getHandle(window));
    HWND owner = nullptr;
    std::string text, title;
    soon([&] {
        HWND box = GetActiveWindow();
        owner = GetWindow(box, GW_OWNER);
        char buffer[256] = {};
        GetWindowTextA(box, buffer, sizeof buffer);
        title = buffer;
        // The text is the box's second static control.
        HWND label = FindWindowExA(box, FindWindowExA(box, nullptr, "Static", nullptr), "Static", nullptr);
        // The exclamation icon is the first static control, which is why the search above starts
        // after it.
        GetWindowTextA(label, buffer, sizeof buffer);
        text = buffer;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    // The percent sign and the quotes must reach the box unchanged, so the text may not be treated
    // as a format.
    EXPECT_EQ(tk::messageBox("Could not open 100% of \"x\"", "Database Error", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(owner, tk::getHandle(window));
    EXPECT_EQ(title, "Database Error");
    EXPECT_EQ(text, "Could not open 100% of \"x\"");
    tk::beep();
    tk::destroy(window);
}

// Different names for the two cases show that each function passes the right flag.
std::string answerSave(bool save) { return save ? "saved.tdb" : "opened.tdb"; }

TEST(FileDialogs, TheSeamAnswersInPlaceOfTheDialogs) {
    tk::setFileDialogAnswer(answerSave);
    EXPECT_EQ(tk::chooseFileToSave(0, "", "Tabula Database Files (*.tdb)", "*.tdb"), "saved.tdb");
    EXPECT_EQ(tk::chooseFileToOpen(0, "", "Tabula Database Files (*.tdb)", "*.tdb"), "opened.tdb");
    // Takes the answer away again, because the next tests need the real dialogs.
    tk::setFileDialogAnswer(nullptr);
}

// The real dialogs, answered from inside: a name typed into the dialog's file
// name box, then OK or Cancel.
void answerFileDialog(const std::string& name, int button) {
    HWND dialog = GetActiveWindow();
    // Depending on its style, the dialog's name box is either a combo box, cmb13, or a plain edit,
    // edt1.
    HWND box = GetDlgItem(dialog, cmb13);
    if (!box) box = GetDlgItem(dialog, edt1);
    SetWindowTextA(box, name.c_str());
    // Posted, not sent, so that this function returns before the dialog begins to close.
    PostMessageA(dialog, WM_COMMAND, button, 0);
}

TEST(FileDialogs, TheSystemDialogsGiveThePathOrNothing) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string existing = std::string(folder) + "tk_existing.tdb";
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // dialog looks for it. Opening needs it to exist, and so does the replace question.
    std::ofstream(existing) << "x";
    tk::Id window = tk::create(Class::WINDOW, "Owner", 0, 100, 100, 300, 200, 0);
    tk::openWindow(window);

    // A name is typed here as well, so the empty result comes from Cancel and not from an empty
    // box.
    soon([&] { answerFileDialog(existing, IDCANCEL); });
    EXPECT_EQ(tk::chooseFileToOpen(window, "", "Tabula Database Files (*.tdb)", "*.tdb"), "");

    soon([&] { answerFileDialog(existing, IDOK); });
    EXPECT_EQ(tk::chooseFileToOpen(window, "", "Tabula Database Files (*.tdb)", "*.tdb"), existing);

    // Saving over an existing file asks first; the question is answered Yes.
    // It is a box of its own above the save dialog, with Yes and No, that
    // says the file exists; anything else is left alone, and is cancelled a
    // few seconds later so that the test ends.
    std::string question;
    soon([&] {
        HWND saveDialog = GetActiveWindow();
        answerFileDialog(existing, IDOK);
        // Runs 300 ms later, inside the question's own loop. The dialog's handle is copied because
        // the enclosing function has returned by then; question belongs to the test, which is
        // still waiting in chooseFileToSave.
        soon([&question, saveDialog] {
            HWND box = GetActiveWindow();
            char text[1024] = "";
            for (HWND part = nullptr; (part = FindWindowExA(box, part, "Static", nullptr));) {
                GetWindowTextA(part, text, sizeof text);
                if (std::string(text).find("already exists") != std::string::npos) break;
                // Clearing the text after each miss means that a non-empty text after the loop is
                // the wanted sentence.
                text[0] = 0;
            }
            if (box != saveDialog && GetWindow(box, GW_OWNER) == saveDialog && GetDlgItem(box, IDYES) &&
                GetDlgItem(box, IDNO) && text[0]) {
                question = text;
                PostMessageA(box, WM_COMMAND, IDYES, 0);
            }
        }, 300);
        soon([saveDialog] {
            // The save dialog is normally gone by now, and then nothing is left to do. Otherwise
            // the box on top is answered first, with No if it has that button, and the save dialog
            // is cancelled after it.
            if (!IsWindow(saveDialog)) return;
            HWND top = GetActiveWindow();
            if (top != saveDialog) PostMessageA(top, WM_COMMAND, GetDlgItem(top, IDNO) ? IDNO : IDCANCEL, 0);
            PostMessageA(saveDialog, WM_COMMAND, IDCANCEL, 0);
        }, 5000);
    });
    EXPECT_EQ(tk::chooseFileToSave(window, "", "Tabula Database Files (*.tdb)", "*.tdb"), existing);
    EXPECT_NE(question.find("Do you want to replace it?"), std::string::npos) << "the replace question was asked";

    // A new name is taken as typed: no extension is added.
    const std::string fresh = std::string(folder) + "tk_fresh";
    soon([&] { answerFileDialog(fresh, IDOK); });
    EXPECT_EQ(tk::chooseFileToSave(window, "", "Tabula Database Files (*.tdb)", "*.tdb"), fresh);

    EXPECT_TRUE(tk::deleteFile(existing));
    // The second deletion fails because the first one really removed the file.
    EXPECT_FALSE(tk::deleteFile(existing));
    tk::destroy(window);
}

std::string currentFolder() {
    char folder[MAX_PATH + 1] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

// Called for each child window: TRUE goes on to the next and FALSE stops at the first edit.
// Without a match the caller's handle stays unchanged.
BOOL CALLBACK findEdit(HWND child, LPARAM found) {
    char cls[16] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (std::string(cls) != "Edit") return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Types the path into the open file dialog's name box, one character at a
// time, and presses Enter. A dialog still open a few seconds later is
// cancelled, so that a failing test ends.
void typePathAndEnter(const std::string& path) {
    HWND dialog = GetActiveWindow();
    HWND box = GetDlgItem(dialog, cmb13);
    if (!box) box = GetDlgItem(dialog, edt1);
    // A combo box holds its edit as a child, which the enumeration finds. A plain edit has no such
    // child, so the box itself remains the target.
    HWND edit = box;
    EnumChildWindows(box, findEdit, reinterpret_cast<LPARAM>(&edit));
    SetFocus(edit);
    // 0 to -1 selects the whole text, so the clear that follows removes whatever name the dialog
    // had suggested.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_CLEAR, 0, 0);
    // Without the cast, a byte above 127 would be sign-extended into a wrong character code.
    for (char c : path) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    key(VK_RETURN);
    soon([dialog] {
        if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }, 5000);
}

// The program looks for its own help in the current folder: choosing a file
// elsewhere must not move it there.
TEST(FileDialogs, LeaveTheCurrentFolderAsItWas) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string elsewhere = std::string(temp) + "tk_elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    const std::string chosen = elsewhere + "\\chosen.tdb";
    std::ofstream(chosen) << "x";
    const std::string fresh = elsewhere + "\\fresh.tdb";
    const std::string previous = currentFolder();
    const std::string here = std::string(temp) + "tk_here";
    CreateDirectoryA(here.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(here.c_str()));
    // Read back from the system instead of reusing here, so both sides of the later comparison are
    // spelled the way the system reports them.
    const std::string before = currentFolder();
    tk::Id window = tk::create(Class::WINDOW, "Owner", 0, 100, 100, 300, 200, 0);
    tk::openWindow(window);

    struct Case {
        const char* name;
        bool save;
        std::string path;  // "": the dialog is cancelled after browsing to the other folder
    };
    const Case cases[] = {
        {"open", false, chosen}, {"save", true, fresh}, {"open cancelled", false, ""}, {"save cancelled", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soon([&] {
            if (!c.path.empty()) return typePathAndEnter(c.path);
            // Entering a folder makes the dialog browse into it and stay open; the cancel follows
            // 300 ms later. This covers a dialog that has moved elsewhere but returns no file.
            typePathAndEnter(elsewhere);
            soon([] { PostMessageA(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); }, 300);
        });
        std::string got = c.save ? tk::chooseFileToSave(window, "", "Tabula Database Files (*.tdb)", "*.tdb")
                                 : tk::chooseFileToOpen(window, "", "Tabula Database Files (*.tdb)", "*.tdb");
        // For the cancelled cases the empty path is also the expected result.
        EXPECT_EQ(got, c.path);
        EXPECT_EQ(currentFolder(), before);
    }
    tk::destroy(window);
    // Windows does not remove a process's current folder, so the previous one is restored before
    // here is removed. RemoveDirectoryA takes only empty folders, hence the chosen file is deleted
    // before elsewhere.
    SetCurrentDirectoryA(previous.c_str());
    DeleteFileA(chosen.c_str());
    RemoveDirectoryA(elsewhere.c_str());
    RemoveDirectoryA(here.c_str());
}

}  // namespace

// The text prompt, answered from inside its modal loop with real key and
// mouse messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "editor/editor.h"
#include "editor/prompt.h"
#include "support.h"

namespace {

using support::Answer;
using support::Seen;

// Counts MessageBeep calls on their way to the system: the program's import
// of it is pointed at a routine that counts and then calls the real one.
int beeps = 0;
// Null until count_beeps has redirected the import, so it also tells whether that has been done.
BOOL(WINAPI* system_beep)(UINT) = nullptr;
BOOL WINAPI counting_beep(UINT type) {
    ++beeps;
    return system_beep(type);
}

// Walks the import table of the running program to the slot that holds MessageBeep and puts
// counting_beep there. Returns false if no slot matches. The change lasts until the process ends,
// and later calls return at once.
bool count_beeps() {
    if (system_beep) return true;
    // The program's load address; the offsets in its headers and import table are relative to it.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The loader fills each slot with the function's address, so the right slot is found by
    // comparing addresses instead of names.
    auto target = reinterpret_cast<ULONG_PTR>(GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBeep"));
    // A descriptor whose Name is zero ends the list of libraries, and a zero entry ends each
    // library's slots.
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name;
         ++library) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); slot->u1.Function; ++slot) {
            if (slot->u1.Function != target) continue;
            DWORD was = 0;
            // The slot may lie on a read-only page, and writing there without this would crash.
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &was);
            // Set before the slot is changed, so that counting_beep never finds a null pointer to
            // call.
            system_beep = reinterpret_cast<BOOL(WINAPI*)(UINT)>(target);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(counting_beep);
            // Puts the old protection back. The last argument can't be null, as VirtualProtect
            // fails without a place for the previous value.
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, was, &was);
            return true;
        }
    }
    return false;
}

class PromptTest : public support::EditorTest {};

struct AnswerCase {
    const char* name;
    Answer::How how;
    std::string typed;
    std::string expected;
};

TEST_F(PromptTest, GivesTheTypedTextForOkAndEnterAndEmptyTextOtherwise) {
    // Quotes, percent signs, an ampersand, outer spaces and bytes above 0x7f must all come through
    // as typed, neither formatted nor trimmed. The space after \xe9 also ends the hex escape,
    // which would swallow any hex digits following it.
    const std::string odd = "  \"quoted\" %s %d 100% caf\xe9 \xfc\xdf & more  ";
    // The dismissed cases type a text too, so that an empty result shows it was dropped.
    const AnswerCase cases[] = {
        {"OK", Answer::Ok, "  Intro  ", "  Intro  "},
        {"Enter", Answer::Enter, "  Intro  ", "  Intro  "},
        {"OK with odd bytes", Answer::Ok, odd, odd},
        {"Enter with odd bytes", Answer::Enter, odd, odd},
        {"OK on an empty edit", Answer::Ok, "", ""},
        {"Cancel", Answer::Cancel, "typed", ""},
        {"Escape", Answer::Escape, "typed", ""},
        {"close box", Answer::CloseBox, "typed", ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that no case expects, so a call that never assigned its result can't pass for
        // one that returned empty text.
        std::string result = "not returned";
        auto seen = support::answering({support::prompt_answer(c.how, c.typed)}, [&] {
            result = editor::prompt_text("Please enter a new topic", "New Topic", 0);
        });
        EXPECT_EQ(result, c.expected);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, Seen::Prompt);
        EXPECT_FALSE(seen[0].unexpected);
        EXPECT_EQ(seen[0].title, "New Topic");
        EXPECT_EQ(seen[0].text, "Please enter a new topic");
        EXPECT_EQ(seen[0].initial, "");
        EXPECT_FALSE(IsWindow(seen[0].dialog)) << "the dialog is destroyed before the call returns";
    }
}

TEST_F(PromptTest, GivesTheLongestLineTheEditHoldsWhole) {
    int limit = 0;
    Answer answer = support::prompt_answer(Answer::Ok);
    // Asks the real edit while the prompt is open, since the control is gone once the call
    // returns.
    answer.inspect = [&] { limit = static_cast<int>(SendMessageA(tk::getHandle(editor::vEdit), EM_GETLIMITTEXT, 0, 0)); };
    std::string line;
    // 40000 letters running through the alphabet, so a piece lost or moved in the middle shows up
    // as well as a short end.
    for (int i = 0; i < 40000; ++i) line += static_cast<char>('a' + i % 26);
    answer.typed = line;
    std::string result;
    support::answering({answer}, [&] { result = editor::prompt_text("Please enter a new topic", "New Topic", 0); });
    // Still zero if the inspection never ran, in which case an empty result would match the empty
    // substring below.
    ASSERT_GT(limit, 0);
    // A limit of 30000 would expect the first 30000 letters; a limit of 40000 or more expects the
    // whole line.
    EXPECT_EQ(result, line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(limit))));
}

TEST_F(PromptTest, PairFormStartsWithTheDefaultAndTheNextCallDoesNot) {
    std::string first, second;
    // Neither answer types anything, so each result is just what its edit started with.
    auto seen = support::answering({support::prompt_answer(Answer::Ok), support::prompt_answer(Answer::Ok)}, [&] {
        first = editor::prompt_text({"Please enter a new Application Name", "Untitled"}, "Set Application Name", 0);
        // Called right after the pair form, to show that "Untitled" does not stay behind as the
        // default of later prompts.
        second = editor::prompt_text("Please enter a new topic", "New Topic", 0);
    });
    EXPECT_EQ(first, "Untitled");
    EXPECT_EQ(second, "");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].initial, "Untitled");
    EXPECT_EQ(seen[0].text, "Please enter a new Application Name");
    EXPECT_EQ(seen[1].initial, "");
    EXPECT_NE(seen[0].dialog, seen[1].dialog);
}

TEST_F(PromptTest, AnswersOfTwoCallsAreTheirOwn) {
    std::string first, second;
    auto seen = support::answering(
        {support::prompt_answer(Answer::Ok, "first answer"), support::prompt_answer(Answer::Escape)}, [&] {
            first = editor::prompt_text("Please enter a new topic", "New Topic", 0);
            second = editor::prompt_text("Please enter a new topic", "New Topic", 0);
        });
    EXPECT_EQ(first, "first answer");
    EXPECT_EQ(second, "");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].initial, "");
}

TEST_F(PromptTest, PasswordStyleMasksTheEditAndGivesWhatWasTyped) {
    struct StyleCase {
        long long style;
        bool masked;
    };
    // Style 0 is the counterpart: the same answer comes back either way, and only the masking and
    // what vResult keeps differ.
    for (StyleCase c : {StyleCase{ES_PASSWORD, true}, StyleCase{0, false}}) {
        SCOPED_TRACE(c.style);
        std::string result;
        auto seen = support::answering({support::prompt_answer(Answer::Enter, " Se cret ")}, [&] {
            result = editor::prompt_text("Please enter a password to edit this file", "Password Protected", c.style);
        });
        EXPECT_EQ(result, " Se cret ");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].password_char != 0, c.masked);
        // A masked answer does not stay behind in the module once returned.
        EXPECT_EQ(editor::vResult.empty(), c.masked);
    }
}

TEST_F(PromptTest, ControlsStandWhereTheOuterSizeDictates) {
    auto seen = support::answering({support::prompt_answer(Answer::Cancel)},
                                   [] { editor::prompt_text("Please enter a new topic", "New Topic", 0); });
    ASSERT_EQ(seen.size(), 1u);
    const Seen& s = seen[0];
    EXPECT_EQ(s.window, (support::Box{10, 10, 640, 160}));
    // The outer size is fixed, but the client area depends on the frame's thickness, so the places
    // below are worked out from it. With W = 630 and H = 130 the label is 509 wide, the buttons
    // start at 529, and the edit lies at y = 99 with a width of 609.
    const int W = s.client.width, H = s.client.height;
    EXPECT_GT(W, 600);
    EXPECT_GT(H, 100);
    EXPECT_EQ(s.label, (support::Box{10, 10, W - 121, 20}));
    EXPECT_EQ(s.edit, (support::Box{10, H - 31, W - 21, 20}));
    EXPECT_EQ(s.ok, (support::Box{W - 101, 10, 90, 30}));
    EXPECT_EQ(s.cancel, (support::Box{W - 101, 40, 90, 30}));
    EXPECT_TRUE(s.focus_in_edit) << "the keyboard focus is in the edit when the prompt opens";
}

TEST_F(PromptTest, IsAModalFramedTopLevelWindowWithTwoButtons) {
    LONG style = 0;
    // Starts as a value that is not null, and main_enabled as true, so the checks below fail if
    // the inspection never ran.
    HWND owner = reinterpret_cast<HWND>(1);
    std::string ok, cancel;
    bool main_enabled = true;
    Answer answer = support::prompt_answer(Answer::Cancel);
    // All of this has to be read while the prompt is open: its window is destroyed, and the main
    // window enabled again, by the time the call returns.
    answer.inspect = [&] {
        HWND dialog = tk::getHandle(editor::vWindow);
        style = GetWindowLongA(dialog, GWL_STYLE);
        owner = GetWindow(dialog, GW_OWNER);
        ok = support::window_text(tk::getHandle(editor::vOK));
        cancel = support::window_text(tk::getHandle(editor::vCancel));
        main_enabled = IsWindowEnabled(tk::getHandle(editor::MainWin));
    };
    auto seen = support::answering({answer}, [] { editor::prompt_text("Please enter a new topic", "New Topic", 0); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(style & WS_CHILD, 0);
    EXPECT_EQ(style & (WS_SYSMENU | WS_DLGFRAME | WS_BORDER), WS_SYSMENU | WS_DLGFRAME | WS_BORDER);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(ok, "&OK");
    EXPECT_EQ(cancel, "&Cancel");
    EXPECT_FALSE(main_enabled) << "the prompt is modal";
    // Checked after the call: a main window left disabled would take no more input.
    EXPECT_TRUE(IsWindowEnabled(tk::getHandle(editor::MainWin)));
}

TEST_F(PromptTest, BeepsOnceEachTimeItOpens) {
    ASSERT_TRUE(count_beeps());
    // The count is shared by the whole program and runs on once the import is redirected, so it
    // starts again from zero here.
    beeps = 0;
    support::answering({support::prompt_answer(Answer::Ok, "a"), support::prompt_answer(Answer::Cancel)}, [] {
        editor::prompt_text("Please enter a new topic", "New Topic", 0);
        // Checked between the two calls, so that two beeps from one prompt and none from the other
        // can't add up to the right total.
        EXPECT_EQ(beeps, 1);
        editor::prompt_text("Please enter a new subject", "New Subject", 0);
    });
    EXPECT_EQ(beeps, 2);
}

}  // namespace

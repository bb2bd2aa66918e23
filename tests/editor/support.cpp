// The editor tests' shared support; see support.h.
#include "support.h"

#include <dlgs.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "editor/editor.h"
#include "editor/prompt.h"
#include "editor/viewer.h"
#include "tabledb/tabledb.h"

namespace support {

// --- child processes: the program's entry point -----------------------------------

namespace {

// The map is a local static so that it exists on first use. Registrations such as hold_routine run
// during static initialisation, before main, and in another source file they could otherwise run
// before a plain global map was constructed.
std::map<std::string, ChildMain>& child_routines() {
    static std::map<std::string, ChildMain> routines;
    return routines;
}

// Holds a help file open, exclusively, until the process is killed.
int hold_file(const std::vector<std::string>& args) {
    // The parent reads one line from the pipe to learn how this went. Output to a pipe is
    // buffered, so each line is flushed; without the flush after "held" the parent would wait on a
    // process that sleeps for good.
    if (args.size() != 1 || tabledb::open_database(args[0]) != tabledb::DB_OK) {
        std::printf("failed\n");
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
ChildRoutine hold_routine("hold", hold_file);

}  // namespace

// Registering a name a second time replaces the earlier routine.
ChildRoutine::ChildRoutine(const std::string& name, ChildMain routine) { child_routines()[name] = routine; }

}  // namespace support

// The test program: GoogleTest's tests, or, started with --child=NAME, the
// child routine of that name.
int main(int argc, char** argv) {
    const std::string child_flag = "--child=";
    // rfind with position 0 matches at the start of the argument and nowhere else. "--child=hold"
    // has an 8-character prefix, so the name looked up is "hold", and the arguments from argv[2]
    // on go to the routine. This is decided before GoogleTest sees the command line, so a child
    // runs no tests.
    if (argc >= 2 && std::string(argv[1]).rfind(child_flag, 0) == 0) {
        auto routine = support::child_routines().find(std::string(argv[1]).substr(child_flag.size()));
        if (routine == support::child_routines().end()) return 125;
        return routine->second(std::vector<std::string>(argv + 2, argv + argc));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace support {

// --- file dialogs ------------------------------------------------------------------

namespace {

std::vector<std::string> dialog_answers;
// One entry for each dialog asked for, in order: true for a save dialog, false for an open one.
std::vector<bool> dialogs_asked;

std::string answer_dialog(bool save) {
    // The request is recorded before the answers are looked at, so a dialog that finds none left,
    // and gets an empty path, is still counted.
    dialogs_asked.push_back(save);
    if (dialog_answers.empty()) return "";
    std::string path = dialog_answers.front();
    dialog_answers.erase(dialog_answers.begin());
    return path;
}

}  // namespace

void answer_file_dialogs(const std::vector<std::string>& paths) {
    tk::setFileDialogAnswer(answer_dialog);
    // Both lists start afresh: answers left over from an earlier call are dropped, not added to.
    dialog_answers = paths;
    dialogs_asked.clear();
}

const std::vector<bool>& file_dialogs_asked() { return dialogs_asked; }

// --- the program ---------------------------------------------------------------

void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

namespace {

// Declared ahead because start_program hands it to SetTimer, while its body needs the dialog code
// further down.
void CALLBACK on_guard_timer(HWND, UINT, UINT_PTR, DWORD);

void close_if_held(const std::string& path) {
    // close_database takes no path and acts on the current database, so the file has to be
    // selected first. A path that cannot be selected is not open here, and nothing is closed.
    if (!path.empty() && tabledb::select_database(path) == tabledb::DB_OK) tabledb::close_database();
}

void reset_program() {
    using namespace editor;
    // The viewer's window goes first, while its file is still open. viewer_file is read again
    // afterwards, and close_if_held passes over an empty or already closed path, so it does not
    // matter whether closing the window released the file too.
    if (!viewer::viewer_file.empty()) tk::closeWindow(viewer::Main);
    close_if_held(viewer::viewer_file);
    viewer::viewer_file.clear();
    close_if_held(current_file);
    // The name is cleared along with the database; otherwise editor_file_current_again would go on
    // trying to select a closed file.
    current_file.clear();
    context_item = 0;
    edit_item = 0;
    shown_item = 0;
    ending_on_fatal = false;
    tk::treeDeleteAll(TopicTV);
    for (tk::Id control : {SubjectLabel, SubjectText, MainStatus}) tk::setText(control, "");
    tk::setText(MainWin, program_name + " " + version_text);
    for (tk::Id needs_file : {Options_SetPass, Options_ClrPass, Options_SetAppName, SubjectText, Context_NewTopic})
        tk::setEnable(needs_file, false);
    answer_file_dialogs({});
    // Messages still queued by the finished test or by the resets above are handled here, so that
    // they do not arrive in the middle of the next test.
    pump();
}

}  // namespace

void start_program() {
    // The main window and the guard timer are made once per process and shared by the tests; what
    // separates one test from the next is reset_program. The timer belongs to no window, so the
    // message loop of a modal dialog delivers its ticks as well.
    static bool started = false;
    if (!started) {
        started = true;
        editor::program_startup();
        tk::openWindow(editor::MainWin);
        SetTimer(nullptr, 0, 50, on_guard_timer);
    }
    reset_program();
}

void EditorTest::SetUp() { start_program(); }
void EditorTest::TearDown() { reset_program(); }

// --- a temporary folder ----------------------------------------------------------

namespace {

// Works from the bottom up, since RemoveDirectoryA refuses a folder that is not empty. Failures
// are passed over, so a file still held open leaves its folder behind without failing the test.
void remove_tree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            // DeleteFileA refuses a read-only file, so the attributes are reset first. The folder
            // test below uses the attributes the search returned, which this call does not alter.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // An open search keeps the folder in use, so it is closed before the folder is removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

TempDir::TempDir() {
    static int made = 0;
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    std::string root(base, length);
    // GetTempPathA ends its path with a backslash, and the name below adds its own.
    if (!root.empty() && root.back() == '\\') root.pop_back();
    for (;;) {
        // The counter separates folders within one process, and the process id separates test
        // programs running at once. Process ids are reused, so a folder may remain from an earlier
        // run: if "-1234-1" exists, the loop goes on to "-1234-2". Any other failure throws, as it
        // would repeat for every number.
        folder_ = root + "\\tomecraft-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
        if (CreateDirectoryA(folder_.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + folder_);
    }
}

TempDir::~TempDir() { remove_tree(folder_); }

std::string TempDir::path(const std::string& name) const { return folder_ + "\\" + name; }

// --- reading the real windows ------------------------------------------------------

std::string window_text(HWND window) {
    LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // WM_GETTEXT counts the closing NUL in the size it is given but not in the length it returns.
    // A text of 3 characters needs a buffer of 4 and returns 3, to which the string is then cut.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

namespace {

std::string class_of(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

std::string tree_item_text(HWND tree, HTREEITEM item) {
    std::string text(1 << 16, '\0');
    TVITEMA info{};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text.data();
    info.cchTextMax = static_cast<int>(text.size());
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    // The text is cut at the first NUL, so an item stored as "a\0b" reads as "a" here. If the
    // message fails, the buffer is still all zeros and the result is empty.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

namespace {

HTREEITEM next_item(HWND tree, HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

std::vector<std::string> tree_lines(tk::Id tree) {
    HWND handle = tk::getHandle(tree);
    std::vector<std::string> lines;
    for (HTREEITEM topic = next_item(handle, nullptr, TVGN_ROOT); topic; topic = next_item(handle, topic, TVGN_NEXT)) {
        lines.push_back(tree_item_text(handle, topic));
        for (HTREEITEM subject = next_item(handle, topic, TVGN_CHILD); subject;
             subject = next_item(handle, subject, TVGN_NEXT))
            lines.push_back("  " + tree_item_text(handle, subject));
    }
    return lines;
}

Box child_box(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // A RECT is two POINTs in a row, so mapping 2 points turns both corners from screen
    // coordinates into the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

namespace {

// One item of a menu: what Windows says of it, and its caption.
struct MenuItem {
    MENUITEMINFOA info{};
    std::string caption;
};

MenuItem menu_item(HMENU menu, int position) {
    char caption[256] = "";
    MenuItem item;
    item.info.cbSize = sizeof item.info;
    item.info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID | MIIM_SUBMENU;
    item.info.dwTypeData = caption;
    item.info.cch = sizeof caption - 1;
    if (GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item.info)) item.caption = caption;
    // caption is a local array, and the copy of info that is returned must not keep a pointer to
    // it. The text itself has already gone into item.caption.
    item.info.dwTypeData = nullptr;
    return item;
}

}  // namespace

std::vector<MenuLine> menu_lines(HMENU menu) {
    std::vector<MenuLine> lines;
    for (int i = 0, count = GetMenuItemCount(menu); i < count; ++i) {
        MenuItem item = menu_item(menu, i);
        MenuLine line;
        line.separator = (item.info.fType & MFT_SEPARATOR) != 0;
        line.caption = line.separator ? "" : item.caption;
        // A separator counts as not enabled whatever its state bits say, and has an empty caption,
        // so an expected MenuLine for one must be written that way.
        line.enabled = !line.separator && (item.info.fState & (MFS_DISABLED | MFS_GRAYED)) == 0;
        lines.push_back(line);
    }
    return lines;
}

void PrintTo(const MenuLine& line, std::ostream* out) {
    *out << (line.separator ? "separator" : "\"" + line.caption + "\"") << (line.enabled ? "" : " (disabled)");
}

void PrintTo(const Box& box, std::ostream* out) {
    *out << "{x " << box.x << ", y " << box.y << ", " << box.width << " x " << box.height << "}";
}

// --- driving the program -----------------------------------------------------------

void click(tk::Id control) { tk::invokeHandlers(control, tk::Event::Click, {}); }

namespace {

// Searches depth first, and the first match wins. An item that opens a submenu is searched but not
// compared, so its own caption cannot be chosen. command is left alone when nothing matches.
bool find_menu_command(HMENU menu, const std::string& caption, UINT& command) {
    for (int i = 0, count = GetMenuItemCount(menu); i < count; ++i) {
        MenuItem item = menu_item(menu, i);
        if (item.info.hSubMenu) {
            if (find_menu_command(item.info.hSubMenu, caption, command)) return true;
        } else if (item.caption == caption) {
            command = item.info.wID;
            return true;
        }
    }
    return false;
}

}  // namespace

bool choose_menu_item(HWND window, const std::string& caption) {
    UINT command = 0;
    if (!find_menu_command(GetMenu(window), caption, command)) return false;
    // Posted, not sent: the function returns before the command has run, and the caller must let
    // messages through, with pump for example. The zero high word marks the command as coming from
    // a menu. True means that the item was found and the message queued.
    return PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0) != 0;
}

// --- modal dialogs -------------------------------------------------------------------

namespace {

// The state of one run of answers: next is the index of the first unused answer, and answered is
// the dialog dealt with last, which keeps later ticks from spending a second answer on it while it
// closes.
struct Answering {
    std::vector<Answer> answers;
    std::size_t next = 0;
    std::vector<Seen> seen;
    HWND answered = nullptr;
};
Answering* answering_now = nullptr;

// The system's file dialogs are of the message boxes' class too; a test that
// shows a real one answers it itself.
bool is_file_dialog(HWND window) { return GetDlgItem(window, cmb13) || GetDlgItem(window, edt1); }

// "#32770" is the window class Windows gives its own dialogs. Returning FALSE ends the enumeration
// at the first match; if there is none, the caller's handle stays null.
BOOL CALLBACK collect_message_box(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && class_of(window) == "#32770" && !is_file_dialog(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND open_message_box() {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), collect_message_box, reinterpret_cast<LPARAM>(&box));
    return box;
}

// The text prompt's dialog while it is shown.
HWND open_prompt() {
    if (editor::vWindow == 0) return nullptr;
    HWND window = tk::getHandle(editor::vWindow);
    return window && IsWindow(window) && IsWindowVisible(window) ? window : nullptr;
}

std::string icon_name(HICON icon) {
    // Windows shares its stock icons, so loading one again gives the same handle, and comparing
    // handles is enough to tell which one a box shows.
    const std::pair<LPCSTR, const char*> icons[] = {{IDI_EXCLAMATION, "exclamation"},
                                                    {IDI_QUESTION, "question"},
                                                    {IDI_ASTERISK, "information"},
                                                    {IDI_HAND, "error"}};
    for (const auto& [id, name] : icons)
        if (icon == LoadIconA(nullptr, id)) return name;
    return "other";
}

BOOL CALLBACK read_box_part(HWND child, LPARAM to) {
    Seen& seen = *reinterpret_cast<Seen*>(to);
    std::string cls = class_of(child);
    if (cls == "Static") {
        // The icon and the message are both Static controls and differ by style. The first one
        // with text that is not an icon is taken as the message.
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            seen.icon = icon_name(reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)));
        else if (seen.text.empty())
            seen.text = window_text(child);
    } else if (cls == "Button" && IsWindowVisible(child)) {
        seen.buttons.push_back(window_text(child));
        if ((GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) seen.default_button = window_text(child);
    }
    return TRUE;
}

Seen read_message_box(HWND box) {
    Seen seen;
    seen.kind = Seen::MessageBox;
    seen.dialog = box;
    seen.title = window_text(box);
    EnumChildWindows(box, read_box_part, reinterpret_cast<LPARAM>(&seen));
    return seen;
}

Box client_size(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return {0, 0, r.right, r.bottom};
}

Seen read_prompt(HWND dialog) {
    using namespace editor;
    Seen seen;
    seen.kind = Seen::Prompt;
    seen.dialog = dialog;
    seen.title = window_text(dialog);
    HWND edit = tk::getHandle(vEdit);
    seen.text = window_text(tk::getHandle(vLabel));
    // Read before answer_prompt types anything, so this is the text the prompt opened with.
    seen.initial = window_text(edit);
    seen.password_char = static_cast<int>(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0));
    seen.focus_in_edit = GetFocus() == edit;
    RECT r;
    GetWindowRect(dialog, &r);
    seen.window = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    seen.client = client_size(dialog);
    seen.label = child_box(tk::getHandle(vLabel));
    seen.edit = child_box(edit);
    seen.ok = child_box(tk::getHandle(vOK));
    seen.cancel = child_box(tk::getHandle(vCancel));
    return seen;
}

void answer_message_box(HWND box, const Answer* answer) {
    int button = IDOK;
    if (answer) {
        if (answer->how == Answer::Yes) button = IDYES;
        if (answer->how == Answer::No) button = IDNO;
    } else if (GetDlgItem(box, IDCANCEL)) {
        button = IDCANCEL;
    } else if (GetDlgItem(box, IDNO)) {
        button = IDNO;
    }
    if (HWND control = GetDlgItem(box, button))
        SendMessageA(control, BM_CLICK, 0, 0);
    else
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

// Keys reach the edit as the system queues them for the focus window; the
// loop's TranslateMessage turns them into characters.
void post_key(HWND window, UINT key) {
    // The low word of the key data is the repeat count, the scan code starts at bit 16, and the
    // top two bits mark a release of a key that was down. Enter has scan code 0x1C, giving
    // 0x001C0001 for the press and 0xC01C0001 for the release.
    UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    PostMessageA(window, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageA(window, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
}

// Longer texts are pasted: an edit lays its whole line out again for every
// typed character.
constexpr std::size_t pasted_from = 256;

void answer_prompt(HWND dialog, const Answer* answer) {
    using namespace editor;
    HWND edit = tk::getHandle(vEdit);
    if (!answer) {
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    // No typed text leaves the prompt's own text in place, while an empty typed text clears it.
    // These messages are sent, so the edit holds the whole text before the key or click posted
    // below is handled.
    if (answer->typed) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, WM_CLEAR, 0, 0);
        // 256 characters are typed and 257 are pasted. Typed bytes go through unsigned char
        // because a signed char would be sign-extended: 0xE9 would arrive as a huge value instead
        // of 233. The pasted text is passed as a C string and so ends at its first NUL.
        if (answer->typed->size() > pasted_from)
            SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(answer->typed->c_str()));
        else
            for (char c : *answer->typed) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    // The closing action is posted so that this timer call can return before the prompt acts on
    // it. A box that the prompt then opens is met by a later tick with the next answer.
    switch (answer->how) {
        case Answer::Ok:
        case Answer::Yes:
            PostMessageA(tk::getHandle(vOK), BM_CLICK, 0, 0);
            break;
        case Answer::Cancel:
        case Answer::No:
            PostMessageA(tk::getHandle(vCancel), BM_CLICK, 0, 0);
            break;
        case Answer::Enter:
            post_key(edit, VK_RETURN);
            break;
        case Answer::Escape:
            post_key(edit, VK_ESCAPE);
            break;
        case Answer::CloseBox:
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

// Reads the dialog that has opened, if one has and it is not answered yet,
// and answers it with the next answer (or cancels it when none is left).
void on_dialog(Answering& now) {
    // A message box is looked for first because it can stand in front of a prompt that is still
    // visible.
    HWND box = open_message_box();
    HWND dialog = box ? box : open_prompt();
    if (!dialog || dialog == now.answered) return;
    // Marked before the dialog is read or answered, since inspect or the button click may let
    // messages through and bring another tick in here. Only the latest handle is kept: a prompt
    // still open after a box over it was answered counts as a new dialog and takes another answer.
    now.answered = dialog;
    const Answer* answer = now.next < now.answers.size() ? &now.answers[now.next++] : nullptr;
    Seen seen = box ? read_message_box(box) : read_prompt(dialog);
    seen.unexpected = answer == nullptr;
    // Recorded before the answer is given, because afterwards the dialog may be gone and its texts
    // with it.
    now.seen.push_back(seen);
    if (answer && answer->inspect) answer->inspect();
    if (box)
        answer_message_box(box, answer);
    else
        answer_prompt(dialog, answer);
}

void CALLBACK on_answer_timer(HWND, UINT, UINT_PTR, DWORD) {
    // The pointer is null once answering has ended, so a late tick does nothing.
    if (answering_now) on_dialog(*answering_now);
}

// Outside `answering`, a dialog that opens is a fault of the test or of the
// program: it is reported and closed, so that the test goes on.
Answering unexpected_dialogs;
void CALLBACK on_guard_timer(HWND, UINT, UINT_PTR, DWORD) {
    // While answering runs, its own timer deals with the dialogs; handling them here too would
    // cancel those that have an answer waiting.
    if (answering_now) return;
    // unexpected_dialogs lasts for the whole program and has no answers, so on_dialog cancels what
    // it finds. Counting from the old size reports each dialog once and not again at every tick.
    std::size_t before = unexpected_dialogs.seen.size();
    on_dialog(unexpected_dialogs);
    for (std::size_t i = before; i < unexpected_dialogs.seen.size(); ++i)
        ADD_FAILURE() << "a dialog opened with no answer waiting: \"" << unexpected_dialogs.seen[i].title << "\": "
                      << unexpected_dialogs.seen[i].text;
}

}  // namespace

std::vector<Seen> answering(const std::vector<Answer>& answers, const std::function<void()>& action) {
    if (answering_now) throw std::logic_error("answering does not nest");
    Answering state;
    state.answers = answers;
    // state lives on this stack frame, so the pointer must be cleared on both ways out. A pointer
    // left behind would dangle, make the next call throw and keep the guard timer silent.
    answering_now = &state;
    // The ticks arrive through a message loop on this thread. A modal dialog opened by action runs
    // such a loop, which is how it gets answered while action is still waiting for it.
    UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, on_answer_timer);
    try {
        action();
    } catch (...) {
        KillTimer(nullptr, timer);
        answering_now = nullptr;
        throw;
    }
    KillTimer(nullptr, timer);
    answering_now = nullptr;
    // Answers that were not used raise no error here; a caller that expects every dialog to appear
    // compares the size of this list with its answers.
    return state.seen;
}

// --- help files ---------------------------------------------------------------------

namespace {

// The editor's file is the current database again, as its commands expect.
void editor_file_current_again() {
    if (!editor::current_file.empty()) tabledb::select_database(editor::current_file);
}

}  // namespace

namespace {

std::string escaped(const std::string& bytes) {
    std::string text = "\"";
    const char digits[] = "0123456789abcdef";
    // Taken as unsigned so that the shift gives a digit from 0 to 15: 0xE9 becomes digits 14 and
    // 9, written \xe9. A NUL comes out as \x00, which keeps names such as "a\0b" and "a" apart in
    // a failure message.
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    return text + "\"";
}

}  // namespace

void PrintTo(const Record& record, std::ostream* out) {
    *out << "{" << escaped(record.key) << ", " << escaped(record.data) << "}";
}

void PrintTo(const Table& table, std::ostream* out) {
    *out << escaped(table.name) << " {";
    for (std::size_t i = 0; i < table.records.size(); ++i) {
        *out << (i ? ", " : "");
        PrintTo(table.records[i], out);
    }
    *out << "}";
}

Tables help_file(const std::string& password_record, const std::string& app_name, const Tables& topics) {
    // Settings comes first and the topics follow in the order given. Tests compare this with
    // read_file using ==, so tables and records must be listed in the order in which the file
    // returns them.
    Tables tables{{"Settings", {{"App Name", app_name}, {"Password", password_record}}}};
    tables.insert(tables.end(), topics.begin(), topics.end());
    return tables;
}

void write_file(const std::string& path, const Tables& tables) {
    // A read-only file left at this path could not be deleted. The path need not exist: both calls
    // then fail harmlessly, and create_database is the step whose result is checked.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    if (tabledb::create_database(path) != tabledb::DB_OK) throw std::runtime_error("cannot create " + path);
    tabledb::begin_batch();
    for (const Table& table : tables) {
        tabledb::create_table(table.name);
        for (const Record& record : table.records) tabledb::insert_record(record.key, record.data);
    }
    tabledb::commit_batch();
    // Closed so that the editor or the viewer can open the file itself. Creating it changed the
    // current database, hence the reselection that follows.
    tabledb::close_database();
    editor_file_current_again();
}

std::optional<Tables> read_file(const std::string& path) {
    // A file this process already has open is read through that open database and left open; one
    // opened here is closed again below. Either way the editor's file is made current before
    // returning, also when the file cannot be opened.
    bool in_place = tabledb::select_database(path) == tabledb::DB_OK;
    if (!in_place && tabledb::open_database(path) != tabledb::DB_OK) {
        editor_file_current_again();
        return std::nullopt;
    }
    Tables tables;
    for (const std::string& name : tabledb::table_list()) {
        Table table{name, {}};
        // A table that cannot be selected is still listed, with no records, so it shows up in a
        // comparison. Records are numbered from 1.
        if (tabledb::select_table(name) == tabledb::DB_OK) {
            int count = tabledb::table_size();
            for (int k = 1; k <= count; ++k) table.records.push_back({tabledb::record_key(k), tabledb::record_data(k)});
        }
        tables.push_back(table);
    }
    if (!in_place) tabledb::close_database();
    editor_file_current_again();
    return tables;
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    // Sharing everything lets the read succeed beside other handles that permit it; a file held
    // exclusively still fails to open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The editor and the viewer share their files with nobody: such a
        // file would read as empty, and two reads of it would always agree.
        if (file_exists(path)) ADD_FAILURE() << "cannot read " << path << ", which exists (held open?)";
        return bytes;
    }
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file, so no old bytes remain after a shorter text.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// --- child processes ----------------------------------------------------------------

namespace {

std::string this_program() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

ChildProcess::ChildProcess(const std::string& routine, const std::vector<std::string>& args) {
    std::string exe = this_program();
    // The child sees this as argv[0], the flag as argv[1], where main looks for it, and each
    // argument after that. The quotes keep a path with spaces in one piece.
    std::string command = in_quotes(exe);
    command.append(" --child=").append(routine);
    for (const std::string& arg : args) command.append(" ").append(in_quotes(arg));
    start(exe, command, nullptr);
}

ChildProcess ChildProcess::with_exe(const std::string& exe, const std::string& working_folder) {
    ChildProcess child;
    child.start(exe, in_quotes(exe), working_folder.c_str());
    return child;
}

void ChildProcess::start(const std::string& exe, const std::string& command_line, const char* folder) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!CreatePipe(&output_, &write_end, &inherit, 0)) return;
    // The security attributes make both ends of the pipe inheritable, but the child needs just the
    // writing end. The reading end stays private to this process.
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION info{};
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string command = command_line;
    if (CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder, &startup, &info)) {
        process_ = info.hProcess;
        id_ = info.dwProcessId;
        CloseHandle(info.hThread);
    }
    // The child has its own copy of the writing end by now. If this one stayed open, the pipe
    // would not end when the child exits, and read_line and output would wait for ever.
    CloseHandle(write_end);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(other.process_), output_(other.output_), id_(other.id_), read_(std::move(other.read_)) {
    // The handles now belong to the new object. Left in the old one, its destructor would kill the
    // child and close them a second time.
    other.process_ = nullptr;
    other.output_ = nullptr;
}

ChildProcess::~ChildProcess() {
    // kill needs the process handle, so it comes before the handles are closed.
    kill();
    if (process_) CloseHandle(process_);
    if (output_) CloseHandle(output_);
}

int ChildProcess::wait(int milliseconds) {
    // -1 stands for a child that did not start as well as for one still running when the time is
    // up. Zero milliseconds asks without waiting.
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
}

void ChildProcess::kill() {
    // A child that has already exited is left alone and keeps its own exit code; one stopped here
    // reports 99. TerminateProcess returns before the process is gone, so the wait gives Windows
    // up to 10 seconds to finish and release the files it held.
    if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 10000);
    }
}

std::string ChildProcess::read_line() {
    for (;;) {
        // A read may bring part of a line or several lines, so the bytes collect in read_ and what
        // follows the line break waits for the next call. From "held\r\nab" this returns "held"
        // and keeps "ab".
        std::size_t end = read_.find('\n');
        if (end != std::string::npos) {
            std::string line = read_.substr(0, end);
            read_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        char buffer[256];
        DWORD got = 0;
        // At the end of the output the last piece is returned even without a line break. After
        // that each call gives an empty string, which looks the same as a blank line.
        if (!output_ || !ReadFile(output_, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            std::string rest = read_;
            read_.clear();
            return rest;
        }
        read_.append(buffer, got);
    }
}

std::string ChildProcess::output() {
    char buffer[4096];
    // Reads until the pipe ends, so it blocks until the child has exited or closed its output.
    // Whatever read_line left behind comes first.
    DWORD got = 0;
    while (output_ && ReadFile(output_, buffer, sizeof buffer, &got, nullptr) && got > 0) read_.append(buffer, got);
    std::string all;
    for (char c : read_)
        if (c != '\r') all += c;
    read_.clear();
    return all;
}

HeldByOtherProcess::HeldByOtherProcess(const std::string& path) : child_("hold", {path}) {
    // read_line waits for the child's report, so the file is already held when the constructor
    // returns. A child that could not open it prints "failed" and leaves holding_ false. The hold
    // ends when child_ is destroyed and kills the process.
    holding_ = child_.started() && child_.read_line() == "held";
}

namespace {

struct WindowSearch {
    DWORD process;
    std::string caption;
    HWND found = nullptr;
};

BOOL CALLBACK match_window(HWND window, LPARAM to) {
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(to);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char caption[512] = "";
    GetWindowTextA(window, caption, sizeof caption);
    // The caption must match in full, and hidden windows are passed over, so a window that exists
    // but is not shown yet is found by a later search.
    if (process == search.process && IsWindowVisible(window) && search.caption == caption) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND find_window_of(DWORD process, const std::string& caption, int milliseconds) {
    // Searches at least once, even with 0 milliseconds, and then every 50. With 120 it looks at 0,
    // 50, 100 and 150 and then gives up, returning null. Only the sleeps are counted, so the real
    // wait can be slightly longer.
    for (int waited = 0;; waited += 50) {
        WindowSearch search{process, caption};
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
        if (search.found || waited >= milliseconds) return search.found;
        Sleep(50);
    }
}

}  // namespace support

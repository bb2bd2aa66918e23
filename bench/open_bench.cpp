// File Open of large help files, beside the bare tree view filled with the
// same items and the database read alone. A Windows program, run under Wine:
//   wine open_bench.exe [FOLDER]
// It prints, for each size, the three times and Open / (bare fill + read).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tabledb/tabledb.h"

namespace {

double now_ms() {
    // The counter's frequency is fixed while the system runs, so one query at the first call
    // serves every later one.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    // The 1000.0 turns the arithmetic to floating point before the division, so fractions survive:
    // 25,000 ticks at 10,000,000 per second give 2.5 ms.
    return 1000.0 * double(t.QuadPart) / double(frequency.QuadPart);
}

// Handles the messages already queued and returns when none is left, without waiting for more. It
// is called outside the timed spans, so that leftover messages aren't charged to the next
// measurement.
void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The printed size is topics * subjects, so {10, 100} counts as 1000; the topics themselves aren't
// included.
struct Shape {
    int topics, subjects;  // subjects per topic
};

std::string topic_name(int t) {
    char name[32];
    std::snprintf(name, sizeof name, "Topic %05d", t);
    return name;
}
// Numbering starts again at 0 in each topic, so the same subject names occur under every topic.
std::string subject_name(int s) {
    char name[32];
    std::snprintf(name, sizeof name, "Subject %06d", s);
    return name;
}

// insert_record takes no table name, so each group of inserts must directly follow the
// create_table it belongs to. The old file is deleted first, so a rerun starts from nothing.
void make_help_file(const std::string& path, Shape shape) {
    DeleteFileA(path.c_str());
    tabledb::create_database(path);
    // One batch means one sync at commit_batch; the largest shape would otherwise sync for each of
    // its 100,000 records.
    tabledb::begin_batch();
    tabledb::create_table("Settings");
    tabledb::insert_record("Password", "");
    tabledb::insert_record("App Name", "Bench");
    const std::string text(200, 'x');
    for (int t = 0; t < shape.topics; ++t) {
        tabledb::create_table(topic_name(t));
        for (int s = 0; s < shape.subjects; ++s) tabledb::insert_record(subject_name(s), text);
    }
    tabledb::commit_batch();
    tabledb::close_database();
}

// What Open reads of the database: every table's keys.
double read_database(const std::string& path) {
    double start = now_ms();
    tabledb::open_database(path);
    // Writing to a volatile keeps the compiler from dropping the key reads, whose results nothing
    // else uses.
    static volatile std::size_t bytes = 0;
    for (const std::string& name : tabledb::table_list()) {
        tabledb::select_table(name);
        // Records are numbered from 1, so the last is table_size() and an empty table skips the
        // loop.
        for (int k = tabledb::table_size(); k >= 1; --k) bytes = bytes + tabledb::record_key(k).size();
    }
    tabledb::close_database();
    return now_ms() - start;
}

// The same items in a tree view of its own, filled as fast as the control
// allows: redraw off, each level from its last item to its first.
double bare_fill(HWND tree, Shape shape) {
    // Removing the items of the previous shape and handling the messages that follow happen before
    // the clock starts.
    TreeView_DeleteAllItems(tree);
    pump();
    double start = now_ms();
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    for (int t = shape.topics - 1; t >= 0; --t) {
        std::string name = topic_name(t);
        TVINSERTSTRUCTA insert{};
        insert.hParent = TVI_ROOT;
        // TVI_FIRST puts each new item ahead of its siblings, so inserting from the last to the
        // first leaves them in ascending order. The subjects reuse this struct and keep this field
        // and the mask.
        insert.hInsertAfter = TVI_FIRST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = name.data();
        auto topic = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
        for (int s = shape.subjects - 1; s >= 0; --s) {
            std::string subject = subject_name(s);
            insert.hParent = topic;
            insert.item.pszText = subject.data();
            SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
        }
        // Expanding has to wait until the subjects are in, because an item without children can't
        // be expanded.
        TreeView_Expand(tree, topic, TVE_EXPAND);
    }
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    // UpdateWindow paints any invalid area before it returns, which puts the drawing inside the
    // measured time.
    UpdateWindow(tree);
    return now_ms() - start;
}

// The path the next file dialog will answer with. It must be set before a call to the Open or New
// handler, since answer() ignores its argument.
std::string answer_path;
std::string answer(bool) { return answer_path; }

double editor_open(const std::string& path) {
    answer_path = path;
    double start = now_ms();
    editor::File_Open_Click(editor::File_Open, tk::Event::Click, {});
    UpdateWindow(tk::getHandle(editor::TopicTV));
    return now_ms() - start;
}

// Empties the editor (New on a scratch file), untimed.
void empty_editor(const std::string& scratch) {
    answer_path = scratch;
    editor::File_New_Click(editor::File_New, tk::Event::Click, {});
    pump();
}

}  // namespace

int main(int argc, char** argv) {
    char temp[MAX_PATH + 1];
    GetTempPathA(sizeof temp, temp);
    std::string folder = argc > 1 ? argv[1] : std::string(temp);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';

    editor::program_startup();
    tk::openWindow(editor::MainWin);
    tk::setFileDialogAnswer(answer);
    RECT area;
    GetClientRect(tk::getHandle(editor::TopicTV), &area);
    HWND bare_window = CreateWindowExA(0, WC_TREEVIEWA, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | TVS_HASLINES |
                                           TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS,
                                       0, 0, area.right, area.bottom, nullptr, nullptr, nullptr, nullptr);
    pump();

    const Shape shapes[] = {{10, 100}, {100, 100}, {1000, 100}};
    std::printf("%9s %12s %12s %12s %8s\n", "subjects", "open ms", "bare ms", "read ms", "ratio");
    for (Shape shape : shapes) {
        std::string path = folder + "open_bench_" + std::to_string(shape.topics * shape.subjects) + ".tdb";
        make_help_file(path, shape);
        double read = read_database(path);
        double bare = bare_fill(bare_window, shape);
        // Without this, Open would also pay for clearing the items of the previous shape.
        empty_editor(folder + "open_bench_scratch.tdb");
        double open = editor_open(path);
        // An Open of 300 ms beside a bare fill of 100 and a read of 50 prints a ratio of 2.00.
        std::printf("%9d %12.1f %12.1f %12.1f %8.2f\n", shape.topics * shape.subjects, open, bare, read,
                    open / (bare + read));
        std::fflush(stdout);
    }
    // Moves the editor off the last help file, then closes the scratch file too: Windows refuses
    // to delete a file held open without delete sharing.
    empty_editor(folder + "open_bench_scratch.tdb");
    tabledb::close_database();
    DeleteFileA((folder + "open_bench_scratch.tdb").c_str());
    for (Shape shape : shapes) DeleteFileA((folder + "open_bench_" + std::to_string(shape.topics * shape.subjects) + ".tdb").c_str());
    return 0;
}

// The system's save and open dialogs.
#include "toolkit/internal.h"

#include <commdlg.h>

namespace tk {

namespace {

// While this is set, both choosers return its result and no system dialog appears; passing nullptr
// to setFileDialogAnswer brings the dialogs back.
FileDialogAnswer answerInstead = nullptr;

// The dialogs may leave the process in the folder that was browsed to, even
// with OFN_NOCHANGEDIR (which the open dialog is documented to ignore), and
// the program finds its own help by a path relative to the current folder.
class CurrentFolderKept {
public:
    CurrentFolderKept() {
        DWORD size = GetCurrentDirectoryA(0, nullptr);
        folder_.resize(size);
        folder_.resize(size ? GetCurrentDirectoryA(size, folder_.data()) : 0);
    }
    ~CurrentFolderKept() {
        if (!folder_.empty()) SetCurrentDirectoryA(folder_.c_str());
    }
    CurrentFolderKept(const CurrentFolderKept&) = delete;
    CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;

private:
    std::string folder_;
};

std::string choose(bool save, Id owner, const std::string& defaultName, const std::string& filterLabel,
                   const std::string& pattern) {
    if (answerInstead) return answerInstead(save);
    // "label\0pattern\0\0": one pair, then the end of the list.
    std::string filter = filterLabel + '\0' + pattern + '\0' + '\0';
    std::string path = defaultName;
    path.resize(std::max<std::size_t>(path.size() + 1, 32768), '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = getHandle(owner);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = DWORD(path.size());
    ofn.Flags = OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST
                                        : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    BOOL chosen;
    {
        CurrentFolderKept kept;
        chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    }
    if (!chosen) return {};
    path.resize(std::char_traits<char>::length(path.c_str()));
    return path;
}

}  // namespace

std::string chooseFileToSave(Id owner, const std::string& defaultName, const std::string& filterLabel,
                             const std::string& pattern) {
    return choose(true, owner, defaultName, filterLabel, pattern);
}

std::string chooseFileToOpen(Id owner, const std::string& defaultName, const std::string& filterLabel,
                             const std::string& pattern) {
    return choose(false, owner, defaultName, filterLabel, pattern);
}

void setFileDialogAnswer(FileDialogAnswer answer) { answerInstead = answer; }

}  // namespace tk

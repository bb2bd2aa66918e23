// The rich edit class and its character formats.
#include "toolkit/internal.h"

#include <algorithm>
#include <cstring>

namespace tk {

void detail::loadRichEdit() {
    // Loaded once and kept: its class must outlive every RICHEDIT window.
    static HMODULE library = LoadLibraryA("riched20.dll");
    if (!library) fatal("The toolkit could not load the rich edit library riched20.dll.");
}

std::unique_ptr<CHARFORMATA> makeCharFormat(DWORD mask, DWORD effects, LONG height, long long colour,
                                            const std::string& face) {
    auto format = std::make_unique<CHARFORMATA>();
    std::memset(format.get(), 0, sizeof(CHARFORMATA));
    format->cbSize = sizeof(CHARFORMATA);
    format->dwMask = mask;
    format->dwEffects = effects;
    format->yHeight = height;
    format->crTextColor = colour < 0 ? GetSysColor(int(-colour - 1)) : COLORREF(colour & 0xFFFFFF);
    // The face's last byte stays zero.
    std::memcpy(format->szFaceName, face.data(), std::min(face.size(), sizeof format->szFaceName - 1));
    return format;
}

}  // namespace tk

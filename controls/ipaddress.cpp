/*
 * Gives the toolkit a control class for the system's IP address control through two hooks handed
 * over at start-up. Control answers the toolkit's questions about the class by property name, and
 * Create builds the window from the creation values. Neither hook keeps any state between calls.
 */
#include "controls/ipaddress.h"

#include <cstddef>

namespace controls {

static_assert(IPM_CLEARADDRESS == 1124 && IPM_SETADDRESS == 1125 && IPM_GETADDRESS == 1126 &&
              IPM_SETRANGE == 1127 && IPM_SETFOCUS == 1128 && IPM_ISBLANK == 1129);
static_assert(int(IPN_FIELDCHANGED) == -860);
// These sizes and offsets hold only where handles and pointers take 4 bytes, so a 64-bit build
// stops here.
static_assert(sizeof(NMHDR) == 12 && offsetof(NMIPADDRESS, hdr) == 0 && offsetof(NMIPADDRESS, iField) == 12 &&
              offsetof(NMIPADDRESS, iValue) == 16 && sizeof(NMIPADDRESS) == 20);

void ipaddress_startup() {
    // Refused when the class exists already, which is left as it stands.
    tk::defineControlClass("IPAddress", Create, Control);
}

tk::Class ipaddress_class() { return tk::definedClass("IPAddress"); }

std::optional<tk::CreationValues> Create(const std::string& phase, const tk::CreationValues& values) {
    if (phase == "Pre") {
        const tk::Id id = values.id;
        const std::vector<int> d = tk::resolveDimensions(id, values.x, values.y, values.cx, values.cy);
        tk::createWindow(id, values.caption, values.parent, d[0], d[1], d[2], d[3], values.style, values.exstyle);
        tk::setVisible(id, true);
    }
    return std::nullopt;
}

tk::ClassValue Control(const std::string& property, const tk::ClassValue& offered) {
    if (property == "className") return std::string("SysIPAddress32");
    if (property == "classType") return static_cast<long long>(tk::FAMILY_EDIT);
    // The union is 0x50810000; its top bit is clear, so or_flags returns it as a positive number.
    if (property == "classStyle") return or_flags({WS_CHILD, WS_VISIBLE, WS_BORDER, WS_TABSTOP});
    if (property == "classStyleEx") return 0LL;
    if (property == "classAttr") return 1LL;
    if (property == "classDefPointer") return 32513LL;  // IDC_IBEAM
    if (property == "classBGColor") return static_cast<long long>(tk::systemColor(COLOR_WINDOW));
    if (property == "classFGColor") return static_cast<long long>(tk::systemColor(COLOR_WINDOWTEXT));
    // An offered value that is not held as a whole number, or is a nonzero one, passes through
    // unchanged.
    if (property == "NewOwner") {
        const long long* parent = std::get_if<long long>(&offered);
        if (parent && *parent == 0) return static_cast<long long>(tk::lastCreatedWindow());
        return offered;
    }
    return offered;
}

}  // namespace controls

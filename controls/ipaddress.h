// The IP-address control class: the system's IP address control
// ("SysIPAddress32", four fields of an IPv4 address) as the toolkit's control
// class "IPAddress", created with tk::create and tk::createEx like the
// built-in classes and of the edit family.
//
// It is no registered control type: ipaddress_startup defines the class with
// its two hooks, and the toolkit calls them. After its creation a control of
// the class is an ordinary toolkit control; the module keeps nothing of it.
//
// The messages that drive such a control (IPM_CLEARADDRESS 1124 to
// IPM_ISBLANK 1129), the notification IPN_FIELDCHANGED (-860) and its record
// NMIPADDRESS (hdr at 0, iField at 12, iValue at 16, 20 bytes) are the
// system's own, from commctrl.h; ipaddress.cpp checks their values.
#pragma once

#include "controls/registry.h"

namespace controls {

// Defines the class; a class of that name defined before stays as it was.
void ipaddress_startup();
// The class as tk::create takes it, once ipaddress_startup has run.
tk::Class ipaddress_class();

// The creation hook: in "Pre" it makes the control's window at the resolved
// position and size and shows it; "Post" and any other phase do nothing.
// Never replaces the creation values.
std::optional<tk::CreationValues> Create(const std::string& phase, const tk::CreationValues& values);
// The property hook: the class's settings, and the owner of a new control
// ("NewOwner": the window created last when the parent offered is 0). Any
// other name, letter case counting, gets the value offered.
tk::ClassValue Control(const std::string& property, const tk::ClassValue& offered);

}  // namespace controls

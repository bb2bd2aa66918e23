// Helpers of the toolkit's tests: pumping messages and acting from inside
// modal loops.
#pragma once

#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace support {

// Dispatches every message already queued (and those they post).
inline void pump() {
    MSG msg;
    for (int round = 0; round < 4; ++round)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

// What the handlers under test saw, in order.
struct Call {
    tk::Id id;
    tk::Event event;
    tk::Params params;
    int who;
    bool operator==(const Call&) const = default;
};
inline std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
}
inline std::ostream& operator<<(std::ostream& out, const Call& c) {
    out << "{id " << c.id << ", event " << int(c.event) << ", params {";
    for (int p : c.params) out << p << " ";
    return out << "}, handler " << c.who << "}";
}
template <int Who>
void record(tk::Id id, tk::Event event, const tk::Params& params) {
    calls().push_back({id, event, params, Who});
}

// Runs an action once from inside whatever loop is running, at a timer tick
// after ms milliseconds: the way to answer a modal loop from within.
inline std::map<UINT_PTR, std::function<void()>>& pendingActions() {
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}
inline void CALLBACK runPending(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto it = pendingActions().find(timer);
    if (it == pendingActions().end()) return;
    auto action = std::move(it->second);
    pendingActions().erase(it);
    action();
}
inline void soon(std::function<void()> action, unsigned ms = 50) {
    pendingActions()[SetTimer(nullptr, 0, ms, runPending)] = std::move(action);
}

// A test with one fresh top-level window, destroyed after it, and an empty
// record of calls.
class WithWindow : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        window = tk::create(tk::Class::WINDOW, "Test", 0, 100, 100, 400, 300, 0);
    }
    void TearDown() override { tk::destroy(window); }
    tk::Id window = 0;
};

inline void key(BYTE vk) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace support

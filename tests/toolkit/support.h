// Helpers of the toolkit's tests: pumping messages and acting from inside
// modal loops.
#pragma once

#include "toolkit/toolkit.h"

#include <functional>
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
template <int Who>
void record(tk::Id id, tk::Event event, const tk::Params& params) {
    calls().push_back({id, event, params, Who});
}

// Runs an action once from inside whatever loop is running, at the next
// timer tick: the way to answer a modal loop from within.
inline std::function<void()>& pendingAction() {
    static std::function<void()> action;
    return action;
}
inline void CALLBACK runPending(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto action = std::move(pendingAction());
    pendingAction() = nullptr;
    if (action) action();
}
inline void soon(std::function<void()> action, unsigned ms = 50) {
    pendingAction() = std::move(action);
    SetTimer(nullptr, 0, ms, runPending);
}

inline void key(BYTE vk) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace support

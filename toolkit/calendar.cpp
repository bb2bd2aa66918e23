// Month calendars: their selection, its text, and the Change they raise.
#include "toolkit/internal.h"

namespace tk {
namespace detail {

// MCN_SELECT, a choice the user made, carries its date in the parameters, while MCN_SELCHANGE
// raises the same event with none, so handlers tell the two apart by whether parameters came.
void calendarNotification(Id calendar, const NMHDR* header) {
    if (header->code == UINT(MCN_SELECT)) {
        const auto* change = reinterpret_cast<const NMSELCHANGE*>(header);
        const SYSTEMTIME& day = change->stSelStart;
        raise(calendar, Event::Change, {day.wYear, day.wMonth, day.wDay});
    } else if (header->code == UINT(MCN_SELCHANGE)) {
        raise(calendar, Event::Change, {});
    }
}

}  // namespace detail

Date calendarSelection(Id calendar) {
    SYSTEMTIME day{};
    // When the calendar does not answer, day keeps its zeros and so does the Date.
    sendMessage(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
    return {day.wYear, day.wMonth, day.wDayOfWeek, day.wDay};
}

// Nothing is padded: 7 March 2005 gives 3/7/05.
std::string dateText(const Date& date) {
    const std::string year = std::to_string(date.year);
    return std::to_string(date.month) + "/" + std::to_string(date.day) + "/" +
           year.substr(year.size() > 2 ? year.size() - 2 : 0);
}

}  // namespace tk

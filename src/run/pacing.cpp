#include "run/pacing.h"

#include <algorithm>

namespace host {

bool wait_in_real_time(RealTimeClock& clock, LiveKeys& live, HostEvents& host, pc::Cycles due) {
    clock.catch_up(due);
    bool news = false;
    for (;;) {
        news |= host.take_events();
        // Key events due by now go first: one due with `due` itself comes
        // before the event at `due`, as headless.
        const pc::Cycles now = clock.now();
        live.feed(now);
        news |= live.take_news();
        if (news) return false;
        if (now >= due) return true;
        news |= host.wait_events(std::min(due, live.next_due()));
    }
}

int wait_ms(std::chrono::nanoseconds left) {
    if (left >= std::chrono::seconds(1)) return 1000;
    return static_cast<int>(std::max<std::int64_t>((left.count() + 999999) / 1000000, 1));
}

} // namespace host

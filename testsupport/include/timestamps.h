// Test helpers shared by the components' tests: the local time texts a
// program may have stamped while a test watched, and a time zone east of
// UTC for a test's length (so that local time and UTC differ). Header only;
// touches TZ and nothing else.
#ifndef ORV_TEST_TIMESTAMPS_H
#define ORV_TEST_TIMESTAMPS_H

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace testutil {

// The ctime text (24 characters, no line end) of every second from `from`
// to `to`, in the local time.
inline std::set<std::string> ctimeTexts(std::time_t from, std::time_t to) {
    std::set<std::string> texts;
    for (std::time_t t = from; t <= to; ++t) {
        std::tm local{};
        char text[32];
        if (localtime_r(&t, &local) && asctime_r(&local, text)) texts.insert(std::string(text, 24));
    }
    return texts;
}

// Sets TZ while the object lives and puts the old value back.
class TimeZone {
public:
    explicit TimeZone(const char *zone) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// 5 h 30 min east of UTC, with a name of its own.
constexpr const char kEastOfUtc[] = "ORV-5:30";

}  // namespace testutil

#endif

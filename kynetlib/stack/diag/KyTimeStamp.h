#pragma once
// A local-time record (year, month, day of week, day, hour, minute, second,
// milliseconds) with its text forms. Not synchronised: one owner.
#include <cstdint>
#include <ostream>
#include <string>

namespace ky {

class KyTimeStamp {
public:
    // Takes the local time now.
    KyTimeStamp();
    // A given time (tests, replays).
    KyTimeStamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                uint16_t milliseconds);

    // Takes the local time again.
    void Refresh();

    uint16_t Year() const { return year_; }
    uint16_t Month() const { return month_; }
    uint16_t DayOfWeek() const { return dayOfWeek_; }
    uint16_t Day() const { return day_; }
    uint16_t Hour() const { return hour_; }
    uint16_t Minute() const { return minute_; }
    uint16_t Second() const { return second_; }
    uint16_t Milliseconds() const { return milliseconds_; }

    // Carry milliseconds into seconds, seconds into minutes, minutes into the
    // hour; the hour is not wrapped and the date does not change.
    void AddMilliseconds(uint32_t milliseconds);
    void AddSeconds(uint32_t seconds);
    void AddMinutes(uint32_t minutes);

    bool operator<(const KyTimeStamp& other) const;

    // "MM/DD/YYYY  hh:mm:ss.mmm" (two blanks); a field that does not fit its
    // width throws KySystemError "System time conversion error".
    std::string ToString() const;

private:
    uint16_t year_ = 0, month_ = 0, dayOfWeek_ = 0, day_ = 0;
    uint16_t hour_ = 0, minute_ = 0, second_ = 0, milliseconds_ = 0;
};

// "MM/DD/YYYY hh:mm:ss.mmm" (one blank).
std::ostream& operator<<(std::ostream& out, const KyTimeStamp& stamp);

} // namespace ky

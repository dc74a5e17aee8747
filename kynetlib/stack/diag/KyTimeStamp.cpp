/*
 * Holds a local wall-clock time split into calendar fields, taken from the system clock or given
 * by the caller. The Add methods carry from milliseconds up to hours and leave the date alone,
 * while the comparison and the two text forms use the stored fields as they are.
 */
#include "stack/diag/KyTimeStamp.h"

#include "stack/core/KySystemError.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sys/time.h>
#include <tuple>

namespace ky {

KyTimeStamp::KyTimeStamp()
{
    Refresh();
}

KyTimeStamp::KyTimeStamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                         uint16_t second, uint16_t milliseconds)
    : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second),
      milliseconds_(milliseconds)
{
    // mktime is called only for the weekday; the date fields keep the values given. Starting from
    // noon keeps the day the same when daylight saving moves the hour.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    std::mktime(&parts);
    dayOfWeek_ = uint16_t(parts.tm_wday);
}

void KyTimeStamp::Refresh()
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm local{};
    // Seconds and milliseconds come from one clock reading, so they belong to the same instant.
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    year_ = uint16_t(local.tm_year + 1900);
    month_ = uint16_t(local.tm_mon + 1);
    dayOfWeek_ = uint16_t(local.tm_wday);
    day_ = uint16_t(local.tm_mday);
    hour_ = uint16_t(local.tm_hour);
    minute_ = uint16_t(local.tm_min);
    second_ = uint16_t(local.tm_sec);
    milliseconds_ = uint16_t(now.tv_usec / 1000);
}

void KyTimeStamp::AddMilliseconds(uint32_t milliseconds)
{
    // The 64-bit sum cannot overflow. Adding 200 to 23:59:59.900 makes 1100, which leaves 100 and
    // carries 1 second; the carry runs on to 24:00:00.100 on the same date.
    const uint64_t total = uint64_t(milliseconds_) + milliseconds;
    milliseconds_ = uint16_t(total % 1000);
    AddSeconds(uint32_t(total / 1000));
}

void KyTimeStamp::AddSeconds(uint32_t seconds)
{
    const uint64_t total = uint64_t(second_) + seconds;
    second_ = uint16_t(total % 60);
    AddMinutes(uint32_t(total / 60));
}

void KyTimeStamp::AddMinutes(uint32_t minutes)
{
    const uint64_t total = uint64_t(minute_) + minutes;
    minute_ = uint16_t(total % 60);
    hour_ = uint16_t(hour_ + total / 60);  // the hour is not wrapped
}

bool KyTimeStamp::operator<(const KyTimeStamp& other) const
{
    // Fields are compared from the year down, so 24:00 of one day still sorts before 00:00 of the
    // next.
    auto key = [](const KyTimeStamp& t) {
        return std::make_tuple(t.year_, t.month_, t.day_, t.hour_, t.minute_, t.second_, t.milliseconds_);
    };
    return key(*this) < key(other);
}

namespace {
// The size includes the terminating null, so a value with too many digits throws: an hour of 100
// does not fit size 3. It must not exceed the 8 bytes of buffer.
void Field(std::string& out, const char* format, unsigned value, size_t size)
{
    char buffer[8];
    const int written = std::snprintf(buffer, size, format, value);
    if (written < 0 || size_t(written) >= size)
        throw KySystemError("System time conversion error");
    out += buffer;
}
} // namespace

std::string KyTimeStamp::ToString() const
{
    std::string text;
    Field(text, "%02u", month_, 3);
    text += '/';
    Field(text, "%02u", day_, 3);
    text += '/';
    Field(text, "%04u", year_, 5);
    text += "  ";
    Field(text, "%02u", hour_, 3);
    text += ':';
    Field(text, "%02u", minute_, 3);
    text += ':';
    Field(text, "%02u", second_, 3);
    text += '.';
    Field(text, "%03u", milliseconds_, 5);
    return text;
}

std::ostream& operator<<(std::ostream& out, const KyTimeStamp& stamp)
{
    // Unlike setw, which holds for one value, the fill character stays set on the stream, so the
    // caller's own is put back at the end.
    const char fill = out.fill('0');
    out << std::setw(2) << stamp.Month() << '/' << std::setw(2) << stamp.Day() << '/' << std::setw(4)
        << stamp.Year() << ' ' << std::setw(2) << stamp.Hour() << ':' << std::setw(2) << stamp.Minute() << ':'
        << std::setw(2) << stamp.Second() << '.' << std::setw(3) << stamp.Milliseconds();
    out.fill(fill);
    return out;
}

} // namespace ky

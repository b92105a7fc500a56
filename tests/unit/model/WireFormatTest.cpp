/*
 * Pins the text forms of timestamps and UUIDs in both directions. A table feeds the timestamp
 * parser with accepted and refused texts, where an accepted one must give the right instant and a
 * refused one an empty result. Separate tests cover formatting, which is stricter than reading:
 * UTC whole seconds for a time, upper case without braces for a UUID.
 */
#include "model/WireFormat.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// An empty `moment` means that the parser must refuse the text.
struct Case {
    const char* name;
    const char* text;
    std::optional<QDateTime> moment;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Offsets are subtracted to reach UTC: 23:30 at -10:00 is 09:30 the next day. By the same sum,
// 9999-12-31T23:00 at -02:00 falls in year 10000, so it is refused.
const Case cases[] = {
    {"Utc", "2024-05-01T09:30:00Z", utc(2024, 5, 1, 9, 30, 0)},
    {"PositiveOffset", "2024-05-01T11:30:00+02:00", utc(2024, 5, 1, 9, 30, 0)},
    {"NegativeOffsetCrossesMidnight", "2024-04-30T23:30:00-10:00", utc(2024, 5, 1, 9, 30, 0)},
    {"LeapDay", "2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
    {"Fraction", "2024-05-01T09:30:00.250Z", std::nullopt},
    {"NoZone", "2024-05-01T09:30:00", std::nullopt},
    {"LowerCaseDesignators", "2024-05-01t09:30:00z", std::nullopt},
    {"SpaceSeparator", "2024-05-01 09:30:00Z", std::nullopt},
    {"NoLeapDay", "2023-02-29T00:00:00Z", std::nullopt},
    {"Hour24", "2024-05-01T24:00:00Z", std::nullopt},
    {"LeapSecond", "2024-06-30T23:59:60Z", std::nullopt},
    {"SignedDigits", "2024-05-01T09:+0:00Z", std::nullopt},
    {"OffsetWithoutColon", "2024-05-01T09:30:00+0200", std::nullopt},
    {"YearZero", "0000-01-01T00:00:00Z", std::nullopt},
    {"OffsetLeavesFourDigitYears", "9999-12-31T23:00:00-02:00", std::nullopt},
    {"Empty", "", std::nullopt},
};

class TimestampParseTest : public ::testing::TestWithParam<Case> {};

// QDateTime compares by instant, so the zone carried by the parsed value is not checked.
TEST_P(TimestampParseTest, Parses) {
    EXPECT_EQ(WireFormat::parseTimestamp(QString::fromUtf8(GetParam().text)), GetParam().moment);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimestampParseTest, ::testing::ValuesIn(cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TimestampFormatTest, WritesUtcWholeSeconds) {
    // The zone is two hours ahead of UTC, and the 999 milliseconds must be dropped, not rounded up
    // to 09:30:01.
    const QDateTime local(QDate(2024, 5, 1), QTime(11, 30, 0, 999), QTimeZone(7200));
    EXPECT_EQ(WireFormat::formatTimestamp(local), "2024-05-01T09:30:00Z");
}

TEST(UuidTextTest, UpperCaseWithoutBracesAndEitherCaseOnRead) {
    const QUuid uuid("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");
    EXPECT_EQ(WireFormat::formatUuid(uuid), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(WireFormat::parseUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), uuid);
    // The all-zero text is a valid UUID, so it yields a null QUuid and not an empty optional.
    EXPECT_EQ(WireFormat::parseUuid("00000000-0000-0000-0000-000000000000"), QUuid());
    EXPECT_EQ(WireFormat::parseUuid("6ba7b8109dad11d180b400c04fd430c8"), std::nullopt);
    EXPECT_EQ(WireFormat::parseUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c"), std::nullopt);
}

} // namespace
} // namespace pellory::test

// Decimal texts against printf in the C locale, and the clock text.

#include "core/NumberText.h"

#include "subtitles/SRTParser.h"
#include "support/CommaLocale.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

namespace caplumina {
namespace {

// The longest text asked for is -1e300 with five decimals: a sign, 301 digits, a point and five
// more digits, 308 characters in all, so the buffer never cuts one short.
std::string printfText(const char* format, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

TEST(NumberText, MatchesPrintfInTheCLocale) {
    // The tests run in the C locale, so printf is the oracle here.
    std::vector<double> values{0.0,      -0.0,      0.04,  -0.04,   0.05,   0.25,
                               2.25,     1.0000004, 0.999, 0.95904, 1.15,   -6.1666666666666,
                               1e21,     -1e300,    0.125, 0.375,   1e-320, 123456789.987654321,
                               INFINITY, -INFINITY};
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> wide(-5000, 5000);
    std::uniform_int_distribution<int> ticks(-200000, 200000);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(wide(rng));
        values.push_back(ticks(rng) / 8.0); // exact ties at every precision used
        // Most multiples of 0.05 have no exact binary form, so they look like ties without being
        // ones: 1.15 is stored slightly below and gives 1.1.
        values.push_back(ticks(rng) * 0.05);
    }
    for (double v : values) {
        EXPECT_EQ(fixedText(v, 4), printfText("%.4f", v)) << v;
        EXPECT_EQ(fixedText(v, 5), printfText("%.5f", v)) << v;
        EXPECT_EQ(signedFixedText(v, 1), printfText("%+.1f", v)) << v;
        EXPECT_EQ(signedFixedText(v, 2), printfText("%+.2f", v)) << v;
    }
}

TEST(NumberText, APointInALocaleWithADecimalComma) {
    // The comma locale is used on a separate thread, joined before the test ends, so the thread
    // that runs the other tests does not take part in the change.
    std::thread([] {
        test::CommaLocale comma;
        if (!comma.active())
            GTEST_SKIP() << "no de_DE.UTF-8 locale";
        EXPECT_EQ(printfText("%.1f", 0.5), "0,5"); // the locale is in force
        EXPECT_EQ(fixedText(0.5, 1), "0.5");
        // The value is an exact tie at two decimals, and it goes to the even digit, 2.
        EXPECT_EQ(fixedText(-1234567.125, 2), "-1234567.12");
        EXPECT_EQ(signedFixedText(0.04, 2), "+0.04");
        EXPECT_EQ(printfText("%.1f", 0.5), "0,5"); // and still is afterwards
    }).join();
}

// Seconds are cut, not rounded, so 59.9 stays at 00:59. Negative values and NaN show as zero. Huge
// values are capped before they become an integer: the last row is 9.2e18 seconds, just under the
// 64-bit limit.
TEST(FmtTime, MinutesBelowAnHourThenHours) {
    struct Case {
        double s;
        const char* text;
    } cases[] = {{0, "00:00"},         {59.9, "00:59"},
                 {61, "01:01"},        {3599.99, "59:59"},
                 {3600, "1:00:00"},    {36000, "10:00:00"},
                 {-5, "00:00"},        {NAN, "00:00"},
                 {-INFINITY, "00:00"}, {1e300, "2555555555555555:33:20"}};
    for (const auto& k : cases)
        EXPECT_EQ(fmtTime(k.s), k.text) << k.s;
}

} // namespace
} // namespace caplumina

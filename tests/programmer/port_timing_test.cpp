/*
 * Checks four things: the settle time chosen for a port follows what its driver does with status
 * reads, measured timings read back as written while bad lines are skipped with a reason, an
 * update rewrites only one adapter's line, and settle times print in the unit that reads best.
 * KnownPortTiming and DescribeSettle are checked against fixed cases. The measured-timings
 * functions are checked by round trips through text.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programmer/port_timing.h"

namespace trovik {
namespace {

using std::chrono::microseconds;

// Each case pairs an adapter kind and driver name with its expected settle time and a fragment
// that must appear in the explanation. A USB adapter whose driver is empty or not listed, such as
// mos7840, falls back to kCachedStatusSettle, while built-in and bit-bang ports wait nothing.
TEST(KnownPortTiming, ByWhatTheDriverDoesWithStatusReads) {
    struct Case {
        PortAdapter::Kind kind;
        const char* driver;
        microseconds settle;
        const char* because;
    };
    const Case cases[] = {
        {PortAdapter::Kind::Unknown, "", microseconds(0), "nothing says it is a USB adapter"},
        {PortAdapter::Kind::BuiltIn, "serial8250", microseconds(0), "reads CTS directly"},
        {PortAdapter::Kind::Usb, "ftdi_sio", microseconds(0), "(ftdi_sio) asks the adapter"},
        {PortAdapter::Kind::Usb, "cp210x", microseconds(0), "(cp210x) asks the adapter"},
        {PortAdapter::Kind::Usb, "ch341", kCachedStatusSettle, "(ch341) answers status reads from a copy"},
        {PortAdapter::Kind::Usb, "pl2303", kCachedStatusSettle, "(pl2303) answers status reads from a copy"},
        {PortAdapter::Kind::Usb, "", kCachedStatusSettle, "nothing is known of its driver, so it is taken to"},
        {PortAdapter::Kind::Usb, "mos7840", kCachedStatusSettle, "nothing is known of its driver (mos7840)"},
        {PortAdapter::Kind::BitBang, "", microseconds(0), "samples CTS itself"},
    };
    for (const Case& c : cases) {
        // Only kind and driver are filled; the other four fields stay value-initialized, so the
        // timing rests on these two alone.
        const PortTiming timing = KnownPortTiming({c.kind, c.driver, {}, {}, {}, {}});
        EXPECT_EQ(timing.settle, c.settle) << c.driver;
        // The source is matched by substring, so each because only needs to be one piece of the
        // longer explanation.
        EXPECT_NE(timing.source.find(c.because), std::string::npos) << timing.source;
        // Of the nine cases, only the bit-bang adapter is expected to take whole sequences.
        EXPECT_EQ(timing.takesSequences, c.kind == PortAdapter::Kind::BitBang) << c.driver;
    }
}

// Writing timings to text and parsing them must give the same value back. A messy text must keep
// only its two good lines and report each bad one by its line number counted from 1.
TEST(MeasuredTimings, ReadBackAsWrittenAndSkipWhatDoesNotRead) {
    const MeasuredTimings kept{{"usb 0403:6001 A50285BI", {microseconds(0), microseconds(180), microseconds(170)}},
                               {"usb 1a86:7523", {microseconds(2000), microseconds(1010), microseconds(990)}}};
    EXPECT_EQ(ParseMeasuredTimings(MeasuredTimingsText(kept)), kept);
    std::vector<std::string> problems;
    const MeasuredTimings read = ParseMeasuredTimings(
        "# a comment\r\n2000 1000 1000 usb 1a86:7523\r\n\n-5 1 1 negative\n100 200 x\n300 1 1\n7 8 9 simulated S1\n"
        "1000001 1 1 longer than a run takes\n3000000000 1 1 beyond 32 bits\n"
        "1 99999999999999999999 1 beyond 64 bits\n1 1000001 1 a line change of a second and more",
        &problems);
    EXPECT_EQ(read, (MeasuredTimings{{"usb 1a86:7523", {microseconds(2000), microseconds(1000), microseconds(1000)}},
                                     {"simulated S1", {microseconds(7), microseconds(8), microseconds(9)}}}));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "line 4: its settle time is not from 0 to 1000000 microseconds",
                            "line 5: it does not read as three numbers of microseconds and an adapter",
                            "line 6: it does not read as three numbers of microseconds and an adapter",
                            "line 8: its settle time is not from 0 to 1000000 microseconds",
                            "line 9: its settle time is not from 0 to 1000000 microseconds",
                            "line 10: it does not read as three numbers of microseconds and an adapter",
                            "line 11: its line change is not from 0 to 1000000 microseconds",
                        }));
}

// A known adapter's line is rewritten in place and an unknown one is appended at the end. Lines
// the parser skips, such as comments and free text, stay exactly as they were.
TEST(MeasuredTimings, AnUpdateChangesOneAdapterAndKeepsEveryOtherLine) {
    const std::string text =
        "# my adapters\n2000 1000 1000 usb 1a86:7523\nsomething of my own\n7 8 9 simulated S1\n";
    EXPECT_EQ(UpdateMeasuredTimings(text, "simulated S1", {microseconds(1), microseconds(2), microseconds(3)}),
              "# my adapters\n2000 1000 1000 usb 1a86:7523\nsomething of my own\n1 2 3 simulated S1\n");
    EXPECT_EQ(UpdateMeasuredTimings(text, "simulated S2", {microseconds(1), microseconds(2), microseconds(3)}),
              text + "1 2 3 simulated S2\n");
    // A new file gets the explaining header.
    EXPECT_EQ(ParseMeasuredTimings(UpdateMeasuredTimings("", "usb x", {})), (MeasuredTimings{{"usb x", {}}}));
    // Starting from empty text, the result opens with a comment line yet still parses to the one
    // adapter with default timings.
    EXPECT_TRUE(UpdateMeasuredTimings("", "usb x", {}).starts_with("# "));
}

// Zero and whole milliseconds print in ms, and less than a millisecond prints in us; 1500 gives
// 1.5 ms but 1250 stays 1250 us, so as these cases show, a millisecond form is used only when it
// needs at most one decimal.
TEST(DescribeSettle, InTheUnitThatReadsBest) {
    EXPECT_EQ(DescribeSettle(microseconds(0)), "0 ms");
    EXPECT_EQ(DescribeSettle(microseconds(250)), "250 us");
    EXPECT_EQ(DescribeSettle(microseconds(1500)), "1.5 ms");
    EXPECT_EQ(DescribeSettle(microseconds(3000)), "3 ms");
    EXPECT_EQ(DescribeSettle(microseconds(1250)), "1250 us");
}

}  // namespace
}  // namespace trovik

#include <gtest/gtest.h>

#include "text/nearest_name.h"

namespace trovik {
namespace {

TEST(NearestName, SuggestsOnlyWhatASlipExplains) {
    const std::vector<std::string> commands{"export", "program", "defaults", "decode", "diff",
                                            "read",   "verify",  "probe",    "ports",  "version"};
    struct Case {
        const char* word;
        const char* meant;  // nullptr: no suggestion
    } cases[] = {
        {"exprot", "export"},    // letters swapped
        {"exort", "export"},     // one missing
        {"programm", "program"}, // one extra
        {"EXPORT", "export"},    // case does not count
        {"prog", "program"},     // the one name it begins
        {"verif", "verify"},     // begins "verify" only
        {"pro", nullptr},        // begins two, near neither
        {"raed", "read"},
        {"red", "read"},
        {"flash", nullptr},      // another word, not a slip
        {"dump", nullptr},
        {"xy", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto nearest = NearestName(c.word, commands);
        if (c.meant) EXPECT_EQ(nearest.value_or("(none)"), c.meant) << c.word;
        else EXPECT_FALSE(nearest) << c.word << " -> " << *nearest;
    }
}

}  // namespace
}  // namespace trovik

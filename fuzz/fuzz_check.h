#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace trovik::fuzz {

// A property a fuzz target holds the code to is broken: says what was
// found and aborts, which libFuzzer reports as a crash, keeping the input.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n== property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace trovik::fuzz

// The message is only made when the property is broken: most checks run
// thousands of times an input.
#define FUZZ_CHECK(holds, message)                         \
    do {                                                   \
        if (!(holds)) ::trovik::fuzz::Fail(message);       \
    } while (false)

#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tolv::fuzz {

// A broken property is a finding like a crash: say which one and abort, so libFuzzer
// keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view input, const std::string& detail = {})
{
    std::string shown;
    for (unsigned char c : input.substr(0, 200))
        shown += (c >= 32 && c != 127) || c == '\n' ? static_cast<char>(c) : '?';
    std::fprintf(stderr, "FUZZ PROPERTY BROKEN: %s\n  input (%zu bytes): '%s'\n  %s\n", what, input.size(),
                 shown.c_str(), detail.c_str());
    std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tolv::fuzz

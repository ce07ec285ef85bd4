#pragma once

#include <stdexcept>
#include <string>

namespace tolv {

// A failure of a service of the system (a file, the process's own path), carrying its reason
// in words a user can act on.
class SystemFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A path as the reasons show it: «path».
std::string QuotedPath(const std::string& path);

// "не удалось <action> файл «path» (the system's text for `error`)."
std::string FileFailureText(const char* action, const std::string& path, int error);

}  // namespace tolv

#pragma once

#include <array>

namespace tolv {

// The command line as QApplication gets it. The programs take no options, so Qt is given the
// program's name alone: none of its own options (-reverse, -style, -platform, -stylesheet,
// -qwindowgeometry...) may change the windows. Keep the object alive as long as the
// QApplication built from it, which holds on to both values.
class QtCommandLine {
public:
    QtCommandLine(int argc, char* argv[]);
    QtCommandLine(const QtCommandLine&) = delete;
    QtCommandLine& operator=(const QtCommandLine&) = delete;

    int& argc() { return argc_; }
    char** argv() { return argv_.data(); }

private:
    int argc_ = 0;
    std::array<char*, 2> argv_;  // the program's name and a null pointer, as main's argv ends
};

}  // namespace tolv

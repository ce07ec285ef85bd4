#pragma once

#include <cstdint>
#include <string>

namespace tolv {

// Kind of a message box: selects its title and icon.
enum class MessageKind : std::uint8_t {
    Warning = 0,
    Error = 1,
    Information = 2,
    Confirmation = 3,
    Custom = 4
};

// Where the core sends what the user must be told. The window passes one that shows the
// message dialog and returns once the user has closed it; tests pass a recorder.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(MessageKind kind, const std::string& text) = 0;
};

}  // namespace tolv

#pragma once

#include <cstdint>

namespace tolv {

// How a modal window ended: what its exec() returns and what a button of a message dialog
// gives. mrNone means no result yet: a button that gives it never closes its dialog. Closing a
// window without a button ends it with mrCancel.
enum ModalResult : std::int32_t {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

}  // namespace tolv

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/message_sink.h"

namespace tolv {

// Keeps every message the core sends, in order, instead of showing it.
class RecordingSink final : public MessageSink {
public:
    void Show(MessageKind kind, const std::string& text) override { messages.emplace_back(kind, text); }
    std::vector<std::pair<MessageKind, std::string>> messages;
};

}  // namespace tolv

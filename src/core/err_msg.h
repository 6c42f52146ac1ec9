// ErrMsg: the one exception type of the engine. An operation throws it with a
// message that does not name the operation; the operation's boundary catches
// it, writes one log entry and returns false (see log.h).
#pragma once

#include <string>
#include <utility>

class ErrMsg {
public:
    explicit ErrMsg(const char* message) : message_(message ? message : "") {}
    explicit ErrMsg(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const { return message_; }
    const char* c_str() const { return message_.c_str(); }

private:
    std::string message_;
};

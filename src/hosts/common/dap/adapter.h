// The debug adapter: Debug Adapter Protocol messages in, calls of a debugger Session out, and
// the session's answers and events back as messages. It does no I/O of its own: the host
// feeds it the bytes it reads (standard input, a TCP client) and gives it a writer, and calls
// it on the thread that owns the machine.
#pragma once

#include "hosts/common/dap/framing.h"
#include "hosts/common/dap/session.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace kelvaron::dap {

class Adapter : public Events {
  public:
    using Writer = std::function<void(std::string_view bytes)>;

    explicit Adapter(Writer write);

    // Handles every whole request in the bytes, in order. False once the client has
    // disconnected or the stream is broken (the reason then went out as an output event).
    bool receive(std::string_view bytes, Session& session);

    void stopped(const Stop& stop) override;
    void output(const std::string& category, const std::string& text) override;
    void terminated() override;
    void exited(int exit_code) override;

  private:
    void handle(const std::string& content, Session& session);
    void send(nlohmann::json message);
    void event(const std::string& name, const nlohmann::json* body = nullptr);

    Writer write_;
    FrameReader reader_;
    int seq_ = 1;
    bool open_ = true;
};

// "0x0801", "$0801" or "2049"; nothing for anything else or beyond $FFFF.
std::optional<uint16_t> parse_address(std::string_view text);

} // namespace kelvaron::dap

// The Debug Adapter Protocol's framing over a byte stream: each message is a header,
// "Content-Length: N" and any other header lines, each ending in CR LF, an empty line, then N
// bytes of JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaron::dap {

class FrameReader {
  public:
    // Bytes as they arrive, in pieces of any size.
    void feed(std::string_view bytes);
    // The next whole message's content, if one has arrived. After a bad header the stream
    // cannot be resynchronised: nothing more comes out and error() says why.
    std::optional<std::string> next();
    const std::string& error() const { return error_; }

  private:
    std::string buffer_;
    std::size_t consumed_ = 0;
    std::string error_;
};

// The header and the content, ready to write.
std::string frame(std::string_view content);

} // namespace kelvaron::dap

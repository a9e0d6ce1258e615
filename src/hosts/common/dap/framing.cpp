/*
 * Cuts a byte stream into messages framed by a Content-Length header, and frames outgoing ones the
 * same way. feed() appends whatever arrived, and next() is called until it returns nothing. An
 * error is permanent: afterwards feed() ignores input and next() returns nothing.
 */
#include "hosts/common/dap/framing.h"

#include <cctype>
#include <charconv>

namespace kelvaron::dap {
namespace {

// Header names are case-insensitive.
bool starts_with_name(std::string_view line, std::string_view name) {
    // The name must be given in lower case, since only the line's characters are converted.
    if (line.size() < name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

// A message larger than this is taken for a broken stream.
constexpr std::size_t MAX_CONTENT = 64 << 20;

} // namespace

void FrameReader::feed(std::string_view bytes) {
    if (!error_.empty()) return;
    // Messages already returned are dropped here in one go, so next() only has to advance
    // consumed_.
    buffer_.erase(0, consumed_);
    consumed_ = 0;
    buffer_.append(bytes);
}

std::optional<std::string> FrameReader::next() {
    if (!error_.empty()) return std::nullopt;
    const std::string_view rest = std::string_view(buffer_).substr(consumed_);
    const std::size_t header_end = rest.find("\r\n\r\n");
    if (header_end == std::string_view::npos) {
        if (rest.size() > 64 * 1024) error_ = "a header longer than 64 KB";
        return std::nullopt;
    }
    std::optional<std::size_t> length;
    for (std::size_t at = 0; at < header_end;) {
        // The last header line has no line break before header_end, so the search is capped there.
        const std::size_t end = std::min(rest.find("\r\n", at), header_end);
        const std::string_view line = rest.substr(at, end - at);
        at = end + 2;
        if (!starts_with_name(line, "content-length:")) continue;
        std::string_view value = line.substr(15);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        std::size_t n = 0;
        const auto [stop, failure] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The number must fill the rest of the line: "12x" and "-1" are errors.
        if (failure != std::errc{} || stop != value.data() + value.size() || n > MAX_CONTENT) {
            error_ = "a bad Content-Length: " + std::string(line);
            return std::nullopt;
        }
        length = n;
    }
    if (!length) {
        error_ = "a header without Content-Length";
        return std::nullopt;
    }
    const std::size_t content_start = header_end + 4;
    // An incomplete body leaves consumed_ alone, so the header is parsed again after more bytes
    // arrive.
    if (rest.size() - content_start < *length) return std::nullopt;
    std::string content(rest.substr(content_start, *length));
    // For "Content-Length: 5" and "hello", header_end is 17, the content starts at 21 and 26 bytes
    // are consumed.
    consumed_ += content_start + *length;
    return content;
}

std::string frame(std::string_view content) {
    return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + std::string(content);
}

} // namespace kelvaron::dap

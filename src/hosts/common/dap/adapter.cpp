/*
 * Answers Debug Adapter Protocol messages on behalf of a Session. Bytes enter through receive,
 * which takes complete messages from the reader; handle parses each one and looks its command up
 * in a table of handlers, which turn JSON arguments into Session calls and the results back into
 * JSON. A handler reports trouble by throwing, and handle makes a failed response of it. Responses
 * and events both leave through send, which numbers them from one counter. The initialized event
 * follows a successful launch or attach, and disconnect closes the adapter to further input.
 */
#include "hosts/common/dap/adapter.h"

#include "hosts/common/dap/base64.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <variant>

namespace kelvaron::dap {
namespace {

using nlohmann::json;

// A request that cannot be done; its message goes back in the failed response.
struct RequestFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The protocol wants a thread id although there is one processor; threads and the stopped event
// must give the same number.
constexpr int THREAD_ID = 1;

std::string hex_address(uint32_t address) {
    // Sixteen bytes hold the longest result, 0xFFFFFFFF and its terminator, which read_memory can
    // produce for an address outside the 64 KB. Shorter addresses are padded to four digits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", address);
    return text;
}

// A missing key and an explicit null both count as empty text; a value of another type makes get
// throw, which handle reports as bad arguments.
std::string text_or_empty(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? "" : found->get<std::string>();
}

// A memory reference plus the request's byte offset, which may take it out of the 64 KB.
int64_t memory_at(const json& args) {
    const std::string reference = args.at("memoryReference").get<std::string>();
    const std::optional<uint16_t> base = parse_address(reference);
    if (!base) throw RequestFailed("not a memory reference: " + reference);
    // The sum stays in 64 bits and is not wrapped, so that callers can tell a place before 0 or
    // past 0xFFFF from a real address. They must check the range before narrowing it to 16 bits.
    return int64_t{*base} + args.value("offset", int64_t{0});
}

json source_json(const SourceLocation& source) {
    const std::size_t slash = source.file.rfind('/');
    return {{"name", slash == std::string::npos ? source.file : source.file.substr(slash + 1)},
            {"path", source.file}};
}

json breakpoints_json(const std::vector<BreakpointResult>& results) {
    // A default json value is null, so the explicit array makes an empty result go out as [] and
    // not as null.
    json list = json::array();
    for (const BreakpointResult& r : results) {
        json b = {{"id", r.id}, {"verified", r.verified}};
        // Message, line and address are left out when the result has none, so the client does not
        // see an empty text or an invented position.
        if (!r.message.empty()) b["message"] = r.message;
        if (r.line) b["line"] = *r.line;
        if (r.address) b["instructionReference"] = hex_address(*r.address);
        list.push_back(std::move(b));
    }
    return list;
}

// "0xC030/2": the data breakpoint on two bytes from $C030.
std::string data_id(uint16_t address, uint32_t length) {
    return hex_address(address) + "/" + std::to_string(length);
}

// Reads back what data_id wrote: an address, a slash and a decimal length. "0xC030/2" gives
// address 0xC030 and length 2; without a slash, or with anything after the digits, there is no
// result.
std::optional<DataBreakpointRequest> parse_data_id(std::string_view id) {
    const std::size_t slash = id.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<uint16_t> address = parse_address(id.substr(0, slash));
    const std::string_view length_text = id.substr(slash + 1);
    uint32_t length = 0;
    const auto [end, error] =
        std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
    // Comparing end with the end of the text refuses trailing characters, which from_chars would
    // otherwise leave unread without an error.
    if (!address || error != std::errc{} || end != length_text.data() + length_text.size() ||
        length == 0 || length > 0x10000)
        return std::nullopt;
    DataBreakpointRequest request;
    request.address = *address;
    // A length of 0x10000 passes the check above but does not fit 16 bits: the cast alone would
    // make it 0, so it is held at 0xFFFF.
    request.length = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
    return request;
}

// Turns the protocol's access type into ACCESS_ bits. A breakpoint that names no type watches
// writes; an unknown word throws.
uint8_t access_of(const std::string& type) {
    if (type == "read") return ACCESS_READ;
    if (type == "readWrite") return ACCESS_READ | ACCESS_WRITE;
    if (type.empty() || type == "write") return ACCESS_WRITE;
    throw RequestFailed("not an access type: " + type);
}

Granularity granularity_of(const json& args) {
    const std::string g = args.value("granularity", std::string("statement"));
    if (g == "instruction") return Granularity::instruction;
    if (g == "line") return Granularity::line;
    // Statement is the fallback both for a missing granularity and for a word that is not
    // recognised.
    return Granularity::statement;
}

const char* stop_reason_name(StopReason reason) {
    switch (reason) {
    case StopReason::breakpoint: return "breakpoint";
    case StopReason::instruction_breakpoint: return "instruction breakpoint";
    case StopReason::data_breakpoint: return "data breakpoint";
    case StopReason::step: return "step";
    case StopReason::exception: return "exception";
    case StopReason::entry: return "entry";
    // Pause leaves the switch and takes the return below, which also gives a value outside the
    // enumeration a name.
    case StopReason::pause: break;
    }
    return "pause";
}

json capabilities() {
    return {
        {"supportsConfigurationDoneRequest", true},
        {"supportsConditionalBreakpoints", true},
        {"supportsHitConditionalBreakpoints", true},
        {"supportsSetVariable", true},
        {"supportsReadMemoryRequest", true},
        {"supportsWriteMemoryRequest", true},
        {"supportsDisassembleRequest", true},
        {"supportsInstructionBreakpoints", true},
        {"supportsDataBreakpoints", true},
        {"supportsSteppingGranularity", true},
        {"exceptionBreakpointFilters",
         json::array(
             {{{"filter", "brk"}, {"label", "BRK"}, {"default", false}},
              {{"filter", "undefined"}, {"label", "Undefined opcode"}, {"default", false}}})},
    };
}

using Handler = json (*)(const json& args, Session& session);

// Shared by launch and attach, which differ just in the attach flag. Absent arguments become empty
// texts, no symbol files and no stop on entry; a failure from the session becomes the failed
// response.
json start_session(const json& args, Session& session, bool attach) {
    LaunchArguments launch;
    launch.attach = attach;
    launch.cwd = text_or_empty(args, "cwd");
    launch.letters = text_or_empty(args, "letters");
    launch.disk1 = text_or_empty(args, "disk1");
    launch.disk2 = text_or_empty(args, "disk2");
    if (args.contains("symbols"))
        launch.symbols = args.at("symbols").get<std::vector<std::string>>();
    launch.stop_on_entry = args.value("stopOnEntry", false);
    if (const std::optional<Failure> failure = session.launch(launch))
        throw RequestFailed(*failure);
    // A null result tells handle to send the response without a body.
    return nullptr;
}

json launch(const json& args, Session& session) {
    return start_session(args, session, false);
}

json attach(const json& args, Session& session) {
    return start_session(args, session, true);
}

json set_breakpoints(const json& args, Session& session) {
    const std::string path = args.at("source").at("path").get<std::string>();
    std::vector<SourceBreakpointRequest> list;
    for (const json& b : args.value("breakpoints", json::array()))
        list.push_back({b.at("line").get<int>(), text_or_empty(b, "condition"),
                        text_or_empty(b, "hitCondition")});
    std::vector<BreakpointResult> results = session.set_breakpoints(path, list);
    json body = {{"breakpoints", breakpoints_json(results)}};
    for (json& b : body["breakpoints"])
        b["source"] = source_json({path, 0});
    return body;
}

// Requests the adapter cannot read are answered as unverified in their place; the session
// gets the others.
template <class Request, class Parse, class Set>
json set_each(const json& list, Parse parse, Set set) {
    // Splits the list in two: requests holds the items that parsed, while problems keeps one entry
    // per item in the client's order, empty for a good item and the reason for a bad one.
    std::vector<Request> requests;
    std::vector<std::optional<std::string>> problems;
    for (const json& item : list) {
        std::variant<Request, std::string> parsed = parse(item);
        if (auto* request = std::get_if<Request>(&parsed)) {
            requests.push_back(std::move(*request));
            problems.emplace_back();
        } else {
            problems.push_back(std::get<std::string>(parsed));
        }
    }
    const std::vector<BreakpointResult> results = set(requests);
    std::vector<BreakpointResult> all;
    // Merges the answers back into the client's order, since the protocol matches them to the
    // request by position. If the second of three items is bad, the session gets two requests, and
    // the list becomes results[0], the problem, results[1].
    std::size_t next = 0;
    for (const auto& problem : problems) {
        if (problem)
            all.push_back({0, false, *problem, std::nullopt, std::nullopt});
        else if (next < results.size())
            all.push_back(results[next++]);
    }
    return {{"breakpoints", breakpoints_json(all)}};
}

json set_instruction_breakpoints(const json& args, Session& session) {
    return set_each<InstructionBreakpointRequest>(
        args.value("breakpoints", json::array()),
        [](const json& b) -> std::variant<InstructionBreakpointRequest, std::string> {
            const std::string reference = b.at("instructionReference").get<std::string>();
            const std::optional<uint16_t> base = parse_address(reference);
            if (!base) return "not an address: " + reference;
            // The cast wraps the sum at 64 KB, so base 0xFFFF with offset 2 becomes address
            // 0x0001; memory_at, in contrast, keeps such a sum unwrapped.
            const auto address = static_cast<uint16_t>(*base + b.value("offset", 0));
            return InstructionBreakpointRequest{address, text_or_empty(b, "condition"),
                                                text_or_empty(b, "hitCondition")};
        },
        [&](const auto& list) { return session.set_instruction_breakpoints(list); });
}

json set_data_breakpoints(const json& args, Session& session) {
    return set_each<DataBreakpointRequest>(
        args.value("breakpoints", json::array()),
        [](const json& b) -> std::variant<DataBreakpointRequest, std::string> {
            const std::string id = b.at("dataId").get<std::string>();
            // The id must be one that data_breakpoint_info handed out, or at least have the same
            // form, because address and length are recovered from its text.
            std::optional<DataBreakpointRequest> request = parse_data_id(id);
            if (!request) return "not a data breakpoint of this adapter: " + id;
            request->access = access_of(text_or_empty(b, "accessType"));
            request->condition = text_or_empty(b, "condition");
            request->hit_condition = text_or_empty(b, "hitCondition");
            return *request;
        },
        [&](const auto& list) { return session.set_data_breakpoints(list); });
}

json data_breakpoint_info(const json& args, Session& session) {
    const std::string name = args.at("name").get<std::string>();
    std::optional<uint16_t> address = parse_address(name);
    // A name that reads as a number is taken as an address first, and the session is asked for a
    // symbol just when that fails. With asAddress set the symbol lookup is skipped.
    if (!address && !args.value("asAddress", false)) address = session.address_of(name);
    // A null dataId is the protocol's way of saying that no data breakpoint can be set here, so
    // this is a successful response and not a failure.
    if (!address) return {{"dataId", nullptr}, {"description", "no address for " + name}};
    const uint32_t length = args.value("bytes", 1u);
    return {{"dataId", data_id(*address, length)},
            {"description",
             name + " (" + std::to_string(length) + " bytes at " + hex_address(*address) + ")"},
            {"accessTypes", json::array({"read", "write", "readWrite"})},
            {"canPersist", true}};
}

json set_exception_breakpoints(const json& args, Session& session) {
    uint8_t filters = 0;
    std::vector<std::string> ids = args.value("filters", std::vector<std::string>{});
    for (const json& option : args.value("filterOptions", json::array()))
        ids.push_back(option.at("filterId").get<std::string>());
    // The mask is built completely before the session sees it, so an unknown id fails the request
    // and leaves the session's earlier filters in place. An empty list sends 0.
    for (const std::string& id : ids) {
        if (id == "brk")
            filters |= BREAK_ON_BRK;
        else if (id == "undefined")
            filters |= BREAK_ON_UNDEFINED;
        else
            throw RequestFailed("not an exception filter: " + id);
    }
    session.set_exception_breakpoints(filters);
    return nullptr;
}

json configuration_done(const json&, Session& session) {
    session.configuration_done();
    return nullptr;
}

json threads(const json&, Session&) {
    return {{"threads", json::array({{{"id", THREAD_ID}, {"name", "65C02"}}})}};
}

json stack_trace(const json& args, Session& session) {
    const std::vector<Frame> frames = session.stack_trace();
    // Clamping the start to the number of frames makes a start past the end give an empty list.
    const auto start = std::min<std::size_t>(args.value("startFrame", 0u), frames.size());
    const std::size_t levels = args.value("levels", 0u);
    // Zero levels means the rest of the stack. With five frames, start 3 and levels 10, end is
    // min(5, 13) = 5, so frames 3 and 4 are sent.
    const std::size_t end = levels == 0 ? frames.size() : std::min(frames.size(), start + levels);
    json list = json::array();
    for (std::size_t i = start; i < end; ++i) {
        const Frame& f = frames[i];
        json frame = {{"id", f.id},
                      {"name", f.name},
                      {"line", f.source ? f.source->line : 0},
                      {"column", f.source ? 1 : 0},
                      {"instructionPointerReference", hex_address(f.pc)}};
        if (f.source) frame["source"] = source_json(*f.source);
        list.push_back(std::move(frame));
    }
    // The total is that of the whole stack and not of the slice, so that a client fetching it in
    // parts knows when to stop.
    return {{"stackFrames", list}, {"totalFrames", frames.size()}};
}

json scopes(const json& args, Session& session) {
    json list = json::array();
    for (const Scope& s : session.scopes(args.at("frameId").get<int>()))
        list.push_back({{"name", s.name},
                        {"variablesReference", s.variables_reference},
                        {"expensive", false}});
    return {{"scopes", list}};
}

json variables(const json& args, Session& session) {
    json list = json::array();
    for (const Variable& v : session.variables(args.at("variablesReference").get<int>())) {
        json variable = {
            {"name", v.name}, {"value", v.value}, {"variablesReference", v.variables_reference}};
        // The reference lets the client open memory at the variable; memory_at reads the same text
        // back through parse_address.
        if (v.memory_reference) variable["memoryReference"] = hex_address(*v.memory_reference);
        list.push_back(std::move(variable));
    }
    return {{"variables", list}};
}

json set_variable(const json& args, Session& session) {
    const SetVariableResult result = session.set_variable(args.at("variablesReference").get<int>(),
                                                          args.at("name").get<std::string>(),
                                                          args.at("value").get<std::string>());
    // On failure the text field holds the reason, on success the value to show.
    if (!result.ok) throw RequestFailed(result.text);
    return {{"value", result.text}};
}

json read_memory(const json& args, Session& session) {
    const int64_t at = memory_at(args);
    const int64_t count = args.at("count").get<int64_t>();
    if (count < 0) throw RequestFailed("a negative count");
    // A start outside the 64 KB is answered, not refused: the whole count is reported as
    // unreadable and the session is not asked.
    if (at < 0 || at > 0xFFFF)
        return {{"address", hex_address(static_cast<uint32_t>(at & 0xFFFFFFFF))},
                {"unreadableBytes", count}};
    // Cuts the read at 0xFFFF so that it does not wrap to address 0. For 32 bytes at 0xFFF0,
    // inside is 16, and the other 16 are added to the unreadable count below.
    const int64_t inside = std::min<int64_t>(count, 0x10000 - at);
    const MemoryRead read =
        session.read_memory(static_cast<uint16_t>(at), static_cast<uint32_t>(inside));
    return {{"address", hex_address(read.address)},
            {"data", base64_encode(read.bytes)},
            {"unreadableBytes", read.unreadable + (count - inside)}};
}

json write_memory(const json& args, Session& session) {
    const int64_t at = memory_at(args);
    std::optional<std::vector<uint8_t>> bytes = base64_decode(args.at("data").get<std::string>());
    if (!bytes) throw RequestFailed("the data is not base64");
    if (at < 0 || at > 0xFFFF) throw RequestFailed("outside the 64 KB");
    // The range check above keeps this between 1 and 0x10000; before it, the subtraction could
    // give a meaningless size.
    const auto room = static_cast<std::size_t>(0x10000 - at);
    if (bytes->size() > room) {
        // Data past the end is refused as a whole unless the client allows a partial write, in
        // which case the tail is dropped and bytesWritten tells the client how far it got.
        if (!args.value("allowPartial", false)) throw RequestFailed("the data runs past $FFFF");
        bytes->resize(room);
    }
    return {{"bytesWritten", session.write_memory(static_cast<uint16_t>(at), *bytes)}};
}

json disassemble(const json& args, Session& session) {
    const int64_t at = memory_at(args);
    if (at < 0 || at > 0xFFFF) throw RequestFailed("outside the 64 KB");
    // More instructions than the 64 KB hold, or an offset past them, is a client's mistake.
    const int count = args.at("instructionCount").get<int>();
    // Counted in instructions, unlike the byte offset already added by memory_at; a negative value
    // asks for instructions before the address.
    const int offset = args.value("instructionOffset", 0);
    if (count < 0 || count > 0x10000 || offset < -0x10000 || offset > 0x10000)
        throw RequestFailed("an instruction count or offset beyond the 64 KB");
    json list = json::array();
    const bool symbols = args.value("resolveSymbols", true);
    for (const DisassembledLine& line :
         session.disassemble(static_cast<uint16_t>(at), offset, count)) {
        std::string bytes;
        for (const uint8_t byte : line.bytes) {
            // Room for a space, two hex digits and the terminator. The first byte gets no space,
            // so A9 and 00 become "A9 00".
            char text[4];
            std::snprintf(text, sizeof text, "%s%02X", bytes.empty() ? "" : " ", byte);
            bytes += text;
        }
        json instruction = {{"address", hex_address(line.address)},
                            {"instructionBytes", bytes},
                            {"instruction", line.text}};
        // Symbols are sent unless the client turned them off with resolveSymbols.
        if (symbols && line.symbol) instruction["symbol"] = *line.symbol;
        if (line.source) {
            instruction["location"] = source_json(*line.source);
            instruction["line"] = line.source->line;
        }
        list.push_back(std::move(instruction));
    }
    return {{"instructions", list}};
}

json continue_(const json& args, Session& session) {
    session.resume(Step::continue_, granularity_of(args));
    // There is one thread, so continuing it continues them all; saying so keeps the client from
    // showing it as still stopped.
    return {{"allThreadsContinued", true}};
}

json next(const json& args, Session& session) {
    session.resume(Step::over, granularity_of(args));
    return nullptr;
}

json step_in(const json& args, Session& session) {
    session.resume(Step::in, granularity_of(args));
    return nullptr;
}

json step_out(const json& args, Session& session) {
    session.resume(Step::out, granularity_of(args));
    return nullptr;
}

json pause(const json&, Session& session) {
    session.pause();
    return nullptr;
}

json disconnect(const json&, Session& session) {
    session.disconnect();
    return nullptr;
}

// Maps command names to handlers. The initialize command is absent because handle answers it
// itself, without the session; a name found in neither place fails as not supported.
const std::map<std::string, Handler, std::less<>> HANDLERS = {
    {"launch", launch},
    {"attach", attach},
    {"setBreakpoints", set_breakpoints},
    {"setInstructionBreakpoints", set_instruction_breakpoints},
    {"setDataBreakpoints", set_data_breakpoints},
    {"dataBreakpointInfo", data_breakpoint_info},
    {"setExceptionBreakpoints", set_exception_breakpoints},
    {"configurationDone", configuration_done},
    {"threads", threads},
    {"stackTrace", stack_trace},
    {"scopes", scopes},
    {"variables", variables},
    {"setVariable", set_variable},
    {"readMemory", read_memory},
    {"writeMemory", write_memory},
    {"disassemble", disassemble},
    {"continue", continue_},
    {"next", next},
    {"stepIn", step_in},
    {"stepOut", step_out},
    {"pause", pause},
    {"disconnect", disconnect},
};

} // namespace

// Accepts hexadecimal after 0x, 0X or $, and decimal otherwise: "$C030", "0xC030" and "49200" give
// the same address. A bare "C030" is refused, which lets data_breakpoint_info try it as a symbol.
std::optional<uint16_t> parse_address(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with("$")) {
        text.remove_prefix(1);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text has to be used and the value has to fit 16 bits. Signs, spaces and trailing
    // characters are refused, as is a prefix with no digits after it.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

Adapter::Adapter(Writer write) : write_(std::move(write)) {}

// Takes any piece of the input stream: one call may complete several messages or none, and an
// incomplete one waits in the reader for more bytes. The result is false once the adapter is
// closed.
bool Adapter::receive(std::string_view bytes, Session& session) {
    reader_.feed(bytes);
    // Testing open_ before each message leaves anything after a disconnect unhandled, even when it
    // came in the same bytes.
    while (open_) {
        std::optional<std::string> content = reader_.next();
        if (!content) break;
        handle(*content, session);
    }
    // After a framing error the adapter closes itself. Clearing open_ also means that the error is
    // reported once, however often receive is called again.
    if (open_ && !reader_.error().empty()) {
        output("stderr", "debug adapter: " + reader_.error() + "\n");
        open_ = false;
    }
    return open_;
}

void Adapter::handle(const std::string& content, Session& session) {
    // With exceptions turned off, text that is not JSON comes back as a discarded value, which the
    // next test catches.
    const json request = json::parse(content, nullptr, false);
    // The order matters: value throws on anything but an object, and the const [] may be used just
    // on a key known to exist, so is_object and contains come first.
    if (request.is_discarded() || !request.is_object() || request.value("type", "") != "request" ||
        !request.contains("command") || !request["command"].is_string()) {
        // Without a usable command there is nothing to respond to, so the trouble goes out as
        // output, cut to 200 bytes.
        output("stderr", "debug adapter: not a request: " + content.substr(0, 200) + "\n");
        return;
    }
    const std::string command = request["command"].get<std::string>();
    json response = {{"type", "response"},
                     {"request_seq", request.value("seq", 0)},
                     {"command", command},
                     {"success", true}};
    // A request may omit its arguments; the empty object lets handlers use value and at without
    // testing for that.
    const json args = request.value("arguments", json::object());
    try {
        if (command == "initialize") {
            response["body"] = capabilities();
        } else if (const auto handler = HANDLERS.find(command); handler != HANDLERS.end()) {
            // The handler finishes its session call before the response is sent.
            json body = handler->second(args, session);
            if (!body.is_null()) response["body"] = std::move(body);
        } else {
            throw RequestFailed("not supported: " + command);
        }
    } catch (const RequestFailed& failure) {
        response["success"] = false;
        response["message"] = failure.what();
    } catch (const json::exception& bad) {
        // This is why handlers read required arguments with at and get and no checks of their own:
        // a missing key or a wrong type throws, and ends here as a failed response.
        response["success"] = false;
        response["message"] = std::string("bad arguments: ") + bad.what();
    }
    // Read now, because the next line moves the response away.
    const bool ok = response["success"].get<bool>();
    send(std::move(response));
    // Configuration requests may come once the program and its symbols are loaded.
    if ((command == "launch" || command == "attach") && ok) event("initialized");
    // Closing comes after the response, so the client still gets its answer, and it happens even
    // if the handler failed.
    if (command == "disconnect") open_ = false;
}

void Adapter::send(json message) {
    // Responses and events share this counter, so the numbers rise in the order in which messages
    // are written.
    message["seq"] = seq_++;
    write_(frame(message.dump()));
}

void Adapter::event(const std::string& name, const json* body) {
    json message = {{"type", "event"}, {"event", name}};
    // Without a body the key is left out, as for initialized and terminated.
    if (body) message["body"] = *body;
    send(std::move(message));
}

void Adapter::stopped(const Stop& stop) {
    json body = {{"reason", stop_reason_name(stop.reason)},
                 {"threadId", THREAD_ID},
                 {"allThreadsStopped", true}};
    // Description and breakpoint ids are added just when the stop has them; a plain step, for
    // example, need not name a breakpoint.
    if (!stop.description.empty()) body["description"] = stop.description;
    if (!stop.breakpoint_ids.empty()) body["hitBreakpointIds"] = stop.breakpoint_ids;
    event("stopped", &body);
}

void Adapter::output(const std::string& category, const std::string& text) {
    const json body = {{"category", category}, {"output", text}};
    event("output", &body);
}

void Adapter::terminated() {
    event("terminated");
}

void Adapter::exited(int exit_code) {
    const json body = {{"exitCode", exit_code}};
    event("exited", &body);
}

} // namespace kelvaron::dap

/*
 * Tests the debug adapter from the bytes on the wire up to the calls it makes on a session.
 * Framing and base64 are checked on their own first, because the later tests rely on both. The
 * fixture then frames each JSON request, passes it to the adapter and reads the collected output
 * back through a FrameReader. A fake session stands behind the adapter, recording arguments and
 * giving fixed answers, so a test can check both what the adapter understood and how it worded the
 * reply.
 */
#include "hosts/common/dap/adapter.h"
#include "hosts/common/dap/base64.h"
#include "hosts/common/dap/framing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kelvaron::dap {
namespace {

using nlohmann::json;

TEST(DapFraming, MessagesComeWholeFromBytesInAnyPieces) {
    const std::string first = R"({"seq":1})";
    // \xC3\xA9 is one character in two bytes. The message has 12 characters but 13 bytes, and a
    // reader that counted characters would cut off the closing brace.
    const std::string second = "{\"text\":\"\xC3\xA9\"}"; // the length counts bytes
    // The second header is in lower case and is followed by another field, so names must match in
    // any case and unneeded fields must be passed over.
    const std::string stream = frame(first) + "content-length: " + std::to_string(second.size()) +
                               "\r\nContent-Type: application/vscode-jsonrpc\r\n\r\n" + second;
    FrameReader reader;
    std::vector<std::string> messages;
    for (const char byte : stream) {
        // The view covers a loop variable that is gone after this turn, so a message can only come
        // out whole if the reader keeps the bytes itself.
        reader.feed(std::string_view(&byte, 1));
        while (std::optional<std::string> message = reader.next())
            messages.push_back(*message);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{first, second}));
    EXPECT_EQ(reader.error(), "");
}

TEST(DapFraming, ABadHeaderStopsTheStream) {
    const struct {
        const char* stream;
        const char* error;
    } cases[] = {
        {"Content-Length: 12x\r\n\r\n{}", "a bad Content-Length: Content-Length: 12x"},
        {"Content-Type: json\r\n\r\n{}", "a header without Content-Length"},
    };
    for (const auto& c : cases) {
        FrameReader reader;
        reader.feed(c.stream);
        // An unfinished message also gives nullopt, so the error text is what tells a broken
        // stream from one that needs more bytes.
        EXPECT_EQ(reader.next(), std::nullopt);
        EXPECT_EQ(reader.error(), c.error);
        // A correct message after the error still yields nothing. Once a length is unknown, the
        // start of the next message can't be found.
        reader.feed(frame("{}"));
        EXPECT_EQ(reader.next(), std::nullopt);
    }
}

TEST(DapBase64, EncodesAndDecodesWithPadding) {
    // One, two and three bytes give two, one and no padding signs. The last entry covers the '/'
    // digit and a zero byte inside the data.
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {{{}, ""},
                                                                  {{'f'}, "Zg=="},
                                                                  {{'f', 'o'}, "Zm8="},
                                                                  {{'f', 'o', 'o'}, "Zm9v"},
                                                                  {{0xFF, 0x00, 0x80}, "/wCA"}};
    for (const auto& [bytes, encoded] : cases) {
        EXPECT_EQ(base64_encode(bytes), encoded);
        EXPECT_EQ(base64_decode(encoded), bytes);
    }
    // In order: a length that is not a multiple of four, three padding signs, a digit after the
    // padding, a character outside the alphabet, and padding in the middle.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Z!==", "A=B="})
        EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
}

// Records what the adapter asks and answers from a small memory.
class FakeSession : public Session {
  public:
    // Holds the calls whose order or plain occurrence matters. The other methods store their
    // arguments in the fields below, where a later call overwrites an earlier one.
    std::vector<std::string> calls;
    LaunchArguments launched;
    std::vector<InstructionBreakpointRequest> instruction_breakpoints;
    std::vector<DataBreakpointRequest> data_breakpoints;
    uint8_t exceptions = 0;
    std::pair<Step, Granularity> last_step{};
    // One byte for each of the 65536 addresses, so an address serves directly as an index.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);

    std::optional<Failure> launch(const LaunchArguments& arguments) override {
        launched = arguments;
        // The letters "fail" make a launch fail on demand. An empty optional means success, and a
        // text is the reason for the failure.
        if (arguments.letters == "fail") return "no such disk";
        return std::nullopt;
    }
    std::vector<BreakpointResult>
    set_breakpoints(const std::string& path,
                    const std::vector<SourceBreakpointRequest>& list) override {
        calls.push_back("setBreakpoints " + path);
        std::vector<BreakpointResult> results;
        // Answers with the line after the requested one, as if the breakpoint had moved to the
        // next line with code. A reply that merely repeated the request would be noticed.
        for (const SourceBreakpointRequest& b : list)
            results.push_back({b.line, true, "", b.line + 1, 0x0803});
        return results;
    }
    std::vector<BreakpointResult>
    set_instruction_breakpoints(const std::vector<InstructionBreakpointRequest>& list) override {
        instruction_breakpoints = list;
        std::vector<BreakpointResult> results;
        // Uses the address as the breakpoint's id and gives no source line.
        for (const auto& b : list)
            results.push_back({b.address, true, "", std::nullopt, b.address});
        return results;
    }
    std::vector<BreakpointResult>
    set_data_breakpoints(const std::vector<DataBreakpointRequest>& list) override {
        // Every data breakpoint gets the same id, 9, and neither a line nor an address.
        data_breakpoints = list;
        return std::vector<BreakpointResult>(list.size(),
                                             {9, true, "", std::nullopt, std::nullopt});
    }
    void set_exception_breakpoints(uint8_t filters) override { exceptions = filters; }
    void configuration_done() override { calls.push_back("configurationDone"); }
    std::optional<uint16_t> address_of(const std::string& name) override {
        // The one label that resolves. Other names return nullopt, which the adapter has to turn
        // into a null dataId.
        if (name == "_counter") return 0x0909;
        return std::nullopt;
    }
    std::vector<Frame> stack_trace() override {
        // One frame with a source location and one without, so both forms of the reply are
        // covered.
        return {{1, "_main", 0x0803, SourceLocation{"/src/main.c", 12}},
                {2, "$0A00", 0x0A00, std::nullopt}};
    }
    std::vector<Scope> scopes(int) override { return {{"Registers", 1}}; }
    std::vector<Variable> variables(int) override { return {{"A", "$41", 0, std::nullopt}}; }
    SetVariableResult set_variable(int, const std::string& name,
                                   const std::string& value) override {
        // The first member tells success from failure. The second is the new value on success and
        // the reason otherwise.
        if (name != "A") return {false, "no register " + name};
        return {true, value};
    }
    MemoryRead read_memory(uint16_t address, uint32_t count) override {
        // Does no clipping: address + count must not pass 0x10000, or the iterators would leave
        // the vector. The adapter has to shorten the request first, and the 0 says that this side
        // found nothing unreadable.
        return {address,
                std::vector<uint8_t>(memory.begin() + address, memory.begin() + address + count),
                0};
    }
    uint32_t write_memory(uint16_t address, const std::vector<uint8_t>& bytes) override {
        // The bytes must fit below 0x10000 here too, so a write past the top has to be refused or
        // shortened before this call.
        std::copy(bytes.begin(), bytes.end(), memory.begin() + address);
        return static_cast<uint32_t>(bytes.size());
    }
    std::vector<DisassembledLine> disassemble(uint16_t address, int offset, int count) override {
        // Logs the numbers in decimal and returns one line whatever the count, because the test
        // looks at the arguments and the format of a single entry.
        calls.push_back("disassemble " + std::to_string(address) + " " + std::to_string(offset) +
                        " " + std::to_string(count));
        return {{address, {0x20, 0x37, 0x08}, "JSR _bump", "_main", SourceLocation{"m.c", 3}}};
    }
    void resume(Step step, Granularity granularity) override { last_step = {step, granularity}; }
    void pause() override { calls.push_back("pause"); }
    void disconnect() override { calls.push_back("disconnect"); }
};

class DapAdapter : public ::testing::Test {
  protected:
    std::string written;
    // Output is appended, so a response and the event after it stay in the order of sending.
    Adapter adapter{[this](std::string_view bytes) { written += bytes; }};
    FakeSession session;
    int seq = 1;

    // Sends one request; returns every message that came back, in order.
    std::vector<json> request(const std::string& command, const json& arguments = json::object()) {
        // Clears the output first, so the result holds the messages of this request and none from
        // an earlier one.
        written.clear();
        const json message = {
            {"seq", seq++}, {"type", "request"}, {"command", command}, {"arguments", arguments}};
        // Keeps what receive returned, so a test can see after a disconnect that the connection is
        // to end.
        open = adapter.receive(frame(message.dump()), session);
        FrameReader reader;
        reader.feed(written);
        std::vector<json> messages;
        while (std::optional<std::string> content = reader.next())
            messages.push_back(json::parse(*content));
        return messages;
    }

    // The one response's body, which must have succeeded.
    json body(const std::string& command, const json& arguments = json::object()) {
        const std::vector<json> messages = request(command, arguments);
        EXPECT_EQ(messages.size(), 1u) << command;
        // An expectation does not stop the function, and the fatal form can't be used where a
        // value is returned. This check keeps messages[0] from reading an empty vector.
        if (messages.empty()) return nullptr;
        EXPECT_TRUE(messages[0]["success"].get<bool>()) << messages[0].dump();
        EXPECT_EQ(messages[0]["command"], command);
        // request() has already moved seq on, so the number that was sent is one less.
        EXPECT_EQ(messages[0]["request_seq"], seq - 1);
        // A response without a body gives a JSON null, which suits commands that only need to
        // succeed.
        return messages[0].value("body", json());
    }

    bool open = true;
};

TEST_F(DapAdapter, InitializeAndLaunchThenTheInitializedEvent) {
    const json capabilities = body("initialize", {{"adapterID", "kelvaron"}});
    for (const char* capability :
         {"supportsConfigurationDoneRequest", "supportsInstructionBreakpoints",
          "supportsDataBreakpoints", "supportsReadMemoryRequest", "supportsWriteMemoryRequest",
          "supportsDisassembleRequest", "supportsSetVariable", "supportsConditionalBreakpoints"})
        EXPECT_TRUE(capabilities.value(capability, false)) << capability;
    EXPECT_EQ(capabilities["exceptionBreakpointFilters"][0]["filter"], "brk");

    const std::vector<json> launched = request("launch", {{"cwd", "/run"},
                                                          {"letters", "I"},
                                                          {"disk1", "a.dsk"},
                                                          {"symbols", {"p.dbg", "p.lbl"}},
                                                          {"stopOnEntry", true}});
    // The response comes first and the event second, with a higher seq. The event tells the client
    // that it may now send its breakpoints.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_TRUE(launched[0]["success"].get<bool>());
    EXPECT_EQ(launched[1]["event"], "initialized");
    EXPECT_GT(launched[1]["seq"].get<int>(), launched[0]["seq"].get<int>());
    EXPECT_EQ(session.launched.cwd, "/run");
    EXPECT_EQ(session.launched.disk1, "a.dsk");
    EXPECT_EQ(session.launched.symbols, (std::vector<std::string>{"p.dbg", "p.lbl"}));
    EXPECT_TRUE(session.launched.stop_on_entry);

    // A launch that fails says why, and no configuration follows.
    const std::vector<json> failed = request("launch", {{"letters", "fail"}});
    // A single message means that the failed launch sent no initialized event.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0]["success"].get<bool>());
    EXPECT_EQ(failed[0]["message"], "no such disk");
}

TEST_F(DapAdapter, BreakpointsOfEveryKindKeepTheirOrder) {
    // In these nested braces, a list made up of name and value pairs becomes an object and other
    // lists become arrays. The extra pair around "line" therefore makes a list of one breakpoint.
    json answer = body("setBreakpoints",
                       {{"source", {{"path", "/src/main.c"}}}, {"breakpoints", {{{"line", 11}}}}});
    EXPECT_EQ(answer["breakpoints"][0]["line"], 12);
    // The session's result carries no path, so the adapter has to take it from the request.
    EXPECT_EQ(answer["breakpoints"][0]["source"]["path"], "/src/main.c");
    EXPECT_EQ(session.calls.back(), "setBreakpoints /src/main.c");

    // The bad reference stands in the middle on purpose. The session receives two breakpoints
    // while the client gets three answers, so the session's second result must land in the third
    // place. There 0x0803 with offset 1 gives 0x0804.
    answer = body("setInstructionBreakpoints",
                  {{"breakpoints",
                    {{{"instructionReference", "$0801"}, {"condition", "A == 1"}},
                     {{"instructionReference", "main?"}},
                     {{"instructionReference", "0x0803"}, {"offset", 1}, {"hitCondition", "3"}}}}});
    ASSERT_EQ(session.instruction_breakpoints.size(), 2u);
    EXPECT_EQ(session.instruction_breakpoints[0].address, 0x0801);
    EXPECT_EQ(session.instruction_breakpoints[0].condition, "A == 1");
    EXPECT_EQ(session.instruction_breakpoints[1].address, 0x0804);
    EXPECT_EQ(session.instruction_breakpoints[1].hit_condition, "3");
    EXPECT_EQ(answer["breakpoints"][0]["instructionReference"], "0x0801");
    EXPECT_FALSE(answer["breakpoints"][1]["verified"].get<bool>());
    EXPECT_EQ(answer["breakpoints"][1]["message"], "not an address: main?");
    EXPECT_EQ(answer["breakpoints"][2]["instructionReference"], "0x0804");

    const json by_address = body("dataBreakpointInfo", {{"name", "$C030"}});
    // The id is the address and the length, and the length is 1 when no byte count is given.
    // setDataBreakpoints below gets these ids back and must recover both numbers from them.
    EXPECT_EQ(by_address["dataId"], "0xC030/1");
    const json by_label = body("dataBreakpointInfo", {{"name", "_counter"}, {"bytes", 2}});
    EXPECT_EQ(by_label["dataId"], "0x0909/2");
    EXPECT_TRUE(body("dataBreakpointInfo", {{"name", "nothing"}})["dataId"].is_null());
    body("setDataBreakpoints", {{"breakpoints",
                                 {{{"dataId", "0xC030/1"}, {"accessType", "readWrite"}},
                                  {{"dataId", "0x0909/2"}, {"condition", "value == 3"}}}}});
    ASSERT_EQ(session.data_breakpoints.size(), 2u);
    EXPECT_EQ(session.data_breakpoints[0].address, 0xC030);
    EXPECT_EQ(session.data_breakpoints[0].access, ACCESS_READ | ACCESS_WRITE);
    EXPECT_EQ(session.data_breakpoints[1].length, 2);
    // No accessType was given for this one, and the default is writes alone.
    EXPECT_EQ(session.data_breakpoints[1].access, ACCESS_WRITE);

    body("setExceptionBreakpoints", {{"filters", {"brk", "undefined"}}});
    // Each filter name maps to a bit, and the bits are joined into one mask.
    EXPECT_EQ(session.exceptions, BREAK_ON_BRK | BREAK_ON_UNDEFINED);
}

TEST_F(DapAdapter, MemoryAtTheTopOfTheAddressSpace) {
    session.memory[0xFFFE] = 0x12;
    session.memory[0xFFFF] = 0x34;
    // 0xFFFC + 2 is 0xFFFE, which leaves two of the four bytes inside the address space. The other
    // two are reported as unreadable and do not wrap round to address 0.
    const json read =
        body("readMemory", {{"memoryReference", "0xFFFC"}, {"offset", 2}, {"count", 4}});
    EXPECT_EQ(read["address"], "0xFFFE");
    EXPECT_EQ(base64_decode(read["data"].get<std::string>()), (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_EQ(read["unreadableBytes"], 2);

    const std::string data = base64_encode({1, 2, 3});
    // Three bytes from $FFFE would need one address too many. Without allowPartial the whole write
    // is refused, and the old 0x12 shows that no byte was stored.
    const std::vector<json> refused =
        request("writeMemory", {{"memoryReference", "$FFFE"}, {"data", data}});
    EXPECT_FALSE(refused[0]["success"].get<bool>());
    EXPECT_EQ(session.memory[0xFFFE], 0x12);
    const json partial =
        body("writeMemory", {{"memoryReference", "$FFFE"}, {"data", data}, {"allowPartial", true}});
    // With allowPartial the bytes that fit are written: 1 goes to 0xFFFE, 2 to 0xFFFF, and the 3
    // is dropped.
    EXPECT_EQ(partial["bytesWritten"], 2);
    EXPECT_EQ(session.memory[0xFFFF], 2);
}

TEST_F(DapAdapter, StackFramesDisassemblyAndVariables) {
    // Asks for up to five frames from the second one on. One is left to return, while totalFrames
    // still counts the whole stack.
    const json frames = body("stackTrace", {{"threadId", 1}, {"startFrame", 1}, {"levels", 5}});
    EXPECT_EQ(frames["totalFrames"], 2);
    ASSERT_EQ(frames["stackFrames"].size(), 1u);
    EXPECT_EQ(frames["stackFrames"][0]["instructionPointerReference"], "0x0A00");
    EXPECT_FALSE(frames["stackFrames"][0].contains("source"));
    const json top = body("stackTrace", {{"threadId", 1}})["stackFrames"][0];
    // The name is the last part of the path /src/main.c.
    EXPECT_EQ(top["source"]["name"], "main.c");
    EXPECT_EQ(top["line"], 12);

    const json listing = body("disassemble", {{"memoryReference", "0x0803"},
                                              {"offset", -3},
                                              {"instructionOffset", -2},
                                              {"instructionCount", 5}});
    // The byte offset is applied to the address, 0x0803 - 3 = 0x0800 or 2048, but the instruction
    // offset of -2 goes to the session as it is. Stepping back by instructions takes knowledge of
    // their lengths.
    EXPECT_EQ(session.calls.back(), "disassemble 2048 -2 5");
    EXPECT_EQ(listing["instructions"][0]["instructionBytes"], "20 37 08");
    EXPECT_EQ(listing["instructions"][0]["instruction"], "JSR _bump");
    EXPECT_EQ(listing["instructions"][0]["symbol"], "_main");
    EXPECT_EQ(listing["instructions"][0]["line"], 3);

    EXPECT_EQ(body("threads")["threads"].size(), 1u);
    EXPECT_EQ(body("scopes", {{"frameId", 1}})["scopes"][0]["variablesReference"], 1);
    EXPECT_EQ(body("variables", {{"variablesReference", 1}})["variables"][0]["value"], "$41");
    EXPECT_EQ(
        body("setVariable", {{"variablesReference", 1}, {"name", "A"}, {"value", "$42"}})["value"],
        "$42");
    const std::vector<json> refused =
        request("setVariable", {{"variablesReference", 1}, {"name", "Q"}, {"value", "1"}});
    // The session's own reason reaches the client as the message of the failed response.
    EXPECT_EQ(refused[0]["message"], "no register Q");
}

TEST_F(DapAdapter, RunControlEventsAndFailures) {
    EXPECT_EQ(body("continue", {{"threadId", 1}})["allThreadsContinued"], true);
    body("next", {{"threadId", 1}, {"granularity", "instruction"}});
    EXPECT_EQ(session.last_step, std::pair(Step::over, Granularity::instruction));
    body("stepIn", {{"threadId", 1}});
    // Without a granularity in the request, the step is by statement.
    EXPECT_EQ(session.last_step, std::pair(Step::in, Granularity::statement));
    body("stepOut", {{"threadId", 1}});
    EXPECT_EQ(session.last_step.first, Step::out);
    body("pause", {{"threadId", 1}});
    EXPECT_EQ(session.calls.back(), "pause");

    // An unknown command still gets a response, so the client is not left waiting.
    const std::vector<json> unknown = request("evaluate", {{"expression", "A"}});
    EXPECT_FALSE(unknown[0]["success"].get<bool>());
    EXPECT_EQ(unknown[0]["message"], "not supported: evaluate");
    // The count is missing here. The test compares just the start of the message, which leaves the
    // wording of the details free.
    const std::vector<json> bad = request("readMemory", {{"memoryReference", "0x0800"}});
    EXPECT_FALSE(bad[0]["success"].get<bool>());
    EXPECT_TRUE(bad[0]["message"].get<std::string>().starts_with("bad arguments:"));
    const std::vector<json> huge =
        request("disassemble", {{"memoryReference", "0x0800"}, {"instructionCount", 1 << 30}});
    // The fake session never refuses a disassembly, so this message shows that the adapter checks
    // the count before it calls.
    EXPECT_EQ(huge[0]["message"], "an instruction count or offset beyond the 64 KB");

    // The next two messages answer no request. The output is cleared and read by hand, since
    // request() is not involved.
    written.clear();
    adapter.stopped({StopReason::data_breakpoint, "write of $C030", {9}});
    adapter.exited(0);
    FrameReader reader;
    reader.feed(written);
    const json stopped = json::parse(*reader.next());
    EXPECT_EQ(stopped["event"], "stopped");
    // The protocol's word for the reason has a space where the enumerator has an underscore.
    EXPECT_EQ(stopped["body"]["reason"], "data breakpoint");
    EXPECT_EQ(stopped["body"]["hitBreakpointIds"], json::array({9}));
    EXPECT_EQ(json::parse(*reader.next())["body"]["exitCode"], 0);

    body("disconnect");
    EXPECT_EQ(session.calls.back(), "disconnect");
    // disconnect is passed to the session and also makes receive return false, which is how the
    // host learns to stop reading.
    EXPECT_FALSE(open);
}

} // namespace
} // namespace kelvaron::dap

// The debugger session on the emulator's side: the debug adapter's requests carried out on
// the facade's Debugger, and the machine's stops and end told to the editor. The host owns
// the loop: it starts the machine when the session asks (launch), runs it while running()
// says so, hands each run's result to after_run() and feeds the requests in between, all on
// the thread that owns the machine.
#pragma once

#include "hosts/common/dap/session.h"
#include "machine/emulator.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kelvaron::dap {

class EmulatorSession : public Session {
  public:
    // Starts the machine for the launch's arguments (the folder is the current one already):
    // the started emulator, or why there is none.
    using Launcher = std::function<std::variant<Emulator*, std::string>(const LaunchArguments&)>;
    // The orderly shutdown, the disks written back: the exit code.
    using Shutdown = std::function<int(Emulator&)>;

    EmulatorSession(Events& events, Launcher launcher, Shutdown shutdown);

    // The machine should run: launched, configured, not stopped, not ended.
    bool running() const;
    // True once the session is over (disconnected, or the machine ended).
    bool over() const { return over_; }
    void after_run(const RunResult& result);
    Emulator* emulator() { return emulator_; }

    std::optional<Failure> launch(const LaunchArguments& arguments) override;
    std::vector<BreakpointResult>
    set_breakpoints(const std::string& path,
                    const std::vector<SourceBreakpointRequest>& list) override;
    std::vector<BreakpointResult>
    set_instruction_breakpoints(const std::vector<InstructionBreakpointRequest>& list) override;
    std::vector<BreakpointResult>
    set_data_breakpoints(const std::vector<DataBreakpointRequest>& list) override;
    void set_exception_breakpoints(uint8_t filters) override;
    void configuration_done() override;
    std::optional<uint16_t> address_of(const std::string& name) override;
    std::vector<Frame> stack_trace() override;
    std::vector<Scope> scopes(int frame_id) override;
    std::vector<Variable> variables(int variables_reference) override;
    SetVariableResult set_variable(int variables_reference, const std::string& name,
                                   const std::string& value) override;
    MemoryRead read_memory(uint16_t address, uint32_t count) override;
    uint32_t write_memory(uint16_t address, const std::vector<uint8_t>& bytes) override;
    std::vector<DisassembledLine> disassemble(uint16_t address, int instruction_offset,
                                              int count) override;
    void resume(Step step, Granularity granularity) override;
    void pause() override;
    void disconnect() override;

  private:
    Debugger& debugger() { return emulator_->debugger(); }
    void end(int exit_code);
    void report_stop();
    // A step by source line goes on while PC stays on the line it started from.
    bool line_step_goes_on();
    // A source file as the editor names it: the path it set breakpoints with, or the debug
    // file's name from the launch's folder.
    std::optional<dap::SourceLocation> location_of(const std::optional<SourceLine>& line) const;

    Events& events_;
    Launcher launcher_;
    Shutdown shutdown_;
    Emulator* emulator_ = nullptr;
    bool configured_ = false;
    bool stop_on_entry_ = false;
    bool over_ = false;
    std::string folder_;
    std::vector<std::string> editor_paths_;

    struct LineStep {
        Step step;
        SourceLine from;
        uint32_t instructions = 0;
    };
    std::optional<LineStep> line_step_;
};

} // namespace kelvaron::dap

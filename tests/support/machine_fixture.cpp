/*
 * Gives tests a private working folder and a headless machine. A ScratchFolder is the current
 * directory for as long as it lives and then puts the previous one back, so nested ones must end
 * in the reverse order of their making.
 */
#include "support/machine_fixture.h"

#include "shell/errors.h"

#include <atomic>
#include <unistd.h>

namespace kelvaron::test {

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, the counter separates folders
    // within one. An id can come round again, hence the removal of leftovers below.
    path_ = std::filesystem::temp_directory_path() /
            ("kelvaron-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Steps out of the folder before it is deleted. The error_code overloads keep a failed
    // clean-up from throwing out of the destructor.
    std::filesystem::current_path(previous_, ignored);
    // A test may have taken its own write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ScratchFolder::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<int> card_start(Machine& m, int slot) {
    const uint8_t error = m.bus.slots[slot].type->init(m, slot);
    if (error == NO_CARD_ERROR) return std::nullopt;
    return fatal_error(m, error);
}

// host is declared before machine in the struct, so it is already built when the machine receives
// it.
HeadlessMachine::HeadlessMachine() : machine(std::make_unique<Machine>(host)) {
    reserve_memory_image(*machine);
}

} // namespace kelvaron::test

// What ld65 says about a program: labels from its label file (-Ln, "al 000803 .main") and
// source lines from its debug file (--dbgfile): which source line an address belongs to, and
// which addresses a source line's code starts at, for breakpoints set in an editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron::debug {

struct Label {
    std::string name;
    uint16_t address;
};

// The bytes that one source line made.
struct LineSpan {
    int file;     // index into SymbolTable::files
    int line;     // 1-based
    int priority; // lower wins where lines overlap: C source, then assembler, then macros
    uint16_t start;
    uint32_t size;
};

struct SymbolTable {
    std::vector<std::string> files;
    std::vector<Label> labels;
    std::vector<LineSpan> lines;
};

struct SourceLocation {
    std::string file;
    int line = 0;
};

// Where a source breakpoint lands: the first line at or after the one asked for that made
// code, and the addresses its code starts at.
struct LineAddresses {
    int line = 0;
    std::vector<uint16_t> addresses;
};

// Each adds to the table and returns an error in one line, naming the file and line number,
// or nothing.
std::optional<std::string> load_label_file(SymbolTable& table, const std::string& path);
std::optional<std::string> load_debug_file(SymbolTable& table, const std::string& path);
// By extension: .dbg is a debug file, anything else a label file.
std::optional<std::string> load_symbols(SymbolTable& table, const std::string& path);

// The name shown for an address: a program's own label rather than one of the linker's
// (names that begin with "__").
std::optional<std::string> label_at(const SymbolTable& table, uint16_t address);
std::optional<uint16_t> address_of(const SymbolTable& table, std::string_view name);

std::optional<SourceLocation> source_of(const SymbolTable& table, uint16_t address);
// The file is matched by its whole path, or where one path ends with the other at a '/'
// (the debug file keeps names as they were given to the compiler).
std::optional<LineAddresses> addresses_of_line(const SymbolTable& table, std::string_view file,
                                               int line);

} // namespace kelvaron::debug

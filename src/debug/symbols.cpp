/*
 * Reads labels and line information written by ld65 into a SymbolTable, and answers lookups
 * between addresses, names and source lines. The label reader adds to the table line by line; the
 * debug reader gathers records in local vectors indexed by id and joins them afterwards, because a
 * source line reaches its address only through a span and that span's segment. The loaders append,
 * so one table can hold several files, and they return an error text, or nullopt on success. The
 * lookups scan the table's lists from the front, and where two labels or spans rank equal, the one
 * loaded first wins.
 */
#include "debug/symbols.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <map>

namespace kelvaron::debug {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

// Accepts decimal or 0x-prefixed hex, and only if the whole text is used up: "12" and "0x0C" both
// give 12, while "12a", "-1", an empty text, a bare "0x" and a value beyond 32 bits give nullopt.
std::optional<uint32_t> number(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "id=0,name=\"a, b.s\",size=12": the fields of one record, quotes taken off.
std::optional<Fields> parse_fields(std::string_view text) {
    Fields fields;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos) return std::nullopt;
        std::string key(text.substr(at, equals - at));
        std::string value;
        at = equals + 1;
        if (at < text.size() && text[at] == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                // A backslash takes the next character as it is, so an escaped quote does not end
                // the value.
                if (text[at] == '\\' && at + 1 < text.size()) ++at;
                value += text[at];
            }
            // The text ran out before the closing quote.
            if (at == text.size()) return std::nullopt;
            ++at;
        } else {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            value = text.substr(at, comma - at);
            at = comma;
        }
        // Steps over the comma between fields; anything else after a closing quote makes the
        // record malformed.
        if (at < text.size() && text[at++] != ',') return std::nullopt;
        // emplace leaves an existing key alone, so the first of two equal keys counts.
        fields.emplace(std::move(key), std::move(value));
    }
    return fields;
}

// A missing field and a malformed one both give nullopt; a caller that must tell them apart also
// has to ask contains().
std::optional<uint32_t> field_number(const Fields& fields, std::string_view key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::nullopt : number(found->second);
}

// "15+5": the ids of a list.
std::optional<std::vector<uint32_t>> id_list(std::string_view text) {
    std::vector<uint32_t> ids;
    while (true) {
        // Without a further plus the rest of the text is the last id. "15+" fails, because the
        // empty text after the plus is not a number.
        const std::size_t plus = std::min(text.find('+'), text.size());
        const std::optional<uint32_t> id = number(text.substr(0, plus));
        if (!id) return std::nullopt;
        ids.push_back(*id);
        if (plus == text.size()) return ids;
        text.remove_prefix(plus + 1);
    }
}

// Ids may come in any order and with gaps: storing id 3 in an empty vector makes four slots, the
// first three nullopt. A repeated id replaces the earlier value.
template <class T> void put(std::vector<std::optional<T>>& by_id, uint32_t id, T value) {
    if (id >= by_id.size()) by_id.resize(id + 1);
    by_id[id] = std::move(value);
}

// segment is an id, and start counts from the beginning of that segment.
struct Span {
    uint32_t segment, start, size;
};

// file and spans are ids as the debug file gives them, which mean nothing until all records are
// read.
struct Line {
    uint32_t file;
    int line;
    int priority;
    std::vector<uint32_t> spans;
};

// ld65's line types: 0 assembler source, 1 a C source line, 2 a macro's expansion.
int line_priority(uint32_t type) {
    switch (type) {
    case 1: return 0;
    case 0: return 1;
    default: return 2;
    }
}

std::string error_at(const std::string& path, int line_number, std::string_view what) {
    return path + ":" + std::to_string(line_number) + ": " + std::string(what);
}

// The slash keeps whole path components together: "src/main.s" ends at "main.s", but "domain.s"
// does not.
bool ends_at_separator(std::string_view longer, std::string_view shorter) {
    return longer.size() > shorter.size() && longer.ends_with(shorter) &&
           longer[longer.size() - shorter.size() - 1] == '/';
}

// Works in both directions, since either side may have the longer path: "/work/src/main.s" matches
// "src/main.s", while "lib/main.s" does not.
bool same_file(std::string_view a, std::string_view b) {
    return a == b || ends_at_separator(a, b) || ends_at_separator(b, a);
}

// A text file line by line, through stdio: the page's module stays free of iostreams.
class LineReader {
  public:
    explicit LineReader(const std::string& path) : file_(std::fopen(path.c_str(), "r")) {}
    explicit operator bool() const { return file_ != nullptr; }

    // The next line without its line end; false at the end of the file.
    bool next(std::string& line) {
        line.clear();
        int c = 0;
        while ((c = std::fgetc(file_.get())) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A last line without a line end still counts; only an empty read at the end of the file
        // stops the caller.
        return c != EOF || !line.empty();
    }

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

} // namespace

std::optional<std::string> load_label_file(SymbolTable& table, const std::string& path) {
    LineReader in(path);
    if (!in) return path + ": cannot be read";
    std::string text;
    for (int line_number = 1; in.next(text); ++line_number) {
        if (text.empty()) continue;
        // al ADDRESS .NAME
        const std::size_t space = text.find(' ', 3);
        // In "al 00C000 .start" the second space is at index 9, so the digits between the spaces
        // give $C000 and the name begins two characters after that space.
        const std::optional<uint32_t> address =
            text.starts_with("al ") && space != std::string::npos
                ? number("0x" + text.substr(3, space - 3))
                : std::nullopt;
        if (!address || *address > 0xFFFF || space + 2 >= text.size() || text[space + 1] != '.')
            return error_at(path, line_number, "not a label line (al ADDRESS .NAME)");
        table.labels.push_back({text.substr(space + 2), static_cast<uint16_t>(*address)});
    }
    return std::nullopt;
}

std::optional<std::string> load_debug_file(SymbolTable& table, const std::string& path) {
    LineReader in(path);
    if (!in) return path + ": cannot be read";
    std::vector<std::optional<std::string>> files;
    std::vector<std::optional<uint32_t>> segments; // start address by id
    std::vector<std::optional<Span>> spans;
    std::vector<Line> lines;
    std::vector<Label> labels;

    std::string text;
    for (int line_number = 1; in.next(text); ++line_number) {
        const std::size_t tab = text.find('\t');
        if (text.empty()) continue;
        std::optional<Fields> fields =
            tab == std::string::npos ? std::nullopt : parse_fields(text.substr(tab + 1));
        if (!fields)
            return error_at(path, line_number, "not a debug record (KIND\\tKEY=VALUE,...)");
        const std::string_view kind = std::string_view(text).substr(0, tab);
        const Fields& f = *fields;
        const auto id = field_number(f, "id");
        const auto bad = [&] { return error_at(path, line_number, "a bad " + std::string(kind)); };
        if (kind == "version") {
            // A version record without a readable major number is refused too, as nullopt differs
            // from 2.
            if (field_number(f, "major") != 2u)
                return error_at(path, line_number, "not version 2 of ld65's debug format");
        } else if (kind == "file") {
            if (!id || !f.contains("name")) return bad();
            put(files, *id, f.at("name"));
        } else if (kind == "seg") {
            const auto start = field_number(f, "start");
            if (!id || !start) return bad();
            put(segments, *id, *start);
        } else if (kind == "span") {
            const auto segment = field_number(f, "seg");
            const auto start = field_number(f, "start");
            const auto size = field_number(f, "size");
            if (!id || !segment || !start || !size) return bad();
            put(spans, *id, Span{*segment, *start, *size});
        } else if (kind == "line") {
            const auto file = field_number(f, "file");
            const auto line = field_number(f, "line");
            if (!file || !line) return bad();
            if (!f.contains("span")) continue; // a line that made no code
            std::optional<std::vector<uint32_t>> ids = id_list(f.at("span"));
            if (!ids) return bad();
            // A line without a type, or with an unreadable one, is taken as type 0, assembler
            // source.
            lines.push_back({*file, static_cast<int>(*line),
                             line_priority(field_number(f, "type").value_or(0)), std::move(*ids)});
        } else if (kind == "sym") {
            // A symbol may lack a value, but a value that is present has to be a number. Only
            // those of type "lab" within 16 bits become labels; the others are passed over without
            // an error.
            const auto value = field_number(f, "val");
            if (!f.contains("name") || (f.contains("val") && !value)) return bad();
            const auto type = f.find("type");
            if (value && *value <= 0xFFFF && type != f.end() && type->second == "lab")
                labels.push_back({f.at("name"), static_cast<uint16_t>(*value)});
        }
    }

    // Records refer to each other by id, in any order: resolve them once all are read.
    const auto file_base = static_cast<int>(table.files.size());
    // A gap in the ids becomes an empty name, which keeps each index equal to file_base plus the
    // id.
    for (const auto& name : files)
        table.files.push_back(name.value_or(""));
    for (const Line& line : lines) {
        if (line.file >= files.size() || !files[line.file])
            return path + ": a line record names a missing file";
        for (const uint32_t span_id : line.spans) {
            // Both steps of the chain are checked before use: the span has to exist, and so does
            // the segment it refers to.
            if (span_id >= spans.size() || !spans[span_id] ||
                spans[span_id]->segment >= segments.size() || !segments[spans[span_id]->segment])
                return path + ": a line record names a missing span or segment";
            const Span& span = *spans[span_id];
            // One entry for each span, so a line with "15+5" gives two. A segment at $8000 and a
            // span at 18 give the address $8012.
            table.lines.push_back(
                {file_base + static_cast<int>(line.file), line.line, line.priority,
                 static_cast<uint16_t>(*segments[span.segment] + span.start), span.size});
        }
    }
    table.labels.insert(table.labels.end(), labels.begin(), labels.end());
    return std::nullopt;
}

std::optional<std::string> load_symbols(SymbolTable& table, const std::string& path) {
    return path.ends_with(".dbg") ? load_debug_file(table, path) : load_label_file(table, path);
}

std::optional<std::string> label_at(const SymbolTable& table, uint16_t address) {
    const Label* best = nullptr;
    for (const Label& label : table.labels) {
        if (label.address != address) continue;
        // A name that starts with "__" gives way to one that does not: with __CODE_RUN__ and start
        // at the same address, the answer is start.
        if (!best || (best->name.starts_with("__") && !label.name.starts_with("__"))) best = &label;
    }
    if (!best) return std::nullopt;
    return best->name;
}

std::optional<uint16_t> address_of(const SymbolTable& table, std::string_view name) {
    for (const Label& label : table.labels)
        if (label.name == name) return label.address;
    return std::nullopt;
}

std::optional<SourceLocation> source_of(const SymbolTable& table, uint16_t address) {
    const LineSpan* best = nullptr;
    for (const LineSpan& span : table.lines) {
        // The first test keeps the unsigned subtraction from wrapping. Comparing distances also
        // works at the top of memory: a span of 6 at $FFFA holds $FFFF, as 5 < 6. An empty span
        // matches nothing.
        if (address < span.start || uint32_t{address} - span.start >= span.size) continue;
        // Priority is compared before size: a C line over 12 bytes beats an assembler line over 2,
        // and between two of one kind the narrower span wins.
        if (!best || std::pair(span.priority, span.size) < std::pair(best->priority, best->size))
            best = &span;
    }
    if (!best) return std::nullopt;
    return SourceLocation{table.files[best->file], best->line};
}

std::optional<LineAddresses> addresses_of_line(const SymbolTable& table, std::string_view file,
                                               int line) {
    std::optional<LineAddresses> found;
    for (const LineSpan& span : table.lines) {
        // Lines below the one asked for are skipped, so a line without code moves on to the next
        // one in the file that has some.
        if (span.line < line || span.size == 0 || !same_file(table.files[span.file], file))
            continue;
        if (!found || span.line < found->line) found = LineAddresses{span.line, {}};
        if (span.line == found->line) found->addresses.push_back(span.start);
    }
    if (found) {
        // Several spans of a line can start at one address, and unique removes only neighbours, so
        // the sort has to come first.
        std::sort(found->addresses.begin(), found->addresses.end());
        found->addresses.erase(std::unique(found->addresses.begin(), found->addresses.end()),
                               found->addresses.end());
    }
    return found;
}

} // namespace kelvaron::debug

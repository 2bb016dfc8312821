// Address library files of any content. Every input must end in a decoded table or in exactly the
// fatal message the loader would report for it; the decoder is also read through the loader's own
// way (header, then records from a stream that hands out a few bytes at a time) and both must agree
// with a plain reading of the format written out below.
//
// Input: one control byte, then the file.
//   bit 0     the game's version is 1.9.67.0 (else the file's own, so the records get decoded)
//   bit 1     the game is the Steam build (else Microsoft Store): names the platform in a message
//   bits 2-7  how many bytes the loader's stream hands out per read (0: a std::istringstream)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "REL/Database.h"

namespace {

namespace database = REL::database;
using database::entry_t;
using database::failure_kind;

// The expected outcome, read straight from the format: a table in file order, or a failure.
struct Reading {
    std::vector<entry_t> table;
    std::optional<failure_kind> kind;
    std::string message;
};

std::uint64_t Le(std::span<const std::uint8_t> a_bytes, std::size_t a_at, std::size_t a_width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < a_width; ++i) {
        value |= std::uint64_t{a_bytes[a_at + i]} << (8 * i);
    }
    return value;
}

std::size_t OperandWidth(unsigned a_code)
{
    switch (a_code) {
    case 0: return 8;
    case 1: return 0;
    case 2: case 3: return 1;
    case 7: return 4;
    default: return 2;  // 4, 5, 6
    }
}

std::uint64_t ApplyCode(unsigned a_code, std::uint64_t a_previous, std::uint64_t a_operand)
{
    switch (a_code) {
    case 1: return a_previous + 1;
    case 2: case 4: return a_previous + a_operand;
    case 3: case 5: return a_previous - a_operand;
    default: return a_operand;  // 0, 6, 7
    }
}

Reading ReadByTheFormat(std::span<const std::uint8_t> a_file, const database::source_info& a_source)
{
    Reading reading;
    const auto fail = [&](failure_kind a_kind, std::string a_message) {
        reading.table.clear();
        reading.kind = a_kind;
        reading.message = std::move(a_message);
        return reading;
    };
    const auto truncated = [&] { return fail(failure_kind::truncated, database::messages::truncated(a_source)); };
    const std::uint64_t size = a_file.size();

    if (size < 4) {
        return truncated();
    }
    const auto format = static_cast<std::uint32_t>(Le(a_file, 0, 4));
    if (format != 2) {
        return fail(failure_kind::unsupported_format, database::messages::unsupported_format(format));
    }
    if (size < 24) {
        return truncated();
    }
    const REL::Version version(static_cast<std::uint16_t>(Le(a_file, 4, 2)), static_cast<std::uint16_t>(Le(a_file, 8, 2)),
                               static_cast<std::uint16_t>(Le(a_file, 12, 2)),
                               static_cast<std::uint16_t>(Le(a_file, 16, 2)));
    const std::uint64_t nameLength = Le(a_file, 20, 4);
    if (size < 32 + nameLength) {
        return truncated();
    }
    const std::uint64_t pointerSize = Le(a_file, 24 + nameLength, 4);
    const std::uint64_t count = Le(a_file, 28 + nameLength, 4);
    if (version != a_source.game_version) {
        return fail(failure_kind::version_mismatch, database::messages::version_mismatch(version));
    }

    std::uint64_t at = 32 + nameLength;
    std::uint64_t previousId = 0;
    std::uint64_t previousOffset = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at >= size) {
            return truncated();
        }
        const unsigned type = a_file[at];
        const unsigned idCode = type & 0x0F;
        const unsigned offsetCode = (type >> 4) & 0x07;
        const bool scaled = (type & 0x80) != 0;
        if (idCode > 7) {
            return fail(failure_kind::unhandled_type, std::string(database::messages::unhandled_type));
        }
        const std::uint64_t idAt = at + 1;
        if (size < idAt + OperandWidth(idCode)) {
            return truncated();
        }
        if (scaled && pointerSize == 0) {
            return fail(failure_kind::zero_pointer_size, std::string(database::messages::zero_pointer_size));
        }
        const std::uint64_t offsetAt = idAt + OperandWidth(idCode);
        if (size < offsetAt + OperandWidth(offsetCode)) {
            return truncated();
        }
        const std::uint64_t id = ApplyCode(idCode, previousId, Le(a_file, idAt, OperandWidth(idCode)));
        const std::uint64_t previous = scaled ? previousOffset / pointerSize : previousOffset;
        std::uint64_t offset = ApplyCode(offsetCode, previous, Le(a_file, offsetAt, OperandWidth(offsetCode)));
        if (scaled) {
            offset *= pointerSize;
        }
        reading.table.push_back({id, offset});
        previousId = id;
        previousOffset = offset;
        at = offsetAt + OperandWidth(offsetCode);
    }
    return reading;
}

// A file handed out a few bytes per read, as a slow or fragmented stream would.
class TrickleSource final : public database::byte_source {
public:
    TrickleSource(std::span<const std::uint8_t> a_bytes, std::size_t a_step) : m_rest(a_bytes), m_step(a_step) {}

    std::size_t read(std::uint8_t* a_out, std::size_t a_size) override
    {
        const std::size_t count = std::min({a_size, m_step, m_rest.size()});
        std::copy_n(m_rest.begin(), count, a_out);
        m_rest = m_rest.subspan(count);
        return count;
    }

private:
    std::span<const std::uint8_t> m_rest;
    std::size_t m_step;
};

// Identifier order, ties by offset: the sort leaves entries of equal identifiers in any order.
std::vector<entry_t> Canonical(std::vector<entry_t> a_table)
{
    std::sort(a_table.begin(), a_table.end(), [](const entry_t& a_left, const entry_t& a_right) {
        return a_left.id != a_right.id ? a_left.id < a_right.id : a_left.offset < a_right.offset;
    });
    return a_table;
}

void CheckSame(const Reading& a_expected, const std::optional<database::failure>& a_failure,
               const std::vector<entry_t>& a_table, const char* a_way)
{
    if (a_expected.kind) {
        fuzzing::Require(a_failure.has_value(), a_way, "decoded a file that has to fail");
        fuzzing::Require(a_failure->kind == *a_expected.kind, a_way, "failed for another reason");
        fuzzing::Require(a_failure->message == a_expected.message, a_way, a_failure->message);
        return;
    }
    fuzzing::Require(!a_failure.has_value(), a_way, a_failure ? a_failure->message : "");
    fuzzing::Require(Canonical(a_table) == Canonical(a_expected.table), a_way, "another table");
}

// Every identifier of the table is found with its own entry; identifiers next to them that the
// table lacks are not found.
void CheckSearch(const std::vector<entry_t>& a_sorted)
{
    const auto byId = [](const entry_t& a_left, const entry_t& a_right) { return a_left.id < a_right.id; };
    fuzzing::Require(std::is_sorted(a_sorted.begin(), a_sorted.end(), byId), "table not sorted by identifier");
    const auto has = [&](std::uint64_t a_id) {
        return std::binary_search(a_sorted.begin(), a_sorted.end(), entry_t{a_id, 0}, byId);
    };
    for (const entry_t& entry : a_sorted) {
        const entry_t* found = database::find(a_sorted, entry.id);
        fuzzing::Require(found != nullptr && found->id == entry.id, "an identifier of the table is not found");
        fuzzing::Require(found >= a_sorted.data() && found < a_sorted.data() + a_sorted.size(),
                         "found entry lies outside the table");
        for (const std::uint64_t near : {entry.id - 1, entry.id + 1}) {
            if (!has(near)) {
                fuzzing::Require(database::find(a_sorted, near) == nullptr, "found an identifier the table lacks");
            }
        }
    }
    if (a_sorted.empty()) {
        fuzzing::Require(database::find(a_sorted, 0) == nullptr, "found an identifier in an empty table");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
    fuzzing::InputReader input(a_data, a_size);
    const std::uint8_t control = input.Byte();
    const std::span<const std::uint8_t> file = input.Rest();

    const bool steam = (control & 0x02) != 0;
    REL::Version game(1, 9, 67, 0);
    if ((control & 0x01) == 0 && file.size() >= 20) {
        game = REL::Version(static_cast<std::uint16_t>(Le(file, 4, 2)), static_cast<std::uint16_t>(Le(file, 8, 2)),
                            static_cast<std::uint16_t>(Le(file, 12, 2)), static_cast<std::uint16_t>(Le(file, 16, 2)));
    }
    const database::source_info source{
        steam ? "C:\\Games\\Starfield\\Data\\SFSE\\Plugins\\versionlib-" + game.string("-") + ".bin"
              : "C:\\Games\\Starfield\\Data\\SFSE\\Plugins\\versionlib-" + game.string("-") + "-1.bin",
        game, steam ? "Steam" : "Microsoft Store"};

    const Reading expected = ReadByTheFormat(file, source);

    // The whole load in memory.
    const database::decode_result decoded = database::decode(file, source);
    fuzzing::Require(decoded.file.has_value() != decoded.error.has_value(), "decode gave both or neither");
    CheckSame(expected, decoded.error, decoded.file ? decoded.file->table : std::vector<entry_t>{}, "decode");
    if (decoded.file) {
        fuzzing::Require(decoded.file->table.size() == decoded.file->header.address_count,
                         "table size differs from the address count");
        CheckSearch(decoded.file->table);
    }

    // The loader's way: the header from a stream, the version check, then the records into a table
    // of the promised size. A count beyond what the file can hold (a record is at least one byte)
    // must fail whatever the stream, so the big table is not made for it.
    const std::size_t step = control >> 2;
    std::istringstream stream(std::string(file.begin(), file.end()));
    database::stream_source streamed(stream);
    TrickleSource trickled(file, step);
    database::byte_source& bytes = step == 0 ? static_cast<database::byte_source&>(streamed) : trickled;
    database::istream_t in(bytes);
    database::header_t header;
    std::optional<database::failure> failure = header.read(in, source);
    std::vector<entry_t> table;
    if (!failure && header.version != source.game_version) {
        failure = database::failure{failure_kind::version_mismatch, database::messages::version_mismatch(header.version)};
    }
    if (!failure && header.address_count <= file.size()) {
        table.resize(header.address_count);
        failure = database::unpack(in, header, table, source);
        if (!failure) {
            database::sort_by_id(table);
        }
    }
    if (!failure && header.address_count > file.size()) {
        fuzzing::Require(expected.kind.has_value(), "a count beyond the file's size decoded");
        return 0;
    }
    CheckSame(expected, failure, table, step == 0 ? "header and records from a std::istream" : "header and records in pieces");
    if (!failure) {
        CheckSearch(table);
    }
    return 0;
}

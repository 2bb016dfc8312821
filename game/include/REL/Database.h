#pragma once
// The address library file: header, records and the decoded table. Needs no operating system, so
// it can be fuzzed natively; every failure comes back as a value carrying the exact message that
// the game binding reports as fatal.
//
// File (all numbers little-endian, no gaps): i32 format (2), i32 major, minor, patch, build (low
// 16 bits used), u32 name length N, N name bytes, u32 pointer size, u32 address count, then that
// many records: a type byte (bits 0-3 identifier code 0-7, bits 4-6 offset code, bit 7 scaled),
// the identifier's operand, the offset's operand.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "REL/Version.h"

namespace REL::database {

// The only file format this reader understands, also named in its messages.
inline constexpr std::uint32_t kFormat = 2;

// One table entry as it lies in the shared mapping: 16 bytes, identifier then offset.
struct entry_t {
    std::uint64_t id;
    std::uint64_t offset;

    friend bool operator==(const entry_t&, const entry_t&) = default;
};
static_assert(sizeof(entry_t) == 16, "the shared mapping's layout is fixed");

enum class failure_kind {
    truncated,            // the file ended (or could not be read) before a value was complete
    unsupported_format,   // the format field is not 2
    version_mismatch,     // the file is for another game version
    unhandled_type,       // a record's identifier code is above 7
    zero_pointer_size,    // a scaled record in a file whose pointer size is 0
};

struct failure {
    failure_kind kind;
    std::string message;  // the text of the fatal report
};

// What the messages say about the file being read.
struct source_info {
    std::string path;                 // UTF-8, or "<unknown filename>"
    Version game_version;             // the running game's version
    std::string_view platform_name;   // "Steam" or "Microsoft Store"
};

// The fatal messages, composed exactly as reported.
namespace messages {
std::string truncated(const source_info& a_source);
std::string unsupported_format(std::uint32_t a_format);
std::string version_mismatch(const Version& a_fileVersion);
std::string id_not_found(std::uint64_t a_id);
inline constexpr std::string_view unhandled_type = "unhandled type";
inline constexpr std::string_view zero_pointer_size =
    "Address library file has a pointer size of 0, so its scaled offsets cannot be decoded.";
}  // namespace messages

// Where the bytes come from. read() fills up to a_size bytes and returns how many it gave; fewer
// than asked only at the end of the data or on a read error (both end the decoding).
class byte_source {
public:
    virtual ~byte_source() = default;
    virtual std::size_t read(std::uint8_t* a_out, std::size_t a_size) = 0;
};

// Bytes in memory. The span must outlive the source.
class span_source final : public byte_source {
public:
    explicit span_source(std::span<const std::uint8_t> a_bytes) noexcept : m_rest(a_bytes) {}
    std::size_t read(std::uint8_t* a_out, std::size_t a_size) override;

private:
    std::span<const std::uint8_t> m_rest;
};

// A binary std::istream (for instance an unbuffered std::ifstream). The stream must outlive it.
class stream_source final : public byte_source {
public:
    explicit stream_source(std::istream& a_stream) noexcept : m_stream(a_stream) {}
    std::size_t read(std::uint8_t* a_out, std::size_t a_size) override;

private:
    std::istream& m_stream;
};

// A binary input stream over a byte source. Header fields are read with exactly the bytes they
// need, so a reader that stops after the header has taken nothing more from the source; the
// records are read through a buffer in large blocks.
class istream_t {
public:
    explicit istream_t(byte_source& a_source) : m_source(a_source) {}
    istream_t(const istream_t&) = delete;
    istream_t& operator=(const istream_t&) = delete;

    // Fills a_out with a_size bytes; false if the source ends first.
    bool read(void* a_out, std::size_t a_size);
    // Passes over a_size bytes without keeping them; false if the source ends first.
    bool skip(std::uint64_t a_size);
    bool read_u32(std::uint32_t& a_value);

    // Makes at least a_size bytes (fewer only at the end of the source) lie contiguously at
    // data(); returns how many do. a_size is at most kBlock.
    std::size_t ensure(std::size_t a_size);
    const std::uint8_t* data() const noexcept { return m_buffer.data() + m_begin; }
    void consume(std::size_t a_size) noexcept { m_begin += a_size; }

    static constexpr std::size_t kBlock = 1 << 16;
    // Readable bytes past data() + ensure(): a decoder may load 8 bytes at any operand of a
    // record that starts inside the data.
    static constexpr std::size_t kSlack = 16;

private:
    std::size_t buffered() const noexcept { return m_end - m_begin; }

    byte_source& m_source;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_exhausted = false;
};

// The file header.
struct header_t {
    // Reads the header: the format first (not 2: unsupported_format, nothing more read), then the
    // version, name, pointer size and address count. Gives the failure, or nothing on success.
    std::optional<failure> read(istream_t& a_in, const source_info& a_source);

    // The bytes the header takes in the file.
    std::uint64_t size() const noexcept { return 32 + std::uint64_t{name_length}; }

    std::uint32_t format = 0;
    Version version;
    std::uint32_t name_length = 0;
    char name[20]{};  // the first 19 bytes of the file's name field; the rest is passed over
    std::uint32_t pointer_size = 0;
    std::uint32_t address_count = 0;
};

// Whether a file of a_fileSize bytes can hold a_header's address count after its header: every
// record takes at least one byte. A count it cannot hold is the truncation failure, found before
// anything is sized by the count. Gives the failure, or nothing.
std::optional<failure> check_address_count(const header_t& a_header, std::uint64_t a_fileSize,
                                           const source_info& a_source);

// Decodes a_table.size() records, in file order, into a_table. Gives the failure, or nothing.
// On failure the content of a_table is unspecified.
std::optional<failure> unpack(istream_t& a_in, const header_t& a_header, std::span<entry_t> a_table,
                              const source_info& a_source);

// Puts the entries in ascending identifier order; a table that already is is left untouched
// after one pass.
void sort_by_id(std::span<entry_t> a_table) noexcept;

// The entry for a_id in a table sorted by identifier, or null. Bisection; no allocation.
const entry_t* find(std::span<const entry_t> a_table, std::uint64_t a_id) noexcept;

// The whole load without a shared mapping, for tests and fuzzing: header, version check against
// a_source.game_version, records, sort.
struct decoded_file {
    header_t header;
    std::vector<entry_t> table;
};
struct decode_result {
    std::optional<decoded_file> file;
    std::optional<failure> error;  // set exactly when file is not
};
decode_result decode(std::span<const std::uint8_t> a_bytes, const source_info& a_source);

}  // namespace REL::database

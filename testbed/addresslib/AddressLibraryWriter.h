#pragma once
// Writes address library files for tests and benchmarks. Needs no operating system.
//
//   testbed::addresslib::LibraryHeader header;
//   header.version = {1, 9, 71, 0};
//   auto bytes = testbed::addresslib::WriteAddressLibrary(header, {{34452, 0x1000}, {34453, 0x1010}});
//   testbed::addresslib::Save(bytes, dir / "versionlib-1-9-71-0.bin");
//
// File layout (all numbers little-endian, no padding):
//   i32 format, i32 major, i32 minor, i32 patch, i32 build, u32 name length N, N name bytes,
//   u32 pointer size, u32 address count, then the records.
// A record is one type byte (bits 0-3 identifier code, bits 4-6 offset code, bit 7 scaled), the
// identifier's operand, then the offset's operand. Codes, with "previous" the previous record's
// identifier, or its final offset (divided by the pointer size when this record is scaled):
//   0: u64 value   1: previous + 1 (no operand)   2: previous + u8   3: previous - u8
//   4: previous + u16   5: previous - u16   6: u16 value   7: u32 value
// A scaled record's offset value is multiplied by the pointer size. Arithmetic wraps modulo 2^64.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testbed::addresslib {

// One identifier and the offset it stands for.
struct Entry {
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
};

// The header fields. addressCount, when set, is written instead of the number of records (to
// make files that promise more or fewer records than they hold).
struct LibraryHeader {
    std::int32_t format = 2;
    std::array<std::int32_t, 4> version{1, 9, 71, 0};
    std::string name = "Starfield";
    std::uint32_t pointerSize = 8;
    std::optional<std::uint32_t> addressCount;
};

// How one record is written: the two codes (0 to 7) and the scaled bit.
struct Encoding {
    std::uint8_t idCode = 0;
    std::uint8_t offsetCode = 0;
    bool scaled = false;

    std::uint8_t TypeByte() const noexcept
    {
        return static_cast<std::uint8_t>((idCode & 0x0F) | ((offsetCode & 0x07) << 4) | (scaled ? 0x80 : 0));
    }
};

// What a policy sees when it chooses the encoding of one record.
struct RecordContext {
    std::size_t index = 0;            // position of the record in the file
    std::uint64_t previousId = 0;    // 0 before the first record
    std::uint64_t previousOffset = 0;
    std::uint32_t pointerSize = 8;
    Entry entry;
};

// Chooses an encoding for a record. The writer checks that it reproduces the entry.
using EncodingPolicy = std::function<Encoding(const RecordContext&)>;

// The operand that makes `a_code` yield `a_value` after `a_previous`, or nothing if the code cannot.
// Operand widths: code 0 eight bytes, 1 none, 2/3 one, 4/5/6 two, 7 four.
std::optional<std::uint64_t> OperandFor(std::uint8_t a_code, std::uint64_t a_previous, std::uint64_t a_value) noexcept;

// Whether `a_encoding` reproduces the entry of `a_context` (for a scaled encoding: the offset is a
// multiple of a non-zero pointer size).
bool CanEncode(const Encoding& a_encoding, const RecordContext& a_context) noexcept;

// The fewest bytes for every record, scaled where that is shorter. Never fails.
EncodingPolicy CompactPolicy();
// Code 0 for identifier and offset, unscaled: the longest form. Never fails.
EncodingPolicy AbsolutePolicy();
// Goes round every (identifier code, offset code, scaled) combination, taking for each record the
// next one in that round that can encode it, so a long enough file uses every code and scaled
// records. Falls back to code 0 when nothing in the round fits.
EncodingPolicy CyclingPolicy();

// Builds a file record by record. Not thread-safe; cheap to copy.
class AddressLibraryWriter {
public:
    explicit AddressLibraryWriter(LibraryHeader a_header);

    // Appends a record with the given encoding. Throws std::invalid_argument if it cannot
    // reproduce the entry (wrong code for the value, scaled with an unaligned offset or pointer
    // size 0, code above 7).
    void Add(const Entry& a_entry, const Encoding& a_encoding);
    // Appends a record with the policy's encoding (same exception).
    void Add(const Entry& a_entry, const EncodingPolicy& a_policy);
    // Appends bytes as they are (a malformed record, trailing data). Not counted as a record and
    // does not change the previous values.
    void AddRaw(std::span<const std::uint8_t> a_bytes);

    std::size_t RecordCount() const noexcept { return m_records; }
    // Offset in Bytes() where the records begin.
    std::size_t HeaderSize() const noexcept;
    // The whole file: header (count = records added unless the header sets one) and records.
    std::vector<std::uint8_t> Bytes() const;

private:
    LibraryHeader m_header;
    std::vector<std::uint8_t> m_body;
    std::size_t m_records = 0;
    std::uint64_t m_previousId = 0;
    std::uint64_t m_previousOffset = 0;
};

// The whole file for `a_entries`, in the given order, with the policy's encodings.
std::vector<std::uint8_t> WriteAddressLibrary(const LibraryHeader& a_header, std::span<const Entry> a_entries,
                                                const EncodingPolicy& a_policy = CompactPolicy());
std::vector<std::uint8_t> WriteAddressLibrary(const LibraryHeader& a_header, std::initializer_list<Entry> a_entries,
                                                const EncodingPolicy& a_policy = CompactPolicy());

// Writes bytes to a file, creating its folders. Throws std::runtime_error naming the path on failure.
void Save(std::span<const std::uint8_t> a_bytes, const std::filesystem::path& a_path);

}  // namespace testbed::addresslib

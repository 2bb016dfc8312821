#include "REL/Database.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace REL::database {
namespace messages {

std::string truncated(const source_info& a_source)
{
    return "Failed to locate an appropriate address library with the path: " + a_source.path +
           "\nThis means you are either missing the address library for this specific version of the game or "
           "running on unsupported platform.\nPlease continue to the mod page for address library to download an "
           "appropriate version or platform. \nIf one is not available, then it is likely that address library has "
           "not yet added support for this version of the game or this platform.\nCurrent version: " +
           a_source.game_version.string(".") + "\nCurrent platform: " + std::string(a_source.platform_name);
}

std::string unsupported_format(std::uint32_t a_format)
{
    return "Unsupported address library format: " + std::to_string(a_format) +
           "\nCompiled IDDatabase version: " + std::to_string(kFormat) +
           "\nThis means this script extender plugin is incompatible with the address library available for this "
           "version of the game, and thus does not support it.";
}

std::string version_mismatch(const Version& a_fileVersion)
{
    return "Address library version mismatch.\nRead-in: " + a_fileVersion.string(".");
}

std::string id_not_found(std::uint64_t a_id)
{
    return "Failed to find the id within the address library: " + std::to_string(a_id) +
           "\nCompiled IDDatabase version: " + std::to_string(kFormat) +
           "\nThis means this script extender plugin is incompatible with the address library for this version of "
           "the game, and thus does not support it.";
}

}  // namespace messages

namespace {

// Operand width of each code: 0 eight bytes, 1 none, 2/3 one, 4/5/6 two, 7 four.
constexpr std::uint8_t kWidth[8] = {8, 0, 1, 1, 2, 2, 2, 4};

// The longest record: a type byte and two eight-byte operands.
constexpr std::size_t kLongestRecord = 17;

inline std::uint64_t load_le(const std::uint8_t* a_bytes, std::size_t a_width) noexcept
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < a_width; ++i) {
        value |= std::uint64_t{a_bytes[i]} << (8 * i);
    }
    return value;
}

// Eight little-endian bytes in one load where the machine is little-endian.
inline std::uint64_t load_le64(const std::uint8_t* a_bytes) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t value;
        std::memcpy(&value, a_bytes, sizeof value);
        return value;
    } else {
        return load_le(a_bytes, 8);
    }
}

// Every code as one formula, so the record loop does not branch on the code (real files mix
// codes at random, and mispredicted branches would cost more than the arithmetic):
//   value = (previous & keep) + ((operand ^ flip) + negate) + one
struct code_rule {
    std::uint64_t operandMask;  // the operand's width as a mask of its bytes
    std::uint64_t keep;         // ~0 for codes relative to the previous value
    std::uint64_t flip;         // ~0 (and negate 1) for the subtracting codes
    std::uint64_t negate;
    std::uint64_t one;          // 1 for code 1
};

constexpr code_rule kRules[8] = {
    {~std::uint64_t{0}, 0, 0, 0, 0},   // 0: eight-byte value
    {0, ~std::uint64_t{0}, 0, 0, 1},   // 1: previous + 1
    {0xFF, ~std::uint64_t{0}, 0, 0, 0},  // 2: previous + u8
    {0xFF, ~std::uint64_t{0}, ~std::uint64_t{0}, 1, 0},  // 3: previous - u8
    {0xFFFF, ~std::uint64_t{0}, 0, 0, 0},  // 4: previous + u16
    {0xFFFF, ~std::uint64_t{0}, ~std::uint64_t{0}, 1, 0},  // 5: previous - u16
    {0xFFFF, 0, 0, 0, 0},              // 6: u16 value
    {0xFFFFFFFF, 0, 0, 0, 0},          // 7: u32 value
};

// a_operand points at 8 readable bytes; only the code's width of them counts.
inline std::uint64_t apply_code(std::uint8_t a_code, std::uint64_t a_previous, const std::uint8_t* a_operand) noexcept
{
    const code_rule& rule = kRules[a_code];
    const std::uint64_t operand = load_le64(a_operand) & rule.operandMask;
    return (a_previous & rule.keep) + ((operand ^ rule.flip) + rule.negate) + rule.one;
}

// The power of two that a pointer size is, as a shift, or -1.
inline int shift_of(std::uint64_t a_pointerSize) noexcept
{
    for (int shift = 0; shift < 64; ++shift) {
        if (a_pointerSize == (std::uint64_t{1} << shift)) {
            return shift;
        }
    }
    return -1;
}

failure truncated(const source_info& a_source)
{
    return {failure_kind::truncated, messages::truncated(a_source)};
}

}  // namespace

std::size_t span_source::read(std::uint8_t* a_out, std::size_t a_size)
{
    const std::size_t count = std::min(a_size, m_rest.size());
    if (count != 0) {
        std::memcpy(a_out, m_rest.data(), count);
    }
    m_rest = m_rest.subspan(count);
    return count;
}

std::size_t stream_source::read(std::uint8_t* a_out, std::size_t a_size)
{
    if (!m_stream.good()) {
        return 0;
    }
    m_stream.read(reinterpret_cast<char*>(a_out), static_cast<std::streamsize>(a_size));
    return static_cast<std::size_t>(m_stream.gcount());
}

bool istream_t::read(void* a_out, std::size_t a_size)
{
    auto* out = static_cast<std::uint8_t*>(a_out);
    const std::size_t fromBuffer = std::min(a_size, buffered());
    if (fromBuffer != 0) {
        std::memcpy(out, data(), fromBuffer);
        consume(fromBuffer);
    }
    std::size_t done = fromBuffer;
    // Straight from the source: a header read takes exactly its own bytes.
    while (done < a_size && !m_exhausted) {
        const std::size_t got = m_source.read(out + done, a_size - done);
        if (got == 0) {
            m_exhausted = true;
        }
        done += got;
    }
    return done == a_size;
}

bool istream_t::skip(std::uint64_t a_size)
{
    std::uint8_t scratch[4096];
    while (a_size != 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(a_size, sizeof scratch));
        if (!read(scratch, step)) {
            return false;
        }
        a_size -= step;
    }
    return true;
}

bool istream_t::read_u32(std::uint32_t& a_value)
{
    std::uint8_t bytes[4];
    if (!read(bytes, sizeof bytes)) {
        return false;
    }
    a_value = static_cast<std::uint32_t>(load_le(bytes, 4));
    return true;
}

std::size_t istream_t::ensure(std::size_t a_size)
{
    if (buffered() >= a_size || m_exhausted) {
        return buffered();
    }
    if (m_buffer.empty()) {
        // The slack past the fill limit lets a decoder load 8 bytes at any operand.
        m_buffer.resize(2 * kBlock + kSlack);
    }
    // Keep the unread tail, then fill the rest in one block-sized read when possible.
    const std::size_t tail = buffered();
    std::memmove(m_buffer.data(), data(), tail);
    m_begin = 0;
    m_end = tail;
    while (m_end < a_size && !m_exhausted) {
        const std::size_t got = m_source.read(m_buffer.data() + m_end, m_buffer.size() - kSlack - m_end);
        if (got == 0) {
            m_exhausted = true;
        }
        m_end += got;
    }
    return buffered();
}

std::optional<failure> header_t::read(istream_t& a_in, const source_info& a_source)
{
    if (!a_in.read_u32(format)) {
        return truncated(a_source);
    }
    if (format != kFormat) {
        return failure{failure_kind::unsupported_format, messages::unsupported_format(format)};
    }
    std::uint32_t parts[4];
    for (std::uint32_t& part : parts) {
        if (!a_in.read_u32(part)) {
            return truncated(a_source);
        }
    }
    version = Version(static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                      static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3]));
    std::uint32_t nameLength = 0;
    if (!a_in.read_u32(nameLength)) {
        return truncated(a_source);
    }
    name_length = nameLength;
    // Only the first 19 bytes are kept, but every byte is consumed to stay in step with the file.
    const std::size_t kept = std::min<std::size_t>(nameLength, sizeof name - 1);
    std::memset(name, 0, sizeof name);
    if (!a_in.read(name, kept) || !a_in.skip(nameLength - kept)) {
        return truncated(a_source);
    }
    if (!a_in.read_u32(pointer_size) || !a_in.read_u32(address_count)) {
        return truncated(a_source);
    }
    return std::nullopt;
}

std::optional<failure> check_address_count(const header_t& a_header, std::uint64_t a_fileSize,
                                           const source_info& a_source)
{
    if (a_fileSize < a_header.size() || a_fileSize - a_header.size() < a_header.address_count) {
        return truncated(a_source);
    }
    return std::nullopt;
}

namespace {

// The record loop; the previous values carry over between calls on the same file.
std::optional<failure> unpack_records(istream_t& a_in, std::uint64_t pointerSize, std::span<entry_t> a_table,
                                      const source_info& a_source, std::uint64_t& previousId,
                                      std::uint64_t& previousOffset)
{
    const int shift = shift_of(pointerSize);
    entry_t* out = a_table.data();
    entry_t* const end = out + a_table.size();
    while (out != end) {
        const std::size_t available = a_in.ensure(kLongestRecord);
        if (available < kLongestRecord) {
            // The end of the file is near: go record by record with every check.
            if (available == 0) {
                return truncated(a_source);
            }
            const std::uint8_t* record = a_in.data();
            const std::uint8_t type = record[0];
            const std::uint8_t idCode = type & 0x0F;
            if (idCode > 7) {
                return failure{failure_kind::unhandled_type, std::string(messages::unhandled_type)};
            }
            const std::size_t idEnd = 1 + kWidth[idCode];
            if (available < idEnd) {
                return truncated(a_source);
            }
            if ((type & 0x80) != 0 && pointerSize == 0) {
                return failure{failure_kind::zero_pointer_size, std::string(messages::zero_pointer_size)};
            }
            if (available < idEnd + kWidth[(type >> 4) & 0x07]) {
                return truncated(a_source);
            }
        }
        // At least one whole record lies in the buffer: decode every record that surely does
        // (a record is at most 17 bytes; the buffer's slack covers 8-byte loads past the data).
        const std::uint8_t* const start = a_in.data();
        std::size_t position = 0;
        std::uint64_t id = previousId;
        std::uint64_t offset = previousOffset;
        std::optional<failure> stop;
        do {
            const std::uint8_t* const record = start + position;
            const std::uint8_t type = record[0];
            const std::uint8_t idCode = type & 0x0F;
            if (idCode > 7) {
                stop = failure{failure_kind::unhandled_type, std::string(messages::unhandled_type)};
                break;
            }
            const std::uint8_t offsetCode = (type >> 4) & 0x07;
            const std::uint8_t* const offsetOperand = record + 1 + kWidth[idCode];
            id = apply_code(idCode, id, record + 1);
            if (shift >= 0) {
                // The usual pointer size, a power of two: scaling is a shift, by 0 when unscaled.
                const unsigned scale = static_cast<unsigned>(type >> 7) * static_cast<unsigned>(shift);
                offset = apply_code(offsetCode, offset >> scale, offsetOperand) << scale;
            } else if ((type & 0x80) == 0) {
                offset = apply_code(offsetCode, offset, offsetOperand);
            } else if (pointerSize != 0) {
                offset = apply_code(offsetCode, offset / pointerSize, offsetOperand) * pointerSize;
            } else {
                stop = failure{failure_kind::zero_pointer_size, std::string(messages::zero_pointer_size)};
                break;
            }
            position += 1 + kWidth[idCode] + kWidth[offsetCode];
            out->id = id;
            out->offset = offset;
            ++out;
        } while (out != end && position + kLongestRecord <= available);
        a_in.consume(position);
        previousId = id;
        previousOffset = offset;
        if (stop) {
            return stop;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<failure> unpack(istream_t& a_in, const header_t& a_header, std::span<entry_t> a_table,
                              const source_info& a_source)
{
    std::uint64_t previousId = 0;
    std::uint64_t previousOffset = 0;
    return unpack_records(a_in, a_header.pointer_size, a_table, a_source, previousId, previousOffset);
}

void sort_by_id(std::span<entry_t> a_table) noexcept
{
    const auto by_id = [](const entry_t& a_left, const entry_t& a_right) { return a_left.id < a_right.id; };
    if (!std::is_sorted(a_table.begin(), a_table.end(), by_id)) {
        std::sort(a_table.begin(), a_table.end(), by_id);
    }
}

const entry_t* find(std::span<const entry_t> a_table, std::uint64_t a_id) noexcept
{
    const auto it = std::lower_bound(a_table.begin(), a_table.end(), a_id,
                                     [](const entry_t& a_entry, std::uint64_t a_wanted) { return a_entry.id < a_wanted; });
    return it != a_table.end() && it->id == a_id ? &*it : nullptr;
}

decode_result decode(std::span<const std::uint8_t> a_bytes, const source_info& a_source)
{
    span_source source(a_bytes);
    istream_t in(source);
    decoded_file file;
    if (auto error = file.header.read(in, a_source)) {
        return {std::nullopt, std::move(error)};
    }
    if (file.header.version != a_source.game_version) {
        return {std::nullopt, failure{failure_kind::version_mismatch, messages::version_mismatch(file.header.version)}};
    }
    // The count comes from the file: grow the table with the records actually decoded, so a
    // count far beyond the file's size costs no more memory than the file holds records.
    constexpr std::size_t kChunk = 4096;
    std::uint64_t remaining = file.header.address_count;
    std::uint64_t previousId = 0;
    std::uint64_t previousOffset = 0;
    while (remaining != 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
        const std::size_t start = file.table.size();
        file.table.resize(start + step);
        if (auto error = unpack_records(in, file.header.pointer_size, std::span(file.table).subspan(start), a_source,
                                        previousId, previousOffset)) {
            return {std::nullopt, std::move(error)};
        }
        remaining -= step;
    }
    sort_by_id(file.table);
    return {std::move(file), std::nullopt};
}

}  // namespace REL::database

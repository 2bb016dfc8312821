/*
 * Builds an address library file in memory and writes it to disk. Each record is stored against
 * the one before it: a policy picks the codes, CanEncode checks them, OperandFor computes the
 * operands, and Add appends them to the body and moves the previous values on. Records must
 * therefore be added in file order. The header is put in front only when Bytes runs, because its
 * default address count is known only then.
 */
#include "AddressLibraryWriter.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace testbed::addresslib {
namespace {

// Bytes each code's operand takes; it must agree with the limits in OperandFor, or Add would cut
// off high bytes.
constexpr std::size_t OperandWidth(std::uint8_t a_code) noexcept
{
    constexpr std::size_t kWidths[8] = {8, 0, 1, 1, 2, 2, 2, 4};
    return kWidths[a_code & 7];
}

// Lowest byte first: 0x1234 with width 2 appends 0x34, 0x12. Width 0 appends nothing, which is how
// code 1 gets no operand. The width must not exceed 8, as a larger one would shift by 64 bits or
// more.
void AppendLittleEndian(std::vector<std::uint8_t>& a_out, std::uint64_t a_value, std::size_t a_width)
{
    for (std::size_t i = 0; i < a_width; ++i) {
        a_out.push_back(static_cast<std::uint8_t>(a_value >> (8 * i)));
    }
}

struct OffsetBase {
    std::uint64_t previous;
    std::uint64_t target;
};

// The pair of numbers an offset code works on: bytes when unscaled, pointer-sized units when
// scaled. The previous offset may be unaligned and is rounded down: with pointer size 8, previous
// 0x1004 and offset 0x1010 give 0x200 and 0x202.
std::optional<OffsetBase> FindOffsetBase(bool a_scaled, const RecordContext& a_context) noexcept
{
    if (!a_scaled) {
        return OffsetBase{a_context.previousOffset, a_context.entry.offset};
    }
    // The zero test must come first, since the remainder would divide by zero. An unaligned offset
    // is refused because multiplying back could not restore it.
    if (a_context.pointerSize == 0 || a_context.entry.offset % a_context.pointerSize != 0) {
        return std::nullopt;
    }
    return OffsetBase{a_context.previousOffset / a_context.pointerSize, a_context.entry.offset / a_context.pointerSize};
}

// The code of the shortest operand that yields `a_value` after `a_previous`.
std::uint8_t ShortestCode(std::uint64_t a_previous, std::uint64_t a_value) noexcept
{
    // Ordered by operand width (0, 1, 1, 2, 2, 2, 4, 8), so the first code that fits is a shortest
    // one. Code 0 fits any value and ends the search.
    constexpr std::uint8_t kByWidth[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (std::uint8_t code : kByWidth) {
        if (OperandFor(code, a_previous, a_value)) {
            return code;
        }
    }
    return 0;
}

}  // namespace

std::optional<std::uint64_t> OperandFor(std::uint8_t a_code, std::uint64_t a_previous, std::uint64_t a_value) noexcept
{
    // Unsigned subtraction wraps, so only a step in the right direction is small. From 100 to 98,
    // down is 2 and up is 2^64 - 2: code 3 fits and code 2 does not.
    const std::uint64_t up = a_value - a_previous;
    const std::uint64_t down = a_previous - a_value;
    switch (a_code) {
    case 0: return a_value;
    // The 0 only signals that the code fits; its operand width is 0, so nothing of it is written.
    case 1: return up == 1 ? std::optional<std::uint64_t>(0) : std::nullopt;
    case 2: return up <= 0xFF ? std::optional(up) : std::nullopt;
    case 3: return down <= 0xFF ? std::optional(down) : std::nullopt;
    case 4: return up <= 0xFFFF ? std::optional(up) : std::nullopt;
    case 5: return down <= 0xFFFF ? std::optional(down) : std::nullopt;
    case 6: return a_value <= 0xFFFF ? std::optional(a_value) : std::nullopt;
    case 7: return a_value <= 0xFFFFFFFF ? std::optional(a_value) : std::nullopt;
    default: return std::nullopt;
    }
}

bool CanEncode(const Encoding& a_encoding, const RecordContext& a_context) noexcept
{
    if (a_encoding.idCode > 7 || a_encoding.offsetCode > 7) {
        return false;
    }
    if (!OperandFor(a_encoding.idCode, a_context.previousId, a_context.entry.id)) {
        return false;
    }
    const auto base = FindOffsetBase(a_encoding.scaled, a_context);
    return base && OperandFor(a_encoding.offsetCode, base->previous, base->target).has_value();
}

EncodingPolicy CompactPolicy()
{
    return [](const RecordContext& context) {
        Encoding encoding;
        encoding.idCode = ShortestCode(context.previousId, context.entry.id);
        encoding.offsetCode = ShortestCode(context.previousOffset, context.entry.offset);
        if (const auto scaled = FindOffsetBase(true, context)) {
            const std::uint8_t code = ShortestCode(scaled->previous, scaled->target);
            // Strictly shorter, so a tie stays unscaled. With pointer size 8, going from 0x1000 to
            // 0x1400 is a step of 0x400 (two bytes) unscaled but 0x80 (one byte) scaled.
            if (OperandWidth(code) < OperandWidth(encoding.offsetCode)) {
                encoding.offsetCode = code;
                encoding.scaled = true;
            }
        }
        return encoding;
    };
}

EncodingPolicy AbsolutePolicy()
{
    // Takes 17 bytes a record: the type byte and two operands of eight.
    return [](const RecordContext&) { return Encoding{0, 0, false}; };
}

EncodingPolicy CyclingPolicy()
{
    // Shared so that copies of the policy keep going round the same cycle.
    auto next = std::make_shared<unsigned>(0);
    return [next](const RecordContext& context) {
        constexpr unsigned kCombinations = 8 * 8 * 2;
        for (unsigned step = 0; step < kCombinations; ++step) {
            // The identifier code changes fastest, then the offset code, then the scaled bit: pick
            // 75 is identifier code 3, offset code 1, scaled.
            const unsigned pick = (*next + step) % kCombinations;
            const Encoding encoding{static_cast<std::uint8_t>(pick % 8), static_cast<std::uint8_t>((pick / 8) % 8),
                                    pick >= 64};
            // The cycle moves on only past a combination that was used; those skipped on the way
            // wait for the next round.
            if (CanEncode(encoding, context)) {
                *next = pick + 1;
                return encoding;
            }
        }
        return Encoding{0, 0, false};
    };
}

AddressLibraryWriter::AddressLibraryWriter(LibraryHeader a_header) : m_header(std::move(a_header)) {}

void AddressLibraryWriter::Add(const Entry& a_entry, const Encoding& a_encoding)
{
    const RecordContext context{m_records, m_previousId, m_previousOffset, m_header.pointerSize, a_entry};
    // Checked before the body is touched, so a refused record leaves the writer as it was. It also
    // guarantees that the base and both operands dereferenced below exist.
    if (!CanEncode(a_encoding, context)) {
        throw std::invalid_argument("encoding cannot represent record " + std::to_string(m_records) + " (id " +
                                    std::to_string(a_entry.id) + ", offset " + std::to_string(a_entry.offset) + ")");
    }
    const auto base = FindOffsetBase(a_encoding.scaled, context);
    m_body.push_back(a_encoding.TypeByte());
    AppendLittleEndian(m_body, *OperandFor(a_encoding.idCode, m_previousId, a_entry.id), OperandWidth(a_encoding.idCode));
    AppendLittleEndian(m_body, *OperandFor(a_encoding.offsetCode, base->previous, base->target),
              OperandWidth(a_encoding.offsetCode));
    m_previousId = a_entry.id;
    // Kept in bytes even after a scaled record, because FindOffsetBase does the dividing for
    // whichever form the next record takes.
    m_previousOffset = a_entry.offset;
    ++m_records;
}

void AddressLibraryWriter::Add(const Entry& a_entry, const EncodingPolicy& a_policy)
{
    // The policy sees the same previous values the other Add then checks against, so its choice is
    // tested in the context it was made for.
    Add(a_entry, a_policy(RecordContext{m_records, m_previousId, m_previousOffset, m_header.pointerSize, a_entry}));
}

void AddressLibraryWriter::AddRaw(std::span<const std::uint8_t> a_bytes)
{
    m_body.insert(m_body.end(), a_bytes.begin(), a_bytes.end());
}

std::size_t AddressLibraryWriter::HeaderSize() const noexcept
{
    // Eight four-byte fields (format, four version parts, name length, pointer size, address
    // count) make 32; a nine-letter name gives 41. Must change together with the fields Bytes
    // writes.
    return 32 + m_header.name.size();
}

std::vector<std::uint8_t> AddressLibraryWriter::Bytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(HeaderSize() + m_body.size());
    AppendLittleEndian(out, static_cast<std::uint32_t>(m_header.format), 4);
    for (std::int32_t part : m_header.version) {
        AppendLittleEndian(out, static_cast<std::uint32_t>(part), 4);
    }
    AppendLittleEndian(out, m_header.name.size(), 4);
    out.insert(out.end(), m_header.name.begin(), m_header.name.end());
    AppendLittleEndian(out, m_header.pointerSize, 4);
    // A count set to 0 is still written as 0; only an unset one falls back to the number of
    // records, which leaves out raw bytes.
    AppendLittleEndian(out, m_header.addressCount.value_or(static_cast<std::uint32_t>(m_records)), 4);
    out.insert(out.end(), m_body.begin(), m_body.end());
    return out;
}

std::vector<std::uint8_t> WriteAddressLibrary(const LibraryHeader& a_header, std::span<const Entry> a_entries,
                                                const EncodingPolicy& a_policy)
{
    AddressLibraryWriter writer(a_header);
    for (const Entry& entry : a_entries) {
        writer.Add(entry, a_policy);
    }
    return writer.Bytes();
}

std::vector<std::uint8_t> WriteAddressLibrary(const LibraryHeader& a_header, std::initializer_list<Entry> a_entries,
                                                const EncodingPolicy& a_policy)
{
    return WriteAddressLibrary(a_header, std::span<const Entry>(a_entries.begin(), a_entries.size()), a_policy);
}

void Save(std::span<const std::uint8_t> a_bytes, const std::filesystem::path& a_path)
{
    // A folder that could not be created is not reported here; opening the file then fails and the
    // check at the end throws.
    std::error_code ignored;
    if (a_path.has_parent_path()) {
        std::filesystem::create_directories(a_path.parent_path(), ignored);
    }
    std::ofstream file(a_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(a_bytes.data()), static_cast<std::streamsize>(a_bytes.size()));
    // Closed before the check because buffered bytes may reach the disk only now, and a failed
    // flush shows in the stream's state.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write address library file " + a_path.string());
    }
}

}  // namespace testbed::addresslib

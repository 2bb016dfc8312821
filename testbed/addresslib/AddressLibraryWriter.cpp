#include "AddressLibraryWriter.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace testbed::addresslib {
namespace {

constexpr std::size_t operand_width(std::uint8_t code) noexcept
{
    constexpr std::size_t widths[8] = {8, 0, 1, 1, 2, 2, 2, 4};
    return widths[code & 7];
}

void append_le(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

struct OffsetBase {
    std::uint64_t previous;
    std::uint64_t target;
};

std::optional<OffsetBase> offset_base(bool scaled, const RecordContext& context) noexcept
{
    if (!scaled) {
        return OffsetBase{context.previous_offset, context.entry.offset};
    }
    if (context.pointer_size == 0 || context.entry.offset % context.pointer_size != 0) {
        return std::nullopt;
    }
    return OffsetBase{context.previous_offset / context.pointer_size, context.entry.offset / context.pointer_size};
}

// The code of the shortest operand that yields `value` after `previous`.
std::uint8_t shortest_code(std::uint64_t previous, std::uint64_t value) noexcept
{
    constexpr std::uint8_t by_width[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (std::uint8_t code : by_width) {
        if (operand_for(code, previous, value)) {
            return code;
        }
    }
    return 0;
}

}  // namespace

std::optional<std::uint64_t> operand_for(std::uint8_t code, std::uint64_t previous, std::uint64_t value) noexcept
{
    const std::uint64_t up = value - previous;
    const std::uint64_t down = previous - value;
    switch (code) {
    case 0: return value;
    case 1: return up == 1 ? std::optional<std::uint64_t>(0) : std::nullopt;
    case 2: return up <= 0xFF ? std::optional(up) : std::nullopt;
    case 3: return down <= 0xFF ? std::optional(down) : std::nullopt;
    case 4: return up <= 0xFFFF ? std::optional(up) : std::nullopt;
    case 5: return down <= 0xFFFF ? std::optional(down) : std::nullopt;
    case 6: return value <= 0xFFFF ? std::optional(value) : std::nullopt;
    case 7: return value <= 0xFFFFFFFF ? std::optional(value) : std::nullopt;
    default: return std::nullopt;
    }
}

bool can_encode(const Encoding& encoding, const RecordContext& context) noexcept
{
    if (encoding.id_code > 7 || encoding.offset_code > 7) {
        return false;
    }
    if (!operand_for(encoding.id_code, context.previous_id, context.entry.id)) {
        return false;
    }
    const auto base = offset_base(encoding.scaled, context);
    return base && operand_for(encoding.offset_code, base->previous, base->target).has_value();
}

EncodingPolicy compact_policy()
{
    return [](const RecordContext& context) {
        Encoding encoding;
        encoding.id_code = shortest_code(context.previous_id, context.entry.id);
        encoding.offset_code = shortest_code(context.previous_offset, context.entry.offset);
        if (const auto scaled = offset_base(true, context)) {
            const std::uint8_t code = shortest_code(scaled->previous, scaled->target);
            if (operand_width(code) < operand_width(encoding.offset_code)) {
                encoding.offset_code = code;
                encoding.scaled = true;
            }
        }
        return encoding;
    };
}

EncodingPolicy absolute_policy()
{
    return [](const RecordContext&) { return Encoding{0, 0, false}; };
}

EncodingPolicy cycling_policy()
{
    // Shared so that copies of the policy keep going round the same cycle.
    auto next = std::make_shared<unsigned>(0);
    return [next](const RecordContext& context) {
        constexpr unsigned combinations = 8 * 8 * 2;
        for (unsigned step = 0; step < combinations; ++step) {
            const unsigned pick = (*next + step) % combinations;
            const Encoding encoding{static_cast<std::uint8_t>(pick % 8), static_cast<std::uint8_t>((pick / 8) % 8),
                                    pick >= 64};
            if (can_encode(encoding, context)) {
                *next = pick + 1;
                return encoding;
            }
        }
        return Encoding{0, 0, false};
    };
}

AddressLibraryWriter::AddressLibraryWriter(LibraryHeader header) : m_header(std::move(header)) {}

void AddressLibraryWriter::add(const Entry& entry, const Encoding& encoding)
{
    const RecordContext context{m_records, m_previousId, m_previousOffset, m_header.pointer_size, entry};
    if (!can_encode(encoding, context)) {
        throw std::invalid_argument("encoding cannot represent record " + std::to_string(m_records) + " (id " +
                                    std::to_string(entry.id) + ", offset " + std::to_string(entry.offset) + ")");
    }
    const auto base = offset_base(encoding.scaled, context);
    m_body.push_back(encoding.type_byte());
    append_le(m_body, *operand_for(encoding.id_code, m_previousId, entry.id), operand_width(encoding.id_code));
    append_le(m_body, *operand_for(encoding.offset_code, base->previous, base->target),
              operand_width(encoding.offset_code));
    m_previousId = entry.id;
    m_previousOffset = entry.offset;
    ++m_records;
}

void AddressLibraryWriter::add(const Entry& entry, const EncodingPolicy& policy)
{
    add(entry, policy(RecordContext{m_records, m_previousId, m_previousOffset, m_header.pointer_size, entry}));
}

void AddressLibraryWriter::add_raw(std::span<const std::uint8_t> bytes)
{
    m_body.insert(m_body.end(), bytes.begin(), bytes.end());
}

std::size_t AddressLibraryWriter::header_size() const noexcept
{
    return 32 + m_header.name.size();
}

std::vector<std::uint8_t> AddressLibraryWriter::bytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(header_size() + m_body.size());
    append_le(out, static_cast<std::uint32_t>(m_header.format), 4);
    for (std::int32_t part : m_header.version) {
        append_le(out, static_cast<std::uint32_t>(part), 4);
    }
    append_le(out, m_header.name.size(), 4);
    out.insert(out.end(), m_header.name.begin(), m_header.name.end());
    append_le(out, m_header.pointer_size, 4);
    append_le(out, m_header.address_count.value_or(static_cast<std::uint32_t>(m_records)), 4);
    out.insert(out.end(), m_body.begin(), m_body.end());
    return out;
}

std::vector<std::uint8_t> write_address_library(const LibraryHeader& header, std::span<const Entry> entries,
                                                const EncodingPolicy& policy)
{
    AddressLibraryWriter writer(header);
    for (const Entry& entry : entries) {
        writer.add(entry, policy);
    }
    return writer.bytes();
}

std::vector<std::uint8_t> write_address_library(const LibraryHeader& header, std::initializer_list<Entry> entries,
                                                const EncodingPolicy& policy)
{
    return write_address_library(header, std::span<const Entry>(entries.begin(), entries.size()), policy);
}

void save(std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
{
    std::error_code ignored;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write address library file " + path.string());
    }
}

}  // namespace testbed::addresslib

#include "AddressLibraryWriter.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace testbed::addresslib {
namespace {

constexpr std::size_t OperandWidth(std::uint8_t code) noexcept
{
    constexpr std::size_t widths[8] = {8, 0, 1, 1, 2, 2, 2, 4};
    return widths[code & 7];
}

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

struct OffsetBase {
    std::uint64_t previous;
    std::uint64_t target;
};

std::optional<OffsetBase> FindOffsetBase(bool scaled, const RecordContext& context) noexcept
{
    if (!scaled) {
        return OffsetBase{context.previousOffset, context.entry.offset};
    }
    if (context.pointerSize == 0 || context.entry.offset % context.pointerSize != 0) {
        return std::nullopt;
    }
    return OffsetBase{context.previousOffset / context.pointerSize, context.entry.offset / context.pointerSize};
}

// The code of the shortest operand that yields `value` after `previous`.
std::uint8_t ShortestCode(std::uint64_t previous, std::uint64_t value) noexcept
{
    constexpr std::uint8_t by_width[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (std::uint8_t code : by_width) {
        if (OperandFor(code, previous, value)) {
            return code;
        }
    }
    return 0;
}

}  // namespace

std::optional<std::uint64_t> OperandFor(std::uint8_t code, std::uint64_t previous, std::uint64_t value) noexcept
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

bool CanEncode(const Encoding& encoding, const RecordContext& context) noexcept
{
    if (encoding.idCode > 7 || encoding.offsetCode > 7) {
        return false;
    }
    if (!OperandFor(encoding.idCode, context.previousId, context.entry.id)) {
        return false;
    }
    const auto base = FindOffsetBase(encoding.scaled, context);
    return base && OperandFor(encoding.offsetCode, base->previous, base->target).has_value();
}

EncodingPolicy CompactPolicy()
{
    return [](const RecordContext& context) {
        Encoding encoding;
        encoding.idCode = ShortestCode(context.previousId, context.entry.id);
        encoding.offsetCode = ShortestCode(context.previousOffset, context.entry.offset);
        if (const auto scaled = FindOffsetBase(true, context)) {
            const std::uint8_t code = ShortestCode(scaled->previous, scaled->target);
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
    return [](const RecordContext&) { return Encoding{0, 0, false}; };
}

EncodingPolicy CyclingPolicy()
{
    // Shared so that copies of the policy keep going round the same cycle.
    auto next = std::make_shared<unsigned>(0);
    return [next](const RecordContext& context) {
        constexpr unsigned kCombinations = 8 * 8 * 2;
        for (unsigned step = 0; step < kCombinations; ++step) {
            const unsigned pick = (*next + step) % kCombinations;
            const Encoding encoding{static_cast<std::uint8_t>(pick % 8), static_cast<std::uint8_t>((pick / 8) % 8),
                                    pick >= 64};
            if (CanEncode(encoding, context)) {
                *next = pick + 1;
                return encoding;
            }
        }
        return Encoding{0, 0, false};
    };
}

AddressLibraryWriter::AddressLibraryWriter(LibraryHeader header) : m_header(std::move(header)) {}

void AddressLibraryWriter::Add(const Entry& entry, const Encoding& encoding)
{
    const RecordContext context{m_records, m_previousId, m_previousOffset, m_header.pointerSize, entry};
    if (!CanEncode(encoding, context)) {
        throw std::invalid_argument("encoding cannot represent record " + std::to_string(m_records) + " (id " +
                                    std::to_string(entry.id) + ", offset " + std::to_string(entry.offset) + ")");
    }
    const auto base = FindOffsetBase(encoding.scaled, context);
    m_body.push_back(encoding.TypeByte());
    AppendLittleEndian(m_body, *OperandFor(encoding.idCode, m_previousId, entry.id), OperandWidth(encoding.idCode));
    AppendLittleEndian(m_body, *OperandFor(encoding.offsetCode, base->previous, base->target),
              OperandWidth(encoding.offsetCode));
    m_previousId = entry.id;
    m_previousOffset = entry.offset;
    ++m_records;
}

void AddressLibraryWriter::Add(const Entry& entry, const EncodingPolicy& policy)
{
    Add(entry, policy(RecordContext{m_records, m_previousId, m_previousOffset, m_header.pointerSize, entry}));
}

void AddressLibraryWriter::AddRaw(std::span<const std::uint8_t> bytes)
{
    m_body.insert(m_body.end(), bytes.begin(), bytes.end());
}

std::size_t AddressLibraryWriter::HeaderSize() const noexcept
{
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
    AppendLittleEndian(out, m_header.addressCount.value_or(static_cast<std::uint32_t>(m_records)), 4);
    out.insert(out.end(), m_body.begin(), m_body.end());
    return out;
}

std::vector<std::uint8_t> WriteAddressLibrary(const LibraryHeader& header, std::span<const Entry> entries,
                                                const EncodingPolicy& policy)
{
    AddressLibraryWriter writer(header);
    for (const Entry& entry : entries) {
        writer.Add(entry, policy);
    }
    return writer.Bytes();
}

std::vector<std::uint8_t> WriteAddressLibrary(const LibraryHeader& header, std::initializer_list<Entry> entries,
                                                const EncodingPolicy& policy)
{
    return WriteAddressLibrary(header, std::span<const Entry>(entries.begin(), entries.size()), policy);
}

void Save(std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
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

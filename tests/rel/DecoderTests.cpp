// The address library decoder on bytes in memory: record codes, header, every failure message,
// and the search. No operating system involved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/Database.h"

namespace {

using REL::Version;
using REL::database::decode;
using REL::database::entry_t;
using REL::database::failure_kind;
using REL::database::source_info;
namespace messages = REL::database::messages;
namespace writer = testbed::addresslib;

using Bytes = std::vector<std::uint8_t>;

// This must equal the version that HeaderForGame writes. If the two differ, decode reports a
// version mismatch before any table can be checked.
const Version kGame(1, 9, 67, 0);
// Nothing is opened at this path. The path, version and platform go into the text of the truncated
// message, which is why the tests can compare that message exactly.
const source_info kSource{"C:\\game\\Data\\SFSE\\Plugins\\versionlib-1-9-67-0-1.bin", kGame, "Microsoft Store"};

// The pointer size is a parameter because scaled records count offsets in units of it, and zero is
// a case of its own.
writer::LibraryHeader HeaderForGame(std::uint32_t a_pointerSize = 8)
{
    writer::LibraryHeader header;
    header.version = {1, 9, 67, 0};
    header.pointerSize = a_pointerSize;
    return header;
}

// A file with the given record bytes and record count.
Bytes FileWithRecords(std::uint32_t a_count, const Bytes& a_records, std::uint32_t a_pointerSize = 8)
{
    writer::LibraryHeader header = HeaderForGame(a_pointerSize);
    // The count is set apart from the record bytes, so a test can promise more records than it
    // supplies or leave bytes over after the last one.
    header.addressCount = a_count;
    writer::AddressLibraryWriter file(header);
    file.AddRaw(a_records);
    return file.Bytes();
}

// Puts the low byte first: 0x0102 with width 2 gives 02 01. Bytes above a_width are dropped, and
// a_width must not exceed 8 because the shift has to stay below 64.
Bytes LittleEndian(std::uint64_t a_value, int a_width)
{
    Bytes out;
    for (int i = 0; i < a_width; ++i) {
        out.push_back(static_cast<std::uint8_t>(a_value >> (8 * i)));
    }
    return out;
}

// Joins the parts in the order given. An inner brace list becomes literal bytes, so {0x22, 5,
// 0x10} is a type byte, an identifier operand and an offset operand.
Bytes Cat(std::initializer_list<Bytes> a_parts)
{
    Bytes out;
    for (const Bytes& part : a_parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// An absolute first record (type 0x00): sets the previous identifier and offset.
Bytes Absolute(std::uint64_t a_id, std::uint64_t a_offset)
{
    // Seventeen bytes: the type byte, eight for the identifier, eight for the offset. The top bit
    // of the type is clear, so the offset is taken as it stands and not multiplied by the pointer
    // size.
    return Cat({{0x00}, LittleEndian(a_id, 8), LittleEndian(a_offset, 8)});
}

// The casts let plain integer literals stand in expectations without signed and unsigned
// comparisons.
MATCHER_P2(Entry, id, offset, "")
{
    return arg.id == static_cast<std::uint64_t>(id) && arg.offset == static_cast<std::uint64_t>(offset);
}

// One decoder run: pointerSize and count go into the header, records follow it as raw bytes. The
// expected pairs are in table order, which can differ from the order of the records in the file.
struct RecordCase {
    const char* name;
    std::uint32_t pointerSize;
    std::uint32_t count;
    Bytes records;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;  // in ascending identifier order
};

// The largest 64-bit value, used where identifiers and offsets wrap around: subtracting 1 from
// zero gives kTop, and adding 1 to kTop gives zero.
constexpr std::uint64_t kTop = ~std::uint64_t{0};

// The low four bits of a type byte choose the identifier code, the next three the offset code, and
// the top bit scales the offset. In 0x62, code 2 adds the byte 7 to identifier 100, and code 6
// reads the offset 0x4321. A scaled record divides the previous offset by the pointer size,
// applies the code and multiplies back: 0x91 after 0x1004 with size 8 gives 0x200, then 0x201,
// then 0x1008. Previous values start at zero.
const RecordCase kRecordCases[] = {
    {"code 0 reads eight-byte operands", 8, 1, Absolute(0x0102030405060708, 0x1122334455667788),
     {{0x0102030405060708, 0x1122334455667788}}},
    {"code 1 adds one to zero before the first record", 8, 1, {0x11}, {{1, 1}}},
    {"code 2 adds one byte", 8, 2, Cat({Absolute(100, 0x1000), {0x22, 5, 0x10}}), {{100, 0x1000}, {105, 0x1010}}},
    {"code 3 subtracts one byte", 8, 2, Cat({Absolute(100, 0x1000), {0x33, 5, 0x10}}), {{95, 0x0FF0}, {100, 0x1000}}},
    {"code 4 adds two bytes", 8, 2, Cat({Absolute(100, 0x1000), {0x44}, LittleEndian(0x0102, 2), LittleEndian(0x0304, 2)}),
     {{100, 0x1000}, {100 + 0x0102, 0x1000 + 0x0304}}},
    {"code 5 subtracts two bytes", 8, 2, Cat({Absolute(1000, 0x1000), {0x55}, LittleEndian(0x0102, 2), LittleEndian(0x0304, 2)}),
     {{1000 - 0x0102, 0x1000 - 0x0304}, {1000, 0x1000}}},
    {"code 6 reads a two-byte value", 8, 2, Cat({Absolute(1, 0x9000), {0x66}, LittleEndian(0x1234, 2), LittleEndian(0x5678, 2)}),
     {{1, 0x9000}, {0x1234, 0x5678}}},
    {"code 7 reads a four-byte value", 8, 2,
     Cat({Absolute(1, 0x9000), {0x77}, LittleEndian(0x89ABCDEF, 4), LittleEndian(0x01020304, 4)}), {{1, 0x9000}, {0x89ABCDEF, 0x01020304}}},
    {"identifier and offset codes come from their own bits", 8, 2,
     Cat({Absolute(100, 0x1000), {0x62, 7}, LittleEndian(0x4321, 2)}), {{100, 0x1000}, {107, 0x4321}}},
    {"offset code 0 after identifier code 7", 8, 1, Cat({{0x07}, LittleEndian(0x10, 4), LittleEndian(0x123456789A, 8)}),
     {{0x10, 0x123456789A}}},
    {"scaled code 1 after 0x1000 with pointer size 8 gives 0x1008", 8, 2, Cat({Absolute(1, 0x1000), {0x91}}),
     {{1, 0x1000}, {2, 0x1008}}},
    {"scaled code 2 adds pointer-size units", 8, 2, Cat({Absolute(1, 0x1000), {0xA1, 3}}), {{1, 0x1000}, {2, 0x1018}}},
    {"scaled code 3 subtracts pointer-size units", 4, 2, Cat({Absolute(1, 0x1000), {0xB1, 3}}),
     {{1, 0x1000}, {2, 0x1000 - 12}}},
    {"scaled code 6 multiplies an absolute value", 8, 1, Cat({{0xE1}, LittleEndian(0x0010, 2)}), {{1, 0x80}}},
    {"scaled code 0 multiplies an eight-byte value", 8, 1, Cat({{0x81}, LittleEndian(0x10, 8)}), {{1, 0x80}}},
    {"scaled division of an unaligned previous offset truncates", 8, 2, Cat({Absolute(1, 0x1004), {0x91}}),
     {{1, 0x1004}, {2, 0x1008}}},
    {"the previous offset after a scaled record is the multiplied one", 8, 3,
     Cat({Absolute(1, 0x1000), {0x91}, {0x11}}), {{1, 0x1000}, {2, 0x1008}, {3, 0x1009}}},
    {"codes 3 below zero wrap around", 8, 1, {0x33, 1, 2}, {{kTop, kTop - 1}}},
    {"codes 5 below zero wrap around", 8, 1, Cat({{0x55}, LittleEndian(0x0102, 2), LittleEndian(0x0001, 2)}),
     {{kTop - 0x0101, kTop}}},
    {"codes 1 and 2 above the top wrap around", 8, 2, Cat({Absolute(kTop, kTop - 1), {0x21, 3}}),
     {{0, 1}, {kTop, kTop - 1}}},
    {"records out of order are sorted, previous is the record before", 8, 4,
     Cat({{0x66}, LittleEndian(30, 2), LittleEndian(0x300, 2), {0x66}, LittleEndian(10, 2), LittleEndian(0x100, 2), {0x11}, {0x66}, LittleEndian(20, 2), LittleEndian(0x200, 2)}),
     {{10, 0x100}, {11, 0x101}, {20, 0x200}, {30, 0x300}}},
    {"bytes after the last record are not read", 8, 1, Cat({{0x11}, {0xFF, 0xFF, 0xFF}}), {{1, 1}}},
};

TEST(AddressLibraryRecords, DecodeEveryCode)
{
    for (const RecordCase& test : kRecordCases) {
        SCOPED_TRACE(test.name);
        const auto result = decode(FileWithRecords(test.count, test.records, test.pointerSize), kSource);
        // The streamed message is evaluated only on failure, when the error is there to read.
        // Stopping here also keeps the check below from reading a table that does not exist.
        ASSERT_TRUE(result.file) << result.error->message;
        // The number of entries differs from case to case, so the matchers are collected at run
        // time. ElementsAreArray then demands the same length and order, which also proves the
        // sorting.
        std::vector<::testing::Matcher<const entry_t&>> expected;
        for (const auto& [id, offset] : test.expected) {
            expected.push_back(Entry(id, offset));
        }
        EXPECT_THAT(result.file->table, ::testing::ElementsAreArray(expected));
    }
}

// Sixteen zeros cover the longest record, two eight-byte operands. Shorter records leave some
// unread, which is allowed after the last record.
TEST(AddressLibraryRecords, EveryTypeByteOnce)
{
    // Operands of zeros are valid for every code, so only the type byte decides.
    const Bytes zeros(16, 0);
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned type = 0; type < 256; ++type) {
        for (std::uint32_t pointerSize : {8u, 0u}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", pointer size " + std::to_string(pointerSize));
            const auto result = decode(FileWithRecords(1, Cat({{static_cast<std::uint8_t>(type)}, zeros}), pointerSize),
                                       kSource);
            // This test comes first because an unknown identifier code outranks a zero pointer
            // size: type 0x88 with pointer size 0 is expected to be an unhandled type.
            if ((type & 0x0F) > 7) {
                ASSERT_TRUE(result.error);
                EXPECT_EQ(result.error->kind, failure_kind::unhandled_type);
                EXPECT_EQ(result.error->message, "unhandled type");
            } else if ((type & 0x80) != 0 && pointerSize == 0) {
                ASSERT_TRUE(result.error);
                EXPECT_EQ(result.error->kind, failure_kind::zero_pointer_size);
                EXPECT_EQ(result.error->message, messages::zero_pointer_size);
            } else {
                EXPECT_TRUE(result.file) << result.error->message;
            }
        }
    }
}

TEST(AddressLibraryRecords, PointerSizeZeroFailsOnlyAtTheFirstScaledRecord)
{
    const auto unscaled = decode(FileWithRecords(2, Cat({Absolute(1, 0x1000), {0x11}}), 0), kSource);
    ASSERT_TRUE(unscaled.file);
    EXPECT_THAT(unscaled.file->table, ::testing::ElementsAre(Entry(1, 0x1000), Entry(2, 0x1001)));

    // The first two records are the ones that just decoded. The scaled third one makes the whole
    // decode fail, with an error in place of a partial table.
    const auto scaled = decode(FileWithRecords(3, Cat({Absolute(1, 0x1000), {0x11}, {0x91}}), 0), kSource);
    ASSERT_TRUE(scaled.error);
    EXPECT_EQ(scaled.error->message, messages::zero_pointer_size);
}

TEST(AddressLibraryHeader, VersionKeepsLowSixteenBitsOfEachField)
{
    writer::LibraryHeader header;
    header.version = {0x10001, 9, -1, 0x7FFF0000};
    const Bytes bytes = writer::AddressLibraryWriter(header).Bytes();
    REL::database::span_source source(bytes);
    REL::database::istream_t in(source);
    REL::database::header_t read;
    // The header is read directly, since decode would stop at the mismatch with kGame. A result
    // that tests false means success. The fields 0x10001, 9, -1 and 0x7FFF0000 become 1, 9, 0xFFFF
    // and 0.
    ASSERT_FALSE(read.read(in, kSource));
    EXPECT_EQ(read.version, Version(1, 9, 0xFFFF, 0));
}

TEST(AddressLibraryHeader, NameOfAnyLengthIsConsumed)
{
    // The lengths lie on both sides of the 19 characters the header keeps.
    for (const std::string& name : {std::string(), std::string("Starfield"), std::string(19, 'n'), std::string(20, 'n'),
                                   std::string(300, 'n')}) {
        SCOPED_TRACE("name length " + std::to_string(name.size()));
        writer::LibraryHeader header = HeaderForGame();
        header.name = name;
        writer::AddressLibraryWriter file(header);
        // An absolute record depends on its position in the file: if part of a long name were left
        // unread, name bytes would be taken for the record and the entry would come out wrong.
        file.Add({34452, 0x1234}, writer::Encoding{0, 0, false});
        const auto result = decode(file.Bytes(), kSource);
        ASSERT_TRUE(result.file) << result.error->message;
        EXPECT_EQ(std::string(result.file->header.name), name.substr(0, 19));
        EXPECT_THAT(result.file->table, ::testing::ElementsAre(Entry(34452, 0x1234)));
    }
}

TEST(AddressLibraryHeader, FormatOtherThanTwoIsRejectedBeforeAnythingElse)
{
    for (const std::uint32_t format : {1u, 3u, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(format);
        // Nothing but the format field: the format is judged before the file is found too short.
        const auto result = decode(LittleEndian(format, 4), kSource);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, failure_kind::unsupported_format);
        EXPECT_EQ(result.error->message, messages::unsupported_format(format));
    }
}

TEST(AddressLibraryHeader, VersionOtherThanTheGameIsAMismatch)
{
    writer::LibraryHeader header = HeaderForGame();
    // Just the last field differs from the game's version, which is enough for a mismatch. The
    // message shows the version read from the file, not the game's.
    header.version = {1, 9, 67, 1};
    const auto result = decode(writer::AddressLibraryWriter(header).Bytes(), kSource);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, failure_kind::version_mismatch);
    EXPECT_EQ(result.error->message, "Address library version mismatch.\nRead-in: 1.9.67.1");
}

TEST(AddressLibraryHeader, HugeNameLengthIsAShortFileNotAnAllocation)
{
    writer::LibraryHeader header = HeaderForGame();
    Bytes bytes = writer::AddressLibraryWriter(header).Bytes();
    // The field starts at byte 20, after four bytes of format and four version fields of four
    // bytes. Filled with 0xFF, it claims a length far beyond the end of these bytes.
    bytes[20] = bytes[21] = bytes[22] = bytes[23] = 0xFF;  // the name length field
    const auto result = decode(bytes, kSource);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, failure_kind::truncated);
}

TEST(AddressLibraryFile, CutAtEveryByteIsAShortFile)
{
    writer::AddressLibraryWriter file(HeaderForGame());
    // The four records mix operand widths, so cuts fall inside operands of one, two, four and
    // eight bytes as well as between records.
    file.Add({100, 0x1000}, writer::Encoding{0, 0, false});
    // Scaled code 1: 0x1000 / 8 + 1 is 0x201, times 8 is 0x1008. The record is a lone type byte.
    file.Add({101, 0x1008}, writer::Encoding{1, 1, true});
    file.Add({300, 0x2000}, writer::Encoding{4, 7, false});
    // Steps back from the record before: 300 - 1 in one byte, 0x2000 - 0x100 in two. The table
    // therefore ends with 299 ahead of 300.
    file.Add({299, 0x1F00}, writer::Encoding{3, 5, false});
    const Bytes whole = file.Bytes();
    // Starts with an empty file. A cut between two records fails as well, because the header still
    // promises four.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const auto result = decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), kSource);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, failure_kind::truncated);
        EXPECT_EQ(result.error->message, messages::truncated(kSource));
    }
    // The uncut bytes must decode, which shows that the failures above came from the missing bytes
    // alone.
    const auto full = decode(whole, kSource);
    ASSERT_TRUE(full.file) << full.error->message;
    EXPECT_THAT(full.file->table,
                ::testing::ElementsAre(Entry(100, 0x1000), Entry(101, 0x1008), Entry(299, 0x1F00), Entry(300, 0x2000)));
}

TEST(AddressLibraryFile, CountBeyondTheRecordsIsAShortFile)
{
    // A record takes at least its type byte, so two bytes cannot hold a million of them.
    const auto result = decode(FileWithRecords(1000000, {0x11, 0x11}), kSource);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, failure_kind::truncated);
}

TEST(AddressLibraryMessages, ExactTexts)
{
    // The texts are written out because the tests above compare with messages::truncated itself
    // and would follow a changed wording. The space before the line break after "platform." is
    // part of the text.
    EXPECT_EQ(messages::truncated({"D:\\g\\versionlib-1-9-67-0.bin", Version(1, 9, 67, 0), "Steam"}),
              "Failed to locate an appropriate address library with the path: D:\\g\\versionlib-1-9-67-0.bin\n"
              "This means you are either missing the address library for this specific version of the game or "
              "running on unsupported platform.\n"
              "Please continue to the mod page for address library to download an appropriate version or platform. \n"
              "If one is not available, then it is likely that address library has not yet added support for this "
              "version of the game or this platform.\n"
              "Current version: 1.9.67.0\n"
              "Current platform: Steam");
    EXPECT_EQ(messages::unsupported_format(3),
              "Unsupported address library format: 3\n"
              "Compiled IDDatabase version: 2\n"
              "This means this script extender plugin is incompatible with the address library available for this "
              "version of the game, and thus does not support it.");
    EXPECT_EQ(messages::id_not_found(34452),
              "Failed to find the id within the address library: 34452\n"
              "Compiled IDDatabase version: 2\n"
              "This means this script extender plugin is incompatible with the address library for this version of "
              "the game, and thus does not support it.");
}

TEST(AddressLibraryTable, FindByBisection)
{
    // Bisection needs the table in ascending identifier order.
    const std::vector<entry_t> table{{10, 0xA0}, {20, 0xB0}, {30, 0xC0}};
    for (const auto& [id, offset] : {std::pair<std::uint64_t, std::uint64_t>{10, 0xA0}, {20, 0xB0}, {30, 0xC0}}) {
        const entry_t* found = REL::database::find(table, id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->offset, offset);
    }
    // Below the first identifier, in a gap, just past the last, and the largest possible value:
    // the places where a bisection could step outside the table or settle on a neighbour.
    for (const std::uint64_t absent : {std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{15}, std::uint64_t{31}, kTop}) {
        EXPECT_EQ(REL::database::find(table, absent), nullptr) << absent;
    }
    EXPECT_EQ(REL::database::find({}, 10), nullptr);
}

// The writer is what the other test programs build their files with: it must round-trip with
// every policy, and its cycling policy must reach every code.
TEST(AddressLibraryWriter, PoliciesRoundTrip)
{
    // Values chosen so that record i can take identifier code i % 8, offset code (i / 8) % 8 and
    // the scaled bit (i / 64) % 2: one round of the cycling policy per 128 records.
    const auto valueFor = [](std::uint8_t code, std::uint64_t previous, std::uint64_t salt) -> std::uint64_t {
        // The salt is the record's index, at most 383, which keeps each value within reach of its
        // code. Codes 2 and 3 step by 2 to 201, which fits one byte; codes 4 and 5 by 300 to 683,
        // which needs two; code 6 stays below 0x10000.
        switch (code) {
        case 0: return 0x0123456789AB0000 + salt;
        case 1: return previous + 1;
        case 2: return previous + 2 + salt % 200;
        case 3: return previous - 2 - salt % 200;
        case 4: return previous + 300 + salt;
        case 5: return previous - 300 - salt;
        case 6: return 0x1200 + salt;
        default: return 0x12345600 + salt;
        }
    };
    std::vector<writer::Entry> entries;
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (std::uint64_t i = 0; i < 3 * 128; ++i) {
        id = valueFor(static_cast<std::uint8_t>(i % 8), id, i);
        const auto offsetCode = static_cast<std::uint8_t>((i / 8) % 8);
        // For the scaled half of a round the value is computed in units of 8, the pointer size
        // HeaderForGame sets by default, and multiplied back, so the offset is aligned. That half
        // opens with code 0, which ignores the previous offset, so an unaligned one left by the
        // unscaled half does no harm.
        offset = (i / 64) % 2 == 0 ? valueFor(offsetCode, offset, i) : 8 * valueFor(offsetCode, offset / 8, i);
        entries.push_back({id, offset});
    }
    std::vector<entry_t> sorted;
    for (const auto& entry : entries) {
        sorted.push_back({entry.id, entry.offset});
    }
    // Identifiers repeat: records 0 to 3 go from the base to +1, +5 and back to the base. The
    // stable sort keeps such records in file order.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.id < b.id; });

    const std::pair<const char*, writer::EncodingPolicy> policies[] = {
        {"compact", writer::CompactPolicy()}, {"absolute", writer::AbsolutePolicy()},
        {"cycling", writer::CyclingPolicy()}};
    for (const auto& [name, policy] : policies) {
        SCOPED_TRACE(name);
        std::set<std::uint8_t> types;
        // Passes the policy's choice on unchanged and notes its type byte, so the file is the one
        // the policy itself would produce.
        const auto recording = [&, &chosen = policy](const writer::RecordContext& context) {
            const writer::Encoding encoding = chosen(context);
            types.insert(encoding.TypeByte());
            return encoding;
        };
        const auto result = decode(writer::WriteAddressLibrary(HeaderForGame(), entries, recording), kSource);
        ASSERT_TRUE(result.file) << result.error->message;
        // Equal sizes are required first, so the index below stays inside both tables.
        ASSERT_EQ(result.file->table.size(), sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            // Comparing identifiers holds whichever way decode orders entries that share one.
            ASSERT_EQ(result.file->table[i].id, sorted[i].id) << i;
        }
        if (std::string(name) == "cycling") {
            std::set<unsigned> idCodes, offsetCodes, scaled;
            for (const std::uint8_t type : types) {
                // Splits the type byte as the decoder does: 0x91 gives identifier code 1, offset
                // code 1 and the scaled bit. The offset mask is 7 because the bit above belongs to
                // scaling.
                idCodes.insert(type & 0x0F);
                offsetCodes.insert((type >> 4) & 7);
                scaled.insert(type >> 7);
            }
            EXPECT_EQ(idCodes.size(), 8u);
            EXPECT_EQ(offsetCodes.size(), 8u);
            EXPECT_EQ(scaled.size(), 2u);
        }
    }
}

TEST(AddressLibraryWriter, RefusesEncodingsThatCannotRepresentTheRecord)
{
    // Each entry is a first record, so it is measured from identifier 0 and offset 0. Code 1 would
    // then give identifier 1, not 2, and 0x1004 is no multiple of 8. The remaining code in a row
    // is the absolute code 0, which leaves the named cause as the reason for refusal.
    const struct {
        const char* name;
        std::uint32_t pointerSize;
        writer::Entry entry;
        writer::Encoding encoding;
    } cases[] = {
        {"code 1 for a step of 2", 8, {2, 0}, {1, 0, false}},
        {"code 2 for a step above 255", 8, {256, 0}, {2, 0, false}},
        {"code 6 for a value above 65535", 8, {0, 0x10000}, {0, 6, false}},
        {"scaled with an unaligned offset", 8, {0, 0x1004}, {0, 0, true}},
        {"scaled with pointer size 0", 0, {0, 0x1000}, {0, 0, true}},
        {"code above 7", 8, {0, 0}, {8, 0, false}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A new writer for each case keeps the previous values at zero.
        writer::AddressLibraryWriter file(HeaderForGame(test.pointerSize));
        EXPECT_THROW(file.Add(test.entry, test.encoding), std::invalid_argument);
        // A refused record must not be counted, or the header would promise a record that was not
        // written.
        EXPECT_EQ(file.RecordCount(), 0u);
    }
}

}  // namespace

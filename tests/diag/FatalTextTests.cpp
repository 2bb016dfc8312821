#include "diag/Fatal.h"
#include "diag/ModuleFileName.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct BoxCase {
    const char* name;
    const char* file;
    std::uint_least32_t line;
    const char* message;
    const wchar_t* text;
};

void PrintTo(const BoxCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.name;
}

class FatalBoxTextTest : public testing::TestWithParam<BoxCase> {};

TEST_P(FatalBoxTextTest, ShowsTheShortPathTheLineAndTheMessage)
{
    // In the rows, a path with a src folder is expected to keep only what follows it, and one
    // without stays whole; backslashes become slashes in both. Braces in the message must come
    // through unformatted.
    EXPECT_EQ(diag::detail::FatalBoxText(GetParam().file, GetParam().line, GetParam().message),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FatalBoxTextTest,
    testing::Values(
        BoxCase{"Plain", R"(C:\work\lib\src\REL\ID.cpp)", 57, "failed to create shared mapping",
                L"REL/ID.cpp(57): failed to create shared mapping"},
        BoxCase{"BracesAsTheyStand", "/work/main/src/core/Main.cpp", 3, "bad {} and {0}",
                L"core/Main.cpp(3): bad {} and {0}"},
        BoxCase{"Utf8", R"(D:\code\util.cpp)", 1, "Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5",
                L"D:/code/util.cpp(1): Gr\u00F6\u00DFe \u65E5"},
        BoxCase{"NotUtf8", R"(D:\code\util.cpp)", 1, "cut \xE6\x97", L"<character encoding error>"}),
    [](const auto& a_info) { return std::string(a_info.param.name); });

// A module file name reader that behaves as GetModuleFileNameW for the one module it knows: a
// name cut short at the buffer's size is returned with the buffer's size as its length. An empty
// name, or another module, is a failure.
class NamedModule final : public diag::ModuleFileNameReader {
public:
    std::uint32_t Read(void* a_module, wchar_t* a_buffer, std::uint32_t a_size) noexcept override
    {
        sizesAsked.push_back(a_size);
        // The reader's own address serves as the module handle, so the tests pass the same object
        // twice.
        if (a_module != this || name.empty()) {
            return 0;
        }
        const auto length = static_cast<std::uint32_t>(name.size());
        // One place is kept for the terminator, so a_size must be at least 1. A name of 260
        // characters in a buffer of 260 gives 259 copied and 260 returned, which tells the caller
        // it was cut.
        const std::uint32_t copied = std::min(length, a_size - 1);
        std::copy_n(name.data(), copied, a_buffer);
        a_buffer[copied] = L'\0';
        return length < a_size ? length : a_size;
    }

    std::wstring name;
    std::vector<std::uint32_t> sizesAsked;
};

struct NameCase {
    std::size_t length;
    std::vector<std::uint32_t> sizesAsked;
};

void PrintTo(const NameCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.length << " characters";
}

class ReadModuleFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ReadModuleFileNameTest, DoublesTheBufferWhileTheNameFillsIt)
{
    NamedModule module;
    for (std::size_t i = 0; i < GetParam().length; ++i) {
        module.name.push_back(static_cast<wchar_t>(L'a' + i % 26));
    }

    const auto name = diag::ReadModuleFileName(module, &module);

    ASSERT_TRUE(name);
    EXPECT_EQ(*name, module.name);
    EXPECT_EQ(module.sizesAsked, GetParam().sizesAsked);
}

// The edge lies between 259, which fits 260 with its terminator, and 260, which needs a second
// read at 520. A name of 600 fills both and fits at 1040.
INSTANTIATE_TEST_SUITE_P(Lengths, ReadModuleFileNameTest,
                         testing::Values(NameCase{12, {260}}, NameCase{259, {260}},
                                         NameCase{260, {260, 520}}, NameCase{600, {260, 520, 1040}}));

TEST(ReadModuleFileName, GivesNothingWhenTheSystemFails)
{
    NamedModule unnamed;
    EXPECT_FALSE(diag::ReadModuleFileName(unnamed, &unnamed));
}

}  // namespace

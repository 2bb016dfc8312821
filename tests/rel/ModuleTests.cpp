// The game module record: base, version and path of the executable, and its fatal failures.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "REL/Module.h"
#include "RelTestSupport.h"
#include "MappingTestSupport.h"

namespace {

using REL::Module;
using rel_test::FatalWith;

TEST(GameModule, DescribesTheExecutable)
{
    const Module& game = Module::get();
    EXPECT_EQ(&game, &Module::get());
    EXPECT_EQ(game.base(), reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)));
    // This program's version resource, given by the test registration.
    EXPECT_EQ(game.version(), REL::Version(KESTROVA_TEST_GAME_VERSION));
    char path[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    EXPECT_EQ(game.path(), path);
    EXPECT_EQ(REL::detail::executable_path(), path);
}

TEST(GameModule, BaseIsTheHandleOfTheNamedModule)
{
    HMODULE library = ::LoadLibraryW((testbed::ProgramFolder() / "steam_api64.dll").c_str());
    ASSERT_NE(library, nullptr);
    const std::string path = (testbed::ProgramFolder() / "steam_api64.dll").string();
    EXPECT_EQ(REL::detail::module_base(path.c_str()), reinterpret_cast<std::uintptr_t>(library));
    EXPECT_EQ(REL::detail::module_base("C:\\no\\such\\module.dll"), 0u);
    ::FreeLibrary(library);
}

TEST(GameModule, FailuresAreFatal)
{
    // Loaded here and again in each child, which runs this test up to its own case.
    const auto library = [](const char* name) {
        const auto path = testbed::ProgramFolder() / name;
        EXPECT_NE(::LoadLibraryW(path.c_str()), nullptr) << name;
        return path.string();
    };
    const std::string noResource = library("steam_api64.dll");
    const std::string notANumber = library("rel_version_not_a_number.dll");
    const std::string outOfRange = library("rel_version_out_of_range.dll");
    const std::string shortVersion = library("rel_version_short.dll");
    const std::string longPath = "C:\\" + std::string(300, 'd') + "\\Starfield.exe";

    const struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"no module at the path", "C:\\no\\such\\Starfield.exe", "failed to initializing module info with null module base"},
        {"no path", "[ProcessHost]", "failed to initializing module info with null module base"},
        {"a cut path", longPath.substr(0, 260), "failed to initializing module info with null module base"},
        {"no version resource", noResource,
         "failed to read the game version: no product version in the version resource of " + noResource},
        {"a piece that is not a number", notANumber,
         "failed to read the game version: the game's product version \"1.9.x.0\" has a part that is not a number: "
         "\"x\""},
        {"a piece out of range", outOfRange,
         "failed to read the game version: the game's product version \"1.9.71.99999999999\" has a part out of range: "
         "\"99999999999\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EXIT(Module::from_path(test.path), ::testing::ExitedWithCode(1), FatalWith(test.message));
    }

    // A version of two pieces is no failure: the missing parts are 0.
    EXPECT_EQ(Module::from_path(shortVersion).version(), REL::Version(1, 9, 0, 0));
}

}  // namespace

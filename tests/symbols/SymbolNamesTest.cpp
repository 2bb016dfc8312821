// Kestrova.dll as a crash logger sees it: loaded from a folder that holds only the DLL (and, in
// the first case, Kestrova.pdb), started up in the stand-in game, then its functions named by the
// Windows debug help library at the addresses the game holds: each sink's vtable slots, the
// console command handler, the message listener and the menu callback.
//
// Each test loads a copy of its own: a loaded DLL cannot be removed, so its folder stays until a
// later run clears it.
#include <windows.h>

#include <dbghelp.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "SFSE/Interfaces.h"
#include "WindowsTestSupport.h"
#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"
#include "hostsfse/ScriptExtender.h"

namespace {

namespace fs = std::filesystem;

// Where a sink's vtable and its two Microsoft slots lie.
struct SinkSlots {
    std::string eventName;
    std::uintptr_t vtable;
    std::uintptr_t scalarDeletingDestructor;  // slot 0
    std::uintptr_t processEvent;              // slot 1
};

// The name dbghelp gives an address, and how far into that symbol the address lies.
struct SymbolName {
    std::string name;
    std::uint64_t displacement;
};

class SymbolNames : public ::testing::Test {
protected:
    // Copies the built DLL (and its PDB when a_withPdb) into a folder of their own, loads it as
    // the script extender does from a game folder of its own, and sends the post-data-load.
    void StartPlugin(bool a_withPdb)
    {
        static int copies = 0;
        const std::string prefix = "kestrova-symbols-";
        for (const fs::directory_entry& old : fs::directory_iterator(fs::temp_directory_path())) {
            if (old.path().filename().string().starts_with(prefix)) {
                std::error_code stillLoaded;
                fs::remove_all(old.path(), stillLoaded);
            }
        }
        const fs::path root = fs::temp_directory_path() /
                              (prefix + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++copies));
        m_pluginFolder = root / "plugin";
        const fs::path gameFolder = root / "game";
        fs::create_directories(m_pluginFolder);
        fs::create_directories(gameFolder);
        fs::copy_file(testbed::ProgramFolder() / "Kestrova.dll", m_pluginFolder / "Kestrova.dll");
        if (a_withPdb) {
            fs::copy_file(testbed::ProgramFolder() / "Kestrova.pdb", m_pluginFolder / "Kestrova.pdb");
        }
        fs::current_path(gameFolder);

        m_world = &hostgame::CreateWorld({});
        const hostgame::AddressLibraryResult written = hostgame::WriteAddressLibrary(hostgame::DetectPlatform());
        ASSERT_TRUE(written.ok()) << written.error;
        m_loader.emplace(hostsfse::LoaderOptions{.plugin = m_pluginFolder / "Kestrova.dll"}, *m_world,
                        [](std::string_view a_line) { ADD_FAILURE() << a_line; });
        const std::vector<hostsfse::LoadedPlugin> loaded = m_loader->LoadPlugins();
        ASSERT_EQ(loaded.size(), 1u);
        ASSERT_TRUE(loaded[0].loadSucceeded);
        m_loader->SendSfseMessage(SFSE::MessagingInterface::kPostDataLoad);
        ASSERT_EQ(m_world->SinkRegistrations().size(), 14u);

        m_module = ::GetModuleHandleW((m_pluginFolder / "Kestrova.dll").c_str());
        ASSERT_NE(m_module, nullptr);
        const auto* nt = NtHeaders();
        m_imageSize = nt->OptionalHeader.SizeOfImage;

        ::SymSetOptions(SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
        // The search path is the plug-in's folder only, as on a player's machine.
        ASSERT_TRUE(::SymInitializeW(::GetCurrentProcess(), m_pluginFolder.c_str(), FALSE)) << ::GetLastError();
        m_symbolsOpen = true;
        const DWORD64 base = ::SymLoadModuleExW(::GetCurrentProcess(), nullptr, (m_pluginFolder / "Kestrova.dll").c_str(),
                                                nullptr, Base(), m_imageSize, nullptr, 0);
        ASSERT_EQ(base, static_cast<DWORD64>(Base())) << ::GetLastError();
    }

    void TearDown() override
    {
        if (m_symbolsOpen) {
            ::SymCleanup(::GetCurrentProcess());
        }
        // The plug-in stays loaded: the game holds its sinks.
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
    }

    [[nodiscard]] std::uintptr_t Base() const { return reinterpret_cast<std::uintptr_t>(m_module); }

    [[nodiscard]] const IMAGE_NT_HEADERS64* NtHeaders() const
    {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m_module);
        return reinterpret_cast<const IMAGE_NT_HEADERS64*>(Base() + static_cast<std::uintptr_t>(dos->e_lfanew));
    }

    // The name of the DLL's section holding a_address, or empty when it lies outside the DLL.
    [[nodiscard]] std::string SectionOf(std::uintptr_t a_address) const
    {
        const IMAGE_NT_HEADERS64* nt = NtHeaders();
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            const std::uintptr_t start = Base() + section->VirtualAddress;
            if (a_address >= start && a_address < start + section->Misc.VirtualSize) {
                return std::string(reinterpret_cast<const char*>(section->Name),
                                   strnlen(reinterpret_cast<const char*>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
            }
        }
        return {};
    }

    [[nodiscard]] std::vector<SinkSlots> Sinks() const
    {
        std::vector<SinkSlots> sinks;
        for (const hostgame::SinkRegistration& registration : m_world->SinkRegistrations()) {
            const auto* vtable = *static_cast<const std::uintptr_t* const*>(registration.sink);
            sinks.push_back({registration.eventName, reinterpret_cast<std::uintptr_t>(vtable), vtable[0], vtable[1]});
        }
        return sinks;
    }

    [[nodiscard]] static std::optional<SymbolName> NameAt(std::uintptr_t a_address)
    {
        alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + MAX_SYM_NAME] = {};
        auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol->MaxNameLen = MAX_SYM_NAME;
        DWORD64 displacement = 0;
        if (!::SymFromAddr(::GetCurrentProcess(), a_address, &displacement, symbol)) {
            return std::nullopt;
        }
        return SymbolName{std::string(symbol->Name, symbol->NameLen), displacement};
    }

    // The code addresses the game and the script extender keep of the plug-in, with a text each
    // must be named by.
    [[nodiscard]] std::vector<std::pair<std::uintptr_t, std::string>> HandlerAddresses() const
    {
        std::vector<std::pair<std::uintptr_t, std::string>> handlers;
        const RE::Script::SCRIPT_FUNCTION* command = m_world->FindCommand("KestrovaRequestCallback");
        EXPECT_NE(command, nullptr);
        if (command != nullptr) {
            handlers.emplace_back(reinterpret_cast<std::uintptr_t>(command->executeFunction),
                                  "Execute_KestrovaRequestCallback");
        }
        EXPECT_EQ(m_loader->Listeners().size(), 1u);
        for (const auto& listener : m_loader->Listeners()) {
            handlers.emplace_back(reinterpret_cast<std::uintptr_t>(listener.callback), "HandleOnPostDataLoad");
        }
        EXPECT_EQ(m_loader->MenuCallbacks().size(), 1u);
        for (const auto callback : m_loader->MenuCallbacks()) {
            handlers.emplace_back(reinterpret_cast<std::uintptr_t>(callback), "HandleOnMenuInterfaceEvent");
        }
        return handlers;
    }

    static bool Contains(const std::string& a_text, std::string_view a_part)
    {
        return a_text.find(a_part) != std::string::npos;
    }

    fs::path m_pluginFolder;
    hostgame::World* m_world = nullptr;
    std::optional<hostsfse::ScriptExtender> m_loader;
    HMODULE m_module = nullptr;
    DWORD m_imageSize = 0;
    bool m_symbolsOpen = false;
};

// The game calls a sink's slot 1 to deliver an event and ends it through slot 0 (Microsoft's
// layout): in the shipped DLL those must be the sink's ProcessEvent and its stand-in for the
// scalar deleting destructor, not the two destructors another layout puts first.
TEST_F(SymbolNames, EverySinkHasProcessEventInSlotOneAndItsDestructorStandInInSlotZero)
{
    ASSERT_NO_FATAL_FAILURE(StartPlugin(true));
    for (const SinkSlots& sink : Sinks()) {
        SCOPED_TRACE(sink.eventName);
        EXPECT_EQ(SectionOf(sink.vtable), ".rdata");
        EXPECT_EQ(SectionOf(sink.processEvent), ".text");
        EXPECT_EQ(SectionOf(sink.scalarDeletingDestructor), ".text");

        const std::optional<SymbolName> processEvent = NameAt(sink.processEvent);
        ASSERT_TRUE(processEvent.has_value()) << "no name at slot 1, error " << ::GetLastError();
        EXPECT_TRUE(Contains(processEvent->name, "ProcessEvent")) << processEvent->name;
        EXPECT_TRUE(Contains(processEvent->name, sink.eventName)) << processEvent->name;
        EXPECT_EQ(processEvent->displacement, 0u) << processEvent->name;

        const std::optional<SymbolName> destructor = NameAt(sink.scalarDeletingDestructor);
        ASSERT_TRUE(destructor.has_value()) << "no name at slot 0, error " << ::GetLastError();
        EXPECT_TRUE(Contains(destructor->name, "ScalarDeletingDestructor")) << destructor->name;
        EXPECT_EQ(destructor->displacement, 0u) << destructor->name;
    }
}

TEST_F(SymbolNames, TheHandlersTheGameKeepsAreNamed)
{
    ASSERT_NO_FATAL_FAILURE(StartPlugin(true));
    for (const auto& [address, expected] : HandlerAddresses()) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(SectionOf(address), ".text");
        const std::optional<SymbolName> symbol = NameAt(address);
        ASSERT_TRUE(symbol.has_value()) << "error " << ::GetLastError();
        EXPECT_TRUE(Contains(symbol->name, expected)) << symbol->name;
        EXPECT_EQ(symbol->displacement, 0u) << symbol->name;
    }
}

// The DLL alone: the same addresses get no name of the plug-in's functions (at most the nearest
// export), so the PDB is what names them.
TEST_F(SymbolNames, WithoutThePdbNoneOfThemIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(StartPlugin(false));
    std::vector<std::pair<std::uintptr_t, std::string>> addresses = HandlerAddresses();
    for (const SinkSlots& sink : Sinks()) {
        addresses.emplace_back(sink.processEvent, "ProcessEvent");
        addresses.emplace_back(sink.scalarDeletingDestructor, "ScalarDeletingDestructor");
    }
    ASSERT_EQ(addresses.size(), 3u + 2u * 14u);
    for (const auto& [address, unexpected] : addresses) {
        SCOPED_TRACE(unexpected);
        const std::optional<SymbolName> symbol = NameAt(address);
        if (symbol.has_value()) {
            EXPECT_FALSE(Contains(symbol->name, unexpected)) << symbol->name;
            EXPECT_TRUE(symbol->name.starts_with("SFSEPlugin_")) << symbol->name;
        }
    }
}

}  // namespace

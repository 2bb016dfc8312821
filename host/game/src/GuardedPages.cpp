#include "GuardedPages.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "diag/Mutex.h"
#include "hostbase/ExitCode.h"

namespace hostgame::detail {
namespace {

struct FreedBlock {
    std::uintptr_t begin;
    std::uintptr_t end;
    std::string owner;
    DescribePart describe;
};

// Never held while a plug-in runs, so a faulting thread cannot hold it.
kestrova::Mutex g_freedLock;
std::vector<FreedBlock> g_freed KESTROVA_GUARDED_BY(g_freedLock);

const char* AccessWord(ULONG_PTR a_kind)
{
    switch (a_kind) {
    case 0: return "read";
    case 1: return "wrote";
    case 8: return "ran code at";
    default: return "used";
    }
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* a_fault)
{
    const EXCEPTION_RECORD* record = a_fault->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
    std::string report;
    {
        const kestrova::MutexLock guard(g_freedLock);
        for (const FreedBlock& block : g_freed) {
            if (address >= block.begin && address < block.end) {
                char where[96];
                std::snprintf(where, sizeof where, " (it %s 0x%llX, offset %llu)",
                              AccessWord(record->ExceptionInformation[0]),
                              static_cast<unsigned long long>(address),
                              static_cast<unsigned long long>(address - block.begin));
                report = "game: error: the plug-in used " + block.owner + " after the game freed it: " +
                         block.describe(address - block.begin) + where + "\n";
                break;
            }
        }
    }
    if (report.empty()) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    std::fflush(stdout);
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    // Nothing of the process may run on: the plug-in's state is whatever the fault left.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(hostbase::ExitStatus(hostbase::ExitCode::kFreedMenu)));
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void* AllocateGuarded(std::size_t a_size)
{
    void* block = ::VirtualAlloc(nullptr, a_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) {
        throw std::bad_alloc();
    }
    return block;
}

void FreeGuarded(void* a_block, std::size_t a_size, std::string a_owner, DescribePart a_describe)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(a_block);
    {
        const kestrova::MutexLock guard(g_freedLock);
        g_freed.push_back({begin, begin + a_size, std::move(a_owner), a_describe});
    }
    DWORD previous = 0;
    ::VirtualProtect(a_block, a_size, PAGE_NOACCESS, &previous);
    // The pages give their memory back but stay reserved: no later allocation lands there.
    ::VirtualFree(a_block, a_size, MEM_DECOMMIT);
}

void TouchGuarded(const void* a_object) noexcept
{
    static_cast<void>(*static_cast<const volatile unsigned char*>(a_object));
}

void* GuardedPool::Take(std::size_t a_size, DescribePart a_describe)
{
    for (Block& block : m_blocks) {
        if (!block.taken && block.size >= a_size) {
            std::memset(block.address, 0, a_size);
            block.describe = a_describe;
            block.taken = true;
            return block.address;
        }
    }
    // Whole pages: a later block that grew a little still fits.
    constexpr std::size_t kPage = 4096;
    const std::size_t size = (a_size + kPage - 1) / kPage * kPage;
    m_blocks.reserve(m_blocks.size() + 1);  // may throw: before the block exists
    void* address = AllocateGuarded(size);
    m_blocks.push_back({address, size, a_describe, true});
    return address;
}

void GuardedPool::GiveBack(const void* a_block) noexcept
{
    for (Block& block : m_blocks) {
        if (block.address == a_block) {
            block.taken = false;
            return;
        }
    }
}

void GuardedPool::FreeAll(const std::string& a_owner) noexcept
{
    for (const Block& block : m_blocks) {
        try {
            FreeGuarded(block.address, block.size, a_owner, block.describe);
        } catch (...) {
            // No memory to note it down: the block stays alive and is never handed out again.
        }
    }
    m_blocks.clear();
}

void InstallFreedUseHandler()
{
    // Called by each new world, on one thread (worlds are not made concurrently).
    static bool installed = false;
    if (!installed) {
        installed = true;
        ::AddVectoredExceptionHandler(1, &OnFault);
    }
}

}  // namespace hostgame::detail

#pragma once
// Two readers of one game version on the same mappings, as two plug-ins in one game process:
// reader A's first lookup creates the mapping and stops in the middle of filling it, holding the
// fill lock; reader B's first lookup starts meanwhile. A fill lock that excluded nothing would let
// B attach to A's table while it is still empty. The mappings are the caller's (the system's, or
// the stand-in's), so this needs no operating system.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MemoryLoad.h"
#include "REL/IDDatabase.h"
#include "Signal.h"

namespace kestrova::testing {

// What the race showed.
struct FillRace {
    const char* stall = nullptr;       // a staging wait that ran out, if any
    // B got a mapping before A's fill ended. B cannot return before it has a mapping, so this
    // also tells whether its lookups could have returned before that fill ended.
    bool attachedDuringFill = false;
    int wrongLookups = 0;              // lookups of A and B that gave another offset
};

namespace detail {

// What the two readers' sides of the mappings note on their way to the caller's mappings.
struct FillWatch {
    kestrova::testing::Signal fillEnded;  // A let go of the fill lock: its table is whole
    kestrova::testing::Signal lockAsked;  // B asked for the fill lock
    kestrova::testing::Signal attached;   // B got a mapping
    std::atomic<bool> attachedDuringFill{false};
    std::atomic<bool> stalled{false};
};

// One reader's side of the mappings: every call goes on to the caller's mappings. A's side marks
// the end of its fill as it lets go of the fill lock. B's side notes when it asks for the lock and
// when it gets a mapping; one got before A's fill ended is noted, and held back until that fill
// ends, so that B's lookups find a whole table and the test lives to report it.
class WatchedSide final : public REL::MappingSystem {
public:
    enum class Reader { kFilling, kLate };

    WatchedSide(REL::MappingSystem& a_mappings, FillWatch& a_watch, Reader a_reader) noexcept
        : m_mappings(a_mappings), m_watch(a_watch), m_reader(a_reader)
    {
    }

    void* open(const std::wstring& a_name) noexcept override { return Got(m_mappings.open(a_name)); }
    void* create(const std::wstring& a_name, std::uint64_t a_size, bool& a_existed) noexcept override
    {
        return Got(m_mappings.create(a_name, a_size, a_existed));
    }
    void* map(void* a_mapping, std::uint64_t a_size) noexcept override { return m_mappings.map(a_mapping, a_size); }
    void unmap(void* a_view) noexcept override { m_mappings.unmap(a_view); }
    void close(void* a_mapping) noexcept override { m_mappings.close(a_mapping); }

    // The token is this side's own, so that the end of a fill is seen even when the caller's
    // mappings had no lock to give.
    void* lock_fill(const std::wstring& a_name) noexcept override
    {
        if (m_reader == Reader::kLate) {
            m_watch.lockAsked.Raise();
        }
        m_token = m_mappings.lock_fill(a_name);
        return this;
    }
    void unlock_fill(void*) noexcept override
    {
        if (m_reader == Reader::kFilling) {
            m_watch.fillEnded.Raise();
        }
        if (m_token != nullptr) {
            m_mappings.unlock_fill(m_token);
        }
    }

private:
    void* Got(void* a_mapping) noexcept
    {
        if (m_reader == Reader::kLate && a_mapping != nullptr) {
            if (!m_watch.fillEnded.Raised()) {
                m_watch.attachedDuringFill = true;
                m_watch.attached.Raise();
                if (!m_watch.fillEnded.Wait()) {
                    m_watch.stalled = true;
                }
            }
            m_watch.attached.Raise();
        }
        return a_mapping;
    }

    REL::MappingSystem& m_mappings;
    FillWatch& m_watch;
    const Reader m_reader;
    void* m_token = nullptr;  // the caller's token of the lock held; one load at a time per reader
};

}  // namespace detail

// How long B is given to get a mapping while A is held mid-fill. Under a fill lock that works B
// never can, and the race waits this long; its length decides only whether a fault shows.
inline constexpr std::chrono::milliseconds kAttachWindow{500};

// The race on a_mappings, for a_version's library file a_bytes, which holds a_table. The file must
// exist where the readers look for it (below the working directory).
inline FillRace RaceAFill(REL::MappingSystem& a_mappings, const REL::Version& a_version,
                          const std::vector<std::uint8_t>& a_bytes, const std::vector<REL::database::entry_t>& a_table)
{
    // A stops at the first read of a record: its mapping is made, not a record is in it.
    std::uint32_t nameLength = 0;
    std::memcpy(&nameLength, a_bytes.data() + 20, sizeof(nameLength));
    Hold hold(32 + std::size_t{nameLength});

    detail::FillWatch watch;
    detail::WatchedSide sideA(a_mappings, watch, detail::WatchedSide::Reader::kFilling);
    detail::WatchedSide sideB(a_mappings, watch, detail::WatchedSide::Reader::kLate);
    MemoryLoad loadA(a_version, a_bytes, &hold);
    MemoryLoad loadB(a_version, a_bytes);
    REL::AddressLibrary readerA(sideA, loadA);
    REL::AddressLibrary readerB(sideB, loadB);

    FillRace race;
    std::atomic<int> wrong{0};
    const auto lookUpAll = [&](REL::AddressLibrary& a_reader) {
        for (const REL::database::entry_t& entry : a_table) {
            if (a_reader.id2offset(entry.id) != entry.offset) {
                ++wrong;
            }
        }
    };
    std::thread a([&] { lookUpAll(readerA); });
    std::thread b;
    if (!hold.reached.Wait()) {
        race.stall = "reader A never began its fill";
    } else {
        b = std::thread([&] { lookUpAll(readerB); });
        if (!watch.lockAsked.Wait()) {
            race.stall = "reader B never asked for the fill lock";
        }
        static_cast<void>(watch.attached.WaitFor(kAttachWindow));
    }
    hold.released.Raise();
    a.join();
    if (b.joinable()) {
        b.join();
    }
    if (hold.stalled || watch.stalled) {
        race.stall = hold.stalled ? "reader A was never let go on" : "reader A's fill never ended";
    }
    race.attachedDuringFill = watch.attachedDuringFill;
    race.wrongLookups = wrong;
    return race;
}

}  // namespace kestrova::testing

#pragma once
// The system's side of a load that is not the mappings, standing in for the game module's version,
// the Steam module and the file: the version is given, no Steam module is loaded, and the file's
// bytes come from memory (the file must still exist where the reader looks for it). Optionally the
// bytes stop at a hold point until the test lets them go on. Needs no operating system.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "REL/IDDatabase.h"
#include "Signal.h"

namespace kestrova::testing {

// Where a byte source stops: before the first read that passes byte a_at, it raises reached and
// waits for released (stalled is set when that wait runs out).
struct Hold {
    explicit Hold(std::size_t a_at) : at(a_at) {}

    const std::size_t at;
    kestrova::testing::Signal reached;
    kestrova::testing::Signal released;
    std::atomic<bool> stalled{false};
};

// Bytes in memory that stop once at a hold point. The bytes and the hold must outlive it.
class HeldSource final : public REL::database::byte_source {
public:
    HeldSource(std::span<const std::uint8_t> a_bytes, Hold& a_hold) noexcept : m_bytes(a_bytes), m_hold(a_hold) {}

    std::size_t read(std::uint8_t* a_out, std::size_t a_size) override
    {
        if (!m_held && m_position + a_size > m_hold.at) {
            m_held = true;
            m_hold.reached.Raise();
            if (!m_hold.released.Wait()) {
                m_hold.stalled = true;
            }
        }
        const std::size_t given = std::min(a_size, m_bytes.size() - m_position);
        std::copy_n(m_bytes.data() + m_position, given, a_out);
        m_position += given;
        return given;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    Hold& m_hold;
    std::size_t m_position = 0;
    bool m_held = false;
};

class MemoryLoad final : public REL::LoadSystem {
public:
    // The file's bytes; with a_hold, every opening of the file stops there.
    MemoryLoad(REL::Version a_version, std::vector<std::uint8_t> a_bytes, Hold* a_hold = nullptr)
        : m_version(a_version), m_bytes(std::move(a_bytes)), m_hold(a_hold)
    {
    }

    REL::Version game_version() override { return m_version; }
    bool steam_loaded() noexcept override { return false; }

    std::unique_ptr<REL::database::byte_source> open_file(const std::wstring& a_path, std::uint64_t& a_size) override
    {
        const std::lock_guard lock(m_lock);
        ++opens;
        opened = a_path;
        a_size = m_bytes.size();
        if (m_hold != nullptr) {
            return std::make_unique<HeldSource>(m_bytes, *m_hold);
        }
        return std::make_unique<REL::database::span_source>(m_bytes);
    }

    // Guarded by the reader's load lock: read them once its lookups have returned.
    int opens = 0;
    std::wstring opened;

private:
    std::mutex m_lock;
    const REL::Version m_version;
    const std::vector<std::uint8_t> m_bytes;
    Hold* const m_hold;
};

}  // namespace kestrova::testing

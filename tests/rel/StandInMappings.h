#pragma once
// Named mappings in this process's memory, standing in for the system's: a test sees every call
// the address library makes and can stage what another plug-in did in the meantime. The fill lock
// beside each name is a real lock, as the system's named mutex is.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "REL/IDDatabase.h"

namespace kestrova::testing {

class StandInMappings final : public REL::MappingSystem {
public:
    struct Mapping {
        std::vector<std::uint8_t> bytes;
    };

    // A mapping another plug-in made: it exists before the load looks.
    Mapping& Put(const std::wstring& a_name, std::uint64_t a_size)
    {
        auto& made = m_mappings[a_name];
        made = std::make_shared<Mapping>();
        made->bytes.resize(static_cast<std::size_t>(a_size));
        return *made;
    }

    // Staged: the next create finds that another plug-in made the mapping between the second open
    // and the create (the system's "already exists"), holding a_entries.
    void MadeMeanwhile(const std::wstring& a_name, std::vector<REL::database::entry_t> a_entries)
    {
        m_meanwhileName = a_name;
        m_meanwhile = std::move(a_entries);
    }

    void* open(const std::wstring& a_name) noexcept override
    {
        const std::lock_guard lock(m_lock);
        ++opens;
        const auto found = m_mappings.find(a_name);
        return found == m_mappings.end() ? nullptr : HandleOf(found->second);
    }

    void* create(const std::wstring& a_name, std::uint64_t a_size, bool& a_existed) noexcept override
    {
        const std::lock_guard lock(m_lock);
        ++creates;
        a_existed = false;
        if (a_size == 0 || a_size > kLargest) {
            return nullptr;
        }
        if (a_name == m_meanwhileName) {
            auto& made = m_mappings[a_name];
            made = std::make_shared<Mapping>();
            made->bytes.resize(static_cast<std::size_t>(a_size));
            std::memcpy(made->bytes.data(), m_meanwhile.data(),
                        std::min<std::size_t>(made->bytes.size(), m_meanwhile.size() * sizeof(REL::database::entry_t)));
            a_existed = true;
            return HandleOf(made);
        }
        auto& made = m_mappings[a_name];
        made = std::make_shared<Mapping>();
        made->bytes.resize(static_cast<std::size_t>(a_size));
        return HandleOf(made);
    }

    void* map(void* a_mapping, std::uint64_t a_size) noexcept override
    {
        const std::lock_guard lock(m_lock);
        auto* held = static_cast<std::shared_ptr<Mapping>*>(a_mapping);
        if (a_size > (*held)->bytes.size()) {
            return nullptr;
        }
        return (*held)->bytes.data();
    }

    void unmap(void*) noexcept override {}

    void close(void* a_mapping) noexcept override
    {
        const std::lock_guard lock(m_lock);
        delete static_cast<std::shared_ptr<Mapping>*>(a_mapping);
    }

    // A lock of its own for each name, held from lock_fill to unlock_fill as the system's named
    // mutex is, so that a second reader of that name waits for the first one's fill.
    void* lock_fill(const std::wstring& a_name) noexcept override
    {
        std::mutex* fill = nullptr;
        {
            const std::lock_guard lock(m_lock);
            ++fillLocks;
            fill = &m_fillLocks[a_name];
        }
        fill->lock();
        return fill;
    }
    void unlock_fill(void* a_token) noexcept override { static_cast<std::mutex*>(a_token)->unlock(); }

    // The content of a mapping as entries.
    std::vector<REL::database::entry_t> Entries(const std::wstring& a_name)
    {
        const std::lock_guard lock(m_lock);
        std::vector<REL::database::entry_t> out;
        if (const auto found = m_mappings.find(a_name); found != m_mappings.end()) {
            out.resize(found->second->bytes.size() / sizeof(REL::database::entry_t));
            std::memcpy(out.data(), found->second->bytes.data(), out.size() * sizeof(REL::database::entry_t));
        }
        return out;
    }

    // Counted under the stand-in's lock: read them once the readers' lookups have returned.
    int opens = 0;
    int creates = 0;
    int fillLocks = 0;

private:
    // Larger asks fail, as a system out of memory would.
    static constexpr std::uint64_t kLargest = std::uint64_t{1} << 28;

    static void* HandleOf(const std::shared_ptr<Mapping>& a_mapping) { return new std::shared_ptr<Mapping>(a_mapping); }

    std::mutex m_lock;  // guards everything below but the fill locks' own state
    std::map<std::wstring, std::shared_ptr<Mapping>> m_mappings;
    std::map<std::wstring, std::mutex> m_fillLocks;  // nodes stay put: tokens point at them
    std::wstring m_meanwhileName;
    std::vector<REL::database::entry_t> m_meanwhile;
};

}  // namespace kestrova::testing

#pragma once
// The world's records: everything the game did or noticed, in order, the listener that hears of
// each as it happens, and the calls that reached a trap. Reached through the door (Door.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostgame/Records.h"

namespace hostgame::detail {

struct Recorder {
    std::vector<Record> records;
    std::vector<PapyrusCall> papyrusCalls;
    bool on = true;  // off: records are not kept; the listener still hears of each
    std::function<void(const Record&)> listener;
    std::uint64_t brokenCalls = 0;

    // Hands the record to the listener, then keeps it (a Papyrus call also in papyrusCalls).
    void Emit(Record::Kind a_kind, std::string a_text, PapyrusCall a_call = {}, std::string a_menu = {});
    void Emit(Record a_record);
    void Complain(std::string a_text) { Emit(Record::Kind::kComplaint, std::move(a_text)); }
};

// An address as the game's complaints show it.
std::string Hex(const void* a_pointer);

}  // namespace hostgame::detail

/*
 * Passes each record to the listener first and then, while recording is on, appends it to the kept
 * lists; also formats addresses for complaint texts.
 */
#include "Recording.h"

#include <cstdio>
#include <utility>

namespace hostgame::detail {

void Recorder::Emit(Record::Kind a_kind, std::string a_text, PapyrusCall a_call, std::string a_menu)
{
    Emit(Record{a_kind, std::move(a_text), std::move(a_call), std::move(a_menu)});
}

void Recorder::Emit(Record a_record)
{
    const Record& record = a_record;
    if (listener) {
        listener(record);
    }
    if (on) {
        if (record.kind == Record::Kind::kPapyrusCall) {
            papyrusCalls.push_back(record.call);
        }
        // Moved last: record refers to a_record, so the listener and papyrusCalls must have read
        // it before.
        records.push_back(std::move(a_record));
    }
}

std::string Hex(const void* a_pointer)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a_pointer)));
    return buffer;
}

}  // namespace hostgame::detail

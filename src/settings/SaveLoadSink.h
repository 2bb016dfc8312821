#pragma once
// Reloads the settings after each save or load of a game, unless the main or pause menu is open.

#include "RE/Events.h"

namespace kestrova {

class KestrovaSaveLoadEventClass final : public RE::BSTEventSink<Events::SaveLoadEvent> {
public:
    // The one instance, alive for the whole process.
    static KestrovaSaveLoadEventClass* GetSingleton() noexcept;

    // Always returns kContinue; never throws.
    RE::BSEventNotifyControl ProcessEvent(const Events::SaveLoadEvent& a_event,
                                          RE::BSTEventSource<Events::SaveLoadEvent>* a_source) noexcept override;
};

}  // namespace kestrova

#pragma once
// The game's threads as a scenario names them ("main", "interface", "scriptN"), each started on
// first use and keeping its identity for the run, and the gate a together block starts and ends
// at. Needs no operating system.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "diag/Mutex.h"

namespace hostapp {

// One of the game's threads: runs the jobs handed to it, one after the other, until it ends.
class GameThread {
public:
    GameThread() : m_thread([this] { Work(); }) {}
    GameThread(const GameThread&) = delete;
    GameThread& operator=(const GameThread&) = delete;
    // Ends the thread once what was queued has run.
    ~GameThread();

    [[nodiscard]] std::thread::id Id() const noexcept { return m_thread.get_id(); }

    // Queues a_job (null: the thread ends once what was queued before has run). Any thread.
    void Post(std::function<void()> a_job) KESTROVA_EXCLUDES(m_lock);

private:
    void Work() KESTROVA_EXCLUDES(m_lock);

    kestrova::Mutex m_lock;
    kestrova::ConditionVariable m_wake;
    std::deque<std::function<void()>> m_jobs KESTROVA_GUARDED_BY(m_lock);
    std::thread m_thread;  // last: starts once the members it uses exist
};

// Counts arrivals: Wait returns once a_count have arrived (the start of a together block, and its
// end, and a job handed to another thread). Any thread.
class Gate {
public:
    explicit Gate(std::size_t a_count) : m_left(a_count) {}
    void Arrive() KESTROVA_EXCLUDES(m_lock);
    void Wait() KESTROVA_EXCLUDES(m_lock);
    void ArriveAndWait() KESTROVA_EXCLUDES(m_lock)
    {
        Arrive();
        Wait();
    }

private:
    kestrova::Mutex m_lock;
    kestrova::ConditionVariable m_open;
    std::size_t m_left KESTROVA_GUARDED_BY(m_lock);
};

// The game's threads of a run by name. The thread that makes it is "main", the one that reads the
// scenario. Any thread.
class GameThreads {
public:
    GameThreads();
    GameThreads(const GameThreads&) = delete;
    GameThreads& operator=(const GameThreads&) = delete;
    // Ends every thread once its queue has run (Stop).
    ~GameThreads();

    // The game thread of that name, started on first use. Not "main": that thread is the one
    // that made this and reads the scenario.
    GameThread& Thread(const std::string& a_name) KESTROVA_EXCLUDES(m_lock);

    // The name of the calling thread; empty for a thread that is none of the game's.
    [[nodiscard]] std::string CurrentName() KESTROVA_EXCLUDES(m_lock);

    // Ends every thread started, each once its queue has run. Called by the thread that made this,
    // while no job runs that hands work to another game thread.
    void Stop() KESTROVA_EXCLUDES(m_lock);

private:
    kestrova::Mutex m_lock;
    std::map<std::thread::id, std::string> m_names KESTROVA_GUARDED_BY(m_lock);
    std::map<std::string, std::unique_ptr<GameThread>> m_threads KESTROVA_GUARDED_BY(m_lock);
};

}  // namespace hostapp

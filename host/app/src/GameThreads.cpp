/*
 * Runs jobs on named threads and lets callers wait at a countdown. Post queues a job under the
 * thread's lock and wakes Work, which takes jobs in order and ends at an empty function.
 * GameThreads starts threads by name, and its destructor joins them through Stop.
 */
#include "GameThreads.h"

#include <utility>

namespace hostapp {

GameThread::~GameThread()
{
    Post(nullptr);
    m_thread.join();
}

void GameThread::Post(std::function<void()> a_job)
{
    {
        const kestrova::MutexLock guard(m_lock);
        m_jobs.push_back(std::move(a_job));
    }
    m_wake.NotifyOne();
}

void GameThread::Work()
{
    while (true) {
        std::function<void()> job;
        {
            const kestrova::MutexLock lock(m_lock);
            m_wake.Wait(m_lock, [this]() KESTROVA_REQUIRES(m_lock) { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (!job) {
            return;
        }
        // Runs with m_lock released, so a job can Post to its own thread without deadlock.
        job();
    }
}

void Gate::Arrive()
{
    const kestrova::MutexLock guard(m_lock);
    // The test for zero keeps the unsigned count from wrapping: with a count of 2, the second
    // arrival opens the gate and a third changes nothing.
    if (m_left > 0 && --m_left == 0) {
        m_open.NotifyAll();
    }
}

void Gate::Wait()
{
    const kestrova::MutexLock lock(m_lock);
    m_open.Wait(m_lock, [this]() KESTROVA_REQUIRES(m_lock) { return m_left == 0; });
}

GameThreads::GameThreads()
{
    const kestrova::MutexLock guard(m_lock);
    m_names[std::this_thread::get_id()] = "main";
}

GameThreads::~GameThreads() { Stop(); }

GameThread& GameThreads::Thread(const std::string& a_name)
{
    const kestrova::MutexLock guard(m_lock);
    std::unique_ptr<GameThread>& thread = m_threads[a_name];
    if (!thread) {
        thread = std::make_unique<GameThread>();
        // Named before the caller can post anything, so even the first job finds its name through
        // CurrentName.
        m_names[thread->Id()] = a_name;
    }
    return *thread;
}

std::string GameThreads::CurrentName()
{
    const kestrova::MutexLock guard(m_lock);
    const auto found = m_names.find(std::this_thread::get_id());
    return found == m_names.end() ? std::string() : found->second;
}

void GameThreads::Stop()
{
    std::map<std::string, std::unique_ptr<GameThread>> ending;
    {
        const kestrova::MutexLock guard(m_lock);
        ending.swap(m_threads);
    }
    ending.clear();  // outside the lock: a job still queued may ask for a thread's name
}

}  // namespace hostapp

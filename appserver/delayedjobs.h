#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zerda::appserver {

// Jobs to run once their time has come, on a thread of their own that only waits. Once closed,
// the jobs still waiting and any added later run at once.
class DelayedJobs {
public:
    DelayedJobs(const DelayedJobs&) = delete;
    DelayedJobs& operator=(const DelayedJobs&) = delete;
    DelayedJobs() : m_thread([this] { loop(); }) {}
    ~DelayedJobs() {
        close();
        m_thread.join();
    }

    void add(std::chrono::milliseconds delay, std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_closed) {
                m_jobs.emplace(std::chrono::steady_clock::now() + delay, std::move(job));
                m_changed.notify_one();
                return;
            }
        }
        job();
    }

    void close() {
        std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            jobs.swap(m_jobs);
            m_changed.notify_one();
        }
        for (auto& [at, job] : jobs)
            job();
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        while (!m_closed) {
            if (m_jobs.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto first = m_jobs.begin();
            if (m_changed.wait_until(lock, first->first) == std::cv_status::no_timeout)
                continue;
            std::function<void()> job = std::move(m_jobs.begin()->second);
            m_jobs.erase(m_jobs.begin());
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_jobs;
    bool m_closed = false;
    std::thread m_thread;
};

}  // namespace zerda::appserver

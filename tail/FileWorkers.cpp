#include "tail/FileWorkers.h"

#include <pthread.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace filework {

namespace {

class Workers {
  public:
    static Workers& Instance() {
        static Workers workers;
        return workers;
    }

    ~Workers() {
        const std::lock_guard lock(m_state->mutex);
        JoinFinished(*m_state);
        for (auto& [lane, running] : m_state->lanes) running.thread.detach();
        m_state->lanes.clear();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int Submit(const Lane& lane, Job job) {
        const std::lock_guard lock(m_state->mutex);
        JoinFinished(*m_state);
        if (const auto running = m_state->lanes.find(lane); running != m_state->lanes.end()) {
            running->second.waiting.push_back(std::move(job));
            return 0;
        }
        try {
            const char* const name = job.threadName;
            std::thread thread(Work, m_state, lane, std::move(job));
            // Named from its start, not only once it runs: until then it would carry the name
            // of the thread that made it.
            ::pthread_setname_np(thread.native_handle(), name);
            m_state->lanes[lane].thread = std::move(thread);
        } catch (const std::system_error& error) {
            return error.code().value();
        }
        return 0;
    }

  private:
    struct Running {
        std::thread thread;
        std::deque<Job> waiting;
    };
    // Held by every thread too, so that a thread left reading at the end finds it still there.
    struct State {
        std::mutex mutex;
        std::map<Lane, Running> lanes;
        std::vector<std::thread> finished;  // threads that are done, to be joined
    };

    Workers() : m_state(std::make_shared<State>()) {}

    static void JoinFinished(State& state) {
        // Cannot deadlock under the mutex: a thread lists itself as its last act under that lock.
        for (std::thread& thread : state.finished) thread.join();
        state.finished.clear();
    }

    static void Work(std::shared_ptr<State> state, Lane lane, Job job) {
        for (;;) {
            // Named, so that a thread held by a hung file shows as what it is (top -H, /proc).
            ::pthread_setname_np(::pthread_self(), job.threadName);
            job.run();
            job = Job();
            // Let go after the lock, as what a job holds may take its file system's time to
            // close, and every Submit waits for the lock.
            std::deque<Job> dropped;
            const std::lock_guard lock(state->mutex);
            const auto running = state->lanes.find(lane);
            if (running == state->lanes.end()) return;  // left to the end of the process
            std::deque<Job>& waiting = running->second.waiting;
            while (!waiting.empty() && !waiting.front().wanted()) {
                dropped.push_back(std::move(waiting.front()));
                waiting.pop_front();
            }
            if (waiting.empty()) {
                state->finished.push_back(std::move(running->second.thread));
                state->lanes.erase(running);
                return;
            }
            job = std::move(waiting.front());
            waiting.pop_front();
        }
    }

    std::shared_ptr<State> m_state;
};

}  // namespace

int Submit(const Lane& lane, Job job) { return Workers::Instance().Submit(lane, std::move(job)); }

}  // namespace filework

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
        for (auto& [file, lane] : m_state->lanes) lane.thread.detach();
        m_state->lanes.clear();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    bool Submit(dev_t device, ino_t inode, Job job) {
        const std::lock_guard lock(m_state->mutex);
        JoinFinished(*m_state);
        const FileKey file{device, inode};
        if (const auto lane = m_state->lanes.find(file); lane != m_state->lanes.end()) {
            lane->second.waiting.push_back(std::move(job));
            return true;
        }
        try {
            const char* const name = job.threadName;
            std::thread thread(Work, m_state, file, std::move(job));
            // Named from its start, not only once it runs: until then it would carry the name
            // of the thread that made it.
            ::pthread_setname_np(thread.native_handle(), name);
            m_state->lanes[file].thread = std::move(thread);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

  private:
    using FileKey = std::pair<dev_t, ino_t>;
    struct Lane {
        std::thread thread;
        std::deque<Job> waiting;
    };
    // Held by every thread too, so that a thread left reading at the end finds it still there.
    struct State {
        std::mutex mutex;
        std::map<FileKey, Lane> lanes;
        std::vector<std::thread> finished;  // threads that are done, to be joined
    };

    Workers() : m_state(std::make_shared<State>()) {}

    static void JoinFinished(State& state) {
        for (std::thread& thread : state.finished) thread.join();
        state.finished.clear();
    }

    static void Work(std::shared_ptr<State> state, FileKey file, Job job) {
        for (;;) {
            // Named, so that a thread held by a hung file shows as what it is (top -H, /proc).
            ::pthread_setname_np(::pthread_self(), job.threadName);
            job.run();
            job = Job();
            const std::lock_guard lock(state->mutex);
            const auto lane = state->lanes.find(file);
            if (lane == state->lanes.end()) return;  // left to the end of the process
            std::deque<Job>& waiting = lane->second.waiting;
            while (!waiting.empty() && !waiting.front().wanted()) {
                waiting.front().drop();
                waiting.pop_front();
            }
            if (waiting.empty()) {
                state->finished.push_back(std::move(lane->second.thread));
                state->lanes.erase(lane);
                return;
            }
            job = std::move(waiting.front());
            waiting.pop_front();
        }
    }

    std::shared_ptr<State> m_state;
};

}  // namespace

bool Submit(dev_t device, ino_t inode, Job job) {
    return Workers::Instance().Submit(device, inode, std::move(job));
}

}  // namespace filework

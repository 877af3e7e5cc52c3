/*
 * Serves a small folder to the kernel over FUSE, so that a test can hold, fail or release the
 * requests on its file at will. The constructor mounts it and starts one thread in Serve, which
 * reads requests from the device and writes the replies back. Reads, opens and looks go through
 * Take, which answers them or leaves them in m_waiting. The setters change the shared state under
 * m_mutex, and SetReplies also writes to m_wake, so that Serve tries the waiting requests again.
 * The destructor writes to m_stop and joins the thread before it closes anything.
 */
#include "support/hungfile.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Node 1 is the root (FUSE_ROOT_ID) and Serve's lookup uses 0 for an unknown name, so the files
// start at 2.
constexpr std::uint64_t kFileNode = 2;
constexpr std::uint64_t kAskedNode = 3;
constexpr std::uint64_t kFileByteCount = std::uint64_t{1} << 20;
constexpr std::uint32_t kMaxWrite = 64 << 10;

// Nothing is cached: every look at a file's status asks the file system.
fuse_attr Attributes(std::uint64_t node, int readCount, std::uint64_t byteCount) {
    fuse_attr attr{};
    attr.ino = node;
    attr.nlink = 1;
    attr.uid = ::getuid();
    attr.gid = ::getgid();
    if (node == FUSE_ROOT_ID) {
        attr.mode = S_IFDIR | 0755;
    } else if (node == kAskedNode) {
        attr.mode = S_IFREG | 0444;
        attr.size = static_cast<std::uint64_t>(readCount);
    } else {
        attr.mode = S_IFREG | 0444;
        attr.size = byteCount;
        // A status counts blocks of 512 bytes, rounded up: 513 bytes give (513 + 511) / 512 = 2.
        attr.blocks = (byteCount + 511) / 512;
    }
    attr.blksize = 4096;
    return attr;
}

// Answers request unique with error (a negative errno, or 0) and payload.
void Reply(int device, std::uint64_t unique, int error, const void* payload = nullptr,
           std::size_t size = 0) {
    // Header and payload go out in one write, because the kernel takes each write to the device as
    // one whole reply and checks its length against header.len.
    std::vector<char> reply(sizeof(fuse_out_header) + size);
    fuse_out_header header{};
    header.len = static_cast<std::uint32_t>(reply.size());
    header.error = error;
    header.unique = unique;
    std::memcpy(reply.data(), &header, sizeof header);
    if (size > 0) std::memcpy(reply.data() + sizeof header, payload, size);
    // A request interrupted meanwhile takes no answer; that is no fault here.
    [[maybe_unused]] const ssize_t written = ::write(device, reply.data(), reply.size());
}

// Sends a struct as the payload of a success. A call with an int, such as -EIO, fits both
// functions equally well, and then the one that is no template is chosen.
template <class Payload>
void Reply(int device, std::uint64_t unique, const Payload& payload) {
    Reply(device, unique, 0, &payload, sizeof payload);
}

}  // namespace

HungFile::HungFile(const std::string& folder, Replies reads)
    : m_folder(folder), m_reads(reads), m_content(kFileByteCount, '\0') {
    m_device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_device < 0) return;
    const std::string options = "fd=" + std::to_string(m_device) +
                                ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                ",group_id=" + std::to_string(::getgid());
    if (::mount("quorvel-hung", folder.c_str(), "fuse.quorvel-hung", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        ::close(m_device);
        m_device = -1;
        return;
    }
    // Both exist before the thread starts, since Serve polls them from its first round.
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_serving = std::thread(&HungFile::Serve, this);
}

HungFile::~HungFile() {
    // After a failed mount there is no thread to join and no descriptor left open.
    if (!Mounted()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
    m_serving.join();
    // The last descriptor of the connection closed ends it: every waiting request fails.
    ::close(m_device);
    ::umount2(m_folder.c_str(), MNT_DETACH);
    ::close(m_stop);
    ::close(m_wake);
}

void HungFile::SetReads(Replies reads) { SetReplies(Kind::Read, reads); }

void HungFile::SetOpens(Replies opens) { SetReplies(Kind::Open, opens); }

void HungFile::SetLooks(Replies looks) { SetReplies(Kind::Look, looks); }

void HungFile::SetReplies(Kind kind, Replies replies) {
    {
        const std::lock_guard lock(m_mutex);
        RepliesTo(kind) = replies;
    }
    // Several changes before Serve wakes add up in the eventfd and cost one pass, which goes by
    // the latest setting. The answers come from Serve's thread, so they may come after this call
    // returns.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

// Requests that already wait get the new content too, since Answer looks at it only when it
// replies.
void HungFile::SetContent(const std::string& content) {
    const std::lock_guard lock(m_mutex);
    m_content = content;
}

// With 100 set and 40 bytes held, a read at offset 40 still gives nothing: Answer cuts reads by
// the content alone.
void HungFile::SetStatusSize(std::optional<std::uint64_t> byteCount) {
    const std::lock_guard lock(m_mutex);
    m_statusSize = byteCount;
}

HungFile::Replies& HungFile::RepliesTo(Kind kind) {
    return kind == Kind::Read ? m_reads : kind == Kind::Open ? m_opens : m_looks;
}

bool HungFile::Answer(const Request& request) {
    const Replies replies = RepliesTo(request.kind);
    if (replies == Replies::Hang) return false;
    if (replies == Replies::Fail) {
        Reply(m_device, request.unique, -EIO);
        return true;
    }
    switch (request.kind) {
        case Kind::Read: {
            // Both ends are kept within the content. Of 100 bytes, a read of 50 at 80 gives the
            // last 20; one at 150 gives begin = end = 100, an empty reply, which means end of
            // file.
            const std::uint64_t begin = std::min<std::uint64_t>(request.offset, m_content.size());
            const std::uint64_t end =
                std::min<std::uint64_t>(begin + request.size, m_content.size());
            Reply(m_device, request.unique, 0, m_content.data() + begin, end - begin);
            break;
        }
        case Kind::Open: {
            // Straight to the file system: every read is asked of it, none served from the
            // page cache.
            fuse_open_out out{};
            out.open_flags = FOPEN_DIRECT_IO;
            Reply(m_device, request.unique, out);
            break;
        }
        case Kind::Look: {
            // The reply's validity time stays 0, so the kernel does not keep the status and the
            // next fstat comes here again.
            fuse_attr_out out{};
            out.attr = Attributes(kFileNode, m_readCount, m_statusSize.value_or(m_content.size()));
            Reply(m_device, request.unique, out);
            break;
        }
    }
    return true;
}

void HungFile::Take(const Request& request) {
    // Answered in turn: none overtakes a request of its kind that waits.
    const bool behind =
        std::any_of(m_waiting.begin(), m_waiting.end(),
                    [&](const Request& waiting) { return waiting.kind == request.kind; });
    // A request can arrive after its kind was set to be answered but before Serve has seen m_wake;
    // it then queues behind the older ones. Other kinds do not hold it up: an open is answered
    // while reads hang.
    if (behind || !Answer(request)) m_waiting.push_back(request);
}

void HungFile::Serve() {
    // The kernel refuses to read into a buffer that could not take the largest write with its
    // headers, hence 65536 + 4096 = 69632 bytes.
    std::vector<char> buffer(kMaxWrite + 4096);
    for (;;) {
        pollfd polled[3] = {{m_device, POLLIN, 0}, {m_stop, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(polled, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polled[1].revents != 0) return;
        if (polled[2].revents != 0) {
            std::uint64_t count;
            // Reading sets the eventfd back to zero, or poll would return at once for ever. It
            // comes before the waiting requests are tried, so a later change wakes the loop again.
            [[maybe_unused]] const ssize_t got = ::read(m_wake, &count, sizeof count);
            const std::lock_guard lock(m_mutex);
            std::deque<Request> waited;
            // Emptied first, because Take looks in m_waiting: a request still listed there would
            // find itself and wait again. Those that still hang go back in their old order.
            waited.swap(m_waiting);
            for (const Request& request : waited) Take(request);
        }
        // The device blocks when it has no request, and a thread stuck in that read would not
        // notice m_stop.
        if (polled[0].revents == 0) continue;
        const ssize_t got = ::read(m_device, buffer.data(), buffer.size());
        if (got < 0) {
            // ENOENT means the request was interrupted before it could be read; the next one may
            // be fine. Other errors, such as ENODEV after an unmount, end the serving.
            if (errno == EINTR || errno == ENOENT || errno == EAGAIN) continue;
            return;
        }
        if (static_cast<std::size_t>(got) < sizeof(fuse_in_header)) continue;
        fuse_in_header in;
        std::memcpy(&in, buffer.data(), sizeof in);
        const char* payload = buffer.data() + sizeof in;
        switch (in.opcode) {
            case FUSE_INIT: {
                fuse_init_in init;
                std::memcpy(&init, payload, sizeof init);
                // The kernel holds other requests back until this answer. The flags stay 0, so no
                // optional feature is asked for.
                fuse_init_out out{};
                out.major = FUSE_KERNEL_VERSION;
                out.minor = FUSE_KERNEL_MINOR_VERSION;
                out.max_readahead = init.max_readahead;
                out.max_write = kMaxWrite;
                out.time_gran = 1;
                Reply(m_device, in.unique, out);
                break;
            }
            case FUSE_LOOKUP: {
                const std::string_view name(payload);
                const std::uint64_t node = name == "hung.log" ? kFileNode
                                           : name == "asked"  ? kAskedNode
                                                              : 0;
                if (node != 0 && in.nodeid == FUSE_ROOT_ID) {
                    // The name's answer carries the status along without passing through Take, so
                    // it neither hangs nor counts as a look.
                    fuse_entry_out out{};
                    out.nodeid = node;
                    const std::lock_guard lock(m_mutex);
                    out.attr =
                        Attributes(node, m_readCount, m_statusSize.value_or(m_content.size()));
                    Reply(m_device, in.unique, out);
                } else {
                    Reply(m_device, in.unique, -ENOENT);
                }
                break;
            }
            case FUSE_GETATTR: {
                const std::lock_guard lock(m_mutex);
                if (in.nodeid == kFileNode) {
                    // Counted on arrival, as opens are, so a test can tell from the count that a
                    // look which hangs has been asked for.
                    ++m_lookCount;
                    Take({Kind::Look, in.unique, 0, 0});
                    break;
                }
                fuse_attr_out out{};
                out.attr =
                    Attributes(in.nodeid, m_readCount, m_statusSize.value_or(m_content.size()));
                Reply(m_device, in.unique, out);
                break;
            }
            case FUSE_OPEN: {
                const std::lock_guard lock(m_mutex);
                if (in.nodeid == kFileNode) {
                    ++m_openCount;
                    Take({Kind::Open, in.unique, 0, 0});
                    break;
                }
                fuse_open_out out{};
                Reply(m_device, in.unique, out);
                break;
            }
            case FUSE_READ: {
                ++m_readCount;
                fuse_read_in read;
                std::memcpy(&read, payload, sizeof read);
                const std::lock_guard lock(m_mutex);
                Take({Kind::Read, in.unique, read.offset, read.size});
                break;
            }
            // A close waits for the answer to its flush, so this one is given whatever the
            // settings: a file whose reads hang can still be closed.
            case FUSE_FLUSH:
            case FUSE_RELEASE:
                Reply(m_device, in.unique, 0);
                break;
            case FUSE_INTERRUPT: {
                // Only a fatal signal is let through to a reader of this file: its process
                // is ending. As a network mount does then, the read fails.
                fuse_interrupt_in interrupt;
                std::memcpy(&interrupt, payload, sizeof interrupt);
                // The answer goes to the interrupted request, whose number is in the payload. If
                // that request is still in m_waiting, a later reply to it finds no taker, which
                // Reply ignores.
                Reply(m_device, interrupt.unique, -EINTR);
                break;
            }
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
                break;  // take no answer
            default:
                // Tells the kernel that the operation is not offered; with no answer the asker
                // would wait on.
                Reply(m_device, in.unique, -ENOSYS);
                break;
        }
    }
}

// A small X session manager for the tests: it speaks XSMP through libSM as a desktop's
// session manager does, to one client at a time, and is driven through its standard input.
//
// It prints "SESSION_MANAGER=<address>" once it listens (local connections only), then one
// line for each thing that happens: "registered", "saved 1" or "saved 0" (the client's
// SaveYourselfDone), "cancel asked" (the client asked, done with its interaction, to call the
// shutdown off; it goes on regardless), "die" (sent after a shutdown's save), "closed" (the
// client went away). A client that asks to interact may at once.
// A new client is asked for a local save at once, as the protocol asks of a session manager.
// Commands, one a line: "checkpoint" asks the client to save without ending the session;
// "shutdown" asks it to save for the end of the session and, once it has, to die.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn g_client = nullptr;
IceConn g_clientIce = nullptr;
bool g_shutdown = false;  // the save under way ends the session

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Anyone who reaches the socket in /tmp/.ICE-unix is on this machine; nothing comes in over
// the network.
Bool LocalOnly(char* hostName) { return std::strncmp(hostName, "local/", 6) == 0; }

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
    char* id = previousId ? previousId : SmsGenerateClientID(conn);
    if (!id || !SmsRegisterClientReply(conn, id)) {
        return 0;
    }
    if (id != previousId) {
        std::free(id);
    }
    Say("registered");
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool cancelShutdown) {
    if (cancelShutdown) {
        Say("cancel asked");
    }
}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void Phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    Say(success ? "saved 1" : "saved 0");
    if (g_shutdown) {
        g_shutdown = false;
        SmsDie(conn);
        Say("die");
    } else {
        SmsSaveComplete(conn);
    }
}

void Forget(SmsConn conn) {
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(g_clientIce, False);
    IceCloseConnection(g_clientIce);
    g_client = nullptr;
    g_clientIce = nullptr;
    Say("closed");
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Forget(conn);
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                 char** failureReason) {
    if (g_client) {
        *failureReason = strdup("one client at a time");
        return 0;
    }
    g_client = conn;
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = Phase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

void Command(const std::string& line) {
    if (!g_client || (line != "checkpoint" && line != "shutdown")) {
        std::fprintf(stderr, "session_manager: cannot do '%s' now\n", line.c_str());
        return;
    }
    g_shutdown = line == "shutdown";
    SmsSaveYourself(g_client, SmSaveBoth, g_shutdown ? True : False, SmInteractStyleAny, False);
    IceFlush(g_clientIce);
}

// libICE's own handler would end this process when a client goes away without a word.
void IgnoreIoError(IceConn) {}

volatile std::sig_atomic_t g_terminated = 0;

void OnTerminate(int) { g_terminated = 1; }

}  // namespace

int main() {
    IceSetIOErrorHandler(IgnoreIoError);
    // Ended by SIGTERM or by the end of its input, it removes its socket in /tmp/.ICE-unix.
    struct sigaction terminate {};
    terminate.sa_handler = OnTerminate;
    sigaction(SIGTERM, &terminate, nullptr);
    char error[256] = "";
    if (!SmsInitialize("quorvel-tests", "1.0", NewClient, nullptr, LocalOnly, sizeof error,
                       error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], LocalOnly);
        char* address = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(address, "local/", 6) == 0) {
            local.push_back(listeners[i]);
        }
        std::free(address);
    }
    if (local.empty()) {
        std::fprintf(stderr, "session_manager: no local transport\n");
        return 1;
    }
    char* address = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);

    std::string pending;
    while (!g_terminated) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < listenCount; ++i) {
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        }
        if (g_clientIce) {
            fds.push_back({IceConnectionNumber(g_clientIce), POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        // Read before an accept below can make a new client.
        const bool clientReadable = g_clientIce && fds.back().revents;
        if (fds[0].revents) {
            char chunk[256];
            const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
            if (count <= 0) {
                break;
            }
            pending.append(chunk, static_cast<std::size_t>(count));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                Command(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        for (int i = 0; i < listenCount; ++i) {
            if (fds[1 + i].revents) {
                IceAcceptStatus status;
                IceConn conn = IceAcceptConnection(listeners[i], &status);
                if (conn && !g_clientIce) {
                    g_clientIce = conn;
                } else if (conn) {
                    IceCloseConnection(conn);
                }
            }
        }
        if (clientReadable) {
            IceConn conn = g_clientIce;
            const IceProcessMessagesStatus status = IceProcessMessages(conn, nullptr, nullptr);
            // A client that said goodbye has been forgotten already, in CloseConnection.
            if (g_clientIce == conn && (status == IceProcessMessagesIOError ||
                                        IceConnectionStatus(conn) == IceConnectRejected)) {
                if (g_client) {
                    Forget(g_client);
                } else {
                    IceSetShutdownNegotiation(conn, False);
                    IceCloseConnection(conn);
                    g_clientIce = nullptr;
                }
            }
        }
    }
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}

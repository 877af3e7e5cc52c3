#include "app/CQuorvelApp.h"
#include "app/CommandLine.h"
#include "desktop/currentdir.h"
#include "desktop/displayplatform.h"
#include "desktop/termination.h"

int main(int argc, char** argv) {
    // First of all, so that SIGTERM, SIGINT and SIGHUP never kill the program: one that comes
    // while Qt starts waits for the event loop, or for the first box of the start.
    desktop::CatchTerminationSignals();
    // Help, the version and an option nobody knows need no display: they are answered before
    // Qt looks for one, when no option of Qt's comes before them. Anything else waits until
    // Qt has taken its own.
    if (const CommandLine asked = ParseCommandLine({argv, argv + argc}); AnsweredBeforeQt(asked)) {
        return PrintReply(asked);
    }
    // Relative names are taken from the start folder by its descriptor, so that only their
    // own length counts; it stays open to the end of the process, as long as a log may use it.
    const int startFolder = desktop::OpenCurrentDirectory();
    // Qt takes its window system when the application object is made.
    desktop::SelectDisplayPlatform();
    // Qt takes its own options out of argc and argv; the rest are ours.
    CQuorvelApp app(argc, argv);
    const CommandLine line = ParseCommandLine({argv, argv + argc});
    if (line.action != CommandLine::Action::Run) {
        return PrintReply(line);
    }
    if (app.InitInstance(line.files, startFolder)) {
        app.exec();
    }
    return app.ExitInstance();
}

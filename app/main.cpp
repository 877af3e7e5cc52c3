#include "app/CQuorvelApp.h"
#include "platform/displayplatform.h"

int main(int argc, char** argv) {
    // Qt takes its window system when the application object is made.
    platform::SelectDisplayPlatform();
    CQuorvelApp app(argc, argv);
    if (app.InitInstance()) {
        app.exec();
    }
    return app.ExitInstance();
}

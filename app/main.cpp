#include "app/CQuorvelApp.h"
#include "desktop/displayplatform.h"

int main(int argc, char** argv) {
    // Qt takes its window system when the application object is made.
    desktop::SelectDisplayPlatform();
    CQuorvelApp app(argc, argv);
    if (app.InitInstance()) {
        app.exec();
    }
    return app.ExitInstance();
}

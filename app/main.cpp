#include "app/CQuorvelApp.h"

int main(int argc, char** argv) {
    CQuorvelApp app(argc, argv);
    if (app.InitInstance()) {
        app.exec();
    }
    return app.ExitInstance();
}

#include "Brevint/app/CApplication.h"
#include "Brevint/app/CQuitSignals.h"
#include "Brevint/app/StartupResources.h"

// The program's entry: one copy at a time, the images and the parameter
// factory, then the application object, the private fonts, the console search
// and the event loop.
int main(int argc, char* argv[])
{
    // Before any window or port: a second copy ends at once, silently.
    CSingleInstance instance;
    if (!instance.IsFirst())
        return 0;

    InstallProgramResources();

    CApplication app(argc, argv);
    CQuitSignals quitSignals;
    InstallFontSubstitutions();
    CFontLoader fonts;
    app.startApplication();
    return app.exec();
}

#include "Brevint/CApplication.h"
#include "Brevint/StartupResources.h"
#include "OWidgets/WidgetResources.h"

// The program's entry: one copy at a time, then the application object, the
// private fonts, the console search and the event loop.
int main(int argc, char* argv[])
{
    // Before any window or port: a second copy ends at once, silently.
    CSingleInstance instance;
    if (!instance.IsFirst())
        return 0;

    NOrvant::InitWidgetResources();

    CApplication app(argc, argv);
    InstallFontSubstitutions();
    CFontLoader fonts;
    app.startApplication();
    return app.exec();
}

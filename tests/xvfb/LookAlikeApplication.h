#pragma once

#include "Brevint/common/CBVTStyle.h"
#include "Brevint/app/StartupResources.h"

#include <QApplication>

// The application of a helper that lays out or draws the program's own
// windows for the Xvfb runs: the images, the parameter factory, the style and
// the fonts set up as the program's entry sets them up, so that what the
// helper measures matches what the program shows.
class CLookAlikeApplication : public QApplication
{
public:
    CLookAlikeApplication(int& argc, char** argv)
        : QApplication(argc, argv)
    {
        InstallProgramResources();
        setStyle(new CBVTStyle);
        InstallFontSubstitutions();
        LoadApplicationFonts();
    }
};

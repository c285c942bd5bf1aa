#pragma once

class QWidget;

// The application's main widget: the main window registers itself, and the
// dialogs built in code centre themselves over it.
QWidget* MainWidget();
void SetMainWidget(QWidget* widget);

// Left edge = main x + main width / 2 - own width / 2, each half rounded
// towards zero; the top edge likewise. Without a main widget nothing moves.
void CentreOverMainWidget(QWidget& widget);

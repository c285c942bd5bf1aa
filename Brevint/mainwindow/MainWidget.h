#pragma once

class QWidget;

// The application's main widget: the main window names itself when it is
// built and clears the name in its destructor. It is the one receiver of
// what the jobs post to the main widget (link's PostToMainWidget), and the
// dialogs built in code centre themselves over it.
QWidget* MainWidget();
void SetMainWidget(QWidget* widget);

// Left edge = main x + main width / 2 - own width / 2, each half rounded
// towards zero; the top edge likewise. Without a main widget nothing moves.
void CentreOverMainWidget(QWidget& widget);
// The same over another window; nothing moves without one.
void CentreOver(QWidget& widget, const QWidget* over);

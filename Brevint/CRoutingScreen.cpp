/*
 * A plain widget with the given parent and flags that accepts drops.
 */
#include "Brevint/CRoutingScreen.h"

CRoutingScreen::CRoutingScreen(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setAcceptDrops(true);
}

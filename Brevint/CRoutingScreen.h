#pragma once

#include <QWidget>

// The routing screen: a parentless window built hidden; no menu shows it.
class CRoutingScreen : public QWidget
{
    Q_OBJECT

public:
    CRoutingScreen(QWidget* parent, Qt::WindowFlags flags);
};

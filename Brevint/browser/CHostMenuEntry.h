#pragma once

#include <QString>

// One folder entry of the browser menu, in the order the entries were added.
struct CHostMenuEntry
{
    QString label; // the entry's text in the menu
    QString path;  // the folder it opens, ending with "/"
    int id = -1;   // the menu item's id, kept in its action's data
};

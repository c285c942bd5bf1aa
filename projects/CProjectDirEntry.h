#pragma once

#include <string>

// One file or folder of a project on a console's card, as its listing gives it.
struct CProjectDirEntry
{
    std::string name = "Invalid"; // full card path
    bool directory = false;
    std::string date = "Invalid"; // as listed; not interpreted
    std::string size = "Invalid"; // bytes, as decimal text
};

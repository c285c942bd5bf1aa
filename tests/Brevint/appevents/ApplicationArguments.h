#pragma once

// The arguments each case's application is made with: the process's, as the
// entry function passes them. They must outlive every application.
void SetApplicationArguments(int argc, char** argv);

#pragma once

namespace NOrvant
{
// The widget library's compiled-in images under ":/OWidgets/images/". They are
// registered when the program loads; registering again changes nothing.
int InitWidgetResources();
void CleanupWidgetResources();
} // namespace NOrvant

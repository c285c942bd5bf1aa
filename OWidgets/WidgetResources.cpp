#include "OWidgets/WidgetResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE and Q_CLEANUP_RESOURCE must be used outside any namespace.
static void RegisterWidgetImages() { Q_INIT_RESOURCE(owidgets_images); }
static void UnregisterWidgetImages() { Q_CLEANUP_RESOURCE(owidgets_images); }

namespace NOrvant
{
int InitWidgetResources()
{
    RegisterWidgetImages();
    return 1;
}

void CleanupWidgetResources() { UnregisterWidgetImages(); }
} // namespace NOrvant

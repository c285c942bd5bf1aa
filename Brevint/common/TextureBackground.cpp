/*
 * Gives the widget's background role one tiled pixmap brush in its active, inactive and disabled
 * groups, so the texture stays the same when focus or enabled state changes.
 */
#include "Brevint/common/TextureBackground.h"

#include <QBrush>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

void SetStripTextureBackground(QWidget& widget)
{
    const QBrush texture(QPixmap(QStringLiteral(":/Brevint/images/StripTexture.png")));
    QPalette palette = widget.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, widget.backgroundRole(), texture);
    widget.setPalette(palette);
}

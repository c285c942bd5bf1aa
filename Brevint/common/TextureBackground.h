#pragma once

class QWidget;

// Gives the widget's background role the tiled ":/Brevint/images/StripTexture.png"
// in every colour group of its palette.
void SetStripTextureBackground(QWidget& widget);

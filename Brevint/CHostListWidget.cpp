/*
 * Stores the start folder, name and compact flag the host panel is built with.
 */
#include "Brevint/CHostListWidget.h"

CHostListWidget::CHostListWidget(QWidget* parent, const QString& startFolder, const QString& name, bool compact)
    : QWidget(parent)
    , m_folder(startFolder)
    , m_name(name)
    , m_compact(compact)
{
}

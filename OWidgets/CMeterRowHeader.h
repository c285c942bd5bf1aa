#pragma once

#include <QFrame>

class QWidget;

// The frame that holds a meter row's header line: the expansion button and
// the rule beside it.
class CMeterRowHeader : public QFrame
{
public:
    using QFrame::QFrame;
};

namespace NOrvant
{
// The grey rule of a section header: a plain box two pixels high, grey in every
// role of every colour group.
QFrame* CreateHeaderRule(QWidget* parent);
} // namespace NOrvant

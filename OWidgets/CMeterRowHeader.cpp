/*
 * Builds the header rule as a plain boxed QFrame, two pixels high, styled only through its
 * palette.
 */
#include "OWidgets/CMeterRowHeader.h"

#include <QPalette>

namespace NOrvant
{
QFrame* CreateHeaderRule(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameStyle(QFrame::Box | QFrame::Plain);
    rule->setLineWidth(1);
    rule->setMidLineWidth(1);
    const QColor grey(127, 127, 127);
    QPalette palette = rule->palette();
    // Every colour role except NoRole is set, so whichever role the style draws the box with comes
    // out grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole)
                palette.setColor(group, QPalette::ColorRole(role), grey);
    rule->setPalette(palette);
    rule->setFixedHeight(2);
    return rule;
}
} // namespace NOrvant

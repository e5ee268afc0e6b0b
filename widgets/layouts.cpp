/*
 * Creates the layout without a parent, so the caller must install it.
 */
#include "widgets/layouts.h"

#include <QHBoxLayout>

QHBoxLayout* createZeroMarginHBoxLayout()
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

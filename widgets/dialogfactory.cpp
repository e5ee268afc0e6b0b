/*
 * Creates dialogs behind their interfaces: each create method picks a parent through parentFor and
 * hands the new dialog to the caller as a unique_ptr.
 */
#include "widgets/dialogfactory.h"

#include "widgets/proxycredentialsdialog.h"
#include "widgets/repairdialog.h"
#include "widgets/screenchoosingdialog.h"

DialogFactory::DialogFactory(LanguageController* language, ThemeController* theme, QWidget* defaultParent)
    : m_language(language)
    , m_theme(theme)
    , m_defaultParent(defaultParent)
{
}

void DialogFactory::setDefaultParent(QWidget* parent)
{
    m_defaultParent = parent;
}

// The widget argument counts only for GivenWidget and is ignored otherwise; an unlisted mode
// yields no parent.
QWidget* DialogFactory::parentFor(DialogParent mode, QWidget* widget) const
{
    switch (mode) {
    case DialogParent::DefaultParent: return m_defaultParent.data();
    case DialogParent::GivenWidget: return widget;
    default: return nullptr;
    }
}

std::unique_ptr<IProxyCredentialsDialog> DialogFactory::createProxyCredentialsDialog(DialogParent mode, QWidget* widget)
{
    return std::make_unique<ProxyCredentialsDialog>(m_language, parentFor(mode, widget));
}

std::unique_ptr<IScreenChoosingDialog> DialogFactory::createScreenChoosingDialog(
    DialogParent mode, QAbstractListModel* screens, QWidget* widget)
{
    // Both services are dereferenced here, so neither may be null, whereas the proxy dialog is
    // handed the language pointer as it is.
    return std::make_unique<ScreenChoosingDialog>(screens, *m_theme, *m_language, parentFor(mode, widget));
}

std::unique_ptr<IRepairDialog> DialogFactory::createRepairDialog(DialogParent mode, QWidget* widget)
{
    return std::make_unique<RepairDialog>(parentFor(mode, widget));
}

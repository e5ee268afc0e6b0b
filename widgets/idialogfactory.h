#pragma once

#include <QString>

#include <memory>

class QAbstractListModel;
class QWidget;

// A modal dialog that its caller owns: created, run once, read and destroyed.
class IDialog
{
public:
    virtual ~IDialog() = default;
    // Runs the dialog modally; true when it ended accepted.
    virtual bool exec() = 0;
};

class IScreenChoosingDialog : public IDialog
{
public:
    // The row chosen in the screens model, -1 when none.
    virtual int selectedScreenIndex() const = 0;
};

class IProxyCredentialsDialog : public IDialog
{
public:
    // Names the proxy and the realm of its challenge and fills in the user and password to offer.
    virtual void setProxyDescription(
        const QString& host, int port, const QString& realm, const QString& user, const QString& password)
        = 0;
    // Says that the proxy turned down the credentials last given, so the user is asked again.
    virtual void setCredentialsRefused(bool refused) = 0;
    virtual QString user() const = 0;
    virtual QString password() const = 0;
};

// Asks which repair of the web profile to run.
class IRepairDialog : public IDialog
{
public:
    enum class Choice
    {
        None, // Cancel, Escape or the box closed
        Soft,
        Hard,
    };
    // What the user chose; exec() is true for a repair.
    virtual Choice choice() const = 0;
};

// How a factory dialog gets its Qt parent. Any other value gives no parent.
enum class DialogParent : int
{
    DefaultParent = 0, // the factory's default parent (the main window once set)
    GivenWidget = 1, // the widget passed with the request
    NoParent = 2,
};

class IDialogFactory
{
public:
    virtual ~IDialogFactory() = default;
    virtual std::unique_ptr<IProxyCredentialsDialog> createProxyCredentialsDialog(DialogParent mode, QWidget* widget)
        = 0;
    virtual std::unique_ptr<IScreenChoosingDialog> createScreenChoosingDialog(
        DialogParent mode, QAbstractListModel* screens, QWidget* widget)
        = 0;
    // Factories that never ask for a repair need not offer the question: without one, nothing is repaired.
    virtual std::unique_ptr<IRepairDialog> createRepairDialog(DialogParent, QWidget*) { return nullptr; }
};

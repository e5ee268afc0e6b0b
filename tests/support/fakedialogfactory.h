#pragma once

#include "widgets/idialogfactory.h"

#include <QList>
#include <QString>

#include <functional>

namespace TestSupport {

// A dialog factory whose proxy credentials dialogs answer from a script and record what they were
// shown, for code that asks for credentials in the middle of a network request.
class FakeDialogFactory : public IDialogFactory
{
public:
    struct Answer
    {
        bool accept = true;
        QString user;
        QString password;
        std::function<void()> whileOpen; // runs inside exec, as the modal loop would run events
    };
    struct Shown
    {
        DialogParent mode = DialogParent::NoParent;
        QString host;
        int port = 0;
        QString realm;
        QString user;
        QString password;
        bool refused = false;
    };

    // Answers are used in order; with none left, the dialog is cancelled.
    QList<Answer> answers;
    QList<Shown> shown;

    std::unique_ptr<IProxyCredentialsDialog> createProxyCredentialsDialog(DialogParent mode, QWidget*) override
    {
        return std::make_unique<Dialog>(*this, mode);
    }
    std::unique_ptr<IScreenChoosingDialog> createScreenChoosingDialog(
        DialogParent, QAbstractListModel*, QWidget*) override
    {
        return nullptr;
    }

private:
    class Dialog : public IProxyCredentialsDialog
    {
    public:
        Dialog(FakeDialogFactory& factory, DialogParent mode)
            : m_factory(factory)
        {
            m_shown.mode = mode;
        }
        void setProxyDescription(
            const QString& host, int port, const QString& realm, const QString& user, const QString& password) override
        {
            m_shown.host = host;
            m_shown.port = port;
            m_shown.realm = realm;
            m_shown.user = user;
            m_shown.password = password;
        }
        void setCredentialsRefused(bool refused) override { m_shown.refused = refused; }
        bool exec() override
        {
            m_factory.shown << m_shown;
            const Answer answer
                = m_factory.answers.isEmpty() ? Answer { false, {}, {}, {} } : m_factory.answers.takeFirst();
            if (answer.whileOpen)
                answer.whileOpen();
            m_user = answer.accept ? answer.user : QString();
            m_password = answer.accept ? answer.password : QString();
            return answer.accept;
        }
        QString user() const override { return m_user; }
        QString password() const override { return m_password; }

    private:
        FakeDialogFactory& m_factory;
        Shown m_shown;
        QString m_user;
        QString m_password;
    };
};

} // namespace TestSupport

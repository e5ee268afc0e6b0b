#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <utility>

// Receives what the console hands to the desktop's URL handlers for the given schemes, while it lives.
class DesktopUrlHandler : public QObject
{
    Q_OBJECT

public:
    explicit DesktopUrlHandler(QStringList schemes)
        : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopUrlHandler() override
    {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    QStringList m_schemes;
};

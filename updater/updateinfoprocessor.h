#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

// Accepts a signed update-information document and holds the updates it offers per product.
class UpdateInfoProcessor
{
public:
    struct Update
    {
        QString architecture;
        QUrl changelogUrl;
        QString channel;
        qint64 downloadSize = 0;
        QUrl downloadUrl;
        bool forced = false;
        QByteArray sha256;
        QString type;
        QString version;
    };

    enum class ProcessResult : quint8
    {
        Success = 0,
        ParsingFailed = 1,
        SignatureVerificationFailed = 2,
    };

    virtual ~UpdateInfoProcessor() = default;
    virtual ProcessResult process(const QByteArray& data) = 0;
    virtual qint64 infoVersion() const = 0;
    // The product's updates in document order; an empty list for a product the document lacks.
    virtual const QList<Update>& updates(const QString& product) const = 0;
};

Q_DECLARE_METATYPE(UpdateInfoProcessor::Update)

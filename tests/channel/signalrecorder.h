#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>

#include <map>
#include <memory>

// Spies on every signal that a class declares itself, so a test can say "exactly this one signal, with
// these arguments, and nothing else".
class SignalRecorder
{
public:
    explicit SignalRecorder(QObject* object)
    {
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace(QString::fromLatin1(method.name()), std::make_unique<QSignalSpy>(object, method));
        }
    }

    // Names of the signals emitted so far, once per emission.
    QStringList emitted() const
    {
        QStringList names;
        for (const auto& [name, spy] : m_spies) {
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << name;
        }
        return names;
    }

    QList<QVariant> arguments(const QString& signal, int emission = 0) const
    {
        return m_spies.at(signal)->at(emission);
    }

    void clear()
    {
        for (auto& entry : m_spies)
            entry.second->clear();
    }

private:
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

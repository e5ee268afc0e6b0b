#pragma once

#include <QKeySequence>
#include <QString>

// The names a user reads for keys and key sequences. The keyboard layer may name keys after the
// active layout; the plain implementation below uses Qt's own names.
class IKeyNames
{
public:
    virtual ~IKeyNames() = default;

    // The text shown for a key sequence, e.g. "Ctrl+A"; empty for an empty sequence.
    virtual QString sequenceText(const QKeySequence& sequence) const = 0;
};

class QtKeyNames : public IKeyNames
{
public:
    QString sequenceText(const QKeySequence& sequence) const override;
};

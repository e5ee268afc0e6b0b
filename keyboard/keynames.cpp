/*
 * Gives key sequences as text in the platform's native notation.
 */
#include "keyboard/keynames.h"

QString QtKeyNames::sequenceText(const QKeySequence& sequence) const
{
    return sequence.toString(QKeySequence::NativeText);
}

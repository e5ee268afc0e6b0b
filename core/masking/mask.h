#pragma once

#include "core/masking/text.h"

namespace Utils::Masking {

// The text with the spans masked, wherever several readers found them.
QString masked(const QString& text, QList<Span> spans);

} // namespace Utils::Masking

#include "printjobcheck.h"

#include <cups/cups.h>

namespace PrintJobCheck {

bool lastSubmissionRefused()
{
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace PrintJobCheck

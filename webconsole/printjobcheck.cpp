#include "printjobcheck.h"

#include <cups/cups.h>

namespace PrintJobCheck {

bool lastSubmissionRefused()
{
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString refusalReason(const QString& printer)
{
    const QString submission = QString::fromUtf8(cupsLastErrorString());
    // The submission's last step may be a local one (reading option files) whose error hides the
    // server's: a printer that is gone is asked about once more, and the server says so plainly.
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s",
            printer.toUtf8().constData())
        != HTTP_URI_STATUS_OK)
        return submission;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? QString::fromUtf8(cupsLastErrorString()) : submission;
}

} // namespace PrintJobCheck

#pragma once

#include <QString>

// What the printing system said about the last job handed to it on the calling thread. Qt's printer
// reports a job that the print server refused as done; the server's own answer tells.
namespace PrintJobCheck {

bool lastSubmissionRefused();
// Why the last job for `printer` was refused, in the print server's words. Call right after the
// refusal, on the same thread.
QString refusalReason(const QString& printer);

} // namespace PrintJobCheck

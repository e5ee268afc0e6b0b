#pragma once

#include <QString>

#include <map>
#include <string>

class AppSettings;

// Configures crash reporting; false when the crash handler refused (the user has been told).
bool setUpCrashHandler(const QString& dataPath, const std::map<std::string, std::string>& attachments,
                       AppSettings& settings);

// The dump upload address, or empty when dumps must not be sent: no usable monitoring address,
// not https (http only in developer mode), or no token.
QString crashUploadUrl(const QString& monitoringUrl, const QString& token, bool developerMode);


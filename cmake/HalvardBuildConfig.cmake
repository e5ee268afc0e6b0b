# Back-end addresses of the environments. They belong to the deployment, so they are build
# configuration; the defaults are placeholders under the reserved .invalid top-level domain.
set(HALVARD_SITE_PRODUCTION "https://console.production.invalid" CACHE STRING "Console site of the production environment")
set(HALVARD_SITE_STAGE "https://console.stage.invalid" CACHE STRING "Console site of the stage environment")
set(HALVARD_SITE_DEVELOPMENT "https://console.development.invalid" CACHE STRING "Console site of the integration and development environments")

set(HALVARD_SESSIONS_HOST_PRODUCTION "https://sessions.production.invalid" CACHE STRING "Sessions API host of the production environment")
set(HALVARD_SESSIONS_HOST_STAGE "https://sessions.stage.invalid" CACHE STRING "Sessions API host of the stage environment")
set(HALVARD_SESSIONS_HOST_INTEGRATION "https://sessions.integration.invalid" CACHE STRING "Sessions API host of the integration environment")
set(HALVARD_SESSIONS_HOST_DEVELOPMENT "https://sessions.development.invalid" CACHE STRING "Sessions API host of the development environment")

set(HALVARD_MONITORING_PRODUCTION "https://monitoring.production.invalid" CACHE STRING "Monitoring back end of the production environment")
set(HALVARD_MONITORING_DEVELOPMENT "https://monitoring.development.invalid" CACHE STRING "Monitoring back end of the stage, integration and development environments")
# The monitoring back end's API key is the deployment's secret: it stays out of the sources. It is
# the default of the Backend/MonitoringApiKey setting; empty by default, so nothing is uploaded.
set(HALVARD_MONITORING_API_KEY "" CACHE STRING "API key of the monitoring back end (default of Backend/MonitoringApiKey)")

# Domains whose hosts the console may open (the console site and its launch URLs): a host must be
# one of them or a sub-domain of one. The placeholders cover the default sites above.
set(HALVARD_ALLOWED_DOMAINS "production.invalid;stage.invalid;integration.invalid;development.invalid"
  CACHE STRING "Semicolon-separated domains whose hosts the console may open")

string(REPLACE "." ";" _halvard_version_parts "${HALVARD_VERSION}")
list(GET _halvard_version_parts 0 HALVARD_VERSION_MAJOR)
list(GET _halvard_version_parts 1 HALVARD_VERSION_MINOR)
list(GET _halvard_version_parts 2 HALVARD_VERSION_PATCH)
list(GET _halvard_version_parts 3 HALVARD_VERSION_BUILD)

# Update program. The update-signing public key is the publisher's: an ASCII-armoured OpenPGP public
# key block, Base64-encoded. Empty by default, so a build without it accepts no update document.
set(HALVARD_UPDATE_SIGNING_PUBLIC_KEY "" CACHE STRING "Base64 of the armoured OpenPGP public key that signs update-information documents")
# Authenticode trust of update packages: the trusted roots, and the publisher's certificate pinned by
# the SHA-256 digest of its DER form (64 hex digits). Empty pin by default: no package is trusted.
set(HALVARD_UPDATE_PACKAGE_TRUST_STORE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH "PEM file of the roots that update packages' signatures must chain to")
set(HALVARD_UPDATE_PACKAGE_PUBLISHER_SHA256 "" CACHE STRING "SHA-256 of the update packages' signing certificate (DER), hex")
set(HALVARD_OSSLSIGNCODE "/usr/bin/osslsigncode" CACHE FILEPATH "Absolute path of osslsigncode, which checks Authenticode signatures")
# The machine-wide application-data folder (the update cache and the update log live under it).
# The environment variable HLVD_PROGRAMDATA_DIR moves it, for tests.
set(HALVARD_PROGRAMDATA_DIR "/var/lib" CACHE PATH "Machine-wide application-data folder of the update program")

# Start-up checks and crash reporting of the console.
# The help-site page that the repair question links to.
set(HALVARD_SUPPORT_ARTICLE_URL "https://help.production.invalid/articles/install-console"
  CACHE STRING "Support article on re-installing the console, linked from the repair question")
# The repair re-installs the product through the Windows Installer program, by absolute path: the
# project's stand-in by default.
set(HALVARD_REPAIR_INSTALLER "${PROJECT_BINARY_DIR}/bin/msiexec"
  CACHE FILEPATH "Absolute path of the Windows Installer program that repairs an installation")
# The token that authorises crash-dump uploads is the deployment's secret: the default of the
# Backend/CrashDumpAccessToken setting, empty by default, so dumps are kept and nothing is sent.
set(HALVARD_CRASH_UPLOAD_TOKEN "" CACHE STRING "Crash-dump upload token (default of Backend/CrashDumpAccessToken)")

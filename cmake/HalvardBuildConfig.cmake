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

string(REPLACE "." ";" _halvard_version_parts "${HALVARD_VERSION}")
list(GET _halvard_version_parts 0 HALVARD_VERSION_MAJOR)
list(GET _halvard_version_parts 1 HALVARD_VERSION_MINOR)
list(GET _halvard_version_parts 2 HALVARD_VERSION_PATCH)
list(GET _halvard_version_parts 3 HALVARD_VERSION_BUILD)

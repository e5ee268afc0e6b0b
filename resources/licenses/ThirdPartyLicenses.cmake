# The licence notices of the third-party components that the programs link or embed, written at
# configure time into one plain-text document: under each heading the Debian copyright file of the
# component's packages (or a file kept beside this one) and the common licence texts it names.
# A missing file stops the configuration, so the document never silently lacks a notice.
#
# Entries: "heading|Debian packages|kept file (optional)". The packages of one heading that share a
# copyright file contribute it once.
set(HALVARD_THIRD_PARTY_COMPONENTS
  "Qt 6 (Core, Gui, Widgets, Network, DBus, Sql and its SQLite driver, OpenGL, PrintSupport)|libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6 libqt6sql6 libqt6sql6-sqlite libqt6opengl6 libqt6printsupport6"
  "Qt 6 WebEngine and Pdf|libqt6webenginecore6 libqt6webenginewidgets6 libqt6pdf6 libqt6pdfwidgets6"
  "Qt 6 Quick and Qml|libqt6quick6 libqt6qml6 libqt6qmlmodels6"
  "Qt 6 WebChannel|libqt6webchannel6"
  "Qt 6 WebSockets|libqt6websockets6"
  "Qt 6 Network Authorization|libqt6networkauth6"
  "Qt 6 Charts|libqt6charts6"
  "Qt 6 Svg|libqt6svg6 libqt6svgwidgets6"
  "OpenSSL|libssl3"
  "RNP|librnp0"
  "Botan (used by RNP)|libbotan-2-19"
  "json-c (used by RNP)|libjson-c5"
  "Boost (header-only parts compiled in: LEAF, circular_buffer)|libboost1.81-dev|Boost-copyright.txt"
  "SQLite|libsqlite3-0"
  "Lato fonts (embedded)|fonts-lato"
  "libmsi (msitools)|libmsi0"
  "GLib (used by libmsi and libsecret)|libglib2.0-0"
  "zlib|zlib1g"
  "libsecret|libsecret-1-0"
  "libxkbcommon|libxkbcommon0 libxkbcommon-x11-0"
  "libxcb|libxcb1 libxcb-xkb1"
  "libunwind (used by the crash handler)|libunwind8"
  "ICU (Unicode normalisation and confusable letters in the log's masking)|libicu72"
  "MIT Kerberos GSSAPI (NTLM sign-in to web servers)|libgssapi-krb5-2"
  "CUPS client library (print job status)|libcups2"
  "Duktape (compiled in, runs proxy auto-configuration scripts)|duktape-dev")

set(HALVARD_KEPT_LICENSES_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(HALVARD_THIRD_PARTY_LICENSES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(halvard_write_third_party_licenses output)
  set(doc "")
  set(included_licenses "")
  set(sources "")
  foreach(entry IN LISTS HALVARD_THIRD_PARTY_COMPONENTS)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 heading)
    list(GET fields 1 packages)
    list(LENGTH fields field_count)
    separate_arguments(packages UNIX_COMMAND "${packages}")
    string(REPLACE ";" ", " package_line "${packages}")
    string(APPEND doc "${heading}\n===\nDebian packages: ${package_line}\n\n")

    set(files "")
    if(field_count GREATER 2)
      list(GET fields 2 kept)
      list(APPEND files "${HALVARD_KEPT_LICENSES_DIR}/${kept}")
    else()
      set(hashes "")
      foreach(package IN LISTS packages)
        set(file "/usr/share/doc/${package}/copyright")
        if(NOT EXISTS "${file}")
          message(FATAL_ERROR "Licence notice ${file} is missing: run ./scripts/install-deps (package ${package})")
        endif()
        file(MD5 "${file}" hash)
        if(NOT hash IN_LIST hashes)
          list(APPEND hashes "${hash}")
          list(APPEND files "${file}")
        endif()
      endforeach()
    endif()

    foreach(file IN LISTS files)
      if(NOT EXISTS "${file}")
        message(FATAL_ERROR "Licence notice ${file} is missing")
      endif()
      file(READ "${file}" text)
      list(APPEND sources "${file}")
      string(APPEND doc "${text}\n")
      string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9+_.-]*[A-Za-z0-9+_-]" named "${text}")
      list(REMOVE_DUPLICATES named)
      foreach(license IN LISTS named)
        if(NOT EXISTS "${license}")
          message(FATAL_ERROR "Licence text ${license}, named by ${file}, is missing")
        endif()
        if(license IN_LIST included_licenses)
          string(APPEND doc "\n--- ${license}: the text is given above ---\n")
        else()
          list(APPEND included_licenses "${license}")
          list(APPEND sources "${license}")
          file(READ "${license}" license_text)
          string(APPEND doc "\n--- ${license} ---\n${license_text}\n")
        endif()
      endforeach()
    endforeach()
    string(APPEND doc "===\n\n")
  endforeach()
  file(WRITE "${output}.tmp" "${doc}")
  file(COPY_FILE "${output}.tmp" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.tmp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources} "${HALVARD_THIRD_PARTY_LICENSES_SCRIPT}")
endfunction()

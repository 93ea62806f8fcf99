# Shared helpers for the project's targets.

# Headers nearly every translation unit includes; compiled once per target.
set(QH_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QUuid>
  <QtCore/QDateTime>
  <QtCore/QByteArray>
  <QtCore/QObject>
  <optional>
  <vector>
  <memory>
  <functional>
)

# qh_collect_sources(<var> <dir>...): every .cpp/.h below the folders, found anew when files are added.
function(qh_collect_sources var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

function(qh_use_pch target)
  target_precompile_headers(${target} PRIVATE ${QH_PCH_HEADERS})
endfunction()

# The script libraries of the HTML pages (highlight.js, Mermaid, Paged.js): fetched from the npm registry
# at build time at the versions and integrities pinned in scripts/web-scripts.lock.
set(QH_WEB_SCRIPTS_DIR ${PROJECT_BINARY_DIR}/web-scripts)
set(QH_WEB_SCRIPTS ${QH_WEB_SCRIPTS_DIR}/highlight.min.js ${QH_WEB_SCRIPTS_DIR}/mermaid.min.js
  ${QH_WEB_SCRIPTS_DIR}/paged.min.js)
add_custom_command(OUTPUT ${QH_WEB_SCRIPTS}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-web-scripts.sh
    ${PROJECT_SOURCE_DIR}/scripts/web-scripts.lock ${QH_WEB_SCRIPTS_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/web-scripts.lock ${PROJECT_SOURCE_DIR}/scripts/fetch-web-scripts.sh
  COMMENT "Fetching the pinned page script libraries"
  VERBATIM)
add_custom_target(qh_web_scripts DEPENDS ${QH_WEB_SCRIPTS})

# Copies the core's resource folder, with the fetched script libraries, beside a program, where
# the core looks for it. Programs of one folder share the copy: a lock beside it keeps two of
# them from writing the same file at once.
function(qh_copy_core_resources target)
  add_dependencies(${target} qh_web_scripts)
  set(lock flock $<TARGET_FILE_DIR:${target}>/.qh-core-resources.lock)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${lock} ${CMAKE_COMMAND} -E copy_directory
      ${PROJECT_SOURCE_DIR}/resources/QHCore_QHCore.bundle
      $<TARGET_FILE_DIR:${target}>/QHCore_QHCore.bundle
    COMMAND ${lock} ${CMAKE_COMMAND} -E copy ${QH_WEB_SCRIPTS} $<TARGET_FILE_DIR:${target}>/QHCore_QHCore.bundle
    VERBATIM)
endfunction()

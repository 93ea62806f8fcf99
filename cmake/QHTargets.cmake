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

# Copies the core's resource folder beside a program, where the core looks for it.
function(qh_copy_core_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory
      ${PROJECT_SOURCE_DIR}/resources/QHCore_QHCore.bundle
      $<TARGET_FILE_DIR:${target}>/QHCore_QHCore.bundle
    VERBATIM)
endfunction()

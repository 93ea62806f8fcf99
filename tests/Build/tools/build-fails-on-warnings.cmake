# cmake -DBUILD_DIR=<build folder> -DTARGET=<target> -P build-fails-on-warnings.cmake
# Builds a target whose source holds deliberate warnings and passes only when the build stops on
# each of them as an error: a build that lets warnings through would let new ones into our code.
set(expected unused-variable missing-field-initializers)

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
# Colours the compiler may add to its diagnostics would split the names looked for below.
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*[mK]" "" output "${output}")
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built although its source holds deliberate warnings:\n${output}")
endif()
foreach(warning IN LISTS expected)
  # GCC writes [-Werror=<name>], clang [-Werror,-W<name>].
  if(NOT output MATCHES "\\[-Werror[=,](-W)?${warning}\\]")
    message(FATAL_ERROR "the build of ${TARGET} did not stop on -W${warning} as an error:\n${output}")
  endif()
endforeach()

# The kit for plug-in authors, in build/dist/ beside karveth.exe: the public headers, the import library and the
# module-definition file of the exe's exports. The example plug-in is then built as a project of its own against
# that kit alone.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KARVETH_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
option(KARVETH_STRICT_EXPORTS "Fail the build when the exports of karveth.exe and its public headers differ" ON)

file(GLOB kitheaders CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/include/karveth/*.h")
list(FILTER kitheaders EXCLUDE REGEX "/native\\.h$")  # stand-ins for the native tests; plug-ins never see it
if(KARVETH_STRICT_EXPORTS)
  set(exportcheck check)
else()
  set(exportcheck report)
endif()
set(exports "${PROJECT_SOURCE_DIR}/tools/kit/exports.py")
# The folder is emptied first, so that a header taken out of the interface leaves the kit too.
add_custom_command(TARGET karveth POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${KARVETH_DIST}/include/karveth"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KARVETH_DIST}/include/karveth"
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${kitheaders} "${KARVETH_DIST}/include/karveth/"
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_LINKER_FILE:karveth>" "${KARVETH_DIST}/karveth.lib"
  COMMAND Python3::Interpreter "${exports}" def "${KARVETH_OBJDUMP}" "$<TARGET_FILE:karveth>" "${KARVETH_DIST}/karveth.def"
  COMMAND Python3::Interpreter "${exports}" ${exportcheck} "${KARVETH_OBJDUMP}" "$<TARGET_FILE:karveth>"
          "${PROJECT_SOURCE_DIR}/include/karveth"
  VERBATIM)

include(ExternalProject)
ExternalProject_Add(bookmarks
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/examples/bookmarks"
  BINARY_DIR "${CMAKE_BINARY_DIR}/examples/bookmarks"
  CMAKE_ARGS "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw.cmake" "-DKARVETH_KIT=${KARVETH_DIST}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS karveth)

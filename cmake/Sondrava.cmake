# What every target of the project shares, and the helpers its CMakeLists.txt files use.

# Warnings, the version and Qt without its keyword macros, for every target of ours: each
# links this target rather than each directory setting flags of its own.
add_library(sondrava_settings INTERFACE)
target_compile_options(sondrava_settings INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(sondrava_settings INTERFACE SONDRAVA_VERSION="${PROJECT_VERSION}" QT_NO_KEYWORDS)

# A release hardens its binaries as Debian's own packages are: checked buffer functions,
# a stack protector, and relocations resolved at start and then made read-only. Sanitized
# builds have checks of their own.
if(NOT SONDRAVA_SANITIZE)
  target_compile_options(sondrava_settings INTERFACE
    "$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  target_link_options(sondrava_settings INTERFACE "$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
endif()

# sondrava_platform_sources(<target> <name>...): adds <name>_win.cpp on Windows and
# <name>_posix.cpp elsewhere, for every name, to the target's sources.
function(sondrava_platform_sources target)
  if(WIN32)
    set(suffix _win.cpp)
  else()
    set(suffix _posix.cpp)
  endif()
  foreach(name IN LISTS ARGN)
    target_sources(${target} PRIVATE ${name}${suffix})
  endforeach()
endfunction()

# sondrava_man_page(<target> <description>): the target's manual page, made from its own --help
# and --version so that it cannot drift from them, built with everything and installed.
function(sondrava_man_page target description)
  if(NOT UNIX)
    return()
  endif()
  find_program(HELP2MAN help2man REQUIRED)
  set(page "${CMAKE_CURRENT_BINARY_DIR}/${target}.1")
  add_custom_command(OUTPUT "${page}.gz"
    COMMAND "${HELP2MAN}" --no-info --section=1 --locale=C.UTF-8 "--name=${description}"
      --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf "${page}"
    DEPENDS ${target}
    COMMENT "Making the manual page of ${target}")
  add_custom_target(${target}-man ALL DEPENDS "${page}.gz")
  install(FILES "${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

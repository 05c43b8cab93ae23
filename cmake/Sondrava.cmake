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

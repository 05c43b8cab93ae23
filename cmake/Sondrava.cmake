# What every target of the project shares, and the helpers its CMakeLists.txt files use.

# Warnings, the version and Qt without its keyword macros, for every target of ours: each
# links this target rather than each directory setting flags of its own.
add_library(sondrava_settings INTERFACE)
target_compile_options(sondrava_settings INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(sondrava_settings INTERFACE SONDRAVA_VERSION="${PROJECT_VERSION}" QT_NO_KEYWORDS)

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

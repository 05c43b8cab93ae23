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

# sondrava_man_page(<target> <description> <Japanese description>): the target's manual pages,
# in English and in Japanese, made from its own --help and --version under each language so
# that they cannot drift from them, built with everything and installed.
function(sondrava_man_page target description japanese_description)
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
  # The Japanese locale is built into the build tree, so that no machine needs it installed
  # (help2man reads its own Japanese headings, and the description given here, through it).
  # Leak checks are for the tests: a library leaks at load time when LOCPATH is set.
  sondrava_japanese_locale(locale_directory)
  set(japanese_page "${CMAKE_CURRENT_BINARY_DIR}/ja/${target}.1")
  # help2man takes an option's text for Latin-1; a file it reads in the locale's encoding.
  set(japanese_name "${CMAKE_CURRENT_BINARY_DIR}/ja/${target}.h2m")
  file(WRITE "${japanese_name}" "[=名前]\n${target} \\- ${japanese_description}\n")
  add_custom_command(OUTPUT "${japanese_page}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/ja"
    COMMAND ${CMAKE_COMMAND} -E env "LOCPATH=${locale_directory}" "LC_ALL=ja_JP.UTF-8" "ASAN_OPTIONS=detect_leaks=0"
      "${HELP2MAN}" --no-info --section=1 --locale=ja_JP.UTF-8 "--include=${japanese_name}"
      --output=${japanese_page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf "${japanese_page}"
    DEPENDS ${target} "${japanese_name}"
    COMMENT "Making the Japanese manual page of ${target}")
  add_custom_target(${target}-man ALL DEPENDS "${page}.gz" "${japanese_page}.gz")
  add_dependencies(${target}-man sondrava_japanese_locale)
  install(FILES "${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES "${japanese_page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
endfunction()

# sondrava_japanese_locale(<variable>): the folder (for LOCPATH) of a ja_JP.UTF-8 locale built
# once in the build tree with localedef by the target sondrava_japanese_locale; the variable
# names it.
function(sondrava_japanese_locale variable)
  set(directory "${PROJECT_BINARY_DIR}/locale")
  set(${variable} "${directory}" PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY SONDRAVA_JAPANESE_LOCALE)
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY SONDRAVA_JAPANESE_LOCALE TRUE)
  find_program(LOCALEDEF localedef REQUIRED)
  # localedef exits with 1 for mere warnings; the locale's files tell whether it worked.
  add_custom_command(OUTPUT "${directory}/ja_JP.UTF-8/LC_CTYPE"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${directory}"
    COMMAND "${LOCALEDEF}" -i ja_JP -f UTF-8 "${directory}/ja_JP.UTF-8" || true
    COMMAND ${CMAKE_COMMAND} -E cat "${directory}/ja_JP.UTF-8/LC_CTYPE" > /dev/null
    COMMENT "Building the Japanese locale for the manual pages")
  add_custom_target(sondrava_japanese_locale DEPENDS "${directory}/ja_JP.UTF-8/LC_CTYPE")
endfunction()

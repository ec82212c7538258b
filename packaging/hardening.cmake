# Debian's hardening flags, as dpkg-buildflags gives them with every
# hardening feature on (Debian 12: stack protector, format checks, fortified
# functions, read-only relocations, binding at start-up; position-independent
# programs are the compiler's default and asked for here too). They are taken
# from dpkg-buildflags itself, so a build on a later Debian gets that
# release's set; the optimisation, debug and path flags it also prints are
# left to the presets. Every build gets them, so tests and benchmarks run
# the programs that are shipped.
option(GLYPHSTRIP_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(GLYPHSTRIP_HARDENING AND DPKG_BUILDFLAGS)
  set(hardening_compile)
  set(hardening_link)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    if(kind STREQUAL LDFLAGS)
      list(APPEND hardening_link ${flags})
    else()
      list(APPEND hardening_compile ${flags})
    endif()
  endforeach()
  # Fortified functions need an optimising build, and the sanitizers check
  # those calls themselves: elsewhere the macro would only warn.
  set(sanitized OFF)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(sanitized ON)
  endif()
  set(fortify_possible "$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:$<BOOL:${sanitized}>>>")
  foreach(flag IN LISTS hardening_compile)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options("$<${fortify_possible}:${flag}>")
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(${hardening_link})
  message(STATUS "Hardening: ${hardening_compile} ${hardening_link}")
endif()

# The sanitizers' options of the ASan, TSan and fuzz builds, in one place:
# built into every executable (so that a program run by hand reports and
# ends as it does under CTest) and given to the tests' environment (for the
# programs not built here that a test runs: a JVM, a client the test builds).
#
# A report ends a program with an exit code of its own, which no ending of
# the program uses, so that a test that expects exit code 1 (or 66, or any
# other) never takes a report for it.
set(TINDREL_SANITIZER_EXIT_CODE 99)
set(exit "exitcode=${TINDREL_SANITIZER_EXIT_CODE}")
set(TINDREL_ASAN_OPTIONS "")
set(TINDREL_UBSAN_OPTIONS "")
set(TINDREL_LSAN_OPTIONS "")
set(TINDREL_TSAN_OPTIONS "")
if(TINDREL_ASAN OR TINDREL_FUZZ)
  set(TINDREL_ASAN_OPTIONS "detect_leaks=1:halt_on_error=1:${exit}")
  set(TINDREL_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1:${exit}")
  # Reports from inside third-party libraries (see the file) are suppressed.
  set(TINDREL_LSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0:${exit}")
elseif(TINDREL_TSAN)
  set(TINDREL_TSAN_OPTIONS "suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1:${exit}")
endif()
unset(exit)

if(TINDREL_ASAN OR TINDREL_FUZZ OR TINDREL_TSAN)
  add_library(tindrel_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp)
  foreach(sanitizer ASAN UBSAN LSAN TSAN)
    if(TINDREL_${sanitizer}_OPTIONS)
      target_compile_definitions(tindrel_sanitizer_defaults PRIVATE
                                 TINDREL_${sanitizer}_OPTIONS="${TINDREL_${sanitizer}_OPTIONS}")
    endif()
  endforeach()
endif()

# tindrel_add_sanitizer_defaults(<dir>)
# Adds the options above to every executable of <dir> and of the folders
# below it. Called once, at the end of the top CMakeLists.txt, so that no
# executable can be left out.
function(tindrel_add_sanitizer_defaults dir)
  if(NOT TARGET tindrel_sanitizer_defaults)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:tindrel_sanitizer_defaults>)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    tindrel_add_sanitizer_defaults(${folder})
  endforeach()
endfunction()

# The sanitizers' options of the ASan, TSan and fuzz builds, in one place:
# built into every executable (so that a program run by hand reports and
# ends as it does under CTest) and given to the tests' environment (for the
# programs not built here that a test runs: a JVM, a client the test builds).
#
# A report ends a program with an exit code of its own, which no ending of
# the program uses, so that a test that expects exit code 1 (or 66, or any
# other) never takes a report for it.
#
# The suppression files (reports from inside third-party libraries, see the
# files) are copied into the build's bin folder, beside the executables, and
# the options built in name them by a relative path: a sanitizer looks for
# such a file beside the executable when the working folder has none. So a
# sanitizer build that is moved (or run where its source tree is not) still
# finds them; a suppression file that cannot be read ends every program with
# the exit code below. The tests' environment names them by absolute path,
# for the programs it runs that do not live in the bin folder.
set(TINDREL_SANITIZER_EXIT_CODE 99)
set(exit "exitcode=${TINDREL_SANITIZER_EXIT_CODE}")
set(TINDREL_ASAN_OPTIONS "")
set(TINDREL_UBSAN_OPTIONS "")
set(TINDREL_LSAN_OPTIONS "")
set(TINDREL_TSAN_OPTIONS "")
set(TINDREL_BUILT_IN_LSAN_OPTIONS "")
set(TINDREL_BUILT_IN_TSAN_OPTIONS "")
set(bin ${CMAKE_BINARY_DIR}/bin)
if(TINDREL_ASAN OR TINDREL_FUZZ)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lsan.supp ${bin}/tindrel-lsan.supp COPYONLY)
  # The run time's tracking of dynamic TLS blocks (those of libraries
  # loaded with dlopen) takes a block that starts 16 bytes into a page for
  # one with the header glibc 2.19 put in front, reads a start and size from the
  # bytes before it, and its leak check then crashes on that range ("Tracer
  # caught signal 11", the program ends with the sanitizers' exit code).
  # Where a block lands moves with every change of the heap's use. Without
  # the tracking the blocks are ordinary heap blocks, reached from the
  # thread's own data as before.
  set(TINDREL_ASAN_OPTIONS "detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0:${exit}")
  set(TINDREL_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1:${exit}")
  set(lsan "print_suppressions=0:${exit}")
  set(TINDREL_LSAN_OPTIONS "suppressions=${bin}/tindrel-lsan.supp:${lsan}")
  set(TINDREL_BUILT_IN_LSAN_OPTIONS "suppressions=tindrel-lsan.supp:${lsan}")
elseif(TINDREL_TSAN)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tsan.supp ${bin}/tindrel-tsan.supp COPYONLY)
  set(tsan "halt_on_error=1:second_deadlock_stack=1:${exit}")
  set(TINDREL_TSAN_OPTIONS "suppressions=${bin}/tindrel-tsan.supp:${tsan}")
  set(TINDREL_BUILT_IN_TSAN_OPTIONS "suppressions=tindrel-tsan.supp:${tsan}")
endif()
unset(exit)
unset(bin)

if(TINDREL_ASAN OR TINDREL_FUZZ OR TINDREL_TSAN)
  add_library(tindrel_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp)
  foreach(sanitizer ASAN UBSAN LSAN TSAN)
    set(options "${TINDREL_${sanitizer}_OPTIONS}")
    if(TINDREL_BUILT_IN_${sanitizer}_OPTIONS)
      set(options "${TINDREL_BUILT_IN_${sanitizer}_OPTIONS}")
    endif()
    if(options)
      target_compile_definitions(tindrel_sanitizer_defaults PRIVATE TINDREL_${sanitizer}_OPTIONS="${options}")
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

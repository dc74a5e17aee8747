# Shared helpers for tests, fuzz targets and benchmarks.
include(GoogleTest)

# Adds every subfolder of the current folder that has a CMakeLists.txt, so that
# a new component only needs its own folder.
function(tindrel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tindrel_isolate_test(<name> [VAR=value ...])
# Gives a test folders of its own under the build tree for everything it may
# write: the drive root, the settings and state folders, home, the temporary
# folder and the working folder (where the error log goes). Later VAR=value
# pairs override these.
function(tindrel_isolate_test name)
  set(root ${CMAKE_BINARY_DIR}/testenv/${name})
  file(MAKE_DIRECTORY ${root}/c ${root}/config ${root}/state ${root}/home ${root}/tmp ${root}/work)
  # The sanitizers' options (TindrelSanitizers.cmake), also for the programs
  # a test starts that are not built here.
  set(sanitizer_env "")
  if(TINDREL_ASAN OR TINDREL_FUZZ)
    set(sanitizer_env "ASAN_OPTIONS=${TINDREL_ASAN_OPTIONS};UBSAN_OPTIONS=${TINDREL_UBSAN_OPTIONS};LSAN_OPTIONS=${TINDREL_LSAN_OPTIONS};")
  elseif(TINDREL_TSAN)
    set(sanitizer_env "TSAN_OPTIONS=${TINDREL_TSAN_OPTIONS};")
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${root}/work ENVIRONMENT
    "CORVANE_DRIVE_C=${root}/c;XDG_CONFIG_HOME=${root}/config;XDG_STATE_HOME=${root}/state;XDG_DATA_HOME=${root}/home/.local/share;XDG_CACHE_HOME=${root}/home/.cache;HOME=${root}/home;TMPDIR=${root}/tmp;${sanitizer_env}${ARGN}")
endfunction()

# tindrel_isolate_jvm_test(<name>)
# As tindrel_isolate_test for a test that runs a JVM on the built library. In
# an ASan build the JVM gets the sanitizer's run time first (it must come
# before every other library) and keeps its own use of SIGSEGV; the JVM's own
# allocations are not ours to report. A TSan build cannot host the JVM, so
# the test is not run there.
function(tindrel_isolate_jvm_test name)
  set(jvm_env "")
  if(TINDREL_ASAN)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(jvm_env "LD_PRELOAD=${asan_runtime};ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:exitcode=${TINDREL_SANITIZER_EXIT_CODE}")
  elseif(TINDREL_TSAN)
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
  endif()
  tindrel_isolate_test(${name} ${jvm_env})
endfunction()

# tindrel_quiet_libstdcxx_false_warnings(<target>)
# GCC 12 at -O3 (the Release build) and under ASan reports overlaps, bounds
# and unset members deep inside libstdc++'s inlined string, vector and regex
# code that cannot happen: "R" + std::to_string(n), a literal assigned to a
# string, the states of a std::regex. Test code is full of those, so these
# checks are off for test targets in those two builds only; the test
# build that CI runs keeps them on the same sources, and shipped code keeps
# them everywhere.
function(tindrel_quiet_libstdcxx_false_warnings target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
    return()
  endif()
  set(quiet -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
            -Wno-maybe-uninitialized)
  if(TINDREL_ASAN)
    target_compile_options(${target} PRIVATE ${quiet})
  else()
    target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:${quiet}>")
  endif()
endfunction()

# tindrel_add_gtest(<name> LABELS unit|e2e|gui... SOURCES ... LIBS ... [TIMEOUT s] [ENV VAR=value ...])
# One GoogleTest executable, registered with CTest as one test.
function(tindrel_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE TINDREL_TESTDATA_DIR="${TINDREL_TESTDATA_DIR}"
                                             TINDREL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  tindrel_quiet_libstdcxx_false_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  tindrel_isolate_test(${name} ${T_ENV})
endfunction()

# The fuzz build lists its targets with their seed corpora, one per line, for
# scripts/sanitize.sh.
file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")

# tindrel_add_fuzz(<name> SOURCES ... LIBS ... CORPUS <dir> [MAX_LEN <bytes>])
# The sources define LLVMFuzzerTestOneInput. Under clang with TINDREL_FUZZ a
# libFuzzer binary <name> is built; always a replay binary <name>_replay runs
# every file of the seed corpus once, as the CTest test <name> (label fuzz).
# MAX_LEN: the longest input the fuzzer makes (libFuzzer's -max_len; seeds
# are cut to it), for a format whose every part fits in far less than its
# largest seeds.
function(tindrel_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS} Threads::Threads)
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  add_test(NAME ${name} COMMAND ${name}_replay ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  tindrel_isolate_test(${name})
  if(TINDREL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(flags "")
    if(F_MAX_LEN)
      set(flags "-max_len=${F_MAX_LEN}")
    endif()
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name}\t${F_CORPUS}\t${flags}\n")
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  endif()
endfunction()

# tindrel_add_benchmark(<name> SOURCES ... LIBS ...)
# Also registers <name>_smoke (label bench): one short pass of every benchmark
# of the program, so that one that hangs, crashes or reports an error fails
# the suite (cmake/RunBenchmarkSmoke.cmake).
function(tindrel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE TINDREL_TESTDATA_DIR="${TINDREL_TESTDATA_DIR}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
  add_test(NAME ${name}_smoke
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -P ${CMAKE_SOURCE_DIR}/cmake/RunBenchmarkSmoke.cmake)
  set_tests_properties(${name}_smoke PROPERTIES LABELS bench TIMEOUT 300)
  tindrel_isolate_test(${name}_smoke QT_QPA_PLATFORM=offscreen)
endfunction()

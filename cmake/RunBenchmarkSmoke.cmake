# cmake -DPROGRAM=<benchmark program> -P RunBenchmarkSmoke.cmake
# One short pass of every benchmark of the program (TINDREL_BENCH_SMOKE makes
# the lengths set in the code one iteration). Fails when the program does
# not end in time, ends with a non-zero status, or a benchmark reports an
# error; a benchmark that cannot run on this machine says so with an error
# text that starts with "not here:" and does not fail the run.
set(ENV{TINDREL_BENCH_SMOKE} 1)
execute_process(COMMAND ${PROGRAM} --benchmark_min_time=0.000001 --benchmark_repetitions=1
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
message("${out}${err}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "benchmark program ended with ${status}")
endif()
string(REGEX MATCHALL "ERROR OCCURRED: '[^\n]*" errors "${out}")
foreach(error IN LISTS errors)
  if(NOT error MATCHES "^ERROR OCCURRED: 'not here:")
    message(FATAL_ERROR "benchmark failed: ${error}")
  endif()
endforeach()
if(NOT out MATCHES "Benchmark +Time +CPU +Iterations")
  message(FATAL_ERROR "no benchmark ran")
endif()

# Runs benchmarks whose counters differ in CSV (on standard output and in a
# --benchmark_out file) and in JSON: each run must end well, every CSV row
# must have the header's columns, and the JSON must hold every benchmark
# with its own counters.
#   cmake -DBENCH=programming_bench -DWORK=DIR -P check_output_formats.cmake
set(filter "LinkOnNullPort/ReadWord|FullRunOnSimulatedPort/native/")
set(counters per_operation run_s)
file(MAKE_DIRECTORY "${WORK}")

function(run_bench output)
  execute_process(COMMAND "${BENCH}" "--benchmark_filter=${filter}" --benchmark_min_time=0.01 ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${BENCH} ${ARGN} ended with ${result}:\n${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

function(check_csv what text)
  # Quoted fields hold no commas that count as separators.
  string(REGEX REPLACE "\"[^\"]*\"" "q" plain "${text}")
  string(REGEX REPLACE "\n$" "" plain "${plain}")
  string(REPLACE "\n" ";" lines "${plain}")
  list(LENGTH lines count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "${what}: expected a header and 2 rows, got:\n${text}")
  endif()
  set(columns "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[^,]" "" commas "${line}")
    string(LENGTH "${commas}" n)
    if(columns STREQUAL "")
      set(columns ${n})
    elseif(NOT n EQUAL columns)
      message(FATAL_ERROR "${what}: a row has ${n} commas, the header ${columns}:\n${text}")
    endif()
  endforeach()
  foreach(counter IN LISTS counters)
    if(NOT text MATCHES "\"${counter}\"")
      message(FATAL_ERROR "${what}: no column for the counter ${counter}:\n${text}")
    endif()
  endforeach()
endfunction()

run_bench(csv --benchmark_format=csv)
check_csv("--benchmark_format=csv" "${csv}")

file(REMOVE "${WORK}/out.csv")
run_bench(ignored --benchmark_out=${WORK}/out.csv --benchmark_out_format=csv)
file(READ "${WORK}/out.csv" csv)
check_csv("--benchmark_out_format=csv" "${csv}")

run_bench(json --benchmark_format=json)
string(JSON count ERROR_VARIABLE problem LENGTH "${json}" benchmarks)
if(problem OR NOT count EQUAL 2)
  message(FATAL_ERROR "--benchmark_format=json: expected 2 benchmarks (${problem}):\n${json}")
endif()
set(indices 0 1)
foreach(index counter IN ZIP_LISTS indices counters)
  string(JSON value ERROR_VARIABLE problem GET "${json}" benchmarks ${index} ${counter})
  if(problem)
    message(FATAL_ERROR "--benchmark_format=json: benchmark ${index} has no ${counter}:\n${json}")
  endif()
endforeach()

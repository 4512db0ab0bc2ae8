# Runs a libFuzzer target once over every stored case (cmake -P):
#   -DFUZZER=<program> -DCASES=<folder|folder...> -DSCRATCH=<folder for unpacked cases>
# Files ending in ".gz" are unpacked first. Fails when the target fails on any case.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
string(REPLACE "|" ";" folders "${CASES}")
set(inputs "")
foreach(folder IN LISTS folders)
  file(GLOB found LIST_DIRECTORIES false "${folder}/*")
  foreach(input IN LISTS found)
    if(input MATCHES "\\.gz$")
      get_filename_component(name "${input}" NAME_WLE)
      execute_process(COMMAND gzip -dc "${input}" OUTPUT_FILE "${SCRATCH}/${name}" RESULT_VARIABLE unpacked)
      if(NOT unpacked EQUAL 0)
        message(FATAL_ERROR "could not unpack ${input}")
      endif()
      list(APPEND inputs "${SCRATCH}/${name}")
    else()
      list(APPEND inputs "${input}")
    endif()
  endforeach()
endforeach()
list(LENGTH inputs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no stored cases in ${CASES}")
endif()
# One input at a time, each in a process of its own bounded by what it does, not by the clock (a
# busy machine must not fail a replay): 300 s of processor time and 4 GB of memory. Leaks are not
# looked for (Qt keeps process-wide caches to the end on purpose).
find_program(PRLIMIT prlimit REQUIRED)
foreach(input IN LISTS inputs)
  execute_process(COMMAND "${PRLIMIT}" --cpu=300 -- "${FUZZER}" -timeout=0 -rss_limit_mb=4096 -detect_leaks=0 "${input}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed on the stored case ${input} (${result}):\n${output}")
  endif()
endforeach()
message(STATUS "${count} stored cases replayed")

# Joins INPUTS (a ;-list of files) into OUTPUT, in the order given: the
# page scripts that are kept as section files and run as one script.
# cmake -DOUTPUT=... -DINPUTS=a;b;c -P JoinFiles.cmake
set(joined "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  string(APPEND joined "${text}")
  if(NOT joined MATCHES "\n$")
    string(APPEND joined "\n")
  endif()
endforeach()
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL joined)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${joined}")

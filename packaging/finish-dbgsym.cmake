# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.ddeb$")
    execute_process(COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/finish-dbgsym.sh" "${package}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "finishing ${package} failed")
    endif()
  endif()
endforeach()

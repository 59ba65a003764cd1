# The program and its window library land side by side in bin/, where the
# program loads the library by its base name: libappshell-gui.so on Linux,
# appshell-gui.dll on Windows. Shared with the Windows layout check in
# tests/windows_syntax/, which builds stand-ins of both with MinGW-w64.
function(appshell_program_layout program library)
  set(bin ${PROJECT_BINARY_DIR}/bin)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bin})
  # A .so is a library artefact, a DLL a runtime one.
  set_target_properties(${library} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${bin} RUNTIME_OUTPUT_DIRECTORY ${bin})
  if(WIN32)
    # MinGW-w64 would call it libappshell-gui.dll.
    set_target_properties(${library} PROPERTIES PREFIX "")
    # A window program: no console window beside it.
    set_target_properties(${program} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()

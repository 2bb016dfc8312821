# kestrova_set_game_version(<target> <version text>)
#   Gives an executable or library a Windows version resource whose
#   "\StringFileInfo\040904B0\ProductVersion" is <version text> (for instance 1.9.71.0). The game's
#   version is read from there, and it names the address library file and the shared mapping, so
#   every program that loads an address library should get a version of its own (1.9.71.<n>) to
#   keep its mapping apart from the others running at the same time. The text is written as it
#   stands, so a test can give a malformed one; the numeric FILEVERSION/PRODUCTVERSION fields take
#   its numbers when it has the form a.b.c.d and 0,0,0,0 otherwise.
enable_language(RC)

function(kestrova_set_game_version target version_text)
  set(numeric "0,0,0,0")
  if(version_text MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    set(fits TRUE)
    foreach(part IN LISTS parts)
      string(LENGTH "${part}" digits)
      if(digits GREATER 5 OR part GREATER 65535)
        set(fits FALSE)
      endif()
    endforeach()
    if(fits)
      list(JOIN parts "," numeric)
    endif()
  endif()
  string(REPLACE "\"" "\"\"" quoted "${version_text}")
  set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_game_version.rc)
  file(CONFIGURE OUTPUT ${rc_file} CONTENT
"#include <winver.h>
1 VERSIONINFO
FILEVERSION ${numeric}
PRODUCTVERSION ${numeric}
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"ProductName\", \"${target}\"
      VALUE \"FileVersion\", \"${quoted}\"
      VALUE \"ProductVersion\", \"${quoted}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
" @ONLY)
  target_sources(${target} PRIVATE ${rc_file})
endfunction()

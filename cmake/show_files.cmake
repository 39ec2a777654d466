# The names of the show's two files (the pack and the soundtrack) are written once, in
# app/show_constants.h (PACK_PATH, MUSIC_PATH). The C++ code reads them there; everything
# else gets them from this reader, in one direction, header -> CMake -> what the rest reads:
#   - the content, install, man page and web build rules use INTRO_PACK_NAME / INTRO_MUSIC_NAME;
#   - the shell and browser tests get them as PACK_NAME / MUSIC_NAME in their environment;
#   - scripts that run outside CTest source <build>/show_files.sh (written below);
#   - the web build lists the page's files in <web-build>/page_files.txt for publish-web.sh;
#   - the page reads them from index.html, which tools/page_assets fills in from the header.
# Changing a name in the header re-runs the configuration.
function(intro_read_show_files root)
  set(header ${root}/app/show_constants.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  foreach(pair PACK_PATH:INTRO_PACK_NAME MUSIC_PATH:INTRO_MUSIC_NAME)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 constant)
    list(GET pair 1 variable)
    file(STRINGS ${header} line REGEX "^constexpr const char\\* ${constant} = \"[^\"]+\";")
    list(LENGTH line found)
    if(NOT found EQUAL 1)
      message(FATAL_ERROR "${header}: no single line `constexpr const char* ${constant} = \"...\";`")
    endif()
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" value "${line}")
    if(value MATCHES "['/]")
      message(FATAL_ERROR "${header}: ${constant} \"${value}\" must be a plain file name without quotes")
    endif()
    set(${variable} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()
